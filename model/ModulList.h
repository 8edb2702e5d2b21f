#pragma once
// CModulList: one station, the ordered list of its module objects with the station-level state
// (online state, service-bus addresses, product line, firmware mode flags, power loads and
// limits, the comm unit's status block, modified flags).
//
// Order of the elements, kept by every operation that builds a list: the head is the station's
// comm unit (CModul0, slot 0); a redundant station's second comm unit follows it (slot 0,
// marked redundant); the I/O modules follow, in ascending slot order after SortBySlot. The
// list owns its modules and deletes them when they are removed or the list is destroyed.
//
// The implementation is split by concern:
//   ModulList.cpp         container, traversal, search, order, flags, command codes
//   ModulListFactory.cpp  building and copying modules by type code
//   ModulListPower.cpp    power budget and slot rules, the station messages
//   ModulListCfg.cpp      PROFIBUS configuration bytes, DP limits, the store write
//   ModulListModbus.cpp   Modbus mapping of the modules
//   ModulListFiles.cpp    the station file (save, load) and the module defaults of the
//                         definition file
//   ModulListFilesText.cpp  the station text export and import, the frame description rows
//   ModulListStore.cpp    the station's entries in the frame's instance-data store and the
//                         single-parameter writers of the comm unit
//   ModulListFirmware.cpp  the firmware checks before loading from or storing in the comm unit
//   ModulListFirmwareRunswap.cpp  the Runswap marks made final and the Runswap store delta
//   ModulListDpv1.cpp     the DPV1 channel through the frame: connect, disconnect, record reads,
//                         the comm unit's status block, the end of the DTM
//   ModulListDpv1Download.cpp  record writes over the DPV1 channel: commands, empty slots and
//                         module downloads with their repair and retry
//   ModulListDpv1Station.cpp   whole-station upload and download, the single-parameter download
//   ModulListReconcile.cpp the parameter reconciliation of a redundant pair and the Runswap check
//   ModulListRebuild.cpp  the station rebuilt from the frame's store, and the language data

#include <vector>

#include "fdt/FdtModel.h"
#include "model/ModulListModbus.h"
#include "platform/base/CString.h"
#include "platform/base/MessageBox.h"
#include "platform/base/RuntimeClass.h"

class CChannel;
class CModul;
class CModul0;
class CWnd;

class CModulList : public CObList {
    DECLARE_DYNAMIC(CModulList)

public:
    // Online states.
    static constexpr int kOnline = 0;
    static constexpr int kOffline = int(0x80150000);
    static constexpr int kStatusReadFailed = int(0x80150001);
    static constexpr int kConnectFailed = int(0x80160001);
    static constexpr int kNoAddress = 255;

    // Reasons the station cannot be stored in its devices or downloaded (GetStationFaults).
    static constexpr int kFaultPower = 0x1;     // a rail of a segment draws more than its limit
    static constexpr int kFaultDpLimits = 0x2;  // more than 240 I/O bytes or 96 configuration bytes

    // Argument kinds of ShowMessage: the argument is a string id (bit set) or a number.
    static constexpr int kArg1IsText = 0x1;
    static constexpr int kArg2IsText = 0x2;

    CModulList();
    ~CModulList() override;

    // ---- adding modules --------------------------------------------------------------------
    // A module added to the station takes the station's firmware major (CModul::GetFwMajor), so
    // that its firmware-dependent texts and rules follow the station; elements added as
    // CObject* are the caller's to bring in line (SetFwMajor and SetAppModeBit9 do it for all).
    using CObList::AddHead;
    using CObList::AddTail;
    using CObList::InsertAfter;
    using CObList::InsertBefore;
    POSITION AddHead(CModul* modul);
    POSITION AddTail(CModul* modul);
    POSITION InsertBefore(POSITION pos, CModul* modul);
    POSITION InsertAfter(POSITION pos, CModul* modul);

    // ---- typed element access --------------------------------------------------------------
    CModul* GetHead() const;
    CModul* GetTail() const;
    CModul* GetNext(POSITION& pos) const;
    CModul* GetPrev(POSITION& pos) const;
    CModul* GetAt(POSITION pos) const;
    // The head element when it is a comm unit, else nullptr.
    CModul0* GetCommUnit() const;
    // The module list that holds the module (its own station, also one being built by a load),
    // nullptr when none does.
    static CModulList* FindListOf(const CModul* pModul);
    // The module is a comm unit (a CModul0).
    static bool IsCommUnit(const CModul* pModul);

