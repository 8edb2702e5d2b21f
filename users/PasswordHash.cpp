/*
 * Turns passwords into Argon2id strings and checks them again, for the users' entries and for the
 * master login. Both kinds go through BoundSecret, then HashSecret to make a string or
 * VerifySecret to test one, so the text built for a check must equal the hashed one byte for byte.
 * A user's level digit comes from the entry itself, while the master's level is fixed. Failures
 * come back as an empty string or FALSE.
 */
#include "users/PasswordHash.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/registry/MachineProfile.h"
#include "users/AccessLevel.h"
#include "users/PasswordInput.h"

namespace app {

const char kValueMasterUser[] = "Master User";
const char kValueMasterPasswordHash[] = "Master Password Hash";

namespace {

// The text that is hashed: a purpose tag, the user name with its length (so no name and
// password can be shifted into each other), the level digit and the password.
std::string BoundSecret(const char* purpose, const CString& user, char levelDigit, const CString& password) {
    // User "bob", level 2 and password "pw" give "quillnet-user:3:bob:level:2:password:pw".
    // Changing this layout would make every string already stored fail to verify.
    std::string s = purpose;
    s += ':';
    s += std::to_string(user.GetLength());
    s += ':';
    s += user.Str();
    s += ":level:";
    s += levelDigit;
    s += ":password:";
    s += password.Str();
    return s;
}

// The two tags differ so that a user's hash can't verify as the master's, even with equal name,
// level and password.
constexpr char kUserPurpose[] = "quillnet-user";
constexpr char kMasterPurpose[] = "quillnet-master";

// sodium_init gives 1 when the library is already set up, so repeated calls succeed too.
bool SodiumReady() { return sodium_init() >= 0; }

constexpr PasswordHashCosts kInteractiveCosts{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};

// An Argon2id string of the secret; empty on failure.
CString HashSecret(std::string secret, const PasswordHashCosts& costs = kInteractiveCosts) {
    CString result;
    char out[crypto_pwhash_STRBYTES];
    if (SodiumReady() &&
        crypto_pwhash_str_alg(out, secret.data(), secret.size(), costs.passes, costs.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) == 0) {
        result = out;
    }
    sodium_memzero(secret.data(), secret.size());
    return result;
}

// An Argon2id string whose costs stay within the moderate limits: memory "m" (KiB) and passes
// "t" as the file gives them, one lane. Every entry this program writes uses the interactive
// limits, below them; a file with higher costs (a damaged or hostile one) would make every check
// of it allocate gigabytes or run for hours, so its entry counts as damaged.
BOOL IsArgon2idString(std::string_view s) {
    const std::string_view prefix = crypto_pwhash_argon2id_STRPREFIX;
    if (s.size() <= prefix.size() || s.size() >= crypto_pwhash_STRBYTES || s.substr(0, prefix.size()) != prefix)
        return FALSE;
    unsigned long memoryKiB = 0;
    unsigned long passes = 0;
    unsigned long lanes = 0;
    int used = 0;
    const std::string text(s.substr(prefix.size()));
    // sscanf does not count %n, so 3 means that the three numbers were read; used stays 0 when the
    // "$" after the lanes is missing. Salt and hash are not looked at here.
    if (std::sscanf(text.c_str(), "v=19$m=%lu,t=%lu,p=%lu$%n", &memoryKiB, &passes, &lanes, &used) != 3 || used == 0)
        return FALSE;
    return memoryKiB <= crypto_pwhash_MEMLIMIT_MODERATE / 1024 && passes <= crypto_pwhash_OPSLIMIT_MODERATE &&
           lanes == 1;
}

BOOL VerifySecret(const std::string_view hash, std::string secret) {
    BOOL ok = FALSE;
    // The costs are checked first because libsodium verifies with the costs written in the string.
    if (IsArgon2idString(hash) && SodiumReady()) {
        const std::string hashText(hash);  // NUL-terminated copy for libsodium
        ok = crypto_pwhash_str_verify(hashText.c_str(), secret.data(), secret.size()) == 0;
    }
    sodium_memzero(secret.data(), secret.size());
    return ok;
}

}  // namespace

CString MakePasswordEntry(const CString& password, int level, const CString& user) {
    return MakePasswordEntry(password, level, user, kInteractiveCosts);
}

CString MakePasswordEntry(const CString& password, int level, const CString& user, const PasswordHashCosts& costs) {
    // A level above 9 would not fit the single digit in front of the hash.
    if (level < 0 || level > 9 || costs.passes > crypto_pwhash_OPSLIMIT_MODERATE ||
        costs.memoryBytes > crypto_pwhash_MEMLIMIT_MODERATE) {
        return CString();
    }
    const char digit = char('0' + level);
    const CString hash = HashSecret(BoundSecret(kUserPurpose, user, digit, password), costs);
    if (hash.IsEmpty()) {
        return CString();
    }
    return CString(digit) + hash;
}

BOOL IsHashedEntry(const CString& entry) {
    const std::string_view s = entry.View();
    return s.size() > 1 && s[0] >= '0' && s[0] <= '9' && IsArgon2idString(s.substr(1));
}

BOOL IsLegacyEntry(const CString& entry) { return !entry.IsEmpty() && !IsHashedEntry(entry); }

int GetEntryLevel(const CString& user, const CString& entry) {
    if (entry.IsEmpty()) {
        return 0;
    }
    if (IsHashedEntry(entry)) {
        return entry[0] - '0';
    }
    const unsigned char last = user.IsEmpty() ? 0 : static_cast<unsigned char>(user[user.GetLength() - 1]);
    // For user "bob" a stored 'P' (0x50) XOR 'b' (0x62) gives '2' (0x32), so level 2. The result
    // is not clamped: a damaged entry can give a number outside 0 to 9.
    return int(static_cast<unsigned char>(entry[0]) ^ last) - '0';
}

BOOL VerifyPasswordEntry(const CString& password, const CString& entry, const CString& user, int* level) {
    if (!IsHashedEntry(entry)) {
        return FALSE;
    }
    const char digit = entry[0];
    if (!VerifySecret(entry.View().substr(1), BoundSecret(kUserPurpose, user, digit, password))) {
        return FALSE;
    }
    // Written only after a match; on failure the caller's variable keeps its value.
    if (level) {
        *level = digit - '0';
    }
    return TRUE;
}

int CheckPasswordEntry(const CString& password, const CString& entry, const CString& user) {
    int level = 0;
    // An entry of level 0 gives 0 for the right password too.
    return VerifyPasswordEntry(password, entry, user, &level) ? level : 0;
}

const CString& UnknownUserEntry() {
    // The static is filled on the first call, which therefore also pays for one hashing; an empty
    // result would be kept as well.
    static const CString entry = [] {
        std::string secret(32, '\0');
        if (SodiumReady()) randombytes_buf(secret.data(), secret.size());
        const CString hash = HashSecret(std::move(secret));
        return hash.IsEmpty() ? CString() : CString('1') + hash;
    }();
    return entry;
}

BOOL MasterLogin::CheckPassword(const CString& password) const {
    // The hash is bound to the configured name, not to a typed one, so the name needs its own
    // check with IsMasterName.
    return IsConfigured() && VerifySecret(hash.View(), BoundSecret(kMasterPurpose, user, '0' + kLevelFull, password));
}

MasterLogin ReadMasterLogin() {
    MasterLogin master;
    const CMachineProfile profile;
    master.user = profile.GetMachineProfileString(kSectionSecurity, kValueMasterUser, "");
    master.hash = profile.GetMachineProfileString(kSectionSecurity, kValueMasterPasswordHash, "");
    return master;
}

CString MakeMasterPasswordHash(const CString& user, const CString& password) {
    return HashSecret(BoundSecret(kMasterPurpose, user, '0' + kLevelFull, password));
}

BOOL WriteMasterLogin(const CString& user, const CString& password) {
    if (!IsValidFieldText(user) || !IsValidFieldText(password)) {
        return FALSE;
    }
    const CString hash = MakeMasterPasswordHash(user, password);
    CMachineProfile profile;
    // The hash is made before anything is written, so a failed hashing leaves both values alone.
    // If only the second write fails, a changed name stands beside the old hash, which does not
    // verify under it.
    return !hash.IsEmpty() && profile.WriteProfileString(kSectionSecurity, kValueMasterUser, user) &&
           profile.WriteProfileString(kSectionSecurity, kValueMasterPasswordHash, hash);
}

}  // namespace app
