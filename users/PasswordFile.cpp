#include "users/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

#include "users/AccessLevel.h"
#include "users/PasswordInput.h"
#include "platform/registry/MachineProfile.h"
#include "model/MirexFile.h"
#include "model/ProfileFile.h"
#include "platform/base/FileIo.h"
#include "platform/base/Trace.h"

const char CPasswordFile::kValuePasswordFile[] = "Password File";
const char CPasswordFile::kSection[] = "PASSWORT";
const char CPasswordFile::kFileName[] = "quillnet.pwd";

namespace {

// Creates the folders of `path` that are missing, mode 0700. False (errno set) on failure.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// Keeps errno across a trace.
void TraceKeepingErrno(const char* text, const std::string& path) {
    const int saved = errno;
    TraceMessage(5, __FILE__, __LINE__, text, path.c_str());
    errno = saved;
}

// Calls `line` for every key line of section "PASSWORT": its text without the line end, and
// where the line (line end included) begins and ends in `text`.
void ForEachUserLine(std::string_view text,
                     const std::function<void(std::string_view line, size_t begin, size_t end)>& line) {
    const std::string header = std::string("[") + CPasswordFile::kSection + "]";
    bool inSection = false;
    for (size_t begin = 0; begin < text.size();) {
        const size_t lf = text.find('\n', begin);
        const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view content = text.substr(begin, end - begin);
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
            content.remove_suffix(1);
        }
        if (!content.empty() && content.front() == '[') {
            inSection = content == header;
        } else if (inSection && content.find('=') != std::string_view::npos) {
            line(content, begin, end);
        }
        begin = end;
    }
}

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('=')); }

}  // namespace

CProfileFile& CPasswordFile::Current() { return model::g_profileFile.Get(); }

namespace {

bool IsRegularFile(const CString& path) {
    struct stat st {};
    return !path.IsEmpty() && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The name the "Password File" setting gives, or empty when it is not set.
CString ConfiguredPath() {
    const CString configured = CMachineProfile().GetMachineProfileString(
        app::kSectionSecurity, CPasswordFile::kValuePasswordFile, "");
    if (configured.IsEmpty() || configured[0] == '/') {
        return configured;
    }
    const CString folder = CMirexFile::GetWindowsDir();
    return folder.IsEmpty() ? CString() : folder + configured;
}

}  // namespace

CString CPasswordFile::GetWritePath() {
    const CString configured = ConfiguredPath();
    if (!configured.IsEmpty()) {
        return configured;
    }
    const CString folder = CMirexFile::GetWindowsDir();
    return folder.IsEmpty() ? CString() : folder + kFileName;
}

CString CPasswordFile::GetProgramFolderPath() {
    const CString folder = CMirexFile::GetProgramDir();
    return folder.IsEmpty() || folder[0] != '/' ? CString() : folder + kFileName;
}

CString CPasswordFile::GetPath() {
    const CString own = GetWritePath();
    if (own.IsEmpty() || IsRegularFile(own) || !ConfiguredPath().IsEmpty()) {
        return own;
    }
    const CString shipped = GetProgramFolderPath();
    return IsRegularFile(shipped) ? shipped : own;
}

BOOL CPasswordFile::IsReadOnlyPlace() {
    const CString path = GetPath();
    return !path.IsEmpty() && path != GetWritePath();
}

void CPasswordFile::MakeCurrent() { Current().SetFile(GetPath()); }

BOOL CPasswordFile::Load() {
    const CString path = GetPath();
    if (Current().GetFileName() != path) {
        Current().SetFile(path);
    }
    return !path.IsEmpty() && Current().LoadFile();
}

BOOL CPasswordFile::Exists() { return IsRegularFile(GetPath()); }

CString CPasswordFile::ReadProblem() {
    const CString path = GetPath();
    std::string bytes;
    // Nothing there (a folder of its path missing or a file) is no file to read.
    if (path.IsEmpty() || plat::ReadWholeFile(path.Str(), bytes) || errno == ENOENT || errno == ENOTDIR) {
        return CString();
    }
    const std::string reason = plat::ReadFailureText(errno);
    CString text;
    text.FormatMessage(app::IDS_PASSWORD_FILE_UNREADABLE, path.GetString(), reason.c_str());
    return text;
}

BOOL CPasswordFile::CreateIfMissing() {
    const std::string path = GetWritePath().Str();
    if (path.empty() || path[0] != '/') {
        errno = ENOENT;
        return FALSE;
    }
    if (IsRegularFile(path.c_str())) {
        return TRUE;
    }
    // Something else stands there (a pipe, a device, a folder, a link loop): never replaced.
    if (struct stat st {}; ::stat(path.c_str(), &st) == 0 || errno != ENOENT) {
        std::string bytes;
        plat::ReadWholeFile(path, bytes);
        return FALSE;
    }
    // The file of the program folder is never written: the first change starts the own file
    // with its users.
    std::string seed;
    if (IsReadOnlyPlace() && !plat::ReadWholeFile(GetPath().Str(), seed)) {
        return FALSE;
    }
    if (!MakeFolders(path)) {
        TraceKeepingErrno("CPasswordFile: cannot create the folder of '%s'", path);
        return FALSE;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno == EEXIST && IsRegularFile(path.c_str());
    }
    bool written = true;
    for (size_t done = 0; done < seed.size();) {
        const ssize_t n = ::write(fd, seed.data() + done, seed.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            written = false;
            if (n == 0) errno = EIO;
            break;
        }
        done += size_t(n);
    }
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        const int saved = writeError;
        ::unlink(path.c_str());
        errno = saved;
        return FALSE;
    }
    return TRUE;
}