    // ---- deletion --------------------------------------------------------------------------
    // The one way a module leaves the program: each of the calls below takes it out of its
    // list, has the main window drop its items (model::g_mainWindowNotify) and deletes it.
    // Deletes a module that is in no list (any more).
    static void DeleteModul(CModul* modul);
    // Deletes every element and empties the list; 1.
    int DeleteAll();
    // The same (before a station file is loaded, when Load all replaces the modules); 1.
    int DeleteAllModules();
    // Deletes every module but the comm units; the main window drops each one first; 1.
    int DeleteIoModules();
    // Walking from the element before pos towards the head, removes and deletes every module in
    // the slot of pModul (the element at pos is not looked at); TRUE when one was removed.
    BOOL RemoveModulesAtSlot(const CModul* pModul, POSITION pos);
    // Removes the element at pos and deletes it.
    void DeleteAt(POSITION pos);

    // ---- traversal and search (nullptr when nothing matches) -------------------------------
    // The element at pos; pos moves on like GetNext and, when the element is a comm unit, also
    // past every comm unit that follows it. From the head it yields the comm unit and leaves pos
    // at the first I/O module.
    CModul* GetNextSkipRedundant(POSITION& pos) const;
    // The module one of whose channels is the object.
    CModul* FindModulOfChannel(const CChannel* pChannel) const;
    CModul* GetModulOfChannel(const CChannel& channel) const { return FindModulOfChannel(&channel); }
    // The first module whose rectangle in the station picture holds the point.
    CModul* ModulFromPoint(int x, int y) const;
    CModul* GetFirstSelected() const;
    // The first module in the slot, or two slots wide with its second slot there.
    CModul* GetModulAtSlot(int slot) const;
    // Clears the first selected module's flag and selects the first module in the slot; TRUE when
    // there is one.
    BOOL SelectSlot(int slot);
    // The highest slot in use (its second slot for a two-slot module); 0 without I/O modules.
    int GetLastUsedSlot() const;
    // The number of modules with at least one channel.
    int GetIoModulCount() const;
    BOOL CheckModulConsistency(const CModul*) const { return TRUE; }

    // Stable sort by slot: equal slots keep their order, so the redundant comm unit stays behind
    // the first one.
    void SortBySlot();

    // ---- the comm unit's settings (the head element) --------------------------------------
    int GetMinFwRevision() const;
    void SetMinFwRevision(int revision);
    int GetFwSpecFunctions() const;
    void SetFwSpecFunctions(int bits);
    int GetSlotCount() const;
    int GetBackplaneType() const;
    int GetPowerSupplyType() const;
    // The "Redundancy" setting of the first comm unit is non-zero.
    BOOL IsRedundantStation() const;
    // The line flag of the head element; 0 for an empty list.
    BOOL IsZunByCoupler() const;
    // The comm unit is a Modbus server (type code modulo 100 is 7 or 11).
    BOOL IsModbusStation() const;

