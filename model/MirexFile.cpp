#include "model/MirexFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/ModulStringIds.h"
#include "model/StationFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileIo.h"
#include "platform/base/IniText.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/base/UserFiles.h"

IMPLEMENT_DYNAMIC(CMirexFile, CObject)

namespace {

constexpr UINT IDS_FILE_OPEN_ERROR = 62611;
constexpr UINT IDS_TEXT_NOT_STORABLE = 64922;
constexpr UINT IDS_FILE_NOT_WRITTEN = 64904;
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
    // Appended: g++ 12 warns falsely (-Wrestrict) of "literal" + std::string at -O2.
    const std::string header = std::string("[").append(name).append("]");
    for (size_t line = 0; line < text.size(); line = NextLineStart(text, line)) {
        if (text.compare(line, header.size(), header) != 0) {
            continue;
        }
        size_t after = line + header.size();
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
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

// The entry whose "=" stands at `eq` in the section `span`.
Entry EntryAt(std::string_view text, const Span& span, size_t eq) {
    Entry entry;
    entry.value = eq + 1;
    const size_t lf = text.find('\n', entry.value);
    if (lf == npos || lf >= span.end) {
        entry.valueEnd = span.end;
    } else {
        entry.lineEnd = (lf > entry.value && text[lf - 1] == '\r') ? lf - 1 : lf;
        entry.valueEnd = entry.lineEnd;
    }
    return entry;
}

Entry FindKey(std::string_view text, const Span& span, std::string_view key) {
    // The header line never holds a key: keys start right after an LF.
    for (size_t line = NextLineStart(text, span.begin); line < span.end; line = NextLineStart(text, line)) {
        const size_t eq = line + key.size();
        if (eq < span.end && text[eq] == '=' && text.compare(line, key.size(), key) == 0) {
            return EntryAt(text, span, eq);
        }
    }
    return Entry{};
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename T>
using TextMap = std::pmr::unordered_map<std::pmr::string, T, TextHash, std::equal_to<>>;

// Whether `s` holds any of the characters `of` (a plain loop: find_first_of searches the set once
// for every character of `s`, and names and keys are looked at for every line written or read).
bool HoldsAny(std::string_view s, char a, char b) {
    for (char c : s)
        if (c == a || c == b) return true;
    return false;
}

bool HasLineBreak(std::string_view s) { return HoldsAny(s, '\r', '\n'); }

// The text on one line: CR LF, CR and LF each become a blank.
std::string Flattened(std::string_view in) {
    std::string out(in);
    if (!HasLineBreak(in)) return out;
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            ++i;
        }
        out += (in[i] == '\r' || in[i] == '\n') ? ' ' : in[i];
    }
    return out;
}

// A regular file that can be opened for reading and is no larger than any file the programs
// write. O_NONBLOCK: a named pipe is not waited for.
bool CanOpenForReading(const std::string& path) {
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= off_t(plat::kMaxReadBytes);
    ::close(fd);
    return readable;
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

// The text read as blocks: each line beginning with "[" starts one, which runs up to the next
// such line (the section a header names is the first block whose header names it). Lookups by
// name give the same answers as scanning the text line by line: a section name holding CR or
// LF, and a key holding "=" or LF, are never found here and are looked for in the text.
struct CMirexFile::Index {
    // The names and keys live as long as the index and go with it: taken from one pool, so that
    // an index of thousands of keys is built and dropped without a heap call for each.
    std::pmr::monotonic_buffer_resource memory;
    struct Block {
        size_t begin = 0;
        size_t end = 0;
        // Key (the text before a line's first "=") to its first line's start, from `begin`.
        TextMap<size_t> keys;
    };
    std::vector<Block> blocks;
    TextMap<size_t> sections{&memory};  // name to its first block

    void AddBlock(size_t begin, size_t end) { blocks.push_back({begin, end, TextMap<size_t>(&memory)}); }

    explicit Index(std::string_view text) {
        // Lines end at LF: a CR alone stays inside its line, and a header's name ends at its
        // first CR.
        plat::ForEachIniLine(text, false, [&](const plat::IniLine& line) {
            if (line.text.starts_with('[')) {
                if (!blocks.empty()) {
                    blocks.back().end = line.begin;
                }
                AddBlock(line.begin, text.size());
                if (const auto name = plat::IniHeaderName(line.text.substr(0, line.text.find('\r')))) {
                    sections.emplace(*name, blocks.size() - 1);
                }
            } else if (!blocks.empty()) {
                AddKey(blocks.back(), text, line.begin, line.begin + line.text.size());
            }
            return true;
        });
    }

    static bool Searchable(std::string_view key) { return !HoldsAny(key, '=', '\n'); }

    // The line from `line` to `next` of `block`, when it holds a key not seen before in it.
    static void AddKey(Block& block, std::string_view text, size_t line, size_t next) {
        const size_t eq = text.substr(line, next - line).find('=');
        if (eq != npos) {
            block.keys.emplace(text.substr(line, eq), line - block.begin);
        }
    }

    // The block of `section`, or npos. `span` receives where it lies; a name the index cannot
    // hold is looked for in the text (then the block is npos and the span may be found).
    size_t Find(std::string_view text, std::string_view section, Span& span) const {
        if (HasLineBreak(section)) {
            span = FindSection(text, section);
            return npos;
        }
        const auto it = sections.find(section);
        if (it == sections.end()) {
            span = Span{};
            return npos;
        }
        span = Span{blocks[it->second].begin, blocks[it->second].end};
        return it->second;
    }

    Entry FindEntry(std::string_view text, size_t block, const Span& span, std::string_view key) const {
        if (block == npos || !Searchable(key)) {
            return FindKey(text, span, key);
        }
        const auto it = blocks[block].keys.find(key);
        return it == blocks[block].keys.end() ? Entry{} : EntryAt(text, span, span.begin + it->second + key.size());
    }

    // The text from `pos` on (inside `block` and every block after it) moved by `delta` bytes.
    void Shift(size_t block, size_t pos, ptrdiff_t delta) {
        Block& b = blocks[block];
        const bool atEnd = pos >= b.end;  // text added at the block's end moves none of its keys
        b.end += size_t(delta);
        if (!atEnd) {
            for (auto& [key, offset] : b.keys) {
                if (b.begin + offset > pos) {
                    offset += size_t(delta);
                }
            }
        }
        for (size_t i = block + 1; i < blocks.size(); ++i) {
            blocks[i].begin += size_t(delta);
            blocks[i].end += size_t(delta);
        }
    }
};

bool CMirexFile::CanHoldKey(std::string_view key) { return !HasLineBreak(key) && (key.empty() || key.front() != '['); }

CMirexFile::CMirexFile() = default;
CMirexFile::~CMirexFile() = default;

CMirexFile::Index& CMirexFile::Indexed() {
    if (!m_index) {
        m_index = std::make_unique<Index>(m_text);
    }
    return *m_index;
}

void CMirexFile::ReplaceText(std::string text) {
    m_text = std::move(text);
    m_index.reset();
}

BOOL CMirexFile::WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName) {
    const std::string_view sectionName = section ? section : "";
    const std::string_view keyName = key ? key : "";
    if (!section || !key || HasLineBreak(sectionName) || !CanHoldKey(keyName)) {
        TraceMessage(5, __FILE__, __LINE__, "CMirexFile: refused key '%s' of section '%s' (line structure)",
                     key ? key : "(null)", section ? section : "(null)");
        return FALSE;
    }
    const std::string_view name = fileName ? fileName : "";
    if (name != m_strFileName.View()) {
        if (m_bModified) {
            TraceMessage(5, __FILE__, __LINE__,
                         "CMirexFile: write to '%s' refused, unsaved text of '%s' is pending",
                         std::string(name).c_str(), (LPCTSTR)m_strFileName);
            return FALSE;
        }
        Reset(nullptr);
        m_strFileName = CString(name);
    }

    const std::string line = Flattened(value ? value : "");
    Index& index = Indexed();
    Span span;
    const size_t block = index.Find(m_text, sectionName, span);
    if (!span.Found()) {
        if (!m_text.empty() && m_text.back() != '\n') {
            m_text += "\r\n";
        }
        const size_t begin = m_text.size();
        m_text.append("[").append(sectionName).append("]\r\n");
        const size_t keyLine = m_text.size();
        m_text += std::string(keyName) + "=" + line + "\r\n";
        if (!index.blocks.empty()) {
            index.blocks.back().end = begin;
        }
        index.AddBlock(begin, m_text.size());
        index.sections.emplace(sectionName, index.blocks.size() - 1);
        Index::AddKey(index.blocks.back(), m_text, keyLine, m_text.size());
    } else if (const Entry entry = index.FindEntry(m_text, block, span, keyName); entry.Found()) {
        m_text.replace(entry.value, entry.valueEnd - entry.value, line);
        ptrdiff_t delta = ptrdiff_t(line.size()) - ptrdiff_t(entry.valueEnd - entry.value);
        if (entry.lineEnd == npos) {
            m_text.insert(entry.value + line.size(), "\r\n");
            delta += 2;
        }
        index.Shift(block, entry.value, delta);
    } else {
        const bool lineEnd = m_text[span.end - 1] != '\n';
        std::string add = lineEnd ? "\r\n" : "";
        add.append(keyName).append("=").append(line).append("\r\n");
        m_text.insert(span.end, add);
        index.Shift(block, span.end, ptrdiff_t(add.size()));
        Index::AddKey(index.blocks[block], m_text, span.end + (lineEnd ? 2 : 0), span.end + add.size());
    }
    m_bModified = TRUE;
    return TRUE;
}

CString CMirexFile::GetString(LPCTSTR section, LPCTSTR key, LPCTSTR def, CString& fileName) {
    if (fileName != m_strFileName && m_bModified) {
        // Keep the pending text: read the other file on its own.
        CMirexFile other;
        return other.GetString(section, key, def, fileName);
    }
    if (fileName == m_strFileName && m_bLoadFailed && !m_bModified) {
        return CString(def);
    }
    if (fileName != m_strFileName || (!m_bLoaded && !m_bModified)) {
        Reset(nullptr);
        m_strFileName = fileName;
        if (!Load(fileName)) {
            m_bLoadFailed = TRUE;
            return CString(def);
        }
    }
    Span span;
    const size_t block = Indexed().Find(m_text, section ? section : "", span);
    if (!span.Found()) {
        return CString(def);
    }
    const Entry entry = m_index->FindEntry(m_text, block, span, key ? key : "");
    if (!entry.Found()) {
        return CString(def);
    }
    return CString(std::string_view(m_text).substr(entry.value, entry.valueEnd - entry.value));
}

BOOL CMirexFile::Load(CString& fileName) {
    Reset("load");
    if (!fileName.IsEmpty()) {
        m_strFileName = fileName;
    }
    m_strFileName = ResolvePath(m_strFileName);
    fileName = m_strFileName;

    const std::string path = m_strFileName.Str();
    // A file that cannot be opened, and one no program writes (a pipe, a device, a folder, more
    // than the largest file), is no error here: the caller says the file could not be opened.
    if (!CanOpenForReading(path)) {
        TraceMessage(6, __FILE__, __LINE__, "CMirexFile: cannot open '%s' (or no regular file, or too large)", path.c_str());
        return FALSE;
    }
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes)) {
        ShowFileError(m_strFileName, errno);
        return FALSE;
    }
    ReplaceText(model::NormalizeLineEnds(CString(plat::Utf8FromCp1252(bytes))).Str());
    m_bLoaded = TRUE;
    return TRUE;
}

