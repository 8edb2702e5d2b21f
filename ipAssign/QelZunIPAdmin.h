#pragma once
// QelZunIPAdmin, the IP assignment control: a child dialog on its host's window that lists the
// Modbus TCP comm units of the network in a grid. The host makes it with CreateQelZunIPAdmin and
// reaches it only through its interfaces: IDtmActiveXControl (Init, PrepareToRelease) and
// IMirexDtmEvents (the host's events). Its texts come from ScanTexts by id plus the language
// offset (0 for 1031, 1000 otherwise).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ipAssign/KeyedList.h"
#include "ipAssign/MirexInterfaces.h"
#include "netScan/CoboxScan.h"
#include "platform/com/Object.h"
#include "platform/ui/ButtonCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/GridCtrl.h"
#include "platform/ui/RangeCtrls.h"
#include "platform/ui/TabCtrl.h"

namespace ipassign {

// Control ids of the surface.
enum : int {
    IDC_LBLSCANCTRL = 1001,
    IDC_IMAGE1,
    IDC_CTRLGRID,
    IDC_MYCONSTPICTURE,
    IDC_LBLICONDECLARATION,
    IDC_SSTAB,
    IDC_CMDSCAN,
    IDC_CMDCANCEL,
    IDC_CMDFILLGRID,
    IDC_TXTCOMMUNICATION,
    IDC_PROGBAR,
    IDC_BARSTATUS,
    IDC_MYPICTURE0 = 1020,  // to 1027
    IDC_TXTIP1 = 1100,      // four octet boxes each, to + 3
    IDC_TXTSNM = 1104,
    IDC_TXTGW = 1108,
    IDC_TXTNEWIP = 1112,
    IDC_TXTNEWSNM = 1116,
    IDC_TXTNEWGW = 1120,
    IDC_LBLIP = 1130,
    IDC_LBLSUBNETMASK,
    IDC_LBLGATEWAYADR,
    IDC_LBLNEWIP,
    IDC_LBLNEWSUBNET,
    IDC_LBLNEWGATEWAYADR,
    IDC_CMDASSIGN,
    IDC_LBLMAC = 1140,
    IDC_TXTMAC0 = 1141,  // to 1146
    IDC_LBL1_0 = 1147,   // to 1151
    IDC_LBLNEWIP1 = 1152,
    IDC_TXTNEWIP2_0 = 1153,  // to 1156
    IDC_CMDASSIGNBYMAC = 1157,
};

// The seven device collections of the device list, keyed by the decimal text of the device's
// IP value: its address text, MAC text, product code, revision, TCP firmware, setup record (the
// 128 bytes, one character each) and whether its setup record holds a fixed address.
struct DeviceCollections {
    KeyedList<std::string> m_colIP;
    KeyedList<std::string> m_colMAC;
    KeyedList<std::string> m_colDeviceType;
    KeyedList<std::string> m_colFirmware;
    KeyedList<std::string> m_colTCPFirmware;
    KeyedList<std::string> m_colConfigData;
    KeyedList<bool> m_colFixIP;
};

// The MAC text of 6 byte characters ("00:20:4A:12:34:56"); empty for any other length.
std::string MakeMACString(const std::string& bytes);
// The bytes of a VT_UI1 array (empty for none or another kind); the array is destroyed.
std::vector<uint8_t> TakeBytes(SAFEARRAY*& array);

// The surface: 6930 x 7140 twips, as a child dialog template.
const plat::DialogTemplate& QelZunIPAdminTemplate();

class QelZunIPAdmin : public CDialog,
                      public plat::com::ComObject<QelZunIPAdmin, IDtmActiveXControl, IMirexDtmEvents> {
public:
    QelZunIPAdmin();  // UserControl_Initialize (without its window)
    ~QelZunIPAdmin() override;  // UserControl_Terminate

    // Makes the surface on the parent (at x, y of the parent's client area, in pixels) and runs
    // the rest of the creation: buttons, grid height, the scanner.
    BOOL CreateOn(CWnd* parent, int x, int y);

    // IDtmActiveXControl
    HRESULT raw_Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* pRetVal) override;
    HRESULT raw_PrepareToRelease(VARIANT_BOOL* pRetVal) override;
    // IMirexDtmEvents
    HRESULT raw_OnDtmEvent(LONG lEventNr, BSTR InvokeUuid, VARIANT_BOOL* pRetVal) override;

