#pragma once
// The online dialogs that show one module of the active station while they poll it; their
// tables and value arithmetic are in online/SignalStatusLogic.h.
//
//   CMessWertDlg (IDD 147) "Signal / Status of ": one channel of an analog module: its value
//     and unit, a bar of 0 to 100 %, up to four status LEDs and, for counters, the counter and
//     "&Start Counter".
//   CMWStatusDlg2 (IDD 148) "Status": a binary module's state and a line-fault and a state
//     LED per channel.
//
// Both poll alike: timer 10 ticks (500 ms stand-alone, 3000 ms under a frame, counted from the
// end of the last poll) and posts the poll as WM_TIMER 1; the poll reads the module's records
// through the main window's read message (WM_USER+4), so it runs over the service bus and over
// the DPV1 channel alike. The station counts as in use for the whole poll (the frame's end of the
// DTM waits for it). A close request during a poll is repeated until the poll has ended;
// closing puts the station's unit address back as it was when the dialog was built. The tick
// and the close take only the dialog's own timer messages out of the queue.

#include "dialogKit/DlgGuard.h"
#include "online/SignalStatusLogic.h"
#include "platform/com/ComTypes.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Dialog.h"

class CChannel;
class CModul;
class CModulList;
namespace comm {
class CMainFrameComm;
}

namespace app {

constexpr UINT IDD_MESSWERT = 147;
constexpr UINT IDD_MWSTATUS = 148;

// Controls of both dialogs.
constexpr int IDC_OD_DEVICE = 1201;
constexpr int IDC_OD_SLOT = 1202;
constexpr int IDC_OD_TAG = 1203;
constexpr int IDC_OD_GROUP = 1224;
constexpr int IDC_OD_STATE = 1246;
constexpr int IDC_OD_ACTIVITY = 1247;
constexpr int IDC_OD_SET_VALUE = 1016;
constexpr int IDC_OD_UNFREEZE = 1534;
// The measured-value dialog.
constexpr int IDC_MW_RANGE_BOTTOM = 1204;
constexpr int IDC_MW_RANGE_TOP = 1205;
constexpr int IDC_MW_CHANNEL = 1206;
constexpr int IDC_MW_CHANNEL_TAG = 1207;
constexpr int IDC_MW_BAR = 1220;
constexpr int IDC_MW_VALUE = 1223;
constexpr int IDC_MW_STATUS_LINE1 = 1225;  // to 1228
constexpr int IDC_MW_RESET_LABEL = 1293;
constexpr int IDC_MW_SIMULATION = 1366;
constexpr int IDC_MW_START_COUNTER = 1511;
constexpr int IDC_MW_UNIT = 1862;
// The status dialog, per channel i = 0 to 7.
constexpr int IDC_ST_LINE_FAULT_LED = 1400;  // + 2i
constexpr int IDC_ST_STATE_LED = 1401;       // + 2i
constexpr int IDC_ST_NUMBER = 1416;          // + i
constexpr int IDC_ST_CHANNEL_TAG = 1848;     // + i
constexpr int IDC_ST_DIRECTION = 1858;       // + i

// Timers of the dialogs.
constexpr UINT_PTR kPollTickTimer = 10;
constexpr UINT_PTR kPollTimer = 1;  // only ever posted
constexpr UINT_PTR kCounterButtonTimer = 11;
constexpr UINT kPollTickMs = 500;
constexpr UINT kPollTickFrameMs = 3000;
constexpr UINT kCounterButtonMs = 4000;

// Main-window messages of the dialogs besides the read message.
constexpr UINT WM_MAIN_START_COUNTER = WM_USER + 19;  // wParam 0, lParam the module
constexpr UINT WM_COMMANDHELP = 869;                  // wParam the type code

// What the online dialogs need of the program around them; OnlineDlgHost() answers the one of
// the running application (its main window and settings). Tests give their own.
class IOnlineDlgHost {
public:
    virtual ~IOnlineDlgHost() = default;
    // The window that serves WM_USER+4 and the other main-window messages.
    virtual CWnd* MainWindow() = 0;
    virtual CModulList* ActiveStation() = 0;
    virtual BOOL IsStandalone() = 0;
    // Under a frame with a diagnosis or observation application running: the main window's
    // polling keeps the type ids and status words current, so the dialog does not read them.
    virtual BOOL IsOnlineFrameApplication() = 0;
    virtual int Dpv1ResponseTimeoutMs() = 0;
    // Whether the comm unit the station now addresses is the active one of its pair (S_OK and
    // *active), from byte 0 bit 0x80 of its status block (record 141).
    virtual HRESULT IsCommUnitActive(CModulList* station, int* active) = 0;
};
IOnlineDlgHost& OnlineDlgHost();

// Reads the comm unit's status block (record 141) through the main window's read message; the
// answer lands in the transfer buffer of its communication half. FDT_E_COMM_BUSY when the read
// met another read of the station (under a frame): nothing was read, and nothing is known about
// the unit. A failed read answers why, as the DPV1 channel told it (E_FAIL stand-alone).
HRESULT ReadCommUnitActive(CWnd* mainWindow, comm::CMainFrameComm& transfer, CModulList* station, int* active);

}  // namespace app

