#include "ipAdminTool/MyStartUpModul.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

#include "ipAdminTool/frmTCPCtrlHost.h"
#include "platform/base/Trace.h"
#include "platform/registry/Registry.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/TestDriver.h"

namespace ipadmintool::MyStartUpModul {

const char kRegistryKey[] = "Software\\Halvern\\QelZun-TCP Admin";
const char kRegistryValue[] = "Path";

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string OwnFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

// The number after "l=": digits with an optional sign; one beyond 32 bits is held at the nearest
// bound (still neither 7 nor 1031). Nothing when the value is not such a number.
std::optional<LONG> LanguageNumber(const std::string& value) {
    const bool negative = !value.empty() && value[0] == '-';
    const size_t first = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    std::string digits = value.substr(first);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 9) return negative ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    const LONG n = LONG(std::stol(digits));
    return negative ? -n : n;
}

}  // namespace

bool ParseCommandLine(frmTCPCtrlHost& form, const std::string& commandLine) {
    const std::string text = Lower(commandLine);
    if (text.find('/') == std::string::npos) return false;
    bool found = false;
    for (size_t slash = text.find('/'); slash != std::string::npos;) {
        const size_t next = text.find('/', slash + 1);
        const std::string part = text.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        const std::string name = Trim(part.substr(0, 2));
        if (name == "l=") {
            found = true;
            const std::string value = Trim(part.size() > 2 ? part.substr(2) : "");
            if (const std::optional<LONG> number = LanguageNumber(value)) {
                form.SetLanguage(*number);
            } else {
                TraceMessage(2, nullptr, 0, "ipadmintool: the language '%s' is not a number; German is kept",
                             value.c_str());
            }
        }
        slash = next;
    }
    return found;
}

int Register(const std::string& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 1;
    const LONG status = RegSetValueEx(key, kRegistryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                      DWORD(folder.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS && !folder.empty() ? 0 : 1;
}

int Unregister() {
    HKEY key = nullptr;
    const LONG open = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_ALL_ACCESS, &key);
    if (open == ERROR_FILE_NOT_FOUND) return 0;  // nothing to remove
    if (open != ERROR_SUCCESS) return 1;
    const LONG status = RegDeleteValue(key, kRegistryValue);
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

namespace {
std::string Joined(const std::vector<std::string>& args) {
    std::string commandLine;
    for (const std::string& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
    return commandLine;
}
}  // namespace

bool IsRegistration(const std::vector<std::string>& args) {
    const std::string lower = Lower(Trim(Joined(args)));
    return lower == "/register" || lower == "/unregister";
}

bool IsHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: ipadmintool [/l=LANGUAGE] [--screenshot [FILE]]\n"
        "       ipadmintool /Register | /Unregister\n"
        "\n"
        "Gives the Ethernet comm units their IP address, subnet mask and gateway.\n"
        "\n"
        "  /l=9                   English texts (/l=7 or no switch: German)\n"
        "  --screenshot [FILE]    write a PNG image of the window once shown, then end\n"
        "                         (FILE defaults to ipadmintool.png)\n"
        "  /Register              enter the tool's folder where StationDtm looks for it\n"
        "  /Unregister            remove that entry\n"
        "  --help, -h             show this text\n",
        out);
}

std::optional<std::string> TakeScreenshotOption(std::vector<std::string>& args) {
    const auto at = std::find(args.begin(), args.end(), "--screenshot");
    if (at == args.end()) return std::nullopt;
    const bool named = at + 1 != args.end();
    const std::string file = named ? at[1] : "ipadmintool.png";
    args.erase(at, named ? at + 2 : at + 1);
    return file;
}

namespace {
// While the program takes its screenshot nobody is there to answer: every message box is
// answered at once (Cancel, or No; a box with OK alone: OK), so that the run changes nothing a
// question would, its text going to standard error; dialogs are cancelled.
class AnswerAllForScreenshot : public plat::IUiDriver {
public:
    AnswerAllForScreenshot() = default;
    AnswerAllForScreenshot(const AnswerAllForScreenshot&) = delete;
    AnswerAllForScreenshot& operator=(const AnswerAllForScreenshot&) = delete;

    void DialogOpened(plat::DialogDriver& dialog) override {
        if (dialog.Exists(IDCANCEL)) {
            dialog.Click(IDCANCEL);
        } else {
            dialog.Close();
        }
    }
    void MessageBoxOpened(plat::MessageBoxDriver& box) override {
        std::fprintf(stderr, "ipadmintool: %s\n", box.Text().GetString());
        box.Decline();
    }
    void FileDialogOpened(plat::FileDialogDriver& dialog) override { dialog.Cancel(); }

private:
    plat::ScopedInstall<plat::IUiDriver> m_install{plat::g_uiDriver, this};
};
}  // namespace

int Main(std::vector<std::string> args, const std::function<void(frmTCPCtrlHost&)>& whenShown) {
    const std::optional<std::string> screenshot = TakeScreenshotOption(args);
    const std::string commandLine = Joined(args);
    const std::string lower = Lower(Trim(commandLine));
    if (lower == "/register") return Register(OwnFolder());
    if (lower == "/unregister") return Unregister();

    // The program's message boxes (the control's questions, the settings notices) are shown to
    // the user for the whole run; a service already installed (a test's) is kept.
    plat::QtMessageBoxService qtBoxes;
    std::optional<plat::ScopedInstall<plat::IMessageBoxService>> useBoxes;
    if (plat::g_messageBoxes.Installed() == nullptr) useBoxes.emplace(plat::g_messageBoxes, qtBoxes);
    std::optional<AnswerAllForScreenshot> screenshotUi;
    if (screenshot) screenshotUi.emplace();

    // A settings file found damaged or unreadable is told once, before the window (which may not
    // come without them).
    for (const std::string& notice : plat::TakeRegistryNotices()) AfxMessageBox(notice.c_str(), MB_OK | MB_ICONWARNING);
    // 1. Load the form (it binds the control in German); 2. the command line; 3. shown until
    // closed; 4. exit code 0.
    auto* form = new frmTCPCtrlHost;
    if (!form->Load()) {
        delete form;
        return 1;
    }
    ParseCommandLine(*form, commandLine);
    const HWND window = form->m_hWnd;
    form->ShowWindow(SW_SHOW);
    if (whenShown) whenShown(*form);
    int code = 0;
    if (screenshot) {
        // The form as it shows after its start, written to the file; then the program ends.
        plat::PumpMessages(0);
        errno = 0;
        const bool saved = ::IsWindow(window) && plat::SaveWindowImage(window, *screenshot);
        std::fprintf(stderr, "ipadmintool: %s\n", plat::ScreenshotResult(saved, *screenshot, errno).c_str());
        code = saved ? 0 : 1;
        if (::IsWindow(window)) form->PostMessage(WM_CLOSE);
    }
    plat::RunModalLoop([&] { return !::IsWindow(window); }, window);
    if (::IsWindow(window)) ::DestroyWindow(window);
    return code;
}

}  // namespace ipadmintool::MyStartUpModul
