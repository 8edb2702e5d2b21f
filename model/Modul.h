#pragma once
// CModul: the base class of every module object of a station, the comm unit (slot 0) and the
// I/O modules (slots 1 to 48). It holds what all modules share (slot, type code, texts, flags,
// status words, power figures, Modbus offsets, the rectangle in the station picture, the
// per-terminal texts, the module's FdtParameter object) and the table of virtual operations the
// module families override, with the base behaviour of each.
//
// The implementation is split by concern:
//   Modul.cpp          data, construction, copy, status bits, Runswap marks
//   ModulVirtual.cpp   the virtual operations with their plain base behaviour
//   ModulFace.cpp      slot geometry, hit test and the module face in the station picture
//   ModulPrint.cpp     printout tables (analog channel table, Modbus blocks)
//   ModulText.cpp      state, status and list texts, identification bytes, message boxes
//   ModulStore.cpp     the frame's instance-data store: names, single and list access
//   ModulStoreModul.cpp the module's common parameters in the store, single-parameter writers
//   ModulStoreDpv1.cpp data sections over the frame's DPV1 channel, byte-array helpers
//   ModulPersist.cpp   station-file keys, text-file fields, type code from section 0
//
// Coordinates of the station picture and of the printouts are logical units with y growing
// upward: rectangles have negative y values and their bottom lies below their top.

#include "fdt/FdtModel.h"
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/MessageBox.h"
#include "platform/base/RuntimeClass.h"

class CAnalogChannel;
class CBkParameter;
class CChannel;
class CDC;
class CFont;
class CModbusMapEntry;
class CModFile;
class CModulList;
class CWnd;

// Input and output byte counts of a module's cyclic process data; also the running offsets
// when the station's configuration is written.
struct IoLength {
    int input = 0;
    int output = 0;
    friend bool operator==(const IoLength&, const IoLength&) = default;
};

// Flags of CModul::Draw.
constexpr int MODUL_DRAW_SHORT_TAG = 0x001;       // short TAG area with two separator lines
constexpr int MODUL_DRAW_HIDE_LOWER = 0x100;      // skip the first comm unit and slots below 25
constexpr int MODUL_DRAW_HIDE_UPPER = 0x200;      // skip slots 25 and above
constexpr int MODUL_DRAW_HIDE_REDUNDANT = 0x400;  // skip the redundant comm unit

// Pen and fill of a module face.
struct ModulFaceColors {
    COLORREF pen = 0;          // solid pen, width 1
    int stockBrush = -1;       // a stock brush (LTGRAY_BRUSH, GRAY_BRUSH), or -1: solid fill
    COLORREF fill = 0xFFFFFF;  // the solid fill when stockBrush is -1
    friend bool operator==(const ModulFaceColors&, const ModulFaceColors&) = default;
};

class CModul : public CObject {
    DECLARE_DYNAMIC(CModul)

public:
    // A new FdtParameter object is created for the module; when that fails the constructor
    // throws _com_error with the HRESULT and no module exists.
    CModul();
    CModul(const CModul& src);
    CModul& operator=(const CModul&) = delete;  // module classes assign through AssignBase
    ~CModul() override;