    // For the host's window and for tests: what the surface shows.
    CMSFlexGrid& Grid() { return m_ctrlGrid; }
    CStatusBar& StatusBar() { return m_barStatus; }
    CTabCtrl& Tab() { return m_SSTab; }
    LONG Language() const { return m_lLanguage; }
    bool HasCollections() const { return static_cast<bool>(m_col); }
    // How often a host has called PrepareToRelease on this control.
    int PrepareToReleaseCalls() const { return m_nPrepareToReleaseCalls; }
    bool HasScanner() const { return static_cast<bool>(m_objScanner); }

    LONG GetLngOffset() const { return m_lLanguage == 1031 ? 0 : 1000; }

    // The public method: one UDP pass of NetScan with the function code; -1 when no device
    // answered, 0 otherwise.
    SHORT SearchDevices(LONG& lFctCode);
    // The device collections (null before Init and after PrepareToRelease).
    const DeviceCollections* Collections() const { return m_col.get(); }
    // The picture controls: Image1, myConstPicture and the status icons myPicture(0..7).
    CPictureCtrl& Picture(int id);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override {}  // Escape does not close the control
    void OnOK() override {}
    afx_msg void cmdCancel_Click();
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);  // shows the chosen tab's page
    afx_msg void cmdScan_Click();
    afx_msg void cmdFillGrid_Click();
    afx_msg void cmdAssign_Click();
    afx_msg void cmdAssignByMAC_Click();
    afx_msg void ctrlGrid_Click(NMHDR* header, LRESULT* result);
    afx_msg void ctrlGrid_Scroll(NMHDR* header, LRESULT* result);
    afx_msg void OnAddressBoxChange(UINT id);  // txtNewIP, txtNewSNM, txtNewGW, txtNewIP2
    afx_msg void txtNewSNM_LostFocus(UINT id);
    afx_msg void txtMAC_Change(UINT id);
    afx_msg void OnBoxFocus(UINT id);  // selects the whole text
    DECLARE_MESSAGE_MAP()

