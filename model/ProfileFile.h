#pragma once
// The current profile file: the file name through which every station, module, project and
// password file access of the program goes, with its cached file object (CMirexFile) and the
// typed reads and writes on it.
//
// Writing a file: SetFile, any number of Write* calls, SaveFile (which writes a temporary file
// and renames it into place; do not create or truncate the file beforehand). Reading: SetFile,
// optionally LoadFile, any number of Get* calls. Reads and writes of one file can be mixed.
//
// Integer reads format the default as decimal text and convert the value text (or that
// default) back, base 10, like strtol on 32 bits: an optional sign and the leading digits ("-1"
// gives -1, text without leading digits gives 0), a number beyond the 32-bit range saturating at
// its end (2147483648 and above read as 2147483647, below -2147483648 as -2147483648), never
// wrapping to the other sign.

#include "model/MirexFile.h"
#include "platform/base/CString.h"
#include "platform/base/Seam.h"

class CProfileFile {
public:
    CProfileFile() = default;
    CProfileFile(const CProfileFile&) = delete;
    CProfileFile& operator=(const CProfileFile&) = delete;

    // Makes `name` the current file and empties the cache.
    void SetFile(const CString& name);
    CString GetFileName() const { return m_strFile; }
    // Reads the current file into the cache; the current name becomes the resolved one.
    BOOL LoadFile();
    // Writes the cache to the current file; FALSE (after a message) when that failed.
    BOOL SaveFile();
    // Empties the cache; TRUE.
    BOOL ResetFile();

    // Whether the loaded file holds the section.
    BOOL HasSection(LPCTSTR section) { return m_file.HasSection(section); }
    int GetFileInt(LPCTSTR section, LPCTSTR key, int def);
    LONG GetFileLong(LPCTSTR section, LPCTSTR key, LONG def);
    CString GetFileString(LPCTSTR section, LPCTSTR key, LPCTSTR def);

    // FALSE when the file object refused the write (see CMirexFile::WriteString).
    BOOL WriteFileInt(LPCTSTR section, LPCTSTR key, int value);
    BOOL WriteFileLong(LPCTSTR section, LPCTSTR key, LONG value);
    BOOL WriteFileUInt(LPCTSTR section, LPCTSTR key, UINT value);
    BOOL WriteFileString(LPCTSTR section, LPCTSTR key, LPCTSTR value);

    CMirexFile& GetMirexFile() { return m_file; }

private:
    CString m_strFile;
    CMirexFile m_file;
};

namespace model {

// The program's current profile file: the one the application installed, or a program-wide
// default object.
extern plat::Seam<CProfileFile> g_profileFile;

// The conversions of the integer reads (32-bit, base 10, leading blanks skipped): ParseLong
// saturates as the reads do; ParseULong reads an unsigned 32-bit word (a minus sign negates it
// modulo 2^32, beyond 4294967295 it saturates), for keys written as unsigned words.
ULONG ParseULong(const char* text);
LONG ParseLong(const char* text);

}  // namespace model
