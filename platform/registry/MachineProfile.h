#pragma once
// The program's settings profile: values below
// HKEY_LOCAL_MACHINE\software\<registry key>\<profile name>\<section>, value name = entry.
//
// Reads see the machine-wide layer with the per-user layer over it (HKEY_LOCAL_MACHINE of the
// file-backed registry); writes go to the per-user layer only. A write that would not change
// what a read gives is skipped, so an ordinary run that changed nothing writes nothing, and a
// user who cannot write the machine-wide layer never needs to. The Machine* reads see the
// machine-wide layer alone, for settings a user must not override.
//
// Every call opens and closes its keys; nothing is cached, so values written by another
// process are seen at once. Reads never create keys.

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/registry/Registry.h"

class CMachineProfile {
public:
    static constexpr const char* kDefaultRegistryKey = "Mirex Configuration Tools";
    static constexpr const char* kDefaultProfileName = "StationDtm";

    explicit CMachineProfile(const CString& registryKey = kDefaultRegistryKey,
                             const CString& profileName = kDefaultProfileName);

    void SetRegistryKey(const CString& registryKey) { m_strRegistryKey = registryKey; }
    void SetProfileName(const CString& profileName) { m_strProfileName = profileName; }
    const CString& GetRegistryKey() const { return m_strRegistryKey; }
    const CString& GetProfileName() const { return m_strProfileName; }

    // "software\<registry key>\<profile name>\<section>" below HKEY_LOCAL_MACHINE; empty when
    // the registry key or the profile name is not set (reads then give their defaults and
    // writes fail).
    CString GetSectionPath(LPCTSTR section) const;

    // The value as 4 bytes (the registry type is not looked at; a value of another size
    // counts as missing); the default when the section or value is missing.
    int GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault) const;
    // The text of a REG_SZ value; the default (NULL counts as "") on any failure.
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault = nullptr) const;

    // The same reads from the machine-wide layer alone.
    int GetMachineProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault) const;
    CString GetMachineProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault = nullptr) const;

    // REG_DWORD. TRUE when the value now reads as written.
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue);
    // REG_SZ; a NULL text deletes the value, a NULL entry the whole section. TRUE when the
    // profile now reads as asked (deleting what does not exist succeeds; deleting what the
    // machine-wide layer holds fails, since it stays visible).
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue);

private:
    int ReadInt(HKEY root, LPCTSTR section, LPCTSTR entry, int nDefault) const;
    CString ReadString(HKEY root, LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault) const;
    // Writes one value of the given type unless the section already holds exactly these bytes.
    BOOL WriteValue(LPCTSTR section, LPCTSTR entry, DWORD type, const BYTE* data, DWORD size);

    CString m_strRegistryKey;
    CString m_strProfileName;
};
