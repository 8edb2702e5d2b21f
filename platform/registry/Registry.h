#pragma once
// The file-backed registry: HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER
// under their Win32 names, stored as readable text files.
//
// Layers
//   per-user (read and written): $QZ_REGISTRY_DIR, else $XDG_CONFIG_HOME/qelzun/registry,
//     else ~/.config/qelzun/registry. Files HKLM.reg, HKCR.reg, HKCU.reg.
//   machine-wide (read only): $QZ_REGISTRY_MACHINE_DIR, else /etc/qelzun/registry.
//     Files HKLM.reg, HKCR.reg (there is no machine-wide HKCU).
//   HKLM and HKCR show the machine-wide layer with the per-user layer over it: a key
//   present in either layer exists, its values and subkeys are the union of both, and
//   a per-user value hides a machine-wide value of the same name.
//   Writes and deletes go to the per-user layer only; the machine-wide files are never
//   written. Deleting something the machine-wide layer holds removes the per-user copy
//   (if any) and then fails with ERROR_ACCESS_DENIED, since it stays visible.
//   HKEY_LOCAL_MACHINE_SYSTEM_ONLY opens HKLM as the machine-wide layer alone, for
//   settings that a user must not be able to override; every write through it, and
//   RegCreateKeyEx, fails with ERROR_ACCESS_DENIED.
//
// Files (format in RegistryText.h): saved whole through a temporary file in the same
// folder and a rename; folders are made with mode 0700 and files with 0600. A file is
// read again when it changed on disk (size, mtime or inode), and every change holds an
// exclusive flock on "registry.lock" in the per-user folder from reading the file to
// renaming the new one, so writers in several processes do not lose each other's
// changes.
//
// Files are read through plat::ReadWholeFile: a pipe, device or folder in a file's place is
// never waited for and a file above its size limit never read; such a file counts as
// unreadable.
//
// Damaged files: a line that cannot be read is skipped, the rest of the file is used,
// and the problem is written to stderr and kept in RegistryDiagnostics(). A damaged
// per-user file is kept at once as "<hive>.reg.corrupt" beside it (else at its next
// save). A per-user file that exists but cannot be read is never overwritten: writes to
// its hive fail with ERROR_ACCESS_DENIED. TakeRegistryNotices() gives the programs a text
// for the user about each such file.
//
// Semantics follow Win32 with these choices:
//   - Key and value names are case-insensitive for ASCII letters and keep the spelling
//     they were created with. Key names must not contain control characters.
//   - Subkey paths use backslashes; a leading or trailing backslash is ignored, an empty
//     component ("a\\\\b") is ERROR_INVALID_PARAMETER.
//   - Value types: REG_SZ (UTF-8; stored up to the first NUL, read back with one
//     terminating NUL counted in the size), REG_DWORD (exactly 4 bytes), REG_BINARY.
//     Other types are ERROR_INVALID_PARAMETER.
//   - Enumeration order: subkeys and values sorted case-insensitively by name (the
//     default value, whose name is "", first).
//   - A name buffer that is too short for RegEnumKeyEx/RegEnumValue gives
//     ERROR_MORE_DATA and the buffer size needed (characters including the NUL).
//   - Access rights of a handle are checked: querying needs KEY_QUERY_VALUE, setting
//     and deleting values KEY_SET_VALUE, enumerating subkeys KEY_ENUMERATE_SUB_KEYS,
//     creating a new subkey KEY_CREATE_SUB_KEY.
//   - A handle names a key by path; when the key has been deleted, calls through the
//     handle give ERROR_KEY_DELETED.
//   - Last-write times and classes are not kept: class outputs are empty strings and
//     FILETIME arguments are accepted and left untouched.
//
// All functions are thread-safe.

#include <string>
#include <vector>

#include "platform/base/Types.h"

struct QzRegKeyTag;
typedef QzRegKeyTag* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
// Our own: HKLM as the machine-wide layer alone, read only (see above).
#define HKEY_LOCAL_MACHINE_SYSTEM_ONLY (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000102u)))

// Win32 error codes returned by the registry functions.
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018
#endif

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// lpClass and lpSecurityAttributes are accepted and ignored.
LONG RegCreateKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD Reserved, LPCTSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                    const void* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);

// lpValueName NULL or "" is the default value. lpData NULL asks the size only.
LONG RegQueryValueEx(HKEY hKey, LPCTSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData);
LONG RegSetValueEx(HKEY hKey, LPCTSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegDeleteValue(HKEY hKey, LPCTSTR lpValueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise). lpSubKey "" is
// the key of hKey itself.
LONG RegDeleteKey(HKEY hKey, LPCTSTR lpSubKey);
// Deletes the key and everything below it; with lpSubKey NULL or "" the values and
// subkeys of hKey's key are deleted and the key itself stays.
LONG RegDeleteTree(HKEY hKey, LPCTSTR lpSubKey);

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPTSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPTSTR lpClass,
                  LPDWORD lpcchClass, void* lpftLastWriteTime);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPTSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Counts and maximum lengths (characters without the NUL; bytes for value data, a
// REG_SZ with its NUL); class and security descriptor outputs are empty/zero.
LONG RegQueryInfoKey(HKEY hKey, LPTSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                     LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                     LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, void* lpftLastWriteTime);

namespace plat {

struct RegistryFolders {
    std::string user;     // per-user layer
    std::string machine;  // machine-wide layer
};

// The folders in use (from the environment at first use or after ResetRegistryCache).
RegistryFolders RegistryRoots();

// Forgets the cached files, the folders and the diagnostics; the next call reads the
// environment and the files again. Open handles stay valid. For tests.
void ResetRegistryCache();

// Problems met while reading the files ("<file>:<line>: <reason>: <line text>"), each
// also written once to stderr, since the last ResetRegistryCache.
std::vector<std::string> RegistryDiagnostics();

// Reads every registry file (as far as not read yet) and hands out, once each, a text for the
// user about every file found damaged or unreadable: which file, what is wrong with it, and
// where the damaged original was kept. A program with windows shows them at its start.
std::vector<std::string> TakeRegistryNotices();

}  // namespace plat
