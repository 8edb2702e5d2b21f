#pragma once
// Password entries of the password file and the master login.
//
// Entry (the value of a user's key in section "PASSWORT"):
//   <level digit><Argon2id string of libsodium's crypto_pwhash_str>
// e.g. "2$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>". The digit ('0'..'9') is the user's
// access level, readable for display. The hash is computed with the interactive limits over a
// text that binds the user name, the level digit and the password together (see BoundSecret in
// the source), so an entry verifies only under its own name and with its own level digit:
// editing the digit or moving the line to another name makes the password fail. No form of the
// password that could be turned back into it is stored.
//
// Entries of the earlier scrambled format (a level character XORed with the last character of
// the user name, then the reversibly scrambled password) are recognised as legacy entries:
// their level can still be shown, but they never verify; a new password must be set.
//
// Master login: user name and password hash are machine-wide settings (section "Security",
// values "Master User" and "Master Password Hash", see AccessLevel.h). The hash is the same kind
// of Argon2id string, bound to the master user name and level 4. Without both values there is
// no master login.

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

namespace app {

// The entry for `password` with `level` (0..9) under `user`; empty when the level is out of
// range or the hash could not be computed.
CString MakePasswordEntry(const CString& password, int level, const CString& user);

// The costs of an entry's Argon2id hash: passes and memory in bytes.
struct PasswordHashCosts {
    unsigned long long passes;
    size_t memoryBytes;
};
// The entry made with the costs given; empty as above, and when they pass the moderate limits
// (such an entry would never verify). The program makes every entry with the interactive limits
// (the form above); tests that log many users in make their users' entries with the least costs
// libsodium takes, which verify at once.
CString MakePasswordEntry(const CString& password, int level, const CString& user, const PasswordHashCosts& costs);

// TRUE for an entry of the hashed form (level digit, then an Argon2id string).
BOOL IsHashedEntry(const CString& entry);
// TRUE for a non-empty entry that is not of the hashed form (the earlier scrambled format or
// a damaged line): it cannot be used to log in.
BOOL IsLegacyEntry(const CString& entry);

// The level of an entry for display: the digit of a hashed entry; for a legacy entry its level
// character XOR the last character of the user name, minus '0'; 0 for an empty entry.
int GetEntryLevel(const CString& user, const CString& entry);

// TRUE when `password` is the password of the hashed `entry` under `user`; `level` (may be
// null) then receives the entry's level. Legacy and damaged entries never verify.
BOOL VerifyPasswordEntry(const CString& password, const CString& entry, const CString& user, int* level = nullptr);

// The level of the entry when the password matches it, else 0 (the check mode of the login).
int CheckPasswordEntry(const CString& password, const CString& entry, const CString& user);
// A hashed entry that no password matches (its secret is random and not kept), built once. The
// log-in checks an unknown name against it, so that the answer takes as long as for a known one.
const CString& UnknownUserEntry();

extern const char kValueMasterUser[];          // "Master User"
extern const char kValueMasterPasswordHash[];  // "Master Password Hash"

struct MasterLogin {
    CString user;
    CString hash;

    BOOL IsConfigured() const { return !user.IsEmpty() && !hash.IsEmpty(); }
    // Exact comparison with the configured name; FALSE when no master is configured.
    BOOL IsMasterName(const CString& name) const { return IsConfigured() && name == user; }
    BOOL CheckPassword(const CString& password) const;
};

// The master login of the machine-wide settings (empty when not configured).
MasterLogin ReadMasterLogin();

// The value of "Master Password Hash" for the user and password; empty when the hash could not
// be computed.
CString MakeMasterPasswordHash(const CString& user, const CString& password);

// For the administrator's tool: writes "Master User" and "Master Password Hash" through the
// program's profile (CMachineProfile), i.e. into the per-user registry layer of this process.
// The tool runs with that layer's folder (QZ_REGISTRY_DIR) set to the machine-wide folder and
// leaves the written file readable for all (0644), since the program reads the master login
// from the machine-wide layer only. The name and password follow the login fields' rules (1 to
// 15 characters, no '^' or '='). FALSE when they do not or the values could not be written.
BOOL WriteMasterLogin(const CString& user, const CString& password);

}  // namespace app
