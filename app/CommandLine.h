#pragma once
// The command line of StationDtm.
//
// Every argument first goes through the class library's parsing (CCommandLineInfo: the
// embedding and automation flags of a start by COM, the first plain argument as the file to
// open). On top of that:
//   - "/Register" or "/Regserver" and "/Unregister" or "/Unregserver" ('-' as well, any case)
//     set m_bRegister or m_bUnregister: the program updates its registration and ends;
//   - further plain arguments are appended to the file name with one blank while the shell
//     command is File New or File Open, so that an unquoted path with blanks arrives whole;
//   - "--screenshot <file>" (also "/screenshot") asks for a PNG image of the main window once
//     start-up has finished; the program then ends. The file name is the next plain argument.
//   - "--set-master-login <name>" asks for the installation's step that sets the master login
//     (MasterLoginSetup.h), with "--password-stdin" reading the password from standard input.
//     The name is the next plain argument.
//   - "--help" or "-h" asks for the usage text (PrintUsage); the program prints it and ends.
//
// An argument that begins with '-' is a flag. One that begins with '/' is a flag only when it is
// one of the flags above or of the class library's ("/Embedding", "/Automation", "/p", "/pt",
// "/dde"); otherwise it is an absolute path.

#include <cstdio>

#include "platform/ui/App.h"

class CDtmCommandLineInfo : public CCommandLineInfo {
public:
    // Parses the program's arguments (argv[0] is the program).
    void ParseArguments(int argc, char** argv);
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    // A start by COM (embedding or automation): no window until the frame asks for one.
    BOOL IsComStart() const { return (m_bRunEmbedded || m_bRunAutomated) ? TRUE : FALSE; }

    BOOL m_bRegister = FALSE;
    BOOL m_bUnregister = FALSE;
    BOOL m_bScreenshot = FALSE;
    CString m_strScreenshotFile;
    // Qt's "-platform NAME": read by Qt itself (and by the display's probe), never a file name.
    CString m_strPlatform;
    BOOL m_bSetMasterLogin = FALSE;
    CString m_strMasterLoginName;
    BOOL m_bPasswordStdin = FALSE;
    BOOL m_bHelp = FALSE;

private:
    // The member the next plain argument goes to.
    CString CDtmCommandLineInfo::*m_pNextValue = nullptr;
};

namespace app {
// The program's usage: its forms of start and their switches.
void PrintUsage(FILE* out);
}  // namespace app
