#include "app/MasterLoginSetup.h"

#include <errno.h>
#include <signal.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "users/PasswordHash.h"
#include "users/PasswordInput.h"
#include "platform/registry/Registry.h"

namespace app {

namespace {

constexpr mode_t kReadableFolder = 0755;
constexpr mode_t kReadableFile = 0644;

// Says one line on the message stream, behind the program's name.
void Say(FILE* messages, const std::string& text) {
    std::fprintf(messages, "StationDtm: %s\n", text.c_str());
    std::fflush(messages);
}

std::string SystemError(int error) { return std::strerror(error); }

// A password text that is wiped when it goes.
class Secret {
public:
    Secret() = default;
    ~Secret() { Wipe(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    std::string& Text() { return m_text; }
    void Wipe() {
        if (!m_text.empty()) sodium_memzero(m_text.data(), m_text.size());
        m_text.clear();
    }

private:
    std::string m_text;
};

// One line from the file (without its line end); FALSE at the end of the input before any
// character, or on a read error.
bool ReadLine(int input, std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        char ch = 0;
        const ssize_t n = ::read(input, &ch, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return any;
        any = true;
        if (ch == '\n') break;
        line += ch;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The terminal's settings while its echo is off, put back by the destructor and by an
// interrupt (so that Ctrl+C never leaves a terminal that shows nothing typed).
class EchoOff {
public:
    explicit EchoOff(int terminal) : m_terminal(terminal) {
        if (::tcgetattr(terminal, &m_saved) != 0) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        s_terminal = terminal;
        s_saved = m_saved;
        struct sigaction restore {};
        restore.sa_handler = RestoreAndEnd;
        sigemptyset(&restore.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &restore, &m_previous[Index(sig)]);
        m_active = ::tcsetattr(terminal, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (s_terminal < 0) return;
        ::tcsetattr(m_terminal, TCSANOW, &m_saved);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &m_previous[Index(sig)], nullptr);
        s_terminal = -1;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return m_active; }

private:
    static int Index(int sig) { return sig == SIGINT ? 0 : sig == SIGTERM ? 1 : sig == SIGHUP ? 2 : 3; }
    static void RestoreAndEnd(int sig) {
        if (s_terminal >= 0) ::tcsetattr(s_terminal, TCSANOW, &s_saved);
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }

    int m_terminal;
    termios m_saved{};
    struct sigaction m_previous[4] {};
    bool m_active = false;
    inline static volatile sig_atomic_t s_terminal = -1;
    inline static termios s_saved{};
};

// Asks on the terminal whose echo is off: the prompt, the line typed, and a line end for the one
// the user typed unseen.
bool AskHidden(int terminal, FILE* messages, const char* prompt, std::string& line) {
    std::fputs(prompt, messages);
    std::fflush(messages);
    const bool read = ReadLine(terminal, line);
    std::fputc('\n', messages);
    std::fflush(messages);
    return read;
}

// Reads the password of the step; the exit code when that failed (said already).
std::optional<int> ReadPassword(const CString& user, BOOL passwordStdin, int input, FILE* messages, Secret& password) {
    if (passwordStdin) {
        if (!ReadLine(input, password.Text())) {
            Say(messages, "no password on standard input: nothing was written.");
            return kMasterLoginRefused;
        }
        return std::nullopt;
    }
    if (::isatty(input) == 0) {
        Say(messages, "standard input is not a terminal to ask for the password on; give it with --password-stdin. "
                      "Nothing was written.");
        return kMasterLoginRefused;
    }
    const std::string prompt = "Password for the master login \"" + user.Str() + "\": ";
    Secret again;
    bool read = false;
    {
        // Off before the first prompt, so that nothing typed shows.
        const EchoOff quiet(input);
        read = quiet.Active() && AskHidden(input, messages, prompt.c_str(), password.Text()) &&
               AskHidden(input, messages, "The same password again: ", again.Text());
    }
    if (!read) {
        Say(messages, "the password could not be read from the terminal: nothing was written.");
        return kMasterLoginRefused;
    }
    if (password.Text() != again.Text()) {
        Say(messages, "the two entries differ: nothing was written.");
        return kMasterLoginRefused;
    }
    return std::nullopt;
}

// What to do about a failed write: get the rights, when it was refused for want of them.
std::string Advice(int error) {
    return error == EACCES || error == EPERM || error == EROFS
               ? " Run this step with the rights to write there (for example with sudo)."
               : std::string();
}

// Makes the folder and every missing folder above it, readable for all; an existing folder that
// every user cannot read and enter is made so. Empty on success, else what went wrong.
std::string MakeReadableFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) {
            const int failure = errno;
            return "the folder " + folder.string() + " cannot be looked at (" + SystemError(failure) + ")." +
                   Advice(failure);
        }
        const mode_t forAll = S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
        if ((st.st_mode & forAll) == forAll) return {};
        if (::chmod(folder.c_str(), (st.st_mode & 07777) | forAll) != 0) {
            const int failure = errno;
            return "the folder " + folder.string() + " cannot be made readable for all users (" +
                   SystemError(failure) + "): the program of another user could not read the master login." +
                   Advice(failure);
        }
        return {};
    }
    if (std::filesystem::exists(folder, error)) return folder.string() + " is not a folder.";
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        const std::string above = MakeReadableFolder(folder.parent_path());
        if (!above.empty()) return above;
    }
    if (::mkdir(folder.c_str(), kReadableFolder) != 0 || ::chmod(folder.c_str(), kReadableFolder) != 0) {
        const int failure = errno;
        return "the folder " + folder.string() + " cannot be made (" + SystemError(failure) + ")." + Advice(failure);
    }
    return {};
}

// Sets an environment variable while it lives and puts the old value back; the registry reads
// its folders again each time.
class RegistryFolderSwitch {
public:
    RegistryFolderSwitch(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        ::setenv(name, value.c_str(), 1);
        plat::ResetRegistryCache();
    }
    ~RegistryFolderSwitch() {
        if (m_had) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
        plat::ResetRegistryCache();
    }
    RegistryFolderSwitch(const RegistryFolderSwitch&) = delete;
    RegistryFolderSwitch& operator=(const RegistryFolderSwitch&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace

int SetMasterLogin(const CString& user, BOOL passwordStdin, int input, FILE* messages) {
    if (user.IsEmpty()) {
        Say(messages, "--set-master-login needs the master user's name: nothing was written.");
        return kMasterLoginRefused;
    }
    if (!IsValidFieldText(user)) {
        Say(messages, "the name \"" + user.Str() + "\" is refused: 1 to 15 characters, no '^' or '='. Nothing was written.");
        return kMasterLoginRefused;
    }
    Secret password;
    if (const std::optional<int> failed = ReadPassword(user, passwordStdin, input, messages, password)) return *failed;
    const CString secret(password.Text().c_str());
    password.Wipe();
    if (!IsValidFieldText(secret)) {
        Say(messages, "the password is refused: 1 to 15 characters, no '^' or '='. Nothing was written.");
        return kMasterLoginRefused;
    }

    const std::filesystem::path folder = plat::RegistryRoots().machine;
    const std::string file = (folder / "HKLM.reg").string();
    if (const std::string problem = MakeReadableFolder(folder); !problem.empty()) {
        Say(messages, "the master login was not written: " + problem);
        return kMasterLoginNotWritten;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        const int failure = errno;
        Say(messages, "the master login was not written: the machine-wide settings in " + folder.string() +
                          " cannot be written (" + SystemError(failure) + ")." + Advice(failure));
        return kMasterLoginNotWritten;
    }
    BOOL written = FALSE;
    {
        // The program writes only its per-user layer: for this step that layer is the machine-wide
        // folder.
        const RegistryFolderSwitch writeThere("QZ_REGISTRY_DIR", folder.string());
        written = WriteMasterLogin(user, secret);
    }
    if (!written) {
        Say(messages, "the master login was not written: " + file + " cannot be written.");
        return kMasterLoginNotWritten;
    }
    if (::chmod(file.c_str(), kReadableFile) != 0) {
        const int failure = errno;
        Say(messages, "the master login was written, but " + file + " cannot be made readable for all (" +
                          SystemError(failure) + "): the program cannot read it from there.");
        return kMasterLoginNotWritten;
    }
    const MasterLogin master = ReadMasterLogin();
    if (!master.IsMasterName(user) || !master.CheckPassword(secret)) {
        Say(messages, "the master login written into " + file + " does not read back.");
        return kMasterLoginNotWritten;
    }
    Say(messages, "the master login \"" + user.Str() + "\" is set in " + file + ".");
    return kMasterLoginWritten;
}

std::optional<int> RunInstallStep(const CDtmCommandLineInfo& info) {
    if (!info.m_bSetMasterLogin) return std::nullopt;
    return SetMasterLogin(info.m_strMasterLoginName, info.m_bPasswordStdin, STDIN_FILENO, stderr);
}

}  // namespace app