// The tick, poll and close machine the two dialogs share.
class COnlinePollDlg : public CDialog, public CDlgGuard {
public:
    // The trace lines the shared steps write, each dialog its own; a null text is not written.
    struct PollTrace {
        unsigned timerMessageLevel;   // each timer message taken out of the queue
        const char* readType;         // the type read succeeded, level 7
        const char* readCollided;     // the type read met another read, level 7
        const char* wrongType;        // %X expected, %X found; level 6
        const char* ok;               // OnOK, level 7
        const char* cancelStart;      // OnCancel, level 7
        const char* cancelKilltimer;  // OnCancel with the tick started, %u its id; level 7
    };

    COnlinePollDlg(UINT idd, CWnd* pParent, BYTE* transferBuffer, CModul* pModul, const PollTrace& trace);
    ~COnlinePollDlg() override;

    // Before DoModal; the application's host otherwise.
    void SetHost(app::IOnlineDlgHost* host) { m_pHost = host; }
    // The colour a LED control shows now (the activity LED, status lines, channel LEDs).
    COLORREF GetLedColor(int id) const;
    // The background a coloured text control shows now; CLR_INVALID for a plain one.
    COLORREF GetTextColor(int id) const;
    int GetFailureCount() const { return m_nFailures; }
    BOOL IsPollRunning() const { return m_bPollRunning; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg void OnHelpButton();
    DECLARE_MESSAGE_MAP()

    // The dialog's own poll, run as timer message 1 with the poll-running flag set.
    virtual void Poll() = 0;
    // A timer of the dialog other than the tick and the poll.
    virtual void OnOtherTimer(UINT_PTR) {}

    // Poll steps both dialogs take. Cancelled: when the close was asked for, ends the poll
    // (clears the running flag, posts IDOK) and answers TRUE; when the end of the program's work
    // was asked (the DTM's end waits for the poll), ends the poll and answers TRUE, and the end
    // closes the dialog.
    BOOL PollCancelled();
    // Redundant pairs: addresses the other unit when the addressed one is not active. FALSE
    // when its read gave up in frame operation on a line that answered nothing (the frame was
    // told): the poll turn has failed and reads no more. After any other failed read the module
    // is read.
    BOOL AddressActiveUnit();
    // Record read for the module; TRUE on success (the data at offset 5 of the buffer). `need`:
    // the data bytes the caller takes; a shorter record is a failed read. A read that met
    // another read of the station (the main window's poll) also answers FALSE and sets
    // m_bCollided: it is no failure, and the poll keeps the state it showed.
    BOOL ReadRecord(int record, int need, int indexOffset = 0);
    enum class TypeCheck { Failed,
                           WrongDevice,
                           Ok,
                           Collided };
    // The type read with its failure counting, error box and command-UI refresh.
    TypeCheck ReadType(int& state);
    // A poll turn whose read failed: counted, the error box after too many, the command UI
    // refreshed at the first; the state: no connection.
    TypeCheck ReadFailed(int& state);
    // The window messages waiting now, bounded by the DPV1 time-out / 100 ms.
    void DispatchWaiting();
    // The end of every poll: activity LED grey, poll-posted flag clear, the tick again unless
    // the close or the end of the program's work was asked for.
    void RestartTick();
    void RefreshCommandUi();

    void PaintLed(int id, COLORREF colour, int offsetX = 0);
    void PaintText(int id, COLORREF background);

    app::IOnlineDlgHost& Host() { return m_pHost != nullptr ? *m_pHost : app::OnlineDlgHost(); }

    CModulList* m_pStation = nullptr;
    int m_nSavedUnitAddress = 0;
    CModul* m_pModul;
    CWnd* m_pParentWnd;
    BYTE* m_pBuffer;
    UINT_PTR m_nTimerId = 0;
    int m_nFailures = 0;
    BOOL m_bCollided = FALSE;
    BOOL m_bPollPosted = FALSE;
    BOOL m_bPollRunning = FALSE;
    CWnd* m_pMainWnd = nullptr;

private:
    // Takes the dialog's timer messages of the tick and the poll out of the queue; the others
    // (at most `keep`) are posted again.
    void DrainTimerMessages(size_t keep);
    // Puts the station's unit address back and ends the dialog, once.
    void EndPoll(int result);

    app::IOnlineDlgHost* m_pHost = nullptr;
    const PollTrace& m_trace;
    BOOL m_bEnded = FALSE;
    struct Led {
        int id;
        COLORREF colour;
        int offsetX;
    };
    std::vector<Led> m_leds;
    std::vector<std::pair<int, COLORREF>> m_texts;
};

class CMessWertDlg : public COnlinePollDlg {
public:
    // pChannel: the channel shown when it is an analog one; the module's channel 0 otherwise.
    CMessWertDlg(CWnd* pParent, BYTE* transferBuffer, CModul* pModul, CChannel* pChannel);