    // ---- state and flags -------------------------------------------------------------------
    int GetOnlineState() const { return m_nOnlineState; }
    void SetOnlineState(int state) { m_nOnlineState = state; }
    // The display state of the module, or of every module when pModul is nullptr; 1.
    int SetStateAll(int state, CModul* pModul);
    // Status words and channel state bits of every I/O module become 0.
    void ClearStatusWords();
    // "disconnected", "no device", "wrong device" or "connected".
    CString GetConnectionText(int statusWord) const;
    // The unsaved flag or any module's modified flag is set.
    BOOL IsModified() const;
    void ClearUnsavedFlags();
    BOOL IsUnsaved() const { return m_bUnsaved; }
    void ClearUnsaved() { m_bUnsaved = FALSE; }
    void SetUnsaved() { m_bUnsaved = TRUE; }
    BOOL IsConfigChanged() const { return m_bConfigChanged; }
    void SetConfigChanged() { m_bConfigChanged = TRUE; }
    void ClearModified() { m_bConfigChanged = FALSE; }
    BOOL IsFw5Mode() const { return m_bFw5Mode; }
    void SetFw5Mode(BOOL on) { m_bFw5Mode = on ? TRUE : FALSE; }
    BOOL IsFw6Mode() const { return m_bFw6Mode; }
    // Sets the firmware-6 flag; setting it raises the firmware major to at least 6. Every
    // module takes the station's firmware major.
    void SetAppModeBit9(BOOL on);
    // Stores the comm unit's firmware major, gives it to every module and derives the mode
    // flags: 4 clears both, 5 sets the firmware-5 flag only, 6 to 15 set both. Any other value
    // (a failed or garbled read) is refused: FALSE, nothing changes.
    BOOL SetFwMajor(int major);
    int GetFwMajor() const { return m_nFwMajor; }
    int GetDataLocked() const { return m_nDataLocked; }
    void AddDataLocked(int bits) { m_nDataLocked |= bits; }
    BOOL IsUploadBusy() const { return m_bUploadBusy; }
    void SetUploadBusy(BOOL busy) { m_bUploadBusy = busy; }
    int GetServiceBusAddress() const { return m_nServiceBusAddress; }
    void SetServiceBusAddress(int address) { m_nServiceBusAddress = address & 0xFF; }
    int GetUnitAddress() const { return m_nUnitAddress; }
    void SetUnitAddress(int address) { m_nUnitAddress = address & 0xFF; }
    int GetUnitPresence() const { return m_nUnitPresence; }
    void SetUnitPresence(int bits) { m_nUnitPresence = bits; }
    BOOL IsZun() const { return m_bZun; }
    void SetZun(BOOL zun) { m_bZun = zun ? TRUE : FALSE; }
    CString GetFileName() const { return m_strFileName; }
    void SetFileName(const CString& name) { m_strFileName = name; }
    int GetRunswapDelta() const { return m_nRunswapDelta; }
    void SetRunswapDelta(int delta) { m_nRunswapDelta = delta; }
    int GetDownloadMark() const { return m_nDownloadMark; }
    void SetDownloadMark(int mark) { m_nDownloadMark = mark; }
    BYTE* GetStatusBlock() { return m_abyStatus; }
    static constexpr int kStatusBlockSize = 16;
    // Segment 0 (base station) or 1 (extension box); 0.0 for any other index.
    float GetLoad5V4(int segment) const;
    float GetLoad12V(int segment) const;
    // Index 0 nominal, 1 base station, 2 extension box; 0.0 for any other index.
    float GetLimit5V4(int index) const;
    float GetLimit12V(int index) const;
    void SetLimit5V4(float watts, int index);
    void SetLimit12V(float watts, int index);

    // Any module carries Runswap marks or a changed mode that is not final yet (never in
    // firmware-6 mode).
    BOOL HasRunswapMarks() const;

    // ---- command codes around a download ---------------------------------------------------
    // 33 / 34 with the application's Runswap mode on, when the program runs stand-alone with a
    // comm unit that is no Modbus server or in a frame with no FDT application running;
    // otherwise 17 / 18.
    int GetPrepareDownloadCmd() const;
    int GetColdStartCmd() const;

    // ---- factory ---------------------------------------------------------------------------
    // A new module of the type code appended at the tail (pos: its position); nullptr for a
    // code that names no module or whose class is not registered. Comm-unit codes build a
    // CModul0 of the line: the Zun flag, a code of the Zun line (2, 8201..8299) or the old
    // general codes 1 and 2 choose the variant; the list takes the unit's line and service-bus
    // address.
    CModul* CreateModul(int code, POSITION& pos, BOOL zun);
    // A copy of the source, appended at the tail; the class comes from the source's model
    // number (CModul::GetDevice). nullptr when that names no module. A comm unit keeps the
    // variant and line of its source (the Zun flag is not looked at), and the list takes them.
    CModul* AddModulCopy(const CModul* pSource, POSITION& pos, BOOL zun);
    // A copy of every module of the other list, in its order, each with its source's selected
    // flag; a module that cannot be copied is skipped. 1.
    int AppendCopies(const CModulList& other, BOOL zun);
    // The source's settings go to every module of its run-time class whose code allows it; 0.
    int AssignToSameClass(const CModul* pSource);
    // The number of channels a type code stands for (1 for comm units, 0 for no module).
    static int GetChannelCountOfType(int code);