    // ---- virtual operations, in their fixed order -------------------------------------------
    virtual int GetTerminalCount() const;
    virtual void InitTerminalTexts();
    virtual CChannel* GetChannel(int index);
    virtual BOOL IsMultiChannelAnalog() const;
    virtual BOOL IsMultiChannelOutput() const;
    virtual BOOL IsModeChanged() const;
    virtual void SetTagNo(CString tag);
    virtual void SetTyp(WORD typ);
    virtual void SetSpareA(int) {}
    virtual void SetSpareB(int) {}
    virtual const int* GetTerminalNumbers() const;
    virtual int GetStatusWord2() const;
    virtual int GetExportVersion() const;
    virtual BOOL IsAnyChannelSimulated() const;
    virtual CString GetModuleTypeText() const;
    virtual void SetTClass(int tClass);
    virtual int GetTClass() const;
    virtual void SetPowerSupplyType(int type);
    virtual int GetPowerSupplyType() const;
    virtual int GetBackplaneMask(int backplaneType) const;
    virtual CString GetChannelStatusText(int status) const;
    virtual int GetPrintHeight(int* height) const;
    virtual int GetHiddenTerminalMask() const;
    virtual void SetPcBusAddress(int address);
    virtual int GetPcBusAddress() const;
    virtual void SaveCommonToStationFile(CString section);
    virtual void LoadCommonFromStationFile(CString section, int flag);
    virtual void SaveToStationFile(CString section);
    virtual void LoadFromStationFile(CString section, int flag);
    // One section received over the service bus (base: section 0 gives the type code); a failure
    // says the module refused the data, and the caller reports it.
    virtual HRESULT TakeUploadedSection(int section, const BYTE* bytes, int length);
    virtual void FillDownloadSection(BYTE* buffer, int offset, int& runningLength, int section);
    virtual BOOL CheckParameter(int a, int b);
    virtual void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* fieldCounts);
    virtual void ExportToTextFile(CModFile* file, int layout);
    virtual int WriteFrameDescription(CModFile* file, int position, int layout);
    virtual void Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags);
    virtual int PrintParameters(CDC* pDC, int y, int flags);
    virtual int PrintValues(CDC* pDC, int y, int flags);
    virtual int PrintModbusTitle(CDC* pDC, int y);
    virtual int PrintModbusTable(CDC* pDC, int kind, int y);
    virtual int PrintModbusAddresses(CDC* pDC, int channel, int y);
    virtual void AddModbusMapping(int kind, CModbusMapEntry* table, int& entryIndex, int position);
    virtual void ShowErrorBox(int, int);
    virtual void ShowModulMessage(UINT idText, CString text, int number);
    virtual void ShowSignalStatus(CWnd* pView, BYTE* receiveBuffer, CChannel* pChannel);
    virtual void EditModulData(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul* pModul,
                               CChannel* pChannel, int focus);
    virtual CBkParameter* GetBkParameter1();
    virtual void SetBkParameter1(const CBkParameter& parameter);
    virtual CBkParameter* GetBkParameter2();
    virtual void SetBkParameter2(const CBkParameter& parameter);
    virtual void SetProjectName(CString name);
    virtual CString GetProjectName() const;
    virtual void SetCable(CString cable);
    virtual CString GetCable() const;
    virtual void SetModulStatus(int status, int keep);
    virtual void SetSpareC(int) {}
    virtual void SetCounterParam1(int value);
    virtual void SetSpareD(int) {}
    virtual void SetSpareE(int) {}
    virtual int GetSpareA() const { return 0; }
    virtual int GetCounterParam1() const;
    virtual int GetSpareB() const { return 0; }
    virtual int GetSpareC() const { return 0; }
    virtual void SetSpareF(int) {}
    virtual int GetSpareD() const { return 0; }
    virtual void SetCounterCommand(int command);
    virtual int GetCounterCommand() const;
    virtual void SetMaxCount(int count);
    virtual int GetMaxCount() const;
    virtual void SetLastMode(int mode);
    virtual int GetLastMode() const;
    virtual void SetDelayOnCh3(int ms);
    virtual void SetDelayOnCh2(int ms);
    virtual void SetDelayOnCh1(int ms);
    virtual void SetDelayOffCh3(int ms);
    virtual void SetDelayOffCh2(int ms);
    virtual void SetDelayOffCh1(int ms);
    virtual int GetDelayOnCh3() const;
    virtual int GetDelayOnCh2() const;
    virtual int GetDelayOnCh1() const;
    virtual int GetDelayOffCh3() const;
    virtual int GetDelayOffCh2() const;
    virtual int GetDelayOffCh1() const;
    virtual void SetRemark(CString remark);
    virtual void AddRemark(CString remark);
    virtual CString GetRemark() const;
    virtual void SetSpareG(int) {}
    virtual float GetFloatParam() const { return 0.0f; }
    virtual CString GetTextParam() const { return CString(); }
    virtual void AssignBase(const CModul& src);
    virtual HRESULT DecodeDataSection(int section, SAFEARRAY* data);
    virtual HRESULT DTMWriteSharedDataAndGroupsInDatabase(CObject* pOwner, BSTR instanceId,
                                                          IFdtContext* pContext, int flags);
    virtual HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* pStore,
                                              IoLength& offsets);
    virtual HRESULT DTMWriteRunswapInDatabase(BSTR instanceId, IFbInstanceData* pStore);
    // The data section for a download: a new one-dimensional SAFEARRAY of bytes (the caller
    // destroys it). Every module class builds its own.
    virtual SAFEARRAY* EncodeDataSection(int section) = 0;
    virtual HRESULT DTMWriteModul(BSTR instanceId, IFdtContext* pContext);
    virtual HRESULT DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode);
    virtual HRESULT DTMWriteModulInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext,
                                            int listMode, int withoutRunswap);
    virtual HRESULT DTMWriteRunswapParamInDatabase(BSTR instanceId, IFdtContext* pContext, int mode);
    virtual HRESULT DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix,
                                             int strict);
    virtual HRESULT DTMReadSectionSync(int slot, int index);
    virtual IoLength GetIoLength() const;
    // Appended after the table: the comm unit's "Redundancy" setting (non-zero when the station
    // works with two comm units); 0 for every other module. The slot geometry and the text
    // export read it.
    virtual int GetRedundancy() const;

    // ---- slot, type and texts --------------------------------------------------------------
    WORD GetSlot() const { return m_wSlot; }
    // Stores the slot, places the module in the station picture and rebuilds the terminal texts.
    void SetSlot(int slot);
    WORD GetTyp() const { return m_wTyp; }
    CString GetTagNo() const { return m_strTagNo; }
    CString GetModelName() const { return m_strModelName; }
    void SetModelName(const CString& name) { m_strModelName = name; }
    CString GetDevice() const { return m_strDevice; }
    void SetDevice(const CString& device) { m_strDevice = device; }
    CString GetDeviceDescription() const { return m_strDeviceDescription; }
    void SetDeviceDescription(const CString& text) { m_strDeviceDescription = text; }
    CString GetKindText() const { return m_strKindText; }
    void SetKindText(const CString& text) { m_strKindText = text; }
    // The module's section in the default-data file (the kind text unless the family says
    // otherwise): the station's default data and the dialogs' "save as default" use it.
    virtual CString GetDefaultDataSection() const { return m_strKindText; }
    // "Qel-" or "Zun-" by the product line.
    CString GetLinePrefix() const;

    // ---- state and flags -------------------------------------------------------------------
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }
    BOOL IsModified() const { return m_bModified; }
    void SetModified() { m_bModified = TRUE; }
    void ClearModified() { m_bModified = FALSE; }
    BOOL IsSelected() const { return m_bSelected; }
    void SetSelected(BOOL selected) { m_bSelected = selected; }
    BOOL IsActive() const { return m_bActive; }
    void SetActive(BOOL active) { m_bActive = active; }
    BOOL IsHartCapable() const { return m_bHart; }
    void SetHartCapable() { m_bHart = TRUE; }
    BOOL IsEx() const { return m_bEx; }
    void ClearEx() { m_bEx = FALSE; }
    BOOL IsRedundant() const { return m_bIsRedundant; }
    void SetIsRedundant(BOOL redundant) { m_bIsRedundant = redundant; }
    BOOL IsZun() const { return m_bZun; }
    BOOL IsDialogOpen() const { return m_bDialogOpen; }
    void SetDialogOpen() { m_bDialogOpen = TRUE; }
    void ClearDialogOpen() { m_bDialogOpen = FALSE; }
    int GetDataLocked() const { return m_nDataLocked; }
    void AddDataLocked(int bits) { m_nDataLocked |= bits; }
    void ClearDataLocked() { m_nDataLocked = 0; }

    // ---- channels --------------------------------------------------------------------------
    int GetBinChannelCount() const { return m_nBinChannels; }
    void SetBinChannelCount(int count) { m_nBinChannels = count; }
    int GetNumOfAnaChannel() const { return m_nAnaChannels; }
    void SetAnalogChannelCount(int count) { m_nAnaChannels = count; }
    int GetChannelCount() const { return m_nBinChannels + m_nAnaChannels; }
    // Index 0.. of the channel in this module, -1 when it is not one of the module's channels.
    int GetChannelIndex(const CChannel* pChannel);
    BOOL IsMultiChannel() const { return IsMultiChannelAnalog() || IsMultiChannelOutput(); }

    // ---- power, Modbus, sections -----------------------------------------------------------
    float GetPower5V4() const { return m_fPower5V4; }
    void SetPower5V4(float watts) { m_fPower5V4 = watts; }
    float GetPower12V() const { return m_fPower12V; }
    void SetPower12V(float watts) { m_fPower12V = watts; }
    int GetMapOffsetIn() const { return m_nMapOffsetIn; }
    void SetMapOffsetIn(int offset) { m_nMapOffsetIn = offset; }
    int GetModbusAdressOut() const { return m_nMapOffsetOut; }
    void SetMapOffsetOut(int offset) { m_nMapOffsetOut = offset; }
    int GetSectionCount() const { return m_nSectionCount; }

    // ---- status ----------------------------------------------------------------------------
    // Kind 3 with an index >= 0: the state bits of that channel (two per binary channel, four per
    // analog channel); otherwise status word 1 for index 1 and status word 2 for any other index.
    int GetStatusBits(int kind, int index) const;
    int GetStatusWord1() const { return m_nStatusWord1; }
    void SetStatusWord1(int word) { m_nStatusWord1 = word; }
    void SetStatusWord2(int word) { m_nStatusWord2 = word; }
    int GetChannelStateBits() const { return m_nChannelStateBits; }
    void SetChannelStateBits(int bits) { m_nChannelStateBits = bits; }
    BYTE GetDeviceTypeId() const { return LOBYTE(m_wTypeIds); }
    BYTE GetConfTypeId() const { return HIBYTE(m_wTypeIds); }
    void SetTypeIds(WORD ids) { m_wTypeIds = ids; }

    // ---- Runswap marks ---------------------------------------------------------------------
    // 0 while the Runswap mode is off; else insertion marks << 8 | deletion marks.
    int GetRunswapStatus() const;
    // The marks as the module holds them, also while the Runswap mode is off (a station file
    // may bring them).
    int GetHeldRunswapMarks() const { return ((m_nRunswapInsert & 0xFF) << 8) | (m_nRunswapDelete & 0xFF); }
    void SetRunswapStatus(int status);
    // Replace bit `bit` (0..31) of the deletion or insertion marks by value (0 or 1).
    void SetRunswapDeleteBit(int value, int bit);
    void SetRunswapInsertBit(int value, int bit);

    // ---- versions --------------------------------------------------------------------------
    void SetPicVersion(const CString& v) { m_strPicVersion = v; }
    CString GetPicVersion() const { return m_strPicVersion; }
    void SetFirmwareVersion(const CString& v) { m_strFirmwareVersion = v; }
    CString GetFirmwareVersion() const { return m_strFirmwareVersion; }
    void SetFileVersion(const CString& v) { m_strFileVersion = v; }
    CString GetFileVersion() const { return m_strFileVersion; }
    void SetVersionText2(const CString& v) { m_strVersion2 = v; }
    CString GetVersionText2() const { return m_strVersion2; }
    // The "File version" without its first character as a decimal number ("S6.8" gives 6.8);
    // 0.0 when no number follows.
    double GetFileVersionNumber() const;
    int GetFwMajor() const { return m_nFwMajor; }
    void SetFwMajor(int major) { m_nFwMajor = major; }
    // The file version number of the comm unit of the module's station (0.0 while none is
    // known): the station gives it to its modules as it gives the firmware major.
    double GetUnitFileVersion() const { return m_dUnitFileVersion; }
    void SetUnitFileVersion(double version) { m_dUnitFileVersion = version; }
    // The message that refuses the module's last text import ("" when its record was good);
    // the base import clears it, a module that refuses a field sets it.
    const CString& GetImportProblem() const { return m_strImportProblem; }

    // ---- station picture -------------------------------------------------------------------
    int GetWidth() const { return m_nWidth; }
    BOOL IsDoubleWidth() const { return m_nWidth == 2; }
    int GetLayout() const { return m_nLayout; }
    void SetLayout(int layout) { m_nLayout = layout; }
    CRect& SetRect(int left, int top, int right, int bottom);
    CRect GetRect() const { return m_rect; }
    // Rectangle of the slot for this module; a non-zero layout word is stored first.
    CRect CalcSlotRect(int slot, int layout);
    // True when the point (client coordinates of the active window's parent) lies on the module.
    BOOL HitTest(int x, int y) const;
    // Whether Draw draws the module with these flags, and in which colours.
    BOOL IsFaceShown(int flags) const;
    ModulFaceColors GetFaceColors(BOOL printing, int flags) const;
    // One channel LED of the module face; the text is not drawn.
    void DrawChannelLed(CDC* pDC, int row, int channel, int dx, int dy, COLORREF color, LPCTSTR text);

    // ---- terminal texts --------------------------------------------------------------------
    CStringArray& GetTerminalTexts() { return m_saTerminals; }
    CStringArray& GetCableFrom() { return m_saCableFrom; }
    CStringArray& GetCableName() { return m_saCableName; }
    CStringArray& GetCableDescription() { return m_saCableDescription; }
    CStringArray& GetWireNo() { return m_saWireNo; }

    // ---- printout tables -------------------------------------------------------------------
    // A table cell with up to three lines (an empty line or a single blank counts as absent);
    // alignment 7 centres the lines, any other value is combined with the baseline bit.
    void PrintTableCell(CDC* pDC, const CRect& cell, const CString& line1, const CString& line2,
                        const CString& line3, BOOL vertical, UINT align);
    // One centred line; when it is wider than the cell, Arial of the given character height is
    // used and made smaller until the text fits (or the height is 1).
    void PrintTableCellFitted(CDC* pDC, const CRect& cell, const CString& text, int fontHeight);
    int GetPrintTableWidth(int unused) const;
    // Arial as the printouts use it (ANSI, Swiss family, default quality); a negative height is
    // the character height, the escapement turns it (-900: text running downward).
    static void CreatePrintFont(CFont& font, int height, int escapement = 0, int weight = 400);
    // The cursor's right edge is where the next cell starts; each cell moves it on.
    int PrintAnalogTableHeader(CDC* pDC, CRect& cursor);
    int PrintAnalogTableRows(CDC* pDC, CRect& cursor, CAnalogChannel* pChannel);

    // ---- texts and messages ----------------------------------------------------------------
    CString GetStateText() const;
    // Slot, TAG, description, model number and state, separated by tabs. With a device context
    // (the list window's, its font selected) the TAG and the description are shortened to the
    // widths of the first columns.
    void GetListLine(CDC* pDC, CString& line, const int* columns, int columnCount) const;
    // Whether an identification byte reported by a comm unit belongs to a module type.
    static BOOL IsKnownModulId(BYTE id);

    // ---- the module's FdtParameter ---------------------------------------------------------
    IFdtParameter* GetParameterObject() const { return m_pParameter; }
    // Data type 0, flags false, object type 0x10000, size 0, index 0, value a 16-bit 0; name and
    // default value stay.
    void ResetParameterObject();

    // ---- the frame's instance-data store ---------------------------------------------------
    // Every store access goes through the frame context's m_instanceDataHandle. The functions
    // marked "application context" use the context the application keeps (model::IAppState)
    // and take the argument only when none is kept; the others use the argument and fall back
    // to the application's. Store failures are traced (plat::TraceMessage) and returned as
    // HRESULTs; only DTMWriteList and DTMReadList let the _com_error pass to their caller.

    // Name flag: a station-wide name, without the module's prefix.
    static constexpr int kStationWideName = 0x10000;
    // A number argument of a name that is not used.
    static constexpr int kNoNumber = 0xFFFF;
    // Object type of the module's own parameters.
    static constexpr LONG kModulObjectType = 0x10000;
    // The data-locked bit the store access sets: the store protects the module's data.
    static constexpr int kDataProtected = 1;
    // Slots a module can take: 0 (comm unit) to 48.
    static constexpr int kMaxSlot = 48;
    static BOOL IsValidSlot(long slot) { return slot >= 0 && slot <= kMaxSlot; }
    // The characters a TAG (a module's, a channel's) and the comm unit's project name hold: their
    // field in the data sections and the dialogs' limit.
    static constexpr int kMaxTagLength = 32;
    // The text fits such a field: at most kMaxTagLength characters as the files write them.
    static bool FitsTagField(const CString& text);
    // The refusal of a text import's record (GetImportProblem): "The module in slot %1 holds an
    // invalid value in the field "%2"..." ("The comm unit ..." for a comm unit).
    CString ImportFieldProblem(const CString& field) const;

    // "B01" (comm unit), "B02" (redundant comm unit), else "M" + slot with two digits ("M07").
    CString GetParameterPrefix() const;
    // The text of string `id`: as it stands when `first` is kNoNumber, with %1 = first when only
    // `second` is kNoNumber, else with %1 and %2; behind the prefix unless nameFlags has
    // kStationWideName.
    CString BuildParameterName(UINT id, int nameFlags = 0, int first = kNoNumber,
                               int second = kNoNumber) const;

    // Reads the record of the named parameter (application context) and makes a copy of it the
    // module's parameter object; the caller reads m_value from GetParameterObject(). A record
    // marked protected adds kDataProtected unless noProtectionCheck is set. A failed read leaves
    // the parameter object reset with an empty value (and the name).
    HRESULT DTMRead(BSTR instanceId, IFdtContext* pContext, UINT id, int noProtectionCheck = 0,
                    int nameFlags = 0, int first = kNoNumber, int second = kNoNumber);
    // Writes the module's parameter object: name and value (valueOnly) or the full record. A full
    // write refused as protected rewrites the stored record with the object's m_index and still
    // answers the refusal (the user's value was not stored).
    HRESULT DTMWrite(BSTR instanceId, IFdtContext* pContext, int valueOnly);
    // The same through a store the caller holds (nullptr: the context's).
    HRESULT DTMWrite(IFbInstanceData* pStore, IFdtContext* pContext, BSTR instanceId, int valueOnly);
    // One WriteList of BSTR names and VARIANT values (application context); a failure is traced
    // and thrown as _com_error.
    HRESULT DTMWriteList(BSTR instanceId, IFdtContext* pContext, SAFEARRAY** names, SAFEARRAY** values);
    // One ReadList (application context); *values receives a new VARIANT array that the caller
    // destroys. A failure is thrown as _com_error; FDT_S_DATA_PROTECTED adds kDataProtected.
    HRESULT DTMReadList(BSTR instanceId, IFdtContext* pContext, SAFEARRAY** names, SAFEARRAY** values);
    // Deletes the named parameter, or with kind 2 (low 16 bits of flags) the group name + "_GR".
    HRESULT DTMDelete(IFdtContext* pContext, BSTR instanceId, UINT id, int flags, int first = kNoNumber,
                      int second = kNoNumber);
    // Locks (lock 1) or unlocks the one parameter named by the plain text of string `id`.
    HRESULT DTMLockParameter(BSTR instanceId, IFdtContext* pContext, UINT id, int lock);
    // Empties the module's slot in the store for good (DTMDeleteModulFromDatabase, mode 0). A
    // deletion the store refuses part-way leaves the module in the station, so the module's own
    // full write (DTMWriteModulInDatabase) puts back what went before the refusal; a failed
    // write-back is traced. Answers the deletion's result either way.
    HRESULT DTMDeleteModulOrWriteBack(BSTR instanceId, IFdtContext* pContext);

    // Single-parameter writers (application context; the first four with the application's
    // InstanceID too).
    HRESULT DTMWriteTClass();
    HRESULT DTMWriteCable();
    HRESULT DTMWritePowerSupply();
    HRESULT DTMWriteAppModes(int value);
    // "MIREX_LANGUAGE" as a full record; `create` has no influence.
    HRESULT DTMWriteLanguage(BSTR instanceId, int language, int create);
    // "FDT_RUNSWAP_DELTA": VT_I2 -1 when value is 1, else 0.
    HRESULT DTMWriteRunswapDelta(BSTR instanceId, int value);

    // Sends a data section (byte 0 the slot, byte 1 the index) whole with WriteSync over the
    // application context's DPV1 channel; the caller keeps the array.
    HRESULT DTMDownLoadDataSection(SAFEARRAY* data);

    // Sets every byte of a one-dimensional byte array to the low byte of value; 0.
    static int FillSafeArray(int value, SAFEARRAY* array);
    // Sets count bytes of the buffer from index start to the low byte of value.
    static void FillBytes(BYTE* buffer, int value, int start, int count);
    // When channel 0 is a binary channel and the module has no TAG: the TAG of channel 0. 0.
    int SetTagFromFirstChannel();
    // The type code that section 0 (bytes 34 and 35) reports, fitted to the module's product
    // line and applied with SetTyp; E_INVALIDARG (type kept) for a section shorter than 36
    // bytes or without valid decimal digits.
    HRESULT TakeTypeCodeFromSection0(const BYTE* bytes, int length);
    // Stores a slot that comes from outside (store, file, device) when it is a valid one;
    // otherwise leaves the slot, traces and answers FALSE.
    BOOL SetSlotFrom(long slot, const char* source);
    // Stores a Runswap status word that comes from outside (the store) when each of its bytes
    // holds only the marks section 0 has (one bit of an I/O module, two of a comm unit);
    // otherwise leaves the marks, traces and answers FALSE.
    BOOL SetRunswapStatusFrom(long status, const char* source);