CString CPasswordFile::LookUp(const CString& user) {
    const CString path = GetPath();
    if (user.IsEmpty() || path.IsEmpty()) {
        return CString();
    }
    if (Current().GetFileName() != path) {
        Current().SetFile(path);
    }
    return Current().GetFileString(kSection, user, "");
}

BOOL CPasswordFile::CreateOrTellWhy() {
    if (CreateIfMissing()) return TRUE;
    // Why it could not be made, or what stands in its place.
    const int error = errno;
    CMirexFile::ShowFileError(GetWritePath(), error);
    return FALSE;
}

BOOL CPasswordFile::OpenForChange() {
    if (!CreateOrTellWhy()) return FALSE;
    if (!Load()) {
        CMirexFile::ShowOpenFailure(GetWritePath());
        return FALSE;
    }
    return TRUE;
}

BOOL CPasswordFile::WriteUser(const CString& user, const CString& entry) {
    // A name the file cannot hold as a key makes no file either.
    if (user.IsEmpty() || entry.IsEmpty() || !CMirexFile::CanHoldKey(user.View()) || !OpenForChange()) {
        return FALSE;
    }
    if (!Current().WriteFileString(kSection, user, entry)) {
        return FALSE;
    }
    if (!Current().SaveFile()) {
        Current().ResetFile();
        return FALSE;
    }
    return TRUE;
}

BOOL CPasswordFile::RemoveUser(const CString& user) {
    if (user.IsEmpty() || !Exists() || !OpenForChange()) {
        return FALSE;
    }
    const std::string text = Current().GetMirexFile().GetText().Str();
    std::string kept;
    size_t copied = 0;
    ForEachUserLine(text, [&](std::string_view line, size_t begin, size_t end) {
        if (NameOf(line) == user.View()) {
            kept.append(text, copied, begin - copied);
            copied = end;
        }
    });
    if (copied == 0) {
        return FALSE;  // no line of that user
    }
    kept.append(text, copied, std::string::npos);
    Current().GetMirexFile().SetText(CString(std::move(kept)));
    if (!Current().SaveFile()) {
        Current().ResetFile();
        return FALSE;
    }
    return TRUE;
}

BOOL CPasswordFile::ReadUsers(std::vector<UserLine>& users) {
    users.clear();
    if (!Load()) {
        return FALSE;
    }
    ForEachUserLine(Current().GetMirexFile().GetText().View(), [&](std::string_view line, size_t, size_t) {
        const size_t eq = line.find('=');
        users.push_back({CString(line.substr(0, eq)), CString(line.substr(eq + 1))});
    });
    return TRUE;
}