    // ---- power budget and slot rules --------------------------------------------------------
    void ComputeLoads();
    // Nominal and derated limits for the supply type (-1: the comm unit's).
    void SetPowerLimits(int supplyType);
    float GetDerated12VLimit(int segment, int supplyType) const;
    float GetDerated5V4Limit(int segment, int supplyType) const;
    // 1: every rail of both segments within its limit. With an explicit supply type a failure
    // gives -1 (base station) or -2 (extension box), without messages or changes. With -1 a
    // failure gives 0: when the new module is what overloads its segment it is refused (message
    // 62071, removed and deleted, *pNewRemoved set); otherwise the overload is reported
    // (nothing is removed) and the station is marked faulty until it fits again.
    int CheckPowerBudget(HWND parent, CModul* pNew, int supplyType, BOOL* pNewRemoved = nullptr);
    // CheckPowerBudget(-1), then CheckDpLimits when that passed; TRUE when both pass.
    BOOL CheckStation(HWND parent, CModul* pNew, BOOL* pNewRemoved = nullptr);
    // Every I/O module may stay on a backplane of that type.
    BOOL FitsBackplane(int backplaneType) const;
    // The faults found by the last checks (kFaultPower, kFaultDpLimits); 0 when the station may
    // be stored and downloaded.
    int GetStationFaults() const { return m_nStationFaults; }
    // Supplies fitted in a segment.
    int GetSupplyCount(int segment) const;
    static int GetBaseSlotCount(BOOL zun, int backplaneType);
    static int GetRowCount(BOOL zun, int backplaneType);
    static int GetExtensionChoiceCount(BOOL zun, int backplaneType);
    static int FirstSlotsReserved(BOOL zun, int backplaneType);
    // The one slot rule of every way a module enters the station (insert, paste, drop, the
    // system configuration dialog). Slot i takes a module `width` slots wide when: i lies in
    // 1..GetSlotCount and no module occupies it; i is not 1 or 2 on a Qel station whose first
    // slots are reserved (FirstSlotsReserved of its backplane type); and for a module two slots
    // wide i is not the last slot of a row (row length: base slot count / row count) and slot
    // i + 1 is free and within the slot count.
    BOOL CanPlaceModul(int slot, int width) const;
    // Slot i is refused only because it is one of the reserved first slots.
    BOOL IsReservedSlot(int slot) const;
    // The slots CanPlaceModul accepts, ascending.
    std::vector<int> GetFreeSlots(int width) const;
    // The station's message box: text and caption (0: "! Attention !") from the string table,
    // %1 and %2 filled by the arguments (string ids or numbers by argKinds), task-modal and
    // brought to the foreground; the button pressed.
    static int ShowMessage(HWND parent, UINT textId, UINT boxStyle, UINT style, UINT captionId, int argKinds,
                           int arg1, int arg2);

    // ---- PROFIBUS configuration ------------------------------------------------------------
    // Builds the configuration identifier bytes of the station into the comm unit's coupler-1
    // record (with the input and output byte counts and the highest slot) and answers their
    // number; 0 without a comm unit.
    int BuildCfgData();
    // TRUE when the station has at most 240 input and output bytes and 96 configuration bytes.
    // Otherwise a message states the excess; a new module (being inserted) is refused: removed
    // and deleted (*pNewRemoved set); without one the station is marked faulty.
    BOOL CheckDpLimits(HWND parent, CModul* pNew, BOOL* pNewRemoved = nullptr);
    // Writes the station's configuration into the frame's store: the comm unit's DP slave
    // parameter set and the process-data items of the first selected module and every one after
    // it (all modules when none is selected). Refused (E_FAIL, nothing written) while the
    // station exceeds its DP limits. The result of the last write.
    HRESULT DTMWriteCfgData();

    // ---- Modbus mapping --------------------------------------------------------------------
    // Gives the module free offsets behind the ranges of the other modules when it has none.
    void InitializeModbusMapping(CModul* pModul);
    // InitializeModbusMapping for every module of a Modbus station.
    void InitializeModbusMappingAll();
    // Modbus stations: the module's offsets are mapped anew and the Modbus address dialog runs.
    void EditModbusAddresses(CWnd* pParent, CModul* pModul);
    // FALSE when the range start..start+count-1 of the module's inputs (outputs when output is
    // set) overlaps a range of another module of the same mapping kind.
    BOOL IsModbusRangeFree(const CModul* pModul, int start, int count, BOOL output) const;

    // Firmware compatibility and Runswap marks (ModulListFirmware.cpp, ModulListFirmwareRunswap.cpp)
    //
    // The firmware checks read the comm unit's firmware version through a provider that the
    // communication layer installs (the read of the comm unit's status block); tests install a
    // fake. Without a provider the checks answer E_NOTIMPL.
    class IFwVersionProvider {
    public:
        virtual ~IFwVersionProvider() = default;
        // The firmware version word of the station's comm unit, read from the device now
        // (bits 8-11 the major, bits 0-7 the minor number). A failed read answers its HRESULT.
        virtual HRESULT ReadFwVersion(CModulList& station, UINT* version) = 0;
    };
    // What the firmware checks ask of the application and its main window. Without one
    // installed, the station commits its own marks and the Runswap option of the default
    // application state is switched off.
    class IRunswapHost {
    public:
        virtual ~IRunswapHost() = default;
        // Switches the application's Runswap option off.
        virtual void SwitchRunswapOff() = 0;
        // The main window's command "Complete all Runswap modifications" (32909) for the
        // station; a failure refuses the download that asked for it.
        virtual HRESULT CompleteAllRunswapChanges(CModulList& station) = 0;
    };
    // They are installed in model::g_fwVersionProvider and model::g_runswapHost (below).

