#pragma once
// CModFile: the delimited text file of the station text export and import, the modules' text
// records and the frame description. Every field is followed by the separator (one of
// ':' ';' ',' '_' TAB, chosen by the user); lines end with CR LF, written by the callers with
// WriteRaw. The file holds Windows-1252 bytes; texts are UTF-8 inside.
//
// Writing: the fields collect in memory and Close writes them as the file's new content
// through a temporary file in the same folder that is renamed over the target, so a failed or
// abandoned export leaves the old file as it was. An object destroyed without Close writes
// its content then, unless it is destroyed by an exception unwinding (then nothing is written).
// The separator and CR or LF inside a text field cannot be written as they are (the field
// would split and the import lose its place): WriteString turns each of them into a blank
// (a CR LF pair into one blank). With RefuseBreakingText (the station text export) such a text
// is not changed but refused, and so is a text holding a character Windows-1252 has no byte for
// (which would be written as '?'): WriteString throws model::TextFieldException naming the slot
// of the record (BeginRecord), the field's number in it and that character, so the export
// stops and, the object being destroyed by the exception, no file is written. Bytes that must
// reach the file unchanged go through WriteRaw.
//
// Numbers: WriteInt, WriteLong and WriteUInt write decimal text (WriteUInt as the signed
// 32-bit value, so 4294967295 gives -1). WriteFloat keeps the legacy form that existing files
// and peers read: at most three significant digits, decimal notation for decimal exponents -4
// to 2, exponent notation otherwise with a sign and three digits, and always a decimal point in
// the mantissa ("20.", "0.25", "1.23e+003", "1.e-005"). Values lose precision beyond three
// digits.
//
// Reading: ReadAll gives the whole text (lone LF and lone CR line ends are read as CR LF); the
// field readers consume a buffer from the front:
// - no LF in the buffer, or the first LF at position 0 or 1 (the current line is used up):
//   nothing is taken, numbers read 0 and texts the empty text;
// - otherwise the field ends at the first separator or the first CR, whichever comes first;
//   it is empty when either stands at position 0 or no separator is left in the buffer;
// - when a CR follows somewhere (not at position 0) the field and the character that ended it
//   are removed (an empty field removes just its separator; nothing is removed when no
//   separator is left).
// A field ended by CR leaves the LF at the front, so the rest of that record reads as empty
// until NextLine drops everything up to and including the next LF (or the whole rest).
// Numbers convert as atoi and atof do (leading blanks, then as far as the text is a number).

#include <stdexcept>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/RuntimeClass.h"

namespace model {

// A CModFile that cannot be opened, read or written.
class FileException : public std::runtime_error {
public:
    FileException(const CString& fileName, int error);
    const CString& GetFileName() const { return m_strFileName; }
    int GetError() const { return m_nError; }  // errno value

private:
    CString m_strFileName;
    int m_nError;
};

// A text field that would break the record, or that holds a character the file cannot hold
// (see CModFile::RefuseBreakingText).
class TextFieldException : public std::runtime_error {
public:
    // `unwritable`: the character Windows-1252 has no byte for; 0 for the separator or a line break.
    TextFieldException(int slot, int field, const CString& text, char32_t unwritable = 0);
    int GetSlot() const { return m_nSlot; }
    int GetField() const { return m_nField; }  // from 1, the type code being field 1
    const CString& GetText() const { return m_strText; }
    char32_t GetUnwritable() const { return m_unwritable; }

private:
    int m_nSlot;
    int m_nField;
    CString m_strText;
    char32_t m_unwritable;
};

// The legacy three-digit float text of WriteFloat (without the separator).
CString FormatLegacyFloat(double value);

// The strict readings of a record's number field (the text ReadString gave) that an import
// checks before it takes a value: blanks around the number allowed, nothing else.
// A decimal integer of the int range; false for any other text.
bool ParseFieldInt(const CString& text, int& value);
// A finite number as WriteFloat or a person writes it; false for any other text, "nan" and
// "inf" included, and for a value beyond the float range.
bool ParseFieldFloat(const CString& text, float& value);
// True when the record's current line holds no more fields (see the reading rules above): the
// record is shorter, as those of older exports are.
bool LineUsedUp(const CString& line);

}  // namespace model

