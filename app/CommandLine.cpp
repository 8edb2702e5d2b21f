/*
 * Sorts the program's arguments into the fields of CDtmCommandLineInfo and prints the usage text.
 * ParseArguments decides for each argument whether it is a flag, strips one leading sign if so,
 * and passes it on to ParseParam in order. Between calls ParseParam keeps m_pNextValue, which
 * routes the next plain argument to the switch that asked for it. Arguments that no switch of its
 * own takes go to the base class.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <string_view>

#include "platform/base/CString.h"

namespace {

// Compares whole words without regard to case, so "P" matches "p" but "pt" does not.
bool IsFlag(const char* param, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (plat::CompareNoCase(std::string_view(param), name) == 0) return true;
    }
    return false;
}

// Flags that may be written with '/'.
bool IsSlashFlag(const char* word) {
    return IsFlag(word, {"Register", "Regserver", "Unregister", "Unregserver", "Embedding", "Automation", "p", "pt",
                         "dde", "screenshot"});
}

}  // namespace

void CDtmCommandLineInfo::ParseArguments(int argc, char** argv) {
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        const char* arg = argv[i];
        // Only one sign is stripped: "--help" arrives as "-help", "-h" as "h". "/home/a.prj" stays
        // whole, because "home/a.prj" is not a slash flag.
        const bool flag = arg[0] == '-' || (arg[0] == '/' && IsSlashFlag(arg + 1));
        ParseParam(flag ? arg + 1 : arg, flag ? TRUE : FALSE, i == argc - 1 ? TRUE : FALSE);
    }
}

void CDtmCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    if (pszParam == nullptr) return;
    // "--screenshot" reaches us as the flag "-screenshot".
    if (bFlag && IsFlag(pszParam, {"-screenshot", "screenshot"})) {
        m_bScreenshot = TRUE;
        m_pNextValue = &CDtmCommandLineInfo::m_strScreenshotFile;
        return;
    }
    if (bFlag && IsFlag(pszParam, {"-set-master-login"})) {
        m_bSetMasterLogin = TRUE;
        // The value stays pending across flags that take none, so "--set-master-login
        // --password-stdin NAME" still stores NAME.
        m_pNextValue = &CDtmCommandLineInfo::m_strMasterLoginName;
        return;
    }
    // Qt's own choice of platform and its name (Qt reads them itself).
    if (bFlag && (std::string_view(pszParam) == "platform" || std::string_view(pszParam) == "-platform")) {
        m_pNextValue = &CDtmCommandLineInfo::m_strPlatform;
        return;
    }
    if (bFlag && IsFlag(pszParam, {"-password-stdin"})) {
        m_bPasswordStdin = TRUE;
        return;
    }
    if (bFlag && (std::string_view(pszParam) == "-help" || std::string_view(pszParam) == "h")) {
        m_bHelp = TRUE;
        return;
    }
    // Must run before the base class sees the argument, which would otherwise take the switch's
    // value as the file to open.
    if (!bFlag && m_pNextValue != nullptr) {
        this->*m_pNextValue = pszParam;
        m_pNextValue = nullptr;
        return;
    }

    // Read before the base call, since that call may store this very argument as the file name.
    // With "My" and then "Plant.prj" the result is "My Plant.prj"; tested afterwards, the first
    // word would be appended to itself.
    const BOOL hadFileName = m_strFileName.IsEmpty() ? FALSE : TRUE;
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    if (bFlag) {
        if (IsFlag(pszParam, {"Register", "Regserver"})) m_bRegister = TRUE;
        if (IsFlag(pszParam, {"Unregister", "Unregserver"})) m_bUnregister = TRUE;
        return;
    }
    if (hadFileName && (m_nShellCommand == FileNew || m_nShellCommand == FileOpen)) {
        m_strFileName += ' ';
        m_strFileName += pszParam;
    }
}

namespace app {

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: StationDtm [--screenshot FILE] [PROJECT.prj | STATION.rsx]\n"
        "       StationDtm /Register | /Unregister\n"
        "       StationDtm -Embedding | /Automation\n"
        "       StationDtm --set-master-login NAME [--password-stdin]\n"
        "\n"
        "Configures, commissions and diagnoses the remote I/O stations.\n"
        "\n"
        "  PROJECT.prj, STATION.rsx  the project or station file to open\n"
        "  --screenshot FILE         write a PNG image of the main window once started, then end\n"
        "  /Register, /Unregister    enter or remove the DTM's COM class in the per-user registry\n"
        "                            (also /Regserver, /Unregserver; '-' as well, any case)\n"
        "  -Embedding, /Automation   start as the frame's COM server, without a window\n"
        "  --set-master-login NAME   set the master login in the machine-wide settings (as the\n"
        "                            administrator); the password is asked twice on the terminal\n"
        "  --password-stdin          read that password from one line of standard input\n"
        "  --help, -h                show this text\n",
        out);
}

}  // namespace app
