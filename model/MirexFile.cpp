#include "model/MirexFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/CodePage.h"
#include "platform/base/FileIo.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/base/UserFiles.h"

IMPLEMENT_DYNAMIC(CMirexFile, CObject)

namespace {

constexpr UINT IDS_FILE_OPEN_ERROR = 62611;
constexpr size_t kMaxSystemText = 1024;
constexpr size_t npos = std::string::npos;

// Where a section lies in the text: from its "[" to the start of the next line beginning with
// "[" (or the end of the text).
struct Span {
    size_t begin = npos;
    size_t end = npos;
    bool Found() const { return begin != npos; }
};

// Where a key's value lies: `value` to `valueEnd`; `lineEnd` is where the CR LF (or LF) that
// ends the line starts, npos when the line is the last one and has no line end.
struct Entry {
    size_t value = npos;
    size_t valueEnd = npos;
    size_t lineEnd = npos;
    bool Found() const { return value != npos; }
};

size_t NextLineStart(std::string_view text, size_t pos) {
    const size_t lf = text.find('\n', pos);
    return lf == npos ? text.size() : lf + 1;
}

Span FindSection(std::string_view text, std::string_view name) {
    Span span;
    const std::string header = "[" + std::string(name) + "]";
    for (size_t line = 0; line < text.size(); line = NextLineStart(text, line)) {
        if (text.compare(line, header.size(), header) != 0) {
            continue;
        }
        const size_t after = line + header.size();
        if (after < text.size() && text[after] != '\r' && text[after] != '\n') {
            continue;  // "[name]" is only the start of a longer line
        }
        span.begin = line;
        break;
    }
    if (!span.Found()) {
        return span;
    }
    span.end = text.size();
    for (size_t line = NextLineStart(text, span.begin); line < text.size(); line = NextLineStart(text, line)) {
        if (text[line] == '[') {
            span.end = line;
            break;
        }
    }
    return span;
}

Entry FindKey(std::string_view text, const Span& span, std::string_view key) {
    Entry entry;
    // The header line never holds a key: keys start right after an LF.
    for (size_t line = NextLineStart(text, span.begin); line < span.end; line = NextLineStart(text, line)) {
        const size_t eq = line + key.size();
        if (eq >= span.end || text[eq] != '=' || text.compare(line, key.size(), key) != 0) {
            continue;
        }
        entry.value = eq + 1;
        const size_t lf = text.find('\n', entry.value);
        if (lf == npos || lf >= span.end) {
            entry.valueEnd = span.end;
        } else {
            entry.lineEnd = (lf > entry.value && text[lf - 1] == '\r') ? lf - 1 : lf;
            entry.valueEnd = entry.lineEnd;
        }
        break;
    }
    return entry;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != npos; }

// A regular file that can be opened for reading.
bool CanOpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

CString WithSlash(CString dir) {
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] != '/') {
        dir += '/';
    }
    return dir;
}

CString ExecutableDir() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return CString();
    }
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == npos ? CString() : CString(path.substr(0, slash + 1));
}

struct SearchDirs {
    CString programDir;  // empty: the executable's folder
    CString windowsDir;  // empty: the default settings folder
};

SearchDirs& Dirs() {
    static SearchDirs dirs;
    return dirs;
}

}  // namespace

BOOL CMirexFile::WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName) {
    const std::string_view sectionName = section ? section : "";
    const std::string_view keyName = key ? key : "";
    if (!section || !key || HasLineBreak(sectionName) || HasLineBreak(keyName) ||
        (!keyName.empty() && keyName.front() == '[')) {
        TraceMessage(5, __FILE__, __LINE__, "CMirexFile: refused key '%s' of section '%s' (line structure)",
                     key ? key : "(null)", section ? section : "(null)");
        return FALSE;
    }
    const CString name(fileName ? fileName : "");
    if (name != m_strFileName) {
        if (m_bModified) {
            TraceMessage(5, __FILE__, __LINE__,
                         "CMirexFile: write to '%s' refused, unsaved text of '%s' is pending",
                         (LPCTSTR)name, (LPCTSTR)m_strFileName);
            return FALSE;
        }
        Reset(nullptr);
        m_strFileName = name;
    }

    std::string text = m_strText.Str();
    const std::string line = model::FlattenLineBreaks(value ? value : "").Str();
    const Span span = FindSection(text, sectionName);
    if (!span.Found()) {
        if (!text.empty() && text.back() != '\n') {
            text += "\r\n";
        }
        text += "[" + std::string(sectionName) + "]\r\n" + std::string(keyName) + "=" + line + "\r\n";
    } else if (const Entry entry = FindKey(text, span, keyName); entry.Found()) {
        text.replace(entry.value, entry.valueEnd - entry.value, line);
        if (entry.lineEnd == npos) {
            text.insert(entry.value + line.size(), "\r\n");
        }
    } else {
        std::string add = std::string(keyName) + "=" + line + "\r\n";
        if (text[span.end - 1] != '\n') {
            add.insert(0, "\r\n");
        }
        text.insert(span.end, add);
    }
    m_strText = std::move(text);
    m_bModified = TRUE;
    return TRUE;
}