    const app::online::ValueScale& GetScale() const { return m_scale; }
    unsigned GetRawValue() const { return m_nRawValue; }
    unsigned GetCounterValue() const { return m_nCounterValue; }
    const app::online::BarLook& GetBar() const { return m_bar; }

protected:
    BOOL OnInitDialog() override;
    void Poll() override;
    void OnOtherTimer(UINT_PTR nIDEvent) override;
    afx_msg void OnStartCounter();
    afx_msg void OnUnfreeze() {}
    DECLARE_MESSAGE_MAP()

private:
    void ShowStatusLines();
    void ReadStatus(int& state, unsigned& status);
    void CounterHandling(unsigned status);
    void ReadValue(int& state);
    void ShowValue();
    void ShowStateText(int state, unsigned status);

    CChannel* m_pChannel;
    int m_nChannelIndex = 0;
    app::online::ValueScale m_scale;
    unsigned m_nRawValue = 0;
    unsigned m_nStatus = 0;
    unsigned m_nCounterValue = 0;
    long long m_nLastLevel = 30000;
    CRect m_rectLastBar;
    app::online::BarLook m_bar;
    CFont m_valueFont;
    CFont m_symbolFont;
};

class CMWStatusDlg2 : public COnlinePollDlg {
public:
    CMWStatusDlg2(CWnd* pParent, BYTE* transferBuffer, CModul* pModul);

    unsigned GetStatus() const { return m_nStatus; }

protected:
    BOOL OnInitDialog() override;
    void Poll() override;
    afx_msg void OnUnfreeze() {}
    DECLARE_MESSAGE_MAP()

private:
    void ShowLeds();

    BOOL m_bDemo = FALSE;
    unsigned m_nStatus = 0;
    CChannel* m_apChannels[8] = {};
    app::online::BinaryLedRow m_row;
};
