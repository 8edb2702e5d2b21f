#pragma once
// Test support for the users, the login and the user administration: a temporary settings
// folder and registry, the program's current profile file, a session, scripted message boxes,
// a counted error beep, and users written into the password file.

#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "users/AccessLevel.h"
#include "users/LoginLogic.h"
#include "platform/registry/MachineProfile.h"
#include "users/PasswordFile.h"
#include "users/PasswordHash.h"
#include "users/PasswordInput.h"
#include "model/MirexFile.h"
#include "model/ProfileFile.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "testing/FileBytes.h"
#include "testing/Unprivileged.h"
#include "testing/platform/HostileFiles.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/TempRegistry.h"
#include "testing/platform/VirtualClock.h"

namespace usertest {

using qz::testing::ReadBytes;
using qz::testing::WriteBytes;

inline int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Types into a field of the login as the dialog reports it: one change per character; the text
// after the fields' rules is what the control then holds.
inline void Type(app::CLoginLogic& logic, int id, const std::string& text) {
    CString current = logic.GetText(id).value_or(CString());
    for (char ch : text) {
        current = logic.OnEditChange(id, current + ch);
    }
}

// The user's way through the fields: into the name, typing, on to the password, typing, out.
inline void Fill(app::CLoginLogic& logic, const std::string& user, const std::string& password) {
    logic.OnSetFocus(app::IDC_LOGIN_USER_NAME);
    Type(logic, app::IDC_LOGIN_USER_NAME, user);
    logic.OnKillFocus(app::IDC_LOGIN_USER_NAME);
    logic.OnSetFocus(app::IDC_LOGIN_PASSWORD);
    Type(logic, app::IDC_LOGIN_PASSWORD, password);
    logic.OnKillFocus(app::IDC_LOGIN_PASSWORD);
}

inline BOOL LogIn(app::CLoginLogic& logic, const std::string& user, const std::string& password) {
    Fill(logic, user, password);
    return logic.OnOK();
}

// One message box as a test expects it, and the button the test presses (0: OK).
struct Box {
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    int answer = 0;  // not compared

    Box Answered(int button) const { return {text, caption, type, button}; }
};

inline std::vector<Box> BoxesOf(const plat::ScriptedMessageBoxes& boxes) {
    std::vector<Box> out;
    for (const auto& r : boxes.Requests()) {
        out.push_back({r.text.Str(), r.caption.value_or(CString("(program title)")).Str(), r.type});
    }
    return out;
}

inline bool operator==(const Box& a, const Box& b) {
    return a.text == b.text && a.caption == b.caption && a.type == b.type;
}

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{\"" << b.text << "\", \"" << b.caption << "\", 0x" << std::hex << b.type << std::dec << "}";
}

// The texts as the program shows them.
inline const Box kBoxNoUser{"User not installed or can't find file Quillnet.PWD", "Error", MB_ICONSTOP};
inline const Box kBoxWrongPassword{"Wrong password !\nTry again ?", "! Attention !", MB_YESNO | MB_ICONSTOP};
inline const Box kBoxInvalidName{"No valid user name. The last character haves to be a letter.", "! Attention !",
                                 MB_ICONSTOP};
inline const Box kBoxUserExists{"This user already exists!", "! Attention !", MB_ICONSTOP};
inline const Box kBoxOldFormat{
    "The password of this user is stored in an old format and cannot be used.\n"
    "A user of a higher level can set a new password in the user administration.",
    "Error", MB_ICONSTOP};

inline Box LevelBox(const char* levelName) {
    return {std::string("Your admittance level is: ") + levelName, "Information", MB_ICONINFORMATION};
}

// Things that stand where the password file is read and cannot be read, and the reason the
// program gives. "mode 0000" keeps the file's bytes and binds only an ordinary user: its row runs
// as one (qz::testing::ScopedUnprivileged), so it holds when the tests run as the superuser too.
struct UnreadableKind {
    const char* name;
    const char* told;  // what stands there, or nullptr for the system's text of `error`
    int error = 0;
    bool unprivileged = false;