CString CMirexFile::GetString(LPCTSTR section, LPCTSTR key, LPCTSTR def, CString& fileName) {
    const CString defText(def);
    if (fileName != m_strFileName && m_bModified) {
        // Keep the pending text: read the other file on its own.
        CMirexFile other;
        return other.GetString(section, key, def, fileName);
    }
    if (fileName != m_strFileName || (!m_bLoaded && !m_bModified)) {
        Reset(nullptr);
        m_strFileName = fileName;
        if (!Load(fileName)) {
            return defText;
        }
    }
    const std::string_view text = m_strText.View();
    const Span span = FindSection(text, section ? section : "");
    if (!span.Found()) {
        return defText;
    }
    const Entry entry = FindKey(text, span, key ? key : "");
    if (!entry.Found()) {
        return defText;
    }
    return CString(text.substr(entry.value, entry.valueEnd - entry.value));
}

BOOL CMirexFile::Load(CString& fileName) {
    Reset("load");
    if (!fileName.IsEmpty()) {
        m_strFileName = fileName;
    }
    m_strFileName = ResolvePath(m_strFileName);
    fileName = m_strFileName;

    const std::string path = m_strFileName.Str();
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        TraceMessage(6, __FILE__, __LINE__, "CMirexFile: cannot open '%s'", path.c_str());
        return FALSE;
    }
    ::close(fd);
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes)) {
        ShowFileError(m_strFileName, errno);
        return FALSE;
    }
    m_strText = model::NormalizeLineEnds(CString(plat::Utf8FromCp1252(bytes)));
    m_bLoaded = TRUE;
    return TRUE;
}

BOOL CMirexFile::Flush() {
    const CString path = ResolvePath(m_strFileName);
    if (!plat::WriteFileAtomic(path.Str(), plat::Cp1252FromUtf8(m_strText.View()))) {
        ShowFileError(path, errno);
        m_bModified = TRUE;  // the text is still to be saved; reads keep using it
        return FALSE;
    }
    Reset(nullptr);
    return TRUE;
}

void CMirexFile::SetText(const CString& text) {
    if (text.IsEmpty()) {
        Reset("reset");
        return;
    }
    m_strText = text;
    m_bModified = TRUE;
}

void CMirexFile::SetFileName(const CString& name) {
    m_strFileName = name;
    if (name.IsEmpty()) {
        m_bLoaded = FALSE;
    }
}

void CMirexFile::Reset(const char* why) {
    if (why && m_bModified) {
        TraceMessage(5, __FILE__, __LINE__, "CMirexFile: unsaved text of '%s' dropped (%s)",
                     (LPCTSTR)m_strFileName, why);
    }
    m_strText.Empty();
    m_bLoaded = FALSE;
    m_bModified = FALSE;
}

void CMirexFile::ShowFileError(const CString& name, int error) {
    CString text;
    text.Format(IDS_FILE_OPEN_ERROR, (LPCTSTR)name);
    std::string system = std::strerror(error);
    if (system.size() > kMaxSystemText) {
        system.resize(kMaxSystemText);
    }
    text += system.c_str();
    TraceMessage(5, __FILE__, __LINE__, "%s", (LPCTSTR)text);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

CString CMirexFile::ResolvePath(const CString& name) {
    if (name.IsEmpty() || name[0] == '/') {
        return name;
    }
    for (const CString& dir : {GetProgramDir(), GetWindowsDir()}) {
        if (!dir.IsEmpty() && CanOpenForReading((dir + name).Str())) {
            return dir + name;
        }
    }
    return name;
}

void CMirexFile::SetProgramDir(const CString& dir) { Dirs().programDir = WithSlash(dir); }

CString CMirexFile::GetProgramDir() {
    return Dirs().programDir.IsEmpty() ? ExecutableDir() : Dirs().programDir;
}

void CMirexFile::SetWindowsDir(const CString& dir) { Dirs().windowsDir = WithSlash(dir); }

CString CMirexFile::GetWindowsDir() {
    return Dirs().windowsDir.IsEmpty() ? CString(plat::SettingsDirectory()) : Dirs().windowsDir;
}

namespace model {

CString NormalizeLineEnds(const CString& text) {
    const std::string_view in = text.View();
    std::string out;
    out.reserve(in.size() + in.size() / 16);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) {
            out += '\r';
        }
        out += in[i];
    }
    return CString(std::move(out));
}

CString FlattenLineBreaks(const CString& text) {
    const std::string_view in = text.View();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            ++i;
        }
        out += (in[i] == '\r' || in[i] == '\n') ? ' ' : in[i];
    }
    return CString(std::move(out));
}

}  // namespace model