private:
    // Places every control in pixels from its twips, with room for the texts of both languages.
    void LayOut();
    void InitializeCtrlSurface();
    void InitializeTextView();
    void ExecuteGloballyLockedState();
    bool NotGloballyLocked() const { return !m_bGloballyLocked; }
    // Scan and the two Assign buttons as their remembered states say: off while the control is
    // locked or a scan or an assignment runs.
    void PutBackCommands();
    bool CommandsFree() const { return NotGloballyLocked() && !m_bTrafficRunning; }
    void InternalExit();
    void ReleaseObjects();
    void ClearGrid();
    // The status bar's panel 1: a text of ScanTexts, or an assignment's outcome text with a
    // detail behind it. What is shown follows a change of the language.
    void SetStatus(LONG textId);
    // A failure's detail: a ScanTexts text whose "%1" is the argument; none with id 0.
    struct Detail {
        LONG textId;  // {} gives 0
        std::string argument;
    };
    void ShowOutcome(LONG outcome, const Detail& detail = {});
    void ShowStatus(std::function<std::string()> text);
    void EnableIds(int first, int count, bool enable);
    void Trace(LONG prio, LONG cls, const char* procedure, const std::string& text);

    // The scan and the device list.
    struct Connection {  // a Modbus TCP connection of NetScan, closed on every way out
        Connection(ICoboxScan* scanner, SHORT ref) : m_scanner(scanner), m_ref(ref) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ICoboxScan* m_scanner;
        SHORT m_ref;
    };
    static std::string Key(const std::string& address);
    void RemoveScanRecord(size_t n);
    void IdentifyDevices();
    std::string ReadMBDeviceIdent(const std::string& address);
    void ClearCollections();
    void ClearGridData();
    CProgressCtrl& Progress();
    double ShowProgress();  // shows the bar (at 0 when it was hidden); its value
    void SetProgress(double value);
    void PostClick(int id);  // a BM_CLICK that the button handles after the handler returns

    // A handler that waits with messages running holds the control for its whole run: a close
    // meanwhile destroys the window, never the object under the handler. Declared first in the
    // handler, so that it lets go after everything else.
    struct HandlerHold {
        explicit HandlerHold(QelZunIPAdmin& c) : control(c) { control.AddRef(); }
        ~HandlerHold() { control.Release(); }
        HandlerHold(const HandlerHold&) = delete;
        HandlerHold& operator=(const HandlerHold&) = delete;
        QelZunIPAdmin& control;
    };
    // The control is done: its window closed or the host released it (PrepareToRelease dropped
    // the collections). A handler that waited ends then without touching either.
    bool Done() const { return m_hWnd == nullptr || m_nPrepareToReleaseCalls > 0; }
    // Waits the seconds with messages running (Wait); false when the control is done meanwhile,
    // and the handler then ends without touching it.
    bool WaitOpen(LONG seconds);
    // A scan or an assignment holds NetScan from its first step to its end, its waits included:
    // the window answers meanwhile, but no other scan or assignment starts, and Scan and the
    // Assign buttons stay off until it ends. Declared after the HandlerHold.
    struct TrafficScope {
        explicit TrafficScope(QelZunIPAdmin& c) : control(c) { control.m_bTrafficRunning = true; }
        ~TrafficScope();
        TrafficScope(const TrafficScope&) = delete;
        TrafficScope& operator=(const TrafficScope&) = delete;
        QelZunIPAdmin& control;
    };
    // True, traced, when a scan or an assignment runs: the command then does nothing.
    bool TrafficRefused(const char* procedure);

    // Selection and boxes.
    void SelectRowAndFillGrid(SHORT row);
    void FillIP(const std::string& dotted);
    void FillGW(const std::string& dotted);
    void FillSubNetMask(SHORT hostBits);
    void FillPair(int current, int fresh, const std::string& dotted);
    void ProcessScroll();
    std::string BoxText(int id) const;
    std::array<std::string, 4> BoxTexts(int first) const;
    void SetBoxText(int id, const std::string& text);

    // The assignments.
    struct AssignScope;
    int HostBits(const std::array<uint8_t, 4>& mask);
    std::vector<uint32_t> HostPartsByMac(uint8_t mac4, uint8_t mac5) const;
    // The failure of the stage on the device; none when the UDP record may go.
    std::optional<Detail> ModbusStage(LONG device, const std::array<uint8_t, 4>& ip, const std::array<uint8_t, 4>& mask);
    // Its traffic with the device, on NetScan alone (it runs off the window's thread); its trace
    // lines go to `trace`.
    static std::optional<Detail> ModbusStageTraffic(ICoboxScan& scanner, LONG device, LONG port,
                                                    const std::array<uint8_t, 4>& ip, const std::array<uint8_t, 4>& mask,
                                                    const std::function<void(LONG, std::string)>& trace);
    SHORT SendRecord(LONG ip, const std::string& bytes);
    std::string OutcomeText(LONG outcome) const;  // the ScanTexts text in the control's language
    void Refuse(const char* procedure, LONG outcome);  // traced and shown; nothing sent

    IMirexDumpPtr m_objDump;
    ICoboxScanPtr m_objScanner;
    IMirexObjProviderPtr m_objProvider;
    std::string m_strInvokeId;
    IMirexStdModulPtr m_objModul;
    IUnknownPtr m_objModulObject;  // what GetModul answered (asked for IMirexEnvironment)
    IUnknownPtr m_objContainer;
    IMirexEnvironmentPtr m_objEnvironment;
    LONG m_lLanguage = 0;
    bool m_bEndedInternally = false;
    int m_nPrepareToReleaseCalls = 0;
    bool m_bGloballyLocked = false;
    bool m_bGridEnabled = true;
    bool m_bScanEnabled = true;
    bool m_bAssignEnabled = false;
    bool m_bAssignByMACEnabled = false;
    bool m_bNewIPEnabled = true;
    bool m_bNewSNMEnabled = true;
    std::unique_ptr<DeviceCollections> m_col;
    std::array<std::array<uint8_t, 128>, 32> m_ScanRecords{};  // the records of the last pass
    bool m_bCreated = false;     // the surface is made: its boxes' changes count
    bool m_bScanFailed = false;  // the last SearchDevices failed in NetScan
    bool m_bTrafficRunning = false;  // a scan or an assignment runs (TrafficScope)
    double m_dProgress = 0;
    std::function<std::string()> m_statusText;  // the status shown, in the current language
    LONG m_lSelectedIP = 0;
    long m_lRowHeight = 0;  // twips of a device row of the grid

    CMSFlexGrid m_ctrlGrid;
    CTabCtrl m_SSTab;
    CStatusBar m_barStatus;
};

// Creates the control on the parent window and hands out its IDtmActiveXControl; E_FAIL when
// its surface cannot be made.
HRESULT CreateQelZunIPAdmin(CWnd* parent, int x, int y, IDtmActiveXControl** ppControl);

}  // namespace ipassign
