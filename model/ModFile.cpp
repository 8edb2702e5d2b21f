/*
 * Builds and takes apart text files made of lines of separated fields, holding the whole content
 * in m_bytes as Windows-1252. Number writers format their value and go through WriteString, which
 * appends to m_bytes; the disk file is replaced in one step by Close or the destructor. For
 * reading, the constructor loads the file, ReadAll hands out its text, and the Read functions cut
 * one field at a time off the front of that caller-owned buffer until NextLine drops the rest of
 * the line. Failures with the file or a refused text leave as exceptions.
 */
#include "model/ModFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>

#include "model/MirexFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileIo.h"
#include "platform/base/Trace.h"

IMPLEMENT_DYNAMIC(CModFile, CObject)

namespace {

constexpr const char* kExportText = "Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:";
constexpr const char* kExportVersion = "S6.8";

// The folder of `path` exists and `path` itself is not a folder; else the errno to report.
int WriteTargetError(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    const size_t slash = path.rfind('/');
    // "a.csv" gives "." and "/a.csv" gives "/"; without the second case the folder would be an
    // empty string, which stat refuses.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (::stat(dir.c_str(), &st) != 0) {
        return errno;
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// atof: leading blanks, an optional sign, then as much as forms a number; 0 for none.
double ParseDouble(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    double value = 0.0;
    // from_chars leaves value untouched when it finds no number or one out of range, so both give
    // 0; text after the number is ignored.
    std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
    return negative ? -value : value;
}

}  // namespace

namespace model {

FileException::FileException(const CString& fileName, int error)
    : std::runtime_error(std::string(fileName.Str()) + ": " + plat::FileErrorText(error)),
      m_strFileName(fileName),
      m_nError(error) {}

TextFieldException::TextFieldException(int slot, int field, const CString& text, char32_t unwritable)
    : std::runtime_error("text field " + std::to_string(field) + " of slot " + std::to_string(slot) +
                         (unwritable != 0 ? " holds " + plat::CodePointName(unwritable) + ", which Windows-1252 cannot hold"
                                          : std::string(" holds the separator or a line break"))),
      m_nSlot(slot),
      m_nField(field),
      m_strText(text),
      m_unwritable(unwritable) {}

namespace {

// The result points into text, so it must not outlive that string.
std::string_view TrimmedField(const CString& text) {
    std::string_view v = text.View();
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

}  // namespace

// Strict, unlike ReadInt's path: the whole trimmed field must be one int. " +12 " gives 12, while
// "", "12a" and 2147483648 answer false and leave value unchanged. The plus is removed by hand
// because from_chars does not accept one.
bool ParseFieldInt(const CString& text, int& value) {
    std::string_view v = TrimmedField(text);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int parsed = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), parsed);
    if (v.empty() || error != std::errc() || end != v.data() + v.size()) return false;
    value = parsed;
    return true;
}

bool ParseFieldFloat(const CString& text, float& value) {
    std::string_view v = TrimmedField(text);
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), parsed, std::chars_format::general);
    if (v.empty() || error != std::errc() || end != v.data() + v.size()) return false;
    const auto single = float(negative ? -parsed : parsed);
    // from_chars also reads "inf" and "nan", and 1e39 fits a double but not a float; all of them
    // are refused here.
    if (!std::isfinite(single)) return false;
    value = single;
    return true;
}

// True at -1 (no line end left), 0 (a bare LF) and 1 (the CR LF that remains after the last
// separator). TakeField stops at the same bound.
bool LineUsedUp(const CString& line) {
    const int lf = line.Find('\n');
    return lf <= 1;
}

CString FormatLegacyFloat(double value) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 3);
    std::string text(buf, result.ptr);
    if (text.find_first_of("in") != std::string::npos) {
        return CString(text);  // inf, nan
    }
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos) {
        mantissa += '.';
    }
    if (e == std::string::npos) {
        return CString(mantissa);
    }
    std::string digits = text.substr(e + 2);
    digits.insert(0, digits.size() < 3 ? 3 - digits.size() : 0, '0');
    return CString(mantissa + "e" + text[e + 1] + digits);
}

}  // namespace model

// With modeCreate nothing is read and the disk stays untouched; the target folder is only checked,
// so a bad path fails now and not after all fields are written. Writing without modeCreate loads
// the old content first, and new fields are appended to it.
CModFile::CModFile(LPCTSTR fileName, UINT openFlags, char separator)
    : m_strFileName(fileName), m_chSeparator(separator), m_nUncaught(std::uncaught_exceptions()) {
    const std::string path = m_strFileName.Str();
    m_bWrite = (openFlags & (modeWrite | modeReadWrite)) != 0;
    if (m_bWrite && (openFlags & modeCreate) != 0) {
        if (const int error = path.empty() ? ENOENT : WriteTargetError(path); error != 0) {
            throw model::FileException(m_strFileName, error);
        }
    } else if (!plat::ReadWholeFile(path, m_bytes)) {
        throw model::FileException(m_strFileName, errno);
    }
}

CModFile::~CModFile() {
    if (m_bClosed || !m_bWrite) {
        return;
    }
    // More exceptions in flight than at construction means this object is being destroyed by
    // unwinding, and its half-built content must not replace the old file. Comparing counts lets
    // an object made and finished during another unwinding still save.
    if (std::uncaught_exceptions() > m_nUncaught) {
        TraceMessage(5, __FILE__, __LINE__, "CModFile: '%s' abandoned, not written", (LPCTSTR)m_strFileName);
        return;
    }
    // An exception leaving a destructor would end the program, so a failed save is only traced
    // here; callers that must know call Close.
    try {
        Commit();
    } catch (const std::exception& e) {
        TraceMessage(5, __FILE__, __LINE__, "CModFile: %s", e.what());
    }
}

