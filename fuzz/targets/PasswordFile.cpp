// The password file: the bytes as the program's password file, read as the log-in and the user
// administration read it: the users listed, each user's entry looked up, its level shown and
// the entry checked against a password.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "users/PasswordFile.h"
#include "users/PasswordHash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    qzfuzz::WriteFile(CPasswordFile::kFileName, std::string_view(reinterpret_cast<const char*>(data), size));
    CPasswordFile::MakeCurrent();
    if (!CPasswordFile::Load()) return 0;
    std::vector<CPasswordFile::UserLine> users;
    CPasswordFile::ReadUsers(users);
    for (const CPasswordFile::UserLine& user : users) {
        const CString entry = CPasswordFile::LookUp(user.name);
        (void)app::GetEntryLevel(user.name, entry);
        (void)app::IsLegacyEntry(entry);
        (void)app::CheckPasswordEntry("secret", entry, user.name);
    }
    return 0;
}