BOOL CMirexFile::HasSection(LPCTSTR section) {
    if (!m_bLoaded && !m_bModified) {
        return FALSE;
    }
    Span span;
    Indexed().Find(m_text, section ? section : "", span);
    return span.Found() ? TRUE : FALSE;
}

bool CMirexFile::EndsInsideALine() const {
    const size_t lastEnd = m_text.find_last_of("\r\n");
    const size_t lastLine = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    return m_text.find_first_not_of(" \t", lastLine) != std::string::npos;
}

BOOL CMirexFile::Flush() {
    const CString path = ResolvePath(m_strFileName);
    size_t offset = 0;
    if (const char32_t refused = plat::FirstCharOutsideCp1252(m_text, &offset); refused != 0) {
        // Never written with '?' in its place: the old file stays and the user hears which text.
        ShowUnwritableText(path, refused, offset);
        m_bModified = TRUE;
        return FALSE;
    }
    if (!plat::WriteFileAtomic(path.Str(), plat::Cp1252FromUtf8(m_text))) {
        ShowWriteError(path, errno);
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
    ReplaceText(text.Str());
    m_bModified = TRUE;
}

void CMirexFile::SetFileName(const CString& name) {
    m_strFileName = name;
    m_bLoadFailed = FALSE;
    if (name.IsEmpty()) {
        m_bLoaded = FALSE;
    }
}

void CMirexFile::Reset(const char* why) {
    if (why && m_bModified) {
        TraceMessage(5, __FILE__, __LINE__, "CMirexFile: unsaved text of '%s' dropped (%s)",
                     (LPCTSTR)m_strFileName, why);
    }
    ReplaceText(std::string());
    m_bLoaded = FALSE;
    m_bModified = FALSE;
    m_bLoadFailed = FALSE;
}

CString CMirexFile::OpenFailureText(const CString& name) {
    // The reason as a read finds it now: what stands there (a pipe, a device, a folder, a link
    // loop), a file too large or one the user may not read.
    std::string bytes;
    const int error = plat::ReadWholeFile(ResolvePath(name).Str(), bytes) ? EIO : errno;
    return CString(plat::ReadFailureText(error));
}

void CMirexFile::ShowOpenFailure(const CString& name) { ShowFileErrorText(name, OpenFailureText(name).Str()); }

void CMirexFile::ShowUnwritableText(const CString& name, char32_t refused, size_t offset) const {
    const std::string_view text = m_text;
    // The line of the character: "key=value", and the header line of its section before it.
    const size_t newline = offset == 0 ? npos : text.rfind('\n', offset - 1);
    const size_t lineStart = newline == npos ? 0 : newline + 1;
    const size_t lineEnd = std::min(text.find_first_of("\r\n", offset), text.size());
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    const size_t equals = line.find('=');
    const std::string_view key = equals == npos ? std::string_view() : line.substr(0, equals);
    const std::string_view value = equals == npos ? line : line.substr(equals + 1);
    std::string_view section;
    for (size_t at = lineStart; at > 0 && section.empty();) {
        const size_t before = at < 2 ? npos : text.rfind('\n', at - 2);
        const size_t start = before == npos ? 0 : before + 1;
        const size_t close = text.find(']', start);
        if (text[start] == '[' && close < at) section = text.substr(start + 1, close - start - 1);
        at = start;
    }
    // In a station file the section of a module names its slot: the user finds the module by it.
    CString slot;
    if (const Span span = FindSection(text, section); span.Found()) {
        if (const Entry entry = FindKey(text, span, model::LoadFileText(model::ids::kKeySlot).View()); entry.Found()) {
            slot = " (the module in slot " + CString(text.substr(entry.value, entry.valueEnd - entry.value)) + ")";
        }
    }
    CString message;
    message.FormatMessage(IDS_TEXT_NOT_STORABLE, model::CutForMessage(CString(value)).GetString(),
                          CString(key).GetString(), CString(section).GetString(), plat::Utf8Of(refused).c_str(),
                          plat::CodePointName(refused).c_str(), name.GetString(), slot.GetString());
    TraceMessage(5, __FILE__, __LINE__, "%s", message.GetString());
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
}

void CMirexFile::ShowFileError(const CString& name, int error) { ShowFileErrorText(name, plat::FileErrorText(error)); }

void CMirexFile::ShowWriteError(const CString& name, int error) {
    std::string system = plat::FileErrorText(error);
    if (system.size() > kMaxSystemText) {
        system.resize(kMaxSystemText);
    }
    CString text;
    text.FormatMessage(IDS_FILE_NOT_WRITTEN, name.GetString(), system.c_str());
    TraceMessage(5, __FILE__, __LINE__, "%s", (LPCTSTR)text);
    CString caption;
    caption.LoadString(model::ids::kCaptionError);
    MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

void CMirexFile::ShowFileErrorText(const CString& name, std::string system) {
    CString text;
    text.Format(IDS_FILE_OPEN_ERROR, (LPCTSTR)name);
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
    size_t from = 0;
    for (size_t lf = in.find('\n'); lf != npos; lf = in.find('\n', lf + 1)) {
        if (lf == 0 || in[lf - 1] != '\r') {
            out.append(in.substr(from, lf - from)).append("\r");
            from = lf;
        }
    }
    out.append(in.substr(from));
    return CString(std::move(out));
}

CString FlattenLineBreaks(const CString& text) { return CString(Flattened(text.View())); }

}  // namespace model