    // In the locale of the run.
    std::string Reason() const { return told != nullptr ? told : std::strerror(error); }
};

inline const UnreadableKind kUnreadableKinds[] = {
    {"mode 0000", nullptr, EACCES, true},
    {"named pipe", "not a regular file (a pipe, socket or device)"},
    {"link to /dev/null", "not a regular file (a pipe, socket or device)"},
    {"folder", "a folder"},
    {"link loop", nullptr, ELOOP},
};

// Puts the kind at the path, in place of the file there (whose bytes "mode 0000" keeps); the
// file type left there, to compare after the run.
inline mode_t MakeUnreadable(const std::string& path, const UnreadableKind& kind) {
    const std::string name = kind.name;
    if (name == "mode 0000") {
        ::chmod(path.c_str(), 0);
    } else {
        std::filesystem::remove_all(path);
        if (name == "named pipe") {
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (name == "link to /dev/null") {
            std::filesystem::create_symlink("/dev/null", path);
        } else if (name == "folder") {
            std::filesystem::create_directory(path);
        } else {
            std::filesystem::create_symlink(path, path);
        }
    }
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & S_IFMT;
}

using qz::testing::FileTypeAt;

// Runs `steps` as an ordinary user when asked (see qz::testing::ScopedUnprivileged), else as
// the tests run.
inline void RunAs(bool unprivileged, const std::function<void()>& steps) {
    if (!unprivileged) return steps();
    const qz::testing::ScopedUnprivileged user;
    ASSERT_TRUE(user.Ok());
    steps();
}

// The message that the password file cannot be read.
inline Box UnreadableBox(const std::string& path, const std::string& reason) {
    return {"The password file " + path + " cannot be read: " + reason +
                ".\nNo user of the file can log in, and the user administration cannot change it, until it can be read.",
            "Error", MB_ICONSTOP};
}

// The file error message (62611) with its reason.
inline Box FileErrorBox(const std::string& path, const std::string& reason) {
    return {"The file " + path + " could not be opened because of the following error:\n" + reason, "(program title)",
            MB_ICONERROR};
}

// The least costs libsodium takes for an Argon2id hash.
inline constexpr app::PasswordHashCosts kLeastCosts{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};

// The users the tests write into password files: entries of the program's own form, made once
// each and with the least costs, so that every log-in of a test checks its password at once (the
// program makes its own entries with the interactive limits, 64 MiB per check: PasswordTest).
inline CString CachedEntry(const CString& password, int level, const CString& user) {
    static std::map<std::tuple<std::string, int, std::string>, CString> cache;
    auto key = std::make_tuple(password.Str(), level, user.Str());
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, app::MakePasswordEntry(password, level, user, kLeastCosts)).first;
    }
    return it->second;
}

// A temporary folder with the settings folder ("settings", where the password file lives by
// default) and the program folder ("prog"), a temporary registry, the program's current
// profile file, a session, message boxes that fail the test unless an answer is queued, and a
// beep counter.
class UserFixture : public ::testing::Test {
protected:
    UserFixture() : boxes([](const std::string& m) { ADD_FAILURE() << m; }) {
        char tmpl[] = "/tmp/qz-users-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        root = made ? made : "";
        std::filesystem::create_directories(ProgDir());
        CMirexFile::SetProgramDir(ProgDir().c_str());
        CMirexFile::SetWindowsDir(SettingsDir().c_str());
        previousBeep = app::SetErrorBeep([this]() { ++beeps; });
    }
    ~UserFixture() override {
        app::SetErrorBeep(std::move(previousBeep));
        CMirexFile::SetProgramDir("");
        CMirexFile::SetWindowsDir("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string ProgDir() const { return root + "/prog"; }
    // Not created beforehand: the password file's first write makes it.
    std::string SettingsDir() const { return root + "/settings"; }
    std::string PwdPath() const { return SettingsDir() + "/quillnet.pwd"; }
    std::string PwdBytes() const { return ReadBytes(PwdPath()); }

    // Writes the user into the password file.
    void AddUser(const char* name, int level, const char* password) {
        ASSERT_TRUE(CPasswordFile::WriteUser(name, CachedEntry(password, level, name))) << name;
    }
    // The users Anna (1), Bert (2) and Carl (3), password = name + "pw".
    void AddStandardUsers() {
        AddUser("Anna", 1, "Annapw");
        AddUser("Bert", 2, "Bertpw");
        AddUser("Carl", 3, "Carlpw");
    }

    // Runs `write` as the administrator's tool does: with the writable registry layer being the
    // machine-wide folder.
    void AsMachineAdmin(const std::function<void()>& write) {
        const std::string user = std::getenv("QZ_REGISTRY_DIR");
        setenv("QZ_REGISTRY_DIR", registry.MachineDir().c_str(), 1);
        plat::ResetRegistryCache();
        write();
        setenv("QZ_REGISTRY_DIR", user.c_str(), 1);
        plat::ResetRegistryCache();
    }
    void SetMachineMaster(const char* user, const char* password) {
        AsMachineAdmin([&] { ASSERT_TRUE(app::WriteMasterLogin(user, password)); });
    }

    // Queues the buttons pressed on the boxes the test expects, in order.
    void QueueAnswers(const std::vector<Box>& expected) {
        for (const Box& b : expected) {
            boxes.Answer(b.answer ? b.answer : IDOK);
        }
    }

    std::string root;
    qz::testing::TempRegistry registry;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
    app::CUserSession session;
    plat::ScriptedMessageBoxes boxes;
    int beeps = 0;
    app::BeepFunction previousBeep;
    // A failed log-in waits before it answers: on this clock, never in real time.
    plat::VirtualClock clock;
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
};

}  // namespace usertest