    // The lowest firmware version that supports Runswap.
    static constexpr UINT kRunswapMinFwVersion = 0x430;
    // Before data are loaded from the comm unit: compares the firmware version the device
    // reports with the station's firmware family and the Runswap option, tells the user why a
    // transfer cannot go on, and sets *pAccepted to 1 (go on) or 0 (abort). A failed version
    // read is answered at once and *pAccepted stays as it was.
    HRESULT CheckFwVersionUpload(int* pAccepted);
    // The same before data are stored in the comm unit; firmware-6 devices must also reach the
    // comm unit's minimum revision.
    HRESULT CheckFwVersionDownload(int* pAccepted);
    // The firmware family of the station's mode flags ("4.1x", "5.xx", "6.xx", "7.xx"); empty
    // when none applies (firmware-5 flag clear while the Runswap option is on).
    CString GetFwFamilyText(BOOL runswap) const;

    // Makes the Runswap marks final: modules marked for deletion are deleted from the frame's
    // store (in frame operation) and from the list, the comm unit only loses its marks;
    // insertion marks and changed modes are cleared and written to the store. A store failure
    // stops the walk at that module, which keeps its marks (list and store stay in step); the
    // user is told and the HRESULT is answered. The caller shows the wait cursor.
    HRESULT CommitRunswapMarks();
    // With the Runswap option on: reads the station-wide "FDT_RUNSWAP_DELTA" through the comm
    // unit; 0 there means the frame has taken the changes, so the marks are committed. A failed
    // read makes the comm unit write its Runswap group instead (that result is answered).
    // S_FALSE (1) with the option off.
    HRESULT DTMReadRunswapDelta(BSTR instanceId);
    // Any module is a multi-channel output (binary) or multi-channel analog module.
    BOOL HasBinMultiChannelModul() const;
    BOOL HasAnaMultiChannelModul() const;
    // Kinds of RemoveMultiChannelModules.
    static constexpr int kRemoveMultiChannelOutput = 5;
    static constexpr int kRemoveMultiChannelAnalog = 6;
    static constexpr int kRemoveMultiChannelAll = 7;
    // Removes the multi-channel modules of the kind. In frame operation nothing is removed
    // (E_FAIL) while the station's or one such module's data are locked, and each module's
    // parameters are deleted from the store first: a failed delete stops the removal there and
    // keeps that module (those removed before stay removed). E_INVALIDARG for another kind.
    // The caller shows the wait cursor.
    HRESULT RemoveMultiChannelModules(int kind);
    // (end of firmware compatibility and Runswap marks)

    // Station files, text export and frame description (ModulListFiles.cpp, ModulListFilesText.cpp)
    //
    // The station file is read from and written to the current profile file
    // (model::g_profileFile, see model/StationFile.h for its layout). A load or import builds
    // the new modules in a list of its own and takes them over only when the whole file was
    // good: a file that is refused leaves the station as it was. Messages go through
    // ShowMessage.

    // Writes the "INFORMATION" section and one section "MODUL<n>" per module (list order) into
    // the current profile file; 1, or 0 when the profile file refused a write. The station's
    // flags stay: they are cleared by SaveStationFile once the file is written.
    int SaveToStationFile();
    // Reads the current profile file as a station file. Refused (FALSE, message 62187 naming the
    // file and, where the refusal has one, the place in it, station unchanged): a module count
    // missing, 0 or above 2 + 48; a file cut short (module sections the count promises missing
    // at its end, a last line without its line end: "cut short in section MODUL3: ..."); a type
    // code no module is built for; a first module that is no comm unit, more than two comm
    // units, a comm unit outside slot 0, an I/O module outside the comm unit's slots ("section
    // MODUL4"); a slot that two modules fill, a two-slot module's second slot included ("slot 5
    // (section MODUL6)", the later section). A file of a lower firmware mode than the
    // station's is asked about first (62315, OK / Cancel; Cancel: FALSE, unchanged). TRUE: the
    // station holds the file's modules sorted by slot, its firmware flags, line and service-bus
    // address follow the file, and it is marked saved.
    BOOL LoadFromStationFile(HWND parent);
    // A station file of its own: writes (temporary file and rename) the station to `path`.
    // TRUE: written, the station's file name becomes the path's title and the station is marked
    // saved (stand-alone also every module's modified flag is cleared). FALSE: the failure was
    // shown (62611) and every flag stays.
    BOOL SaveStationFile(const CString& path);
    // Loads `path` as a station file (LoadFromStationFile); the station's file name becomes the
    // path's title. A file that cannot be read is shown (62124, caption 62190): FALSE, unchanged.
    BOOL LoadStationFile(const CString& path, HWND parent);
    // Every module reads the defaults of its kind (the section named by its kind text) from the
    // definition file "qnet.def" in the settings folder that stands in for the Windows
    // directory. The current profile file stays as it was. 0. The sections hold a module's
    // common keys, its slot included: meant for the prototype modules and for a station that
    // holds only its comm unit. A file that is there but cannot be read whole is named with the
    // place (model::LoadDefinitionFile) and nothing is taken from it.
    int LoadDefaultFile();

