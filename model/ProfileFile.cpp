/*
 * Turns typed reads and writes of section and key pairs into text operations on one cached file
 * object. Writes of numbers become decimal text and end in WriteFileString; integer reads fetch
 * text through GetFileString and convert it with ParseLong, which shares its digit scanner with
 * ParseULong. The file name is held here and also given to the cached object, so SetFile has to
 * come before any read or write.
 */
#include "model/ProfileFile.h"

#include <cstdint>
#include <string>

namespace {

// Blanks, sign and the decimal digits at the start of `text`; the magnitude saturates at
// `limit + 1` so that every overflow stays visible to the caller.
struct DecimalText {
    bool negative = false;
    uint64_t magnitude = 0;
};

// Null text, and text without leading digits, give magnitude 0. Scanning stops at the first other
// character, so "12ab" gives 12.
DecimalText ScanDecimal(const char* text, uint64_t limit) {
    DecimalText d;
    if (!text) {
        return d;
    }
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    if (*p == '+' || *p == '-') {
        d.negative = *p == '-';
        ++p;
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        d.magnitude = d.magnitude * 10 + uint64_t(*p - '0');
        // Digits after an overflow are still read, but each one lands above the limit again and is
        // cut back to limit + 1. With the limit 4294967295 the largest intermediate value is
        // 42949672969, far inside 64 bits, so the product cannot wrap.
        if (d.magnitude > limit) {
            d.magnitude = limit + 1;
        }
    }
    return d;
}

}  // namespace

namespace model {

ULONG ParseULong(const char* text) {
    const DecimalText d = ScanDecimal(text, UINT32_MAX);
    // The overflow test comes before the sign, so "-4294967296" gives 4294967295, the same as the
    // positive overflow. Within the range, "-1" becomes 0 - 1 modulo 2^32, which is 4294967295.
    if (d.magnitude > UINT32_MAX) {
        return UINT32_MAX;
    }
    const auto value = ULONG(d.magnitude);
    return d.negative ? ULONG(0u - value) : value;
}

LONG ParseLong(const char* text) {
    // The limit is one above INT32_MAX because the negative range reaches one further. A magnitude
    // of 2147483648 or more answers INT32_MIN directly, so the negation below only sees values
    // that fit a LONG.
    const DecimalText d = ScanDecimal(text, uint64_t(INT32_MAX) + 1);
    if (d.negative) {
        return d.magnitude > uint64_t(INT32_MAX) ? INT32_MIN : -LONG(d.magnitude);
    }
    return d.magnitude > uint64_t(INT32_MAX) ? INT32_MAX : LONG(d.magnitude);
}

// The default object is a local static, built when the function first runs and not during static
// initialization.
constinit plat::Seam<CProfileFile> g_profileFile{[]() -> CProfileFile& {
    static CProfileFile program;
    return program;
}};

}  // namespace model

void CProfileFile::SetFile(const CString& name) {
    // Changing the file also empties the cached text, so writes not yet saved are lost; call
    // SaveFile before switching.
    m_strFile = name;
    m_file.SetFileName(name);
    m_file.SetText(CString());
}

BOOL CProfileFile::LoadFile() { return m_file.Load(m_strFile); }

BOOL CProfileFile::SaveFile() { return m_file.Flush(); }

BOOL CProfileFile::ResetFile() {
    m_file.SetText(CString());
    return TRUE;
}

// LONG is 32 bits wide here: an int key reads as a LONG key does.
int CProfileFile::GetFileInt(LPCTSTR section, LPCTSTR key, int def) { return int(GetFileLong(section, key, LONG(def))); }

// The default passes through the same text conversion as a stored value, so -5 travels as "-5" and
// comes back as -5. Stored text without digits gives 0, not the default.
LONG CProfileFile::GetFileLong(LPCTSTR section, LPCTSTR key, LONG def) {
    CString text;
    text.Format("%ld", def);
    return model::ParseLong(GetFileString(section, key, text));
}

CString CProfileFile::GetFileString(LPCTSTR section, LPCTSTR key, LPCTSTR def) {
    return m_file.GetString(section, key, def, m_strFile);
}

BOOL CProfileFile::WriteFileInt(LPCTSTR section, LPCTSTR key, int value) {
    return WriteFileString(section, key, std::to_string(value).c_str());
}

BOOL CProfileFile::WriteFileLong(LPCTSTR section, LPCTSTR key, LONG value) {
    CString text;
    text.Format("%ld", value);
    return WriteFileString(section, key, text);
}

// Values above 2147483647 do not survive GetFileLong, which saturates there; read such a key with
// GetFileString and ParseULong.
BOOL CProfileFile::WriteFileUInt(LPCTSTR section, LPCTSTR key, UINT value) {
    return WriteFileString(section, key, std::to_string(value).c_str());
}

BOOL CProfileFile::WriteFileString(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
    return m_file.WriteString(section, key, value, m_strFile);
}
