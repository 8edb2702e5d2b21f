#pragma once
// A project is a list of stations (CStationList); each station (CStation) holds exactly one
// module list. The document owns the project; in frame operation it holds the one station of
// the DTM instance, stand-alone every station found on the service bus or loaded from files.

#include "model/ModulList.h"
#include "platform/base/CString.h"
#include "platform/base/RuntimeClass.h"

class CModul;

class CStation : public CObject {
    DECLARE_DYNAMIC(CStation)

public:
    // The module list starts offline.
    CStation();
    // An online station is first dropped by the main window's views; then its modules go.
    ~CStation() override;
    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;

    CModulList* GetModulList() { return &m_modulList; }
    const CModulList* GetModulList() const { return &m_modulList; }

private:
    CModulList m_modulList;
};

class CStationList : public CObList {
    DECLARE_DYNAMIC(CStationList)

public:
    // Service-bus addresses the project gives out (bit 7 of a unit address marks the
    // secondary comm unit of a redundant pair).
    static constexpr int kFirstServiceBusAddress = 1;
    static constexpr int kLastServiceBusAddress = 120;

    CStationList();
    ~CStationList() override;

    CStation* GetNextStationObject(POSITION& pos) const { return static_cast<CStation*>(GetNext(pos)); }

    // The one way a station leaves the program: the main window drops its items and stops
    // polling it first (model::g_mainWindowNotify), then it is taken out and deleted.
    // Deletes every station (unless deletion is held off) and empties the list; 1.
    int DeleteAll();
    // Deletes the station of the list; FALSE when no station has that list.
    BOOL DeleteStation(CModulList* pList);
    // Deletes the station object (taken out of the list first when it is in it).
    void DeleteStationObject(CStation* station);
    void SetDontDelete(BOOL dontDelete) { m_bDontDelete = dontDelete; }
    BOOL IsDontDelete() const { return m_bDontDelete; }

    // The module list of a new station at the head of the project.
    CModulList* AddNewStation();
    // Takes the station of the list out of the project (its status words cleared) without
    // deleting it; FALSE when no station has that list.
    BOOL RemoveStation(CModulList* pList);
    // The module list of the station at pos; pos moves on.
    CModulList* GetNextModulList(POSITION& pos) const;
    // The module list of the station after the given one; the first station's for nullptr and
    // after the last station; nullptr for an empty project or a list of no station.
    CModulList* GetNextStation(const CModulList* pList) const;
    // The first station whose address matches: kind 0 the service-bus address, kind 1 the
    // PROFIBUS address of a comm unit (the redundant one included); nullptr for other kinds.
    CModulList* FindStation(int address, int kind) const;
    CModulList* FindModulListOfModul(const CModul* pModul) const;
    CStation* FindStationOfModul(const CModul* pModul) const;
    // Another station of the project has the same service-bus address.
    BOOL IsServiceBusAddressUsed(const CModulList* pList) const;
    // Gives the station the lowest service-bus address from 1 to 120 that no other station uses
    // (its comm unit too) and answers it; 0 when every address is taken (nothing changes).
    int AssignFreeServiceBusAddress(CModulList* pList);

    // The project path up to and including its last backslash (empty without one).
    CString GetDirectory() const;
    CString GetProjectPath() const { return m_strProjectPath; }
    void SetProjectPath(const CString& path) { m_strProjectPath = path; }
    CString GetProjectName() const { return m_strProjectName; }
    void SetProjectName(const CString& name) { m_strProjectName = name; }

    // The project's own flag or any station's modified state.
    BOOL IsModified() const;
    void SetModified() { m_bModified = TRUE; }
    // The project flag and every station's unsaved and module modified flags are cleared.
    void ClearModified();

    // ---- project checks ----------------------------------------------------------------------
    // Any station carries Runswap marks.
    BOOL HasRunswapMarks() const;
    // Every station has a service-bus address of its own and passes its station check; the first
    // station that does not ends the check with FALSE (after its message).
    BOOL CheckStations();

    // Station files, text export and frame description (StationFileProject.cpp)
    //
    // The project file names its stations by file title; the station files lie beside it with
    // the extension ".rsx" (see model/StationFile.h).

    // The file title of a station saved with the project: project name + "Slave" + the
    // station's service-bus address (low byte, decimal).
    CString GetStationFileTitle(const CModulList* pList) const;
    // Saves the project to `path`: the project takes the path and its title as its name, every
    // station gets its title (GetStationFileTitle) as file name, the project file is written,
    // then every station file beside it (each station written is marked saved). TRUE when every
    // file was written; only then are the modified flags of the project and all its stations
    // cleared. FALSE: the failure was shown (62611) and the flags stay; a project file that
    // cannot be written saves no station, and the first station that fails ends the save.
    BOOL SaveProject(const CString& path);
    // Reads the project file at `path`: the station files it names (folder of `path` + name +
    // ".rsx"), in the file's order. A name that is no plain file name (a folder, "..") is left
    // out and added to *pRefused. FALSE (nothing in stationFiles): the file cannot be read, is
    // no project file, its station count is not a number from 0 to 120, it was cut short (its
    // last line has no line end), holds a NUL byte or a "Station" key the reads never take (one
    // behind the count, or "Station01"); *pPlace, when given, then names the place and the
    // reason for the message (empty only when the file cannot be read).
    BOOL ReadProjectFile(const CString& path, CStringArray& stationFiles, CStringArray* pRefused = nullptr,
                         CString* pPlace = nullptr) const;
    // (end of station files)

private:
    POSITION FindStationPosition(const CModulList* pList) const;

    BOOL m_bModified = FALSE;
    CString m_strProjectName;
    CString m_strProjectPath;
    BOOL m_bDontDelete = FALSE;
};
