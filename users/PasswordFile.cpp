#include "users/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "dialogKit/DialogLogic.h"
#include "users/AccessLevel.h"
#include "users/PasswordInput.h"
#include "platform/registry/MachineProfile.h"
#include "model/MirexFile.h"
#include "model/ProfileFile.h"
#include "model/StationFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/IniText.h"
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

// The password file's text (UTF-8, as read from its Windows-1252 bytes) line by line: its users
// with where their lines lie, or the first damage met and where it stands.
struct UserSpan {
    CPasswordFile::UserLine user;
    size_t begin = 0;  // the line's first byte
    size_t end = 0;    // after its line end
};

struct PasswordText {
    std::vector<UserSpan> users;
    CString damage;  // empty when the text is read whole
};

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// "line 3", with the section and the key where the line has them.
CString PlaceOf(int line, bool inSection, std::string_view key = {}) {
    CString place;
    place.Format("line %d", line);
    if (!inSection) return place;
    place += CString(" (section ") + CPasswordFile::kSection;
    // A key of unprintable bytes is left out: the line names it.
    if (!key.empty() && std::none_of(key.begin(), key.end(), [](char c) { return c >= 0 && c < ' '; })) {
        place += ", key " + CString(key);
    }
    return place + ")";
}

CString Quoted(std::string_view text) { return "\"" + model::CutForMessage(CString(text), 40) + "\""; }

PasswordText ParsePasswordText(std::string_view text) {
    PasswordText out;
    const std::string header = std::string("[") + CPasswordFile::kSection + "]";
    // The text as read from Windows-1252: each byte of a mark a character of its own.
    if (const char* mark = plat::IniByteOrderMarkBytes(text, true)) {
        out.damage = CString("line 1 begins with a byte-order mark (the bytes ") + mark + "), which the file does not have";
        return out;
    }
    int sectionLine = 0;
    plat::IniRepeats repeats;  // the section and each user, with the line of its entry
    plat::ForEachIniLine(text, true, [&](const plat::IniLine& scanned) {
        const int lineNumber = scanned.number;
        const std::string_view line = scanned.text;
        const size_t begin = scanned.begin;
        const size_t end = begin + line.size() + (scanned.end == plat::IniLineEnd::CrLf ? 2
                                                  : scanned.end == plat::IniLineEnd::None ? 0
                                                                                          : 1);
        const bool inSection = sectionLine != 0 && line.substr(0, 1) != "[";
        const size_t eq = line.find('=');
        const std::string_view name = inSection && eq != std::string_view::npos ? line.substr(0, eq) : std::string_view();
        const CString place = PlaceOf(lineNumber, inSection, name);
        CString& damage = out.damage;
        if (line.find('\0') != std::string_view::npos) {
            damage = place + " holds a NUL byte";
        } else if (scanned.end == plat::IniLineEnd::CrAlone) {
            damage = place + " ends with a CR alone, where the lines of the file end with CR LF";
        } else if (IsBlank(line)) {
            // An empty line is passed over.
        } else if (scanned.end == plat::IniLineEnd::None) {
            damage = place + " has no line end: the file ends inside it";
        } else if (plat::IniHeaderName(line) == CPasswordFile::kSection) {
            // Blanks behind the "]" are trimmed, as every reader of the file trims them.
            if (const int first = repeats.Section(CPasswordFile::kSection, lineNumber); first != 0) {
                damage.Format("section %s comes twice, in line %d and line %d", CPasswordFile::kSection, first,
                              lineNumber);
            }
            sectionLine = lineNumber;
        } else if (line.front() == '[') {
            damage = place + " holds the section line " + Quoted(line) + ", where the file has only the section " +
                     CPasswordFile::kSection;
        } else if (sectionLine == 0) {
            // An entry is never shown: a user's line is named by its key.
            const CString what = eq == std::string_view::npos ? Quoted(line) : "the key " + CString(line.substr(0, eq));
            damage = place + " holds " + what + " where the section line " + CString(header) + " belongs";
        } else if (eq == std::string_view::npos) {
            damage = place + " holds " + Quoted(line) + ", which is no user (no \"=\")";
        } else if (name.empty()) {
            damage = place + " has no user name before \"=\"";
        } else if (eq + 1 == line.size()) {
            damage = place + " has no entry after \"=\"";
        } else if (const int first = repeats.Key(name, lineNumber); first != 0) {
            damage.Format("key %s comes twice in section %s, in line %d and line %d", CString(name).GetString(),
                          CPasswordFile::kSection, first, lineNumber);
        } else {
            out.users.push_back({{CString(name), CString(line.substr(eq + 1))}, begin, end});
        }
        return damage.IsEmpty();
    });
    if (!out.damage.IsEmpty()) out.users.clear();
    return out;
}

// Reads the file at `path` and its lines. False with errno set when it cannot be read.
bool ReadPasswordText(const CString& path, PasswordText& parsed) {
    std::string bytes;
    if (path.IsEmpty() || !plat::ReadWholeFile(path.Str(), bytes)) {
        if (path.IsEmpty()) errno = ENOENT;
        return false;
    }
    parsed = ParsePasswordText(plat::Utf8FromCp1252(bytes));
    return true;
}

// The message for the user (61020): the file and why it cannot be read.
CString UnreadableMessage(const CString& path, const CString& reason) {
    CString text;
    text.FormatMessage(app::IDS_PASSWORD_FILE_UNREADABLE, path.GetString(), reason.GetString());
    return text;
}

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
    PasswordText parsed;
    if (ReadPasswordText(path, parsed)) {
        return parsed.damage.IsEmpty() ? CString() : UnreadableMessage(path, parsed.damage);
    }
    // Nothing there (a folder of its path missing or a file) is no file to read.
    if (path.IsEmpty() || errno == ENOENT || errno == ENOTDIR) {
        return CString();
    }
    return UnreadableMessage(path, CString(plat::ReadFailureText(errno)));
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
    PasswordText parsed;
    if (!ReadPasswordText(path, parsed)) {
        return CString();
    }
    for (const UserSpan& line : parsed.users) {
        if (line.user.name == user) return line.user.entry;
    }
    return CString();
}

BOOL CPasswordFile::CreateOrTellWhy() {
    if (CreateIfMissing()) return TRUE;
    // Why it could not be made, or what stands in its place.
    const int error = errno;
    CMirexFile::ShowFileError(GetWritePath(), error);
    return FALSE;
}

BOOL CPasswordFile::OpenForChange() {
    // A damaged file is never written over (nor copied from the program folder).
    PasswordText parsed;
    if (ReadPasswordText(GetPath(), parsed) && !parsed.damage.IsEmpty()) {
        app::UserMessageBox(nullptr, UnreadableMessage(GetPath(), parsed.damage), app::IDS_CAPTION_ERROR, MB_ICONSTOP);
        return FALSE;
    }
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
    // The text as read for the change, in the same lines as the check before.
    const std::string text = Current().GetMirexFile().GetText().Str();
    const PasswordText parsed = ParsePasswordText(text);
    std::string kept;
    size_t copied = 0;
    for (const UserSpan& line : parsed.users) {
        if (line.user.name == user) {
            kept.append(text, copied, line.begin - copied);
            copied = line.end;
        }
    }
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
    const CString path = GetPath();
    if (Current().GetFileName() != path) {
        Current().SetFile(path);
    }
    PasswordText parsed;
    if (!ReadPasswordText(path, parsed)) {
        return errno == ENOENT;
    }
    for (const UserSpan& line : parsed.users) {
        users.push_back(line.user);
    }
    return parsed.damage.IsEmpty();
}