    // Every module in list order writes its record; 1 (0 without a file).
    int ExportToTextFile(class CModFile* file, int layout);
    // Rebuilds the station from the text of a station text file (buffer: the whole text, header
    // line first); layout 2 when bit 0 of setting is set, else 0. The first record, when it is a
    // comm unit's, goes to the station's comm unit; every other record builds a new module. 1
    // when the station was rebuilt (sorted, checked, and in frame operation written to the
    // frame's store, whose result goes to *pStoreResult). 0 when the text was refused (message
    // 62187 followed by the file, the line of the record that broke the rule and the rule
    // ("line 4: the record has no line end"), or the module's own refusal of a value followed
    // by the file and the line): a record cut short, a type code no module is built for,
    // more than 2 + 48 modules, a value out of its field's domain (a TAG longer than 32
    // characters), no comm unit at the head, a comm unit or I/O module outside its slots, a slot
    // filled twice; the station is then unchanged.
    int ImportFromTextFile(HWND parent, class CModFile* file, CString& buffer, int setting,
                           HRESULT* pStoreResult = nullptr);
    // Rows of the frame description for one layout: 0 input rows, 1 output rows (position: the
    // first byte, advanced by what each module occupies), 2 slave description rows with an
    // "Empty Slot / Dummy" row for every slot without a module (position: unused). The comm
    // unit writes first; a redundant second comm unit writes nothing. FALSE (nothing written)
    // for another layout.
    BOOL CreateFrameDescription(class CModFile* file, int position, int layout);
    // The last step of the import for a redundant station whose two comm units are of the same
    // type: both second couplers get status 1, each points at the other unit's first coupler's
    // bus address, and every coupler takes baud rate and parity of the first unit's first one.
    void CoupleRedundantCommUnits();

    // Station data in the frame's store (ModulListStore.cpp)
    //
    // Every write goes through the application's kept frame context (model::g_appState) and
    // its store; an exception of the store becomes its HRESULT.

    // The station of a new instance, from the device name in the frame's context: the comm
    // unit of the device type with its firmware flags, its defaults from the definition file,
    // written with the empty slots, the language and the unlocked bus-master configuration.
    // The first failure of these steps, else the unlock's result.
    HRESULT DTMWriteDefaultParameter(BSTR instanceId);
    // Mode 0 writes the station's tag first. Every module whose modified flag is set is written
    // (CModul::DTMWriteModulInDatabase with mode and flag); its flag is cleared only when that
    // write succeeded. Then the station's configuration is written. The first failure, else the
    // last module write's result (the tag's when no module was written, S_OK without either).
    HRESULT DTMWriteModifiedModules(BSTR instanceId, int mode, int flag);
    // "FDT_TAG" = the station's file name, as a full record (mandatory, not private,
    // protected or locked).
    HRESULT DTMWriteDateiName(BSTR instanceId);
    // The entries of every slot 0..48 that holds no module (the second slot of a two-slot
    // module included); every slot is tried, the first failure is answered.
    HRESULT DTMWriteEmptySlots(BSTR instanceId);
    // The five entries of an empty slot: "M<nn>" + "ModuleID" (the slot as text), "CfgData"
    // (one byte 0), "ModuleType" ("Empty Slot / Dummy"), "Slot" (VT_I4, the type every writer
    // of that name uses) and "ModuleRef" (VT_I2 0). The first failure ends it. E_INVALIDARG for
    // a slot outside 0..48.
    HRESULT DTMWriteEmptySlot(BSTR instanceId, int slot);
    // The comm unit's single-parameter writers; E_FAIL without a comm unit.
    HRESULT DTMWriteTClass();
    HRESULT DTMWritePowerSupplyType();
    HRESULT DTMWriteAppModes(int value);
    // (end of station files and station data in the frame's store)