class CModFile : public CObject {
    DECLARE_DYNAMIC(CModFile)
public:
    // Open flags (the values of the class library's file class). Share modes are accepted and
    // have no effect. A write mode with modeCreate starts from an empty content; without it the
    // file must exist, its content is read and the writes add to its end. Either way Close
    // writes the content as the file's new content.
    static constexpr UINT modeRead = 0x0000;
    static constexpr UINT modeWrite = 0x0001;
    static constexpr UINT modeReadWrite = 0x0002;
    static constexpr UINT shareDenyNone = 0x0040;
    static constexpr UINT modeCreate = 0x1000;

    // The file is read at once unless it is created; a file that cannot be read, or a target
    // to create whose folder does not exist or that is a folder, throws model::FileException.
    CModFile(LPCTSTR fileName, UINT openFlags, char separator);
    ~CModFile() override;
    CModFile(const CModFile&) = delete;
    CModFile& operator=(const CModFile&) = delete;

    // Writes the content (write modes) and ends the object's use; throws model::FileException
    // when the file cannot be written. A second Close does nothing.
    void Close();

    char GetSeparator() const { return m_chSeparator; }
    const CString& GetFilePath() const { return m_strFileName; }

    void WriteInt(int value);
    void WriteLong(LONG value);
    void WriteUInt(UINT value);
    void WriteFloat(float value);
    // The text (separator and line breaks made blanks), then the separator when bSeparator.
    void WriteString(LPCTSTR text, BOOL bSeparator);
    // Exactly `count` bytes, unchanged, no separator (line ends "\r\n").
    void WriteRaw(const void* bytes, UINT count);
    void Write(const void* bytes, UINT count) { WriteRaw(bytes, count); }
    // The first line of a station text export, byte for byte: the separator as a field of its
    // own, the export text and the version "S6.8", each followed by the separator, then CR LF.
    void WriteStationHeader();

    // Texts holding the separator, CR or LF are refused (see above) instead of made blanks.
    void RefuseBreakingText(bool refuse) { m_bRefuseBreaking = refuse; }
    // A module's record begins: the fields are counted from here, for the slot given.
    void BeginRecord(int slot) {
        m_nRecordSlot = slot;
        m_nRecordField = 0;
    }

    // The whole text of the file (what was read, or what was written so far); its length.
    int ReadAll(CString& text) const;

    int ReadInt(CString& buffer, int* pValue) const;
    int ReadInt(CString& buffer, int& value) const { return ReadInt(buffer, &value); }
    // The same as ReadInt; the whole int is answered, not cut to a byte.
    int ReadByte(CString& buffer, int* pValue) const { return ReadInt(buffer, pValue); }
    int ReadByte(CString& buffer, int& value) const { return ReadInt(buffer, &value); }
    UINT ReadUInt(CString& buffer, UINT* pValue) const;
    UINT ReadUInt(CString& buffer, UINT& value) const { return ReadUInt(buffer, &value); }
    float ReadFloat(CString& buffer, float* pValue) const;
    float ReadFloat(CString& buffer, float& value) const { return ReadFloat(buffer, &value); }
    CString ReadString(CString& buffer, CString& value) const;
    CString ReadString(CString& buffer) const;
    // Drops the rest of the current line with its LF (the whole buffer when it has no LF).
    void NextLine(CString& buffer) const;
    // A field or the next line was asked for when the buffer held no line end any more: the text
    // ended inside a record. ResetRanOut clears the mark before the next record.
    bool RanOut() const { return m_bRanOut; }
    void ResetRanOut() { m_bRanOut = false; }

private:
    // The next field of the buffer (see the rules above).
    CString TakeField(CString& buffer) const;
    void Commit();

    CString m_strFileName;
    char m_chSeparator;
    bool m_bWrite = false;
    bool m_bClosed = false;
    int m_nUncaught = 0;  // exceptions in flight when the object was made
    std::string m_bytes;  // the file's bytes (Windows-1252)
    bool m_bRefuseBreaking = false;
    int m_nRecordSlot = 0;
    int m_nRecordField = 0;  // fields written since BeginRecord
    mutable bool m_bRanOut = false;
};
