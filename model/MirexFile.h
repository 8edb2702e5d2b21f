#pragma once
// CMirexFile: the INI-style text behind project, station, module, default-parameter and
// password files. One object caches the whole text of one file and splices single values into
// it; the disk file is read by Load (or by the first read) and written by Flush.
//
// File format
// - Windows-1252 bytes, no byte-order mark; the cache holds the text as UTF-8 and converts at
//   the file boundary. A text holding a character Windows-1252 has no byte for (one that came
//   from the frame's store, say: the dialogs refuse such texts) is never written as '?': Flush
//   writes nothing and says which text of which key and section holds it (message 64922).
// - Every line ends with CR LF, the last one included. Files with LF-only line ends are read
//   as well: Load turns each lone LF into CR LF.
// - A section starts with the header line "[" name "]" at the start of a line; it runs up to
//   the next line that begins with "[" or to the end of the text. Names compare byte for byte.
// - An entry is the line key "=" value; the key starts the line and is followed directly by
//   "=", so "TagNo" never matches "TagNo. K2=..." and a "=" inside a value is part of the value.
// - New sections go to the end of the text, new keys to the end of their section (before the
//   next header); writing an existing key replaces its value in place.
//
// Writes that would break the line structure are not made: a section or key holding CR or LF,
// or a key starting with "[", is refused (WriteString answers FALSE and nothing changes); in a
// value each line break (CR LF, CR or LF) is replaced by one blank.
//
// Cache states: empty (nothing read or written), built (text written, not yet saved) and loaded
// (text read from the file, possibly changed since). Text written and not yet saved is never
// thrown away implicitly: a write for another file name is refused while it is pending, and a
// read of another file leaves it alone. SetText, SetFileName and Load replace it on purpose.
//
// Path resolution (Load and Flush): an absolute name is used as it stands. A relative name is
// looked for in the program directory, then in the settings folder that stands in for the
// Windows directory; the first place where a regular file of that name can be opened for
// reading wins, otherwise the name stays relative to the current directory.
//   program directory: the folder of the running executable, or what SetProgramDir set;
//   settings folder:   $QZ_SETTINGS_DIR, else $XDG_CONFIG_HOME/qelzun, else ~/.config/qelzun,
//                      or what SetWindowsDir set.
//
// Flush writes a temporary file in the target's folder and renames it over the target, so a
// failed save leaves the old file as it was; the failure is shown (message 64904 "could not be
// written" with the system's error text) and answered FALSE, and the cached text stays for
// another try.

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/CString.h"
#include "platform/base/RuntimeClass.h"

class CMirexFile : public CObject {
    DECLARE_DYNAMIC(CMirexFile)
public:
    CMirexFile();
    ~CMirexFile() override;
    CMirexFile(const CMirexFile&) = delete;
    CMirexFile& operator=(const CMirexFile&) = delete;

    // Puts key=value into the cached text of `fileName`; touches no disk file. A name other than
    // the cached one starts an empty text, unless written text is pending: then the write is
    // refused. FALSE when refused (see above), TRUE otherwise.
    BOOL WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName);

    // The value of key in section, or `def` when the file, the section or the key is missing.
    // Loads the file first when the name differs from the cached one or nothing is cached yet
    // (then `fileName` receives the resolved name); text written for the same name is read from
    // the cache. A file that could not be loaded is not looked for again by the reads of the
    // same name (they give their defaults) until the name is set anew, the cache is reset or
    // Load is called: like a loaded file's text, its absence holds for the whole run of reads.
    // While text written for another name is pending, the other file is read on its own and
    // the cache is left alone.
    CString GetString(LPCTSTR section, LPCTSTR key, LPCTSTR def, CString& fileName);

    // Reads the whole file into the cache (a non-empty `fileName` becomes the file name first).
    // FALSE without a message when the file cannot be opened; a read error is shown with 62611.
    // `fileName` receives the (resolved) name in every case.
    BOOL Load(CString& fileName);

    // Whether the loaded (or written) text holds the section; FALSE when nothing is cached.
    BOOL HasSection(LPCTSTR section);
    // Whether the cached text's last line holds more than blanks and has no line end: the file
    // was cut inside that line (every line of these files ends with one).
    bool EndsInsideALine() const;

    // Writes the cached text as the file's new content and empties the cache. FALSE (after
    // showing 64904, or 64922 for a text the file cannot hold) when the file cannot be written;
    // the cache then stays as it was.
    BOOL Flush();

    // Replaces the cached text; an empty text resets the cache to the empty state.
    void SetText(const CString& text);
    // Sets the file name and leaves the text alone; an empty name ends the loaded state.
    void SetFileName(const CString& name);

    CString GetText() const { return CString(m_text); }
    const CString& GetFileName() const { return m_strFileName; }
    // TRUE after a successful Load until the cache is reset, saved or loaded again.
    BOOL IsLoaded() const { return m_bLoaded; }
    // TRUE while text written (or set) since the last load, reset or save is pending.
    BOOL IsModified() const { return m_bModified; }

    // Whether `key` can stand as a key of the file (see above: no CR or LF, no "[" at its start).
    static bool CanHoldKey(std::string_view key);

    // The file a name resolves to (see Path resolution above).
    static CString ResolvePath(const CString& name);
    // The search folders; an empty argument restores the default. Stored with a final '/'.
    static void SetProgramDir(const CString& dir);
    static CString GetProgramDir();
    static void SetWindowsDir(const CString& dir);
    static CString GetWindowsDir();
    // "The file ... could not be opened" with the reason: for a file that Load refused (missing,
    // unreadable, no regular file, larger than any file the programs write).
    static void ShowOpenFailure(const CString& name);
    // The reason alone ("Permission denied").
    static CString OpenFailureText(const CString& name);
    // 62611 for the file with the system's text for a failed file call's errno.
    static void ShowFileError(const CString& name, int error);
    // "The file ... could not be written: <the system's text>" (64904, caption "Error") for a
    // write that failed with the errno `error` (a full disk, a folder the user may not write).
    static void ShowWriteError(const CString& name, int error);

private:
    static void ShowFileErrorText(const CString& name, std::string reason);
    // Message 64922: the cached text holds a character the file cannot hold at `offset`; it
    // names the text, its key and section, the character and the file.
    void ShowUnwritableText(const CString& name, char32_t refused, size_t offset) const;
    // Drops the cache (the trace notes pending text that is dropped on purpose).
    void Reset(const char* why);
    // Replaces the cached text (the index is built again on the next lookup).
    void ReplaceText(std::string text);

    // Where the sections and keys of the cached text lie, so that a lookup or a write does not
    // scan the text: built on the first lookup, kept up to date by every write.
    struct Index;
    Index& Indexed();

    std::string m_text;
    std::unique_ptr<Index> m_index;
    CString m_strFileName;
    BOOL m_bLoaded = FALSE;
    BOOL m_bModified = FALSE;
    // The last load of m_strFileName failed (the file is missing or unreadable).
    BOOL m_bLoadFailed = FALSE;
};

namespace model {

// Turns every lone LF into CR LF (CR LF pairs and lone CRs stay).
CString NormalizeLineEnds(const CString& text);
// Replaces each line break (CR LF, lone CR or lone LF) by one blank.
CString FlattenLineBreaks(const CString& text);

}  // namespace model