protected:
    WORD m_wSlot = 0;
    CString m_strTagNo;
    CString m_strModelName;
    CString m_strDeviceDescription;
    CString m_strDevice;
    int m_nState = 0;
    BOOL m_bModified = TRUE;
    BOOL m_bSelected = FALSE;
    BOOL m_bActive = TRUE;
    BOOL m_bHart = FALSE;
    BOOL m_bEx = TRUE;
    int m_nChannelStateBits = 0;
    BOOL m_bIsRedundant = FALSE;
    CString m_strKindText;
    int m_nBinChannels = 0;
    int m_nAnaChannels = 0;
    int m_nRunswapDelete = 0;
    int m_nRunswapInsert = 0;
    CString m_strPicVersion;
    CString m_strFirmwareVersion;
    CString m_strFileVersion = "S6.8";
    CString m_strVersion2;
    int m_nLayout = 0;
    float m_fPower5V4 = 0.0f;
    float m_fPower12V = 0.0f;
    BOOL m_bDialogOpen = FALSE;
    int m_nDataLocked = 0;
    WORD m_wTypeIds = 0;
    int m_nStatusWord1 = 0;
    int m_nStatusWord2 = 0;
    IFdtParameterPtr m_pParameter;
    BOOL m_bZun = FALSE;
    int m_nWidth = 1;
    CRect m_rect;
    WORD m_wTyp = 0;
    int m_nSectionCount = 0;
    int m_nMapOffsetIn = 0;
    int m_nMapOffsetOut = 0;
    int m_nRedundantStation = 0;
    int m_nFwMajor = 0;
    double m_dUnitFileVersion = 0.0;
    CString m_strImportProblem;
    BOOL m_bDataRead = FALSE;
    CStringArray m_saTerminals;
    CStringArray m_saCableFrom;
    CStringArray m_saCableName;
    CStringArray m_saCableDescription;
    CStringArray m_saWireNo;

