/*
 * Turns access levels into display names, supplies the user session, and raises a session to full
 * access when the machine profile's mode bit is set.
 */
#include "users/AccessLevel.h"

#include "platform/registry/MachineProfile.h"

namespace app {

const char kSectionSecurity[] = "Security";

UINT AccessLevelNameId(int level) {
    switch (level) {
        case kLevelMaintenance:
            return IDS_LEVEL_MAINTENANCE;
        case kLevelSpecialist:
            return IDS_LEVEL_SPECIALIST;
        // Full access shares the supervisor name; an unknown level falls through to monitor.
        case kLevelSupervisor:
        case kLevelFull:
            return IDS_LEVEL_SUPERVISOR;
        default:
            return IDS_LEVEL_MONITOR;
    }
}

CString AccessLevelName(int level) {
    CString name;
    name.LoadString(AccessLevelNameId(level));
    return name;
}

constinit plat::Seam<IUserSession> g_userSession{[]() -> IUserSession& {
    // Built when this lambda first runs, then shared by later calls.
    static CUserSession program;
    return program;
}};

void ClearSession(IUserSession& session) {
    session.SetAccessLevel(kLevelMonitor);
    session.SetUserName(CString());
}

BOOL IsFullAccessConfigured() {
    const DWORD modes = DWORD(CMachineProfile().GetMachineProfileInt("Application Mode", "App.-Modes", 0));
    return (modes & kAppModeFullAccess) != 0;
}

// Never lowers a level: without the bit the session keeps its own. TRUE means it is still below
// full access.
BOOL ApplyConfiguredAccess(IUserSession& session) {
    if (IsFullAccessConfigured()) {
        session.SetAccessLevel(kLevelFull);
    }
    return session.GetAccessLevel() < kLevelFull;
}

}  // namespace app