    // The DPV1 channel through the frame (ModulListDpv1*.cpp, ModulListReconcile.cpp)
    //
    // Every call goes through the application's kept frame context and InstanceID; the
    // connection state (every reference opened, the current one, the connected flag) is the
    // application's (model::IAppState::Dpv1Link, model/Dpv1Connection.h). Waits run on the platform clock and pump the main window's messages
    // through model::g_dpv1Host. None of them shows a message box unless stated.

    // Opens the connection to the comm unit at the PROFIBUS address: at most 3 tries, each
    // bounded by a fifth of the DPV1 response time-out; a code of the RPC facility is not
    // tried again. Online state 0 and connected on success, 0x80160001 after the tries.
    HRESULT DTMSyncConnect(int busAddress);
    // Closes the current reference; without noWait it first lets a running read finish (at
    // most 3 s). The response is polled for at most the DPV1 response time-out; a reference
    // whose disconnect failed stays in the connection state as closing failed. Without a
    // current reference (no connect got one) there is nothing to close: nothing is called, S_OK.
    HRESULT DTMSyncDisconnect(int busAddress, BOOL noWait);
    // Disconnects every reference the connection state still holds open (whichever station
    // or transfer opened it, also one whose disconnect failed before), each bounded as above;
    // clears the connected flag. The first failure is answered, every one traced.
    static HRESULT CloseOpenConnections();
    // Reads record (slot, index); *data receives the frame's byte array, which the caller
    // destroys. A read started while another one runs (from a timer the waits pump) answers
    // FDT_E_COMM_BUSY at once: two reads never share the channel. Failed attempts repair the channel and are repeated up to "DPV1 Retry"; giving
    // up notifies the frame once (FDT_COMM_ERROR).
    HRESULT DTMUpLoadDataSection(int slot, int index, SAFEARRAY** data);
    // What every reader of a record read through the frame holds: a record of `size` bytes
    // shorter than the `need` bytes its reader takes (an empty one always) is a failed read,
    // traced with its address and told to the frame as a read that gave up is; answers
    // FDT_E_COMM_INVALID_LENGTH then, else S_OK.
    static HRESULT RefuseShortRecord(int slot, int index, size_t size, size_t need);
    // Reads record 141 (frame) or asks the main window for it (stand-alone) into the status
    // block and the comm unit's status word 1. A record shorter than the 16-byte block is
    // refused (FDT_E_COMM_INVALID_LENGTH frame, E_FAIL stand-alone), the block stays.
    HRESULT ReadCommUnitStatus();
    // *version = status bytes 14 and 15; the block is read first when `read` is set or the kept
    // version is 0 (the read's result is answered then, S_OK otherwise).
    HRESULT GetFwVersion(UINT* version, BOOL read);
    // Reads the status block; *active = bit 0x80 of byte 0 (untouched on failure).
    HRESULT IsCommUnitActive(int* active);
    // The station's part of ending the DTM: closes every open reference when connected, unlocks
    // the bus-master configuration part when the station's data are not locked. The first
    // failure is answered.
    HRESULT ExitDTM(BOOL connected);
    // One write of a record the caller built (and keeps); no repair, no retry.
    HRESULT DTMDownLoadData(int slot, int index, SAFEARRAY** data);
    // Writes the empty-slot record to (slot, 0), with repair and retry; E_INVALIDARG for a
    // slot outside 1 to 48.
    HRESULT DTMDownLoadEmptyDataSection(int slot);
    // Writes every data section of the module, with the firmware-6 commands around it in an
    // online application, repair and retry (a new attempt starts at section 0) and a message
    // box on failure when asked.
    HRESULT DTMDownloadModul(CModul* pModul, int showMessage);
    // Reads the device into this empty station (participant number from the store). Any record
    // that cannot be read ends the upload with that failure, traced with its slot and index.
    // The connection is closed on every way out once it was opened.
    HRESULT DTMUploadStation(SAFEARRAY** names, SAFEARRAY** values);
    // Writes this station to the device: prepare command (firmware 6), the modules in slot
    // order with empty records for the free slots (the slots a module covers are not free),
    // the cold-start or end command and, for a redundant Runswap station, the reconciliation.
    // *values receives a one-element array of one empty VARIANT.
    HRESULT DTMDownloadStation(SAFEARRAY** names, SAFEARRAY** values);
    // Builds the comm unit and the named parameter's module from the store and writes that
    // module's sections. The redundant comm unit ("B02") is built only for a redundant station.
    HRESULT DTMDownloadParameter(BSTR name, VARIANT value, VARIANT* valueOut, int strict);
    // Either kind of multi-channel module is in the station.
    BOOL HasMultiChannelModul() const { return HasBinMultiChannelModul() || HasAnaMultiChannelModul(); }
    // Before a download in Runswap mode: S_OK (or the last read's success code) when the
    // standby comm unit can take part; E_FAIL or a read failure otherwise.
    HRESULT CheckRunswapRequirements();