private:
    // Set while DTMDeleteModulOrWriteBack writes the module back: every common parameter is
    // tried, so one refused name does not keep the others out of the store.
    bool m_bWritingBack = false;

    void CreateParameterObject();
    // Sets name and value of the parameter object.
    void DescribeParameter(const CString& name, const VARIANT& value);
    // DTMRead of a name already built.
    HRESULT ReadParameterRecord(BSTR instanceId, IFdtContext* pContext, const CString& name,
                                int noProtectionCheck);
    // The common parameters of the store (names behind `prefix`, values of the module). The
    // first refused write ends the sequence, except while the module is written back.
    HRESULT WriteCommonSingly(BSTR instanceId, IFdtContext* pContext, const CString& prefix, int valueOnly,
                              bool withRunswap = true);
    HRESULT ReadCommonSingly(BSTR instanceId, IFdtContext* pContext, const CString& prefix, int strict);
    void TakeCommonValues(SAFEARRAY* values);
    // A value-only or full write of one parameter through the application's context.
    HRESULT WriteAppParameter(BSTR instanceId, const CString& name, const VARIANT& value, int valueOnly);
};

// A new FdtParameter (created by class id) with the eleven properties of `source`; a failure
// throws _com_error.
IFdtParameterPtr CopyFdtParameter(IFdtParameter* source);
