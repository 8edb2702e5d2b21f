#pragma once
// Access levels of the stand-alone program, the session that holds the logged-in user, and the
// machine-wide settings that concern access.
//
// Levels: 0 MONITOR (no login; the start value; DTM mode), 1 MAINTENANCE, 2 SPECIALIST,
// 3 SUPERVISOR (file users), 4 full access (the master login, or bit 0x08 of "App.-Modes";
// shown as SUPERVISOR).
//
// Settings that grant or locate access are read from the machine-wide registry layer alone
// (CMachineProfile::GetMachineProfile*, HKEY_LOCAL_MACHINE_SYSTEM_ONLY), which users cannot
// write, below "software\Mirex Configuration Tools\StationDtm":
//   "Application Mode" / "App.-Modes" (REG_DWORD): bit 0x08 grants level 4 without a login;
//   "Security" / "Master User", "Master Password Hash" (REG_SZ): the master login;
//   "Security" / "Password File" (REG_SZ): where the password file lives.
// A per-user value of the same name is ignored for these purposes.

#include "platform/base/CString.h"
#include "platform/base/Seam.h"
#include "platform/base/Types.h"

namespace app {

constexpr int kLevelMonitor = 0;
constexpr int kLevelMaintenance = 1;
constexpr int kLevelSpecialist = 2;
constexpr int kLevelSupervisor = 3;
constexpr int kLevelFull = 4;

constexpr UINT IDS_LEVEL_MAINTENANCE = 61012;
constexpr UINT IDS_LEVEL_SPECIALIST = 61013;
constexpr UINT IDS_LEVEL_MONITOR = 61014;
constexpr UINT IDS_LEVEL_SUPERVISOR = 61015;

// The string id of a level's display name: 1 MAINTENANCE, 2 SPECIALIST, 3 and 4 SUPERVISOR,
// anything else MONITOR.
UINT AccessLevelNameId(int level);
CString AccessLevelName(int level);

// The logged-in user and the access level. The application object implements it and installs
// itself in app::g_userSession; until then (and in tests) a plain CUserSession serves.
class IUserSession {
public:
    virtual ~IUserSession() = default;
    virtual int GetAccessLevel() const = 0;
    virtual void SetAccessLevel(int level) = 0;
    virtual CString GetUserName() const = 0;
    virtual void SetUserName(const CString& name) = 0;
};

class CUserSession : public IUserSession {
public:
    int GetAccessLevel() const override { return m_nAccessLevel; }
    void SetAccessLevel(int level) override { m_nAccessLevel = level; }
    CString GetUserName() const override { return m_strUser; }
    void SetUserName(const CString& name) override { m_strUser = name; }

private:
    int m_nAccessLevel = kLevelMonitor;
    CString m_strUser;
};

// The session: the installed one, or a program-wide CUserSession.
extern plat::Seam<IUserSession> g_userSession;

// Ends the session after a failed or abandoned login: level 0, no user name.
void ClearSession(IUserSession& session);

// ---- machine-wide settings (CMachineProfile's machine-wide reads) ----

extern const char kSectionSecurity[];  // "Security"
constexpr DWORD kAppModeFullAccess = 0x08;

// TRUE when the machine-wide "App.-Modes" has bit 0x08: level 4 without a login.
BOOL IsFullAccessConfigured();

// Start-up: gives the session level 4 when that is configured; answers TRUE when the login
// dialog is to run (the level is then below 4).
BOOL ApplyConfiguredAccess(IUserSession& session);

}  // namespace app
