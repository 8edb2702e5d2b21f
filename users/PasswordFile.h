#pragma once
// The password file "quillnet.pwd": an INI-style file with the one section "PASSWORT" and one
// line per user, user name "=" entry (PasswordHash.h), lines ended by CR LF, the section line
// first.
//
// Location: the machine-wide setting "Password File" of section "Security" (AccessLevel.h)
// names it; a relative setting is taken below the settings folder. Without the setting it is
// "quillnet.pwd" in the settings folder (the folder that stands in for the Windows directory,
// CMirexFile::GetWindowsDir), and while that file does not exist, a "quillnet.pwd" beside the
// program is read in its place, never written: the first change writes the settings folder's
// file, starting from the program folder's users. The current folder is never looked at.
//
// All access goes through the program's current profile file (model::g_profileFile.Get()): the
// dialogs make the password file current when they open, as the other profile files are made
// current by their users. A new password file (and its missing folders) is created before the
// first write with mode 0600 (folders 0700); later saves keep the file's mode.

// Reading: the login, the user list and "Remove user" read the file the same way (ReadUsers).
// The file is read whole or not at all: empty lines are passed over; every other line after the
// section line is a user, name "=" entry. A file that holds anything else is damaged and no user
// of it is read: a byte-order mark, a NUL byte, a line ended by a CR alone, a first line other
// than the section line, a second section line, a line without "=" or with nothing on one side
// of it, a user twice, a last line without its line end (the file was cut inside it). The
// reason names the line, the section and the key, and what stands there (ReadProblem). A change
// is refused while the file is damaged, so that nothing of it is written over.

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CProfileFile;

class CPasswordFile {
public:
    static const char kSection[];            // "PASSWORT"
    static const char kFileName[];           // "quillnet.pwd"
    static const char kValuePasswordFile[];  // "Password File" of section "Security"

    // The saved text of a dialog: the name of the profile file that was current before the
    // dialog made the password file current.
    void SetSavedText(const CString& text) { m_strSavedText = text; }
    CString GetSavedText() const { return m_strSavedText; }

    // The password file that is read (see Location above).
    static CString GetPath();
    // The file that changes are written to: the setting's file or the settings folder's.
    static CString GetWritePath();
    // "quillnet.pwd" in the program folder, the read-only place.
    static CString GetProgramFolderPath();
    // TRUE while the file read is the program folder's.
    static BOOL IsReadOnlyPlace();
    // Makes the password file the current profile file (its cache is emptied).
    static void MakeCurrent();
    // Makes it current, unless it already is, and reads it into the cache; FALSE when it
    // cannot be read (a missing file gives FALSE without a message).
    static BOOL Load();
    // A password file is there to be read (in either place).
    static BOOL Exists();
    // Why the password file that is read cannot be read, as the message for the user (61020:
    // the file and the reason, such as "Permission denied", what stands in its place or where
    // and how the file is damaged); empty when it can be read whole or when nothing stands at
    // its place.
    static CString ReadProblem();
    // Creates the file that changes are written to (mode 0600, missing folders 0700) when it
    // does not exist: empty, or with the bytes of the program folder's file while that is read.
    // TRUE when it exists afterwards; FALSE with errno set when it cannot be made or something
    // that is no regular file stands in its place (which is left as it is).
    static BOOL CreateIfMissing();
    // CreateIfMissing, and when the file cannot be made the user is told why (62611 with the
    // system's reason or what stands in its place). TRUE when it exists afterwards.
    static BOOL CreateOrTellWhy();

    // The entry of the user; empty when there is none (or no file, or a damaged one).
    static CString LookUp(const CString& user);
    // Writes the user's entry (replacing an existing one) and saves the file, creating it
    // first when needed; FALSE when the entry was refused (an empty one, or a name the file
    // cannot hold as a key: then no file is created) or the file could not be written. A file
    // that cannot be made, read or written is reported to the user (62611 with the reason), a
    // damaged one with 61020; it is left as it is.
    static BOOL WriteUser(const CString& user, const CString& entry);
    // Removes the line of the user and saves the file; every other line (empty ones too) stays
    // as it was. FALSE when the file cannot be read, is damaged or cannot be written (reported
    // as by WriteUser) or holds no such user.
    static BOOL RemoveUser(const CString& user);

    struct UserLine {
        CString name;
        CString entry;
    };
    // The users of the file in file order; FALSE (and none) when the file cannot be read or is
    // damaged. A missing file holds no user.
    static BOOL ReadUsers(std::vector<UserLine>& users);

private:
    static CProfileFile& Current();
    // Creates the file when missing and reads it for a change; a failure or a damaged file is
    // reported.
    static BOOL OpenForChange();

    CString m_strSavedText;
};
