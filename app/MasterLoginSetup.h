#pragma once
// The installation's step that sets the master login (see PasswordHash.h):
//
//     StationDtm --set-master-login NAME [--password-stdin]
//
// asks for the password twice on the terminal without echo (with --password-stdin it reads one
// line from standard input instead) and writes the name and the password's hash into the
// machine-wide settings layer, the only one the master login is read from: the folder
// $QZ_REGISTRY_MACHINE_DIR, else /etc/qelzun/registry. That folder belongs to the
// administrator, so the step needs the rights to write there (for example run with sudo); the
// folder and its HKLM.reg are left readable for every user, since every user's program reads
// them. The step opens no window.
//
// Exit codes: 0 when the login was written and reads back; 1 when it could not be written;
// 2 for what was given wrong (no or an invalid name, an invalid password, two entries that
// differ, no terminal to ask on). Each failure is said on the message stream, and nothing is
// written then.

#include <cstdio>
#include <optional>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CDtmCommandLineInfo;

namespace app {

// The name and password follow the login fields' rules: 1 to 15 characters, no '^' or '='.
inline constexpr int kMasterLoginWritten = 0;
inline constexpr int kMasterLoginNotWritten = 1;
inline constexpr int kMasterLoginRefused = 2;

// The step, when the parsed command line asks for it: its exit code. Nothing when the command line
// asks for something else (the program then starts as usual).
std::optional<int> RunInstallStep(const CDtmCommandLineInfo& info);

// The step itself: the password comes from `input` (a terminal, asked twice without echo; with
// passwordStdin one line of any file), what happens is said on `messages` (the prompts too).
int SetMasterLogin(const CString& user, BOOL passwordStdin, int input, FILE* messages);

}  // namespace app
