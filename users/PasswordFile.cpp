#include "users/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

#include "users/AccessLevel.h"
#include "platform/registry/MachineProfile.h"
#include "model/MirexFile.h"
#include "model/ProfileFile.h"
#include "platform/base/Trace.h"

const char CPasswordFile::kValuePasswordFile[] = "Password File";
const char CPasswordFile::kSection[] = "PASSWORT";
const char CPasswordFile::kFileName[] = "quillnet.pwd";

namespace {

// Creates the folders of `path` that are missing, mode 0700.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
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

CString CPasswordFile::GetPath() {
    const CString folder = CMirexFile::GetWindowsDir();
    const CString configured = CMachineProfile().GetMachineProfileString(app::kSectionSecurity, kValuePasswordFile, "");
    if (configured.IsEmpty()) {
        return folder.IsEmpty() ? CString() : folder + kFileName;
    }
    if (configured[0] == '/') {
        return configured;
    }
    return folder.IsEmpty() ? CString() : folder + configured;
}

void CPasswordFile::MakeCurrent() { Current().SetFile(GetPath()); }

BOOL CPasswordFile::Load() {
    const CString path = GetPath();
    if (Current().GetFileName() != path) {
        Current().SetFile(path);
    }
    return !path.IsEmpty() && Current().LoadFile();
}

BOOL CPasswordFile::Exists() {
    struct stat st {};
    const CString path = GetPath();
    return !path.IsEmpty() && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

BOOL CPasswordFile::CreateIfMissing() {
    const std::string path = GetPath().Str();
    if (path.empty() || path[0] != '/') {
        return FALSE;
    }
    if (Exists()) {
        return TRUE;
    }
    if (!MakeFolders(path)) {
        TraceMessage(5, __FILE__, __LINE__, "CPasswordFile: cannot create the folder of '%s'", path.c_str());
        return FALSE;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno == EEXIST && Exists();
    }
    ::close(fd);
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

BOOL CPasswordFile::WriteUser(const CString& user, const CString& entry) {
    if (user.IsEmpty() || entry.IsEmpty() || !CreateIfMissing() || !Load()) {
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
    if (user.IsEmpty() || !Load()) {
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