void CModFile::Close() {
    if (m_bClosed) {
        return;
    }
    // Set before Commit, so after a failed save neither a second Close nor the destructor tries
    // again.
    m_bClosed = true;
    if (m_bWrite) {
        Commit();
    }
}

void CModFile::Commit() {
    m_bClosed = true;
    if (!plat::WriteFileAtomic(m_strFileName.Str(), m_bytes)) {
        throw model::FileException(m_strFileName, errno);
    }
}

void CModFile::WriteInt(int value) {
    CString text;
    text.Format("%d", value);
    WriteString(text, TRUE);
}

void CModFile::WriteLong(LONG value) {
    CString text;
    text.Format("%ld", value);
    WriteString(text, TRUE);
}

// Values above the int range are written as negative numbers, 4294967295 as -1.
void CModFile::WriteUInt(UINT value) { WriteInt(static_cast<int>(value)); }

void CModFile::WriteFloat(float value) { WriteString(model::FormatLegacyFloat(value), TRUE); }

void CModFile::WriteString(LPCTSTR text, BOOL bSeparator) {
    // Counted before the checks, so that the exception names the field being written.
    ++m_nRecordField;
    const char breaking[] = {'\r', '\n', m_chSeparator, '\0'};
    if (m_bRefuseBreaking && text != nullptr && std::strpbrk(text, breaking) != nullptr) {
        throw model::TextFieldException(m_nRecordSlot, m_nRecordField, text);
    }
    if (m_bRefuseBreaking && text != nullptr) {
        if (const char32_t refused = plat::FirstCharOutsideCp1252(text); refused != 0) {
            throw model::TextFieldException(m_nRecordSlot, m_nRecordField, text, refused);
        }
    }
    std::string bytes = plat::Cp1252FromUtf8(model::FlattenLineBreaks(text).View());
    // Reached with a separator in the text only when m_bRefuseBreaking is off: with ';' the text
    // "a;b" becomes "a b", which keeps the number of columns.
    std::replace(bytes.begin(), bytes.end(), m_chSeparator, ' ');
    m_bytes += bytes;
    if (bSeparator) {
        m_bytes += m_chSeparator;
    }
}

void CModFile::WriteRaw(const void* bytes, UINT count) {
    // Appended without conversion, replacement or field counting.
    if (count != 0) {
        m_bytes.append(static_cast<const char*>(bytes), count);
    }
}

void CModFile::WriteStationHeader() {
    // Written as it stands, also with ':' as separator (the text ends with a colon), so the
    // line keeps its bytes; importers check only its first byte and skip it.
    const std::string sep(1, m_chSeparator);
    const std::string line = sep + sep + kExportText + sep + kExportVersion + sep + "\r\n";
    WriteRaw(line.data(), UINT(line.size()));
}

int CModFile::ReadAll(CString& text) const {
    // Every line end (CR LF, a lone LF or a lone CR) is read as CR LF.
    const CString read = model::NormalizeLineEnds(CString(plat::Utf8FromCp1252(m_bytes)));
    const std::string_view in = read.View();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        // Lone LFs are already paired, so only a CR without LF is left to complete: "a\rb" becomes
        // "a\r\nb".
        if (in[i] == '\r' && (i + 1 == in.size() || in[i + 1] != '\n')) out += '\n';
    }
    text = CString(std::move(out));
    return text.GetLength();
}

CString CModFile::TakeField(CString& buffer) const {
    const int lf = buffer.Find('\n');
    if (lf < 0) m_bRanOut = true;
    // A used-up line gives empty fields and stays in the buffer, so reading too many fields never
    // runs into the next line.
    if (lf < 2) {
        return CString();
    }
    const int sep = buffer.Find(m_chSeparator);
    const int cr = buffer.Find('\r');
    CString field;
    if (cr >= 1 && sep >= 1) {
        field = buffer.Left(std::min(cr, sep));
    }
    if (cr > 0 && sep >= 0) {
        // With ';', "12;7;\r\n" gives "12" and leaves "7;\r\n", then "7" and "\r\n". A leading
        // separator is an empty field and is removed alone. If the CR comes first, it goes with
        // the field and the remaining LF marks the line as used up.
        buffer.Delete(0, sep == 0 ? 1 : std::min(cr, sep) + 1);
    }
    return field;
}

int CModFile::ReadInt(CString& buffer, int* pValue) const {
    const int value = plat::ToInt(TakeField(buffer));
    if (pValue) {
        *pValue = value;
    }
    return value;
}

UINT CModFile::ReadUInt(CString& buffer, UINT* pValue) const {
    const UINT value = static_cast<UINT>(ReadInt(buffer, nullptr));
    if (pValue) {
        *pValue = value;
    }
    return value;
}

float CModFile::ReadFloat(CString& buffer, float* pValue) const {
    const auto value = static_cast<float>(ParseDouble(TakeField(buffer).View()));
    if (pValue) {
        *pValue = value;
    }
    return value;
}

CString CModFile::ReadString(CString& buffer, CString& value) const {
    value = TakeField(buffer);
    return value;
}

CString CModFile::ReadString(CString& buffer) const { return TakeField(buffer); }

// Needed after each line, since TakeField never removes the LF.
void CModFile::NextLine(CString& buffer) const {
    const int lf = buffer.Find('\n');
    if (lf < 0) {
        m_bRanOut = true;
        buffer.Empty();
    } else {
        buffer.Delete(0, lf + 1);
    }
}