    // The station rebuilt from the frame's store (ModulListRebuild.cpp)

    // Fills this empty station from the store: comm unit ("B01"), redundant comm unit ("B02")
    // and slots 1 to 48 by their "Device" entries; firmware mode flags, data-locked bits, power
    // limits; the language check at the end.
    HRESULT DTMReadAllParameters(BSTR instanceId, int strict);
    // Writes the program's language and the 48 "ModuleType" entries when the store's language
    // differs (or is missing: then the type texts only for a language other than 7).
    HRESULT DTMWriteLanguage(BSTR instanceId);
    HRESULT DTMWriteLanguageToCoupler(BSTR instanceId, int language, int create);
    // One WriteList of "M<nn>ModuleType" for the slots 1 to 48: the module's type text, or
    // "Empty Slot / Dummy" for a slot without a module.
    HRESULT DTMUpdateDateLanguageDependentData(BSTR instanceId);
    // (end of the DPV1 channel and the rebuild)

private:
    // A module of the station takes its firmware major and its comm unit's file version.
    void GiveStationValues(CModul& modul) const;
    // Every module takes them.
    void SpreadFwMajor();
    // The PROFIBUS address of coupler 1 of the comm unit at the head (0 without one).
    int CouplerBusAddress() const;
    // Repairs the channel after a failed transfer by the failure code (model::dpv1::RepairFor):
    // a read disconnects without waiting (it holds the upload-busy flag), a write lets a running
    // read finish first. FALSE when the repair's connect failed.
    BOOL RepairChannel(HRESULT failure, BOOL read);
    // The repair and retry of the writes: runs `attempt` until it succeeds or the attempts are
    // used up; `attempt` sets `stop` for a failure that no repair can mend.
    template <class Attempt>
    HRESULT WriteWithRetry(Attempt&& attempt, BOOL setOnlineState);
    // Tells the frame (FDT_COMM_ERROR, "Communication Error.\nCheck connections.").
    static void NotifyCommError();
    // A command to record (0, 49) through the main window; 17 and 33 are announced by 36 and a
    // pause of 3 s (a prepare whose announcement was not written is not sent). TRUE when written.
    BOOL WriteSystemCommand(int command);
    // A status record (141 or 142) of at least 16 bytes.
    HRESULT ReadStatusRecord(int slot, std::vector<BYTE>& record);
    // The reconciliation wait after a download of a redundant Runswap station.
    HRESULT ReconcileParameters();

    // The station check without messages or changes: kFaultPower, kFaultDpLimits.
    int EvaluateDpLimits(int& ioBytes, int& cfgLength);
    // Refuses a new module at the tail: removes and deletes it.
    void RefuseNewModul(CModul* pNew, BOOL* pNewRemoved);
    void DeratePowerLimits(int supplyType);
    bool PowerFits(int& failedSegment, int& failedRail) const;

    int m_nOnlineState = kOffline;
    float m_fLoad5V4[2] = {0.0f, 0.0f};
    float m_fLoad12V[2] = {0.0f, 0.0f};
    float m_fLimit5V4[3] = {7.5f, 7.5f, 7.5f};
    float m_fLimit12V[3] = {35.0f, 35.0f, 35.0f};
    CString m_strFileName;
    BOOL m_bUploadBusy = FALSE;
    int m_nRunswapDelta = 0;
    int m_nServiceBusAddress = kNoAddress;
    int m_nUnitAddress = kNoAddress;
    BOOL m_bConfigChanged = FALSE;
    BYTE m_abyStatus[kStatusBlockSize] = {};
    int m_nDownloadMark = 0;
    BOOL m_bZun = FALSE;
    BOOL m_bUnsaved = TRUE;
    int m_nDataLocked = 0;
    int m_nUnitPresence = 0;
    BOOL m_bFw5Mode = FALSE;
    BOOL m_bFw6Mode = FALSE;
    int m_nFwMajor = 4;
    int m_nStationFaults = 0;
};

namespace model {
// The firmware version read from the device; without one the firmware checks answer E_NOTIMPL.
extern plat::Seam<CModulList::IFwVersionProvider> g_fwVersionProvider;
// What the firmware checks ask of the application and its main window; the default commits the
// station's own marks and switches the default application state's Runswap option off.
extern plat::Seam<CModulList::IRunswapHost> g_runswapHost;
}  // namespace model
