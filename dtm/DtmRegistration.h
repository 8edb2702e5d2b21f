#pragma once
// The DTM object as a COM server: its registry entries, its class object and the shell
// services that start-up calls (app::g_shellServices).
//
// StationDtm is a local server that activation loads as a library into the caller's process:
// HKCR\CLSID\{class}\LocalServer32 holds the program's path as its default value and, in the
// value "Library", the path of the module library (libStationDtmServer.so beside the program)
// whose DllGetClassObject hands out the class object.

#include <string>

#include "app/Startup.h"
#include "platform/com/Unknown.h"

namespace app {

// The file name of the module library beside the program.
inline constexpr const char* kDtmServerLibraryName = "libStationDtmServer.so";

// Writes the class keys (ProgIDs, CLSID with LocalServer32, AppID, TypeLib, Programmable), the
// AppID keys and the program's type library; the first write that fails ends it with its
// HRESULT. unregister removes them all, going on past failures (the first one is answered).
HRESULT UpdateDtmRegistration(BOOL unregister, const std::string& programPath, const std::string& libraryPath);

// A new class object of the DTM (single use: it makes one object, then refuses).
HRESULT GetDtmClassObject(REFIID riid, void** ppv);

// The shell services of the program: registration beside the running executable, class
// objects registered for a COM start.
ShellServices DtmShellServices();

// The binary that holds the DTM object (its last-write date is the DTM's date).
std::string DtmServerLibraryPath();

// The comm unit's GSD file name by PROFIBUS identifier and variant ("GSD/QXM40710.GSE").
std::string GsdFileName(int identifier, int variant);
// A "Modul_Offset" value of exactly 0 becomes 1; everything else stays.
std::string PatchModulOffset(std::string text);

}  // namespace app
