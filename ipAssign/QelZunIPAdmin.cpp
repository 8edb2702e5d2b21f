#include "ipAssign/QelZunIPAdmin.h"

#include "ipAssign/ErrorTrap.h"
#include "ipAssign/MirexInternalDump.h"
#include "ipAssign/Res.h"
#include "platform/com/Activation.h"

namespace ipassign {
namespace {

// Twips to dialog units of the 8-point dialog font (about 6 x 13 pixels per base unit at 96 dpi).
constexpr plat::DluRect Tw(int left, int top, int width, int height) {
    return {left * 2 / 45, top * 8 / 195, width * 2 / 45, height * 8 / 195};
}

// Tab 0's controls stand in a panel at (60, 345) within the tab; tab 1's directly in the tab.
constexpr int kTabLeft = 60, kTabTop = 4020;
constexpr plat::DluRect Tab0(int left, int top, int width, int height) {
    return Tw(kTabLeft + 60 + left, kTabTop + 345 + top, width, height);
}
constexpr plat::DluRect Tab1(int left, int top, int width, int height) {
    return Tw(kTabLeft + left, kTabTop + top, width, height);
}

constexpr int kOctetLefts[4] = {1185, 1635, 2085, 2535};
constexpr int kNewOctetLefts[4] = {4755, 5205, 5655, 6105};
constexpr int kRowTops[3] = {30, 360, 690};
constexpr int kMacLefts[6] = {2025, 2535, 3030, 3540, 4050, 4560};
constexpr int kNewIp2Lefts[4] = {2025, 2475, 2925, 3375};
const char* const kMacInitial[6] = {"00", "20", "4A", "XX", "00", "00"};

std::vector<plat::DialogControl> SurfaceControls() {
    using plat::Ctl;
    std::vector<plat::DialogControl> c = {
        {Ctl::Static, IDC_LBLSCANCTRL, "", Tw(120, 120, 5370, 1185)},
        {Ctl::Picture, IDC_IMAGE1, "", Tw(5580, 75, 1245, 1245)},
        {Ctl::Grid, IDC_CTRLGRID, "", Tw(75, 1335, 6750, 2310)},
        {Ctl::Picture, IDC_MYCONSTPICTURE, "", Tw(90, 3660, 270, 270)},
        {Ctl::Static, IDC_LBLICONDECLARATION, "", Tw(375, 3690, 6435, 225)},
        {Ctl::Tab, IDC_SSTAB, "", Tw(kTabLeft, kTabTop, 6750, 1890)},
        {Ctl::PushButton, IDC_CMDSCAN, "", Tw(1215, 6060, 1815, 330)},
        {Ctl::PushButton, IDC_CMDCANCEL, "", Tw(3585, 6060, 1815, 330)},
        {Ctl::PushButton, IDC_CMDFILLGRID, "Fill Grid", Tw(6600, 6060, 525, 375), plat::kHidden},
        {Ctl::Edit, IDC_TXTCOMMUNICATION, "", Tw(5910, 6150, 525, 300), plat::kHidden},
        {Ctl::Progress, IDC_PROGBAR, "", Tw(0, 7140 - 300 - 285, 6930, 285), plat::kHidden},
    };
    for (int i = 0; i < 8; ++i) c.push_back({Ctl::Picture, IDC_MYPICTURE0 + i, "", Tw(0, 0, 270, 270), plat::kHidden});
    // Tab 0: the labels, the current (read-only) and the new octet boxes, Assign.
    const int labels[3] = {IDC_LBLIP, IDC_LBLSUBNETMASK, IDC_LBLGATEWAYADR};
    const int newLabels[3] = {IDC_LBLNEWIP, IDC_LBLNEWSUBNET, IDC_LBLNEWGATEWAYADR};
    const int current[3] = {IDC_TXTIP1, IDC_TXTSNM, IDC_TXTGW};
    const int fresh[3] = {IDC_TXTNEWIP, IDC_TXTNEWSNM, IDC_TXTNEWGW};
    for (int row = 0; row < 3; ++row) {
        c.push_back({Ctl::Static, labels[row], "", Tab0(60, kRowTops[row] + 30, 1100, 255)});
        c.push_back({Ctl::Static, newLabels[row], "", Tab0(3180, kRowTops[row] + 30, 1550, 255)});
        for (int i = 0; i < 4; ++i) {
            c.push_back({Ctl::Edit, current[row] + i, "", Tab0(kOctetLefts[i], kRowTops[row], 405, 285), ES_READONLY});
            c.push_back({Ctl::Edit, fresh[row] + i, "", Tab0(kNewOctetLefts[i], kRowTops[row], 405, 285)});
        }
    }
    c.push_back({Ctl::PushButton, IDC_CMDASSIGN, "", Tab0(4755, 1125, 1800, 285)});
    // Tab 1: the MAC address and the new IP address.
    c.push_back({Ctl::Static, IDC_LBLMAC, "", Tab1(450, 600, 1500, 255), plat::kHidden});
    for (int i = 0; i < 6; ++i) {
        c.push_back({Ctl::Edit, IDC_TXTMAC0 + i, kMacInitial[i], Tab1(kMacLefts[i], 555, 405, 285),
                     (i < 4 ? DWORD(ES_READONLY) : 0) | plat::kHidden});
        if (i < 5) c.push_back({Ctl::Static, IDC_LBL1_0 + i, ":", Tab1(kMacLefts[i] + 420, 585, 90, 255), plat::kHidden});
    }
    c.push_back({Ctl::Static, IDC_LBLNEWIP1, "", Tab1(450, 1020, 1500, 255), plat::kHidden});
    for (int i = 0; i < 4; ++i)
        c.push_back({Ctl::Edit, IDC_TXTNEWIP2_0 + i, "0", Tab1(kNewIp2Lefts[i], 975, 405, 285), plat::kHidden});
    c.push_back({Ctl::PushButton, IDC_CMDASSIGNBYMAC, "", Tab1(3990, 990, 1110, 285), plat::kHidden});
    return c;
}

// The ids of each tab page.
std::vector<int> PageIds(int page) {
    std::vector<int> ids;
    for (const plat::DialogControl& row : QelZunIPAdminTemplate().controls) {
        const bool first = row.id >= IDC_TXTIP1 && row.id <= IDC_CMDASSIGN;
        const bool second = row.id >= IDC_LBLMAC && row.id <= IDC_CMDASSIGNBYMAC;
        if ((page == 0 && first) || (page == 1 && second)) ids.push_back(row.id);
    }
    return ids;
}

// Every caption by text id (the language offset is added).
struct Caption {
    int control;
    LONG textId;
};
constexpr Caption kCaptions[] = {
    {IDC_LBLSCANCTRL, 298},      {IDC_CMDCANCEL, 303},       {IDC_CMDASSIGN, 306},
    {IDC_CMDASSIGNBYMAC, 306},   {IDC_CMDSCAN, 307},         {IDC_LBLICONDECLARATION, 401},
    {IDC_LBLIP, 440},            {IDC_LBLSUBNETMASK, 441},   {IDC_LBLNEWIP, 442},
    {IDC_LBLNEWIP1, 442},        {IDC_LBLNEWSUBNET, 443},    {IDC_LBLMAC, 446},
    {IDC_LBLGATEWAYADR, 447},    {IDC_LBLNEWGATEWAYADR, 448},
};

std::string Text(BSTR s) { return s ? plat::com::Utf8FromBstr(s) : std::string(); }

constexpr int kTwipsPerPixel = 15;

// The pictures, painted here: "IP not set" (a red disc with a white exclamation mark) for the
// legend and the status icons, and the network picture of Image1 (two screens on a line).
using Pixels = uint32_t[CPictureCtrl::kSize * CPictureCtrl::kSize];

const Pixels& IpNotSetPicture() {
    static Pixels p = {};
    static const bool painted = [] {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int dx = 2 * x - 15, dy = 2 * y - 15;
                const bool disc = dx * dx + dy * dy <= 15 * 15;
                const bool mark = (x == 7 || x == 8) && ((y >= 3 && y <= 9) || (y >= 11 && y <= 12));
                p[y * 16 + x] = !disc ? 0u : mark ? 0xFFFFFFFFu : 0xFFD01818u;
            }
        }
        return true;
    }();
    (void)painted;
    return p;
}

const Pixels& NetworkPicture() {
    static Pixels p = {};
    static const bool painted = [] {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool screen = y >= 2 && y <= 7 && ((x >= 1 && x <= 6) || (x >= 9 && x <= 14));
                const bool glass = y >= 3 && y <= 6 && ((x >= 2 && x <= 5) || (x >= 10 && x <= 13));
                const bool stand = (y == 8 || y == 9) && (x == 3 || x == 4 || x == 11 || x == 12);
                const bool line = (y == 12 && x >= 1 && x <= 14) || (y >= 10 && y <= 11 && (x == 3 || x == 12));
                p[y * 16 + x] = glass ? 0xFF3A7BD5u : (screen || stand || line) ? 0xFF404040u : 0u;
            }
        }
        return true;
    }();
    (void)painted;
    return p;
}

}  // namespace

const plat::DialogTemplate& QelZunIPAdminTemplate() {
    static const plat::DialogTemplate tmpl = {
        0, "", Tw(0, 0, 6930, 7140), "MS Sans Serif", 8, WS_CHILD | WS_VISIBLE, SurfaceControls()};
    return tmpl;
}

BEGIN_MESSAGE_MAP(QelZunIPAdmin, CDialog)
ON_BN_CLICKED(IDC_CMDCANCEL, cmdCancel_Click)
END_MESSAGE_MAP()

QelZunIPAdmin::QelZunIPAdmin() {
    // 1. The trace object.
    Trap("UserControl_Initialize", [&] { plat::com::Check(CreateMirexInternalDump(&m_objDump)); });
}

QelZunIPAdmin::~QelZunIPAdmin() {
    // UserControl_Terminate: drop the scanner and the trace object.
    m_objScanner = nullptr;
    m_objDump = nullptr;
    if (m_hWnd != nullptr) DestroyWindow();
}

BOOL QelZunIPAdmin::CreateOn(CWnd* parent, int x, int y) {
    if (!CreateIndirect(QelZunIPAdminTemplate(), parent)) return FALSE;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL QelZunIPAdmin::OnInitDialog() {
    m_ctrlGrid.SubclassDlgItem(IDC_CTRLGRID, this);
    m_SSTab.SubclassDlgItem(IDC_SSTAB, this);
    m_SSTab.InsertItem(0, "");
    m_SSTab.InsertItem(1, "");
    m_SSTab.SetPageControls(0, PageIds(0));
    m_SSTab.SetPageControls(1, PageIds(1));
    m_SSTab.SetCurSel(0);
    m_barStatus.Create(this);
    static const UINT kPanes[] = {ID_SEPARATOR};
    m_barStatus.SetIndicators(kPanes, 1);
    CRect client;
    GetClientRect(&client);
    const int barHeight = 300 / kTwipsPerPixel;
    m_barStatus.MoveWindow(CRect(0, client.bottom - barHeight, client.right, client.bottom));

    Trap("UserControl_Initialize", [&] {
        // 2. Buttons and members.
        GetDlgItem(IDC_CMDCANCEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_CMDASSIGN)->EnableWindow(FALSE);
        GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(FALSE);
        // 3. One row, exactly nine rows high.
        m_ctrlGrid.SetCols(5);
        m_ctrlGrid.SetRows(1);
        CRect grid;
        m_ctrlGrid.GetWindowRect(&grid);
        ScreenToClient(&grid);
        const long rowPixels = m_ctrlGrid.GetRowHeight(0) / kTwipsPerPixel;
        grid.bottom = grid.top + rowPixels * 9 + m_ctrlGrid.GetGridLineWidth() * 8;
        m_ctrlGrid.MoveWindow(&grid);
        // 4. The scanner.
        plat::com::Check(plat::com::CreateInstanceByProgId("NetScan.CoboxScan", ICoboxScan::iid,
                                                           reinterpret_cast<void**>(&m_objScanner)));
    });
    return FALSE;
}

void QelZunIPAdmin::Trace(LONG prio, LONG cls, const char* procedure, const std::string& text) {
    Dump(m_objDump, prio, cls, procedure, text);
}

HRESULT QelZunIPAdmin::raw_Init(BSTR invokeId, BSTR, IDtm* dtm, VARIANT_BOOL* pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = VARIANT_FALSE;
    Trap("Init", [&] {
        Trace(5, 120, "Init", "Init");
        m_objProvider = nullptr;
        if (dtm) dtm->QueryInterface(IMirexObjProvider::iid, reinterpret_cast<void**>(&m_objProvider));
        if (!m_objProvider) {
            Trace(2, 120, "Init", "m_objProvider Is Nothing!");
            return;
        }
        Trace(5, 120, "Init", "m_objProvider OK!");
        // Steps 3 to 8 each go on after an error in the one before.
        Trap("Init", [&] {
            IUnknownPtr modul, container;
            plat::com::Check(m_objProvider->raw_GetModul(invokeId, &modul));
            m_objModulObject = modul;
            m_objModul = nullptr;
            if (modul) modul->QueryInterface(IMirexStdModul::iid, reinterpret_cast<void**>(&m_objModul));
            plat::com::Check(m_objProvider->raw_GetContainer(invokeId, &container));
            m_objContainer = container;
        });
        Trap("Init", [&] { m_strInvokeId = Text(invokeId); });
        Trap("Init", [&] {
            IMirexActiveXRegisterPtr reg;
            if (SUCCEEDED(dtm->QueryInterface(IMirexActiveXRegister::iid, reinterpret_cast<void**>(&reg))) && reg)
                plat::com::Check(reg->raw_RegisterActiveX(invokeId, static_cast<IMirexDtmEvents*>(this)));
        });
        Trap("Init", [&] {
            m_objEnvironment = nullptr;
            if (m_objModulObject)
                m_objModulObject->QueryInterface(IMirexEnvironment::iid,
                                                 reinterpret_cast<void**>(&m_objEnvironment));
            if (m_objEnvironment) plat::com::Check(m_objEnvironment->get_Language(&m_lLanguage));
        });
        Trap("Init", [&] {
            InitializeCtrlSurface();
            Invalidate();
        });
        Trap("Init", [&] {
            SetStatus(326);
            GetDlgItem(IDC_CMDCANCEL)->EnableWindow(TRUE);
        });
        // 9. The device collections.
        try {
            for (auto& c : m_colDevices) c.clear();
            m_bCollections = true;
            *pRetVal = VARIANT_TRUE;
        } catch (const std::exception& e) {
            Trace(2, 110, "Init", std::string(e.what()) + ", " + std::to_string(errno));
            ReleaseObjects();
        }
    });
    return S_OK;
}

void QelZunIPAdmin::InitializeCtrlSurface() {
    Trap("InitializeCtrlSurface", [&] {
        // 1. Column widths; column 4 takes the rest of the grid's width.
        const long widths[4] = {300, 1500, 1800, 1800};
        long used = 0;
        for (int i = 0; i < 4; ++i) {
            m_ctrlGrid.SetColWidth(i, widths[i]);
            used += widths[i];
        }
        CRect grid;
        m_ctrlGrid.GetWindowRect(&grid);
        ScreenToClient(&grid);
        m_ctrlGrid.SetColWidth(4, grid.Width() * kTwipsPerPixel - used);
        // 2. Row 0 and the pictures; 3. the status icons in column 0 of the rows below the
        // titles, hidden.
        m_ctrlGrid.SetRow(0);
        Picture(IDC_IMAGE1).SetPicture(NetworkPicture());
        Picture(IDC_MYCONSTPICTURE).SetPicture(IpNotSetPicture());
        Picture(IDC_MYCONSTPICTURE).SetToolTip("IP not set");
        for (int i = 0; i < 8; ++i) Picture(IDC_MYPICTURE0 + i).SetPicture(IpNotSetPicture());
        const long rowPixels = m_ctrlGrid.GetRowHeight(0) / kTwipsPerPixel;
        for (int i = 0; i < 8; ++i) {
            CWnd* icon = GetDlgItem(IDC_MYPICTURE0 + i);
            icon->ShowWindow(SW_HIDE);
            icon->SetWindowPos(nullptr, grid.left + 1, grid.top + 1 + rowPixels * (i + 1), 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // 4. Texts; the grid waits for a scan.
        InitializeTextView();
        m_bGridEnabled = false;
        m_ctrlGrid.EnableWindow(FALSE);
    });
}

CPictureCtrl& QelZunIPAdmin::Picture(int id) { return *static_cast<CPictureCtrl*>(GetDlgItem(id)); }

void QelZunIPAdmin::InitializeTextView() {
    const LONG offset = GetLngOffset();
    for (int col = 1; col <= 4; ++col)
        Trap("InitializeTextView",
             [&] { m_ctrlGrid.SetTextMatrix(0, col, GetText(414 + col + offset).c_str()); });
    for (const Caption& c : kCaptions)
        Trap("InitializeTextView", [&] { GetDlgItem(c.control)->SetWindowText(GetText(c.textId + offset).c_str()); });
    Trap("InitializeTextView", [&] {
        // The tab captions: the tabs are made again with their new texts, the page kept.
        const int page = m_SSTab.GetCurSel();
        m_SSTab.DeleteAllItems();
        m_SSTab.InsertItem(0, GetText(444 + offset).c_str());
        m_SSTab.InsertItem(1, GetText(445 + offset).c_str());
        m_SSTab.SetCurSel(page < 0 ? 0 : page);
    });
}

void QelZunIPAdmin::SetStatus(LONG textId) {
    m_barStatus.SetPaneText(0, GetText(textId + GetLngOffset()).c_str());
}

HRESULT QelZunIPAdmin::raw_OnDtmEvent(LONG lEventNr, BSTR InvokeUuid, VARIANT_BOOL* pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = VARIANT_FALSE;
    Trap("OnDtmEvent", [&] {
        const std::string uuid = Text(InvokeUuid);
        Trace(5, 120, "OnDtmEvent", "Message: UUID:" + uuid + "; Event:" + std::to_string(lEventNr));
        const bool own = uuid == m_strInvokeId && !uuid.empty();
        const bool broadcast = uuid.empty();
        if (!own && !broadcast) {
            Trace(2, 120, "OnDtmEvent", "Meldung konnte nicht zugeordnet werden: InvokeUuid=" + uuid);
            return;
        }
        if (broadcast) Trace(5, 120, "OnDtmEvent", "Broadcast Message: " + std::to_string(lEventNr));
        *pRetVal = VARIANT_TRUE;
        switch (lEventNr) {
            case 3:
            case 4:
                m_bGloballyLocked = lEventNr == 3;
                ExecuteGloballyLockedState();
                break;
            case 39:
                if (m_objEnvironment) {
                    plat::com::Check(m_objEnvironment->get_Language(&m_lLanguage));
                    InitializeTextView();
                    Invalidate();
                }
                break;
            case 7:
                if (own) cmdCancel_Click();
                break;
            case 8:
                if (own) {
                    SetStatus(320);
                    m_barStatus.Invalidate();
                }
                break;
            default:
                if (own) Trace(5, 120, "OnDtmEvent", "Event nicht bekannt:" + std::to_string(lEventNr));
                break;
        }
    });
    return S_OK;
}

void QelZunIPAdmin::EnableIds(int first, int count, bool enable) {
    for (int i = 0; i < count; ++i) GetDlgItem(first + i)->EnableWindow(enable ? TRUE : FALSE);
}

void QelZunIPAdmin::ExecuteGloballyLockedState() {
    Trap("ExecuteGloballyLockedState", [&] {
        const bool locked = m_bGloballyLocked;
        m_ctrlGrid.EnableWindow(!locked && m_bGridEnabled);
        GetDlgItem(IDC_CMDASSIGN)->EnableWindow(!locked && m_bAssignEnabled);
        GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(!locked && m_bAssignByMACEnabled);
        GetDlgItem(IDC_CMDSCAN)->EnableWindow(!locked && m_bScanEnabled);
        EnableIds(IDC_TXTNEWSNM, 4, !locked && m_bNewSNMEnabled);
        EnableIds(IDC_TXTNEWIP, 4, !locked && m_bNewIPEnabled);
    });
}

void QelZunIPAdmin::cmdCancel_Click() {
    Trap("cmdCancel_Click", [&] {
        GetDlgItem(IDC_CMDCANCEL)->EnableWindow(FALSE);
        InternalExit();
    });
}

void QelZunIPAdmin::InternalExit() {
    m_bEndedInternally = true;
    if (!m_objProvider) return;
    IMirexActiveXEventsPtr events;
    if (SUCCEEDED(m_objProvider->QueryInterface(IMirexActiveXEvents::iid, reinterpret_cast<void**>(&events))) &&
        events) {
        BSTR id = plat::com::BstrFromUtf8(m_strInvokeId);
        VARIANT_BOOL ignored = VARIANT_FALSE;
        events->raw_OnActiveXCancel(id, VARIANT_TRUE, &ignored);
        SysFreeString(id);
    }
}

void QelZunIPAdmin::ReleaseObjects() {
    m_objContainer = nullptr;
    m_objProvider = nullptr;
    m_objModul = nullptr;
    m_objModulObject = nullptr;
    m_objEnvironment = nullptr;
}

void QelZunIPAdmin::ClearGrid() {
    for (long r = 0; r < m_ctrlGrid.GetRows(); ++r)
        for (long c = 0; c < m_ctrlGrid.GetCols(); ++c) m_ctrlGrid.SetTextMatrix(r, c, "");
}

HRESULT QelZunIPAdmin::raw_PrepareToRelease(VARIANT_BOOL* pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = VARIANT_FALSE;
    // Holds the control while the host's answers run (the host may drop its references).
    IDtmActiveXControlPtr self(static_cast<IDtmActiveXControl*>(this));
    Trap("PrepareToRelease", [&] {
        if (m_objProvider) {
            IMirexActiveXEventsPtr events;
            m_objProvider->QueryInterface(IMirexActiveXEvents::iid, reinterpret_cast<void**>(&events));
            BSTR id = plat::com::BstrFromUtf8(m_strInvokeId);
            VARIANT_BOOL ignored = VARIANT_FALSE;
            if (events && !m_bEndedInternally) events->raw_OnExtPrepareToRelease(id, VARIANT_TRUE, &ignored);
            ReleaseObjects();
            if (events) events->raw_OnReadyToClose(id, VARIANT_TRUE, &ignored);
            SysFreeString(id);
        }
        if (m_hWnd != nullptr) ClearGrid();
        for (auto& c : m_colDevices) c.clear();
        m_bCollections = false;
        *pRetVal = VARIANT_TRUE;
    });
    return S_OK;
}

HRESULT CreateQelZunIPAdmin(CWnd* parent, int x, int y, IDtmActiveXControl** ppControl) {
    if (!ppControl) return E_POINTER;
    *ppControl = nullptr;
    IDtmActiveXControl* control = nullptr;
    const HRESULT hr = QelZunIPAdmin::CreateInstance(IDtmActiveXControl::iid, reinterpret_cast<void**>(&control));
    if (FAILED(hr)) return hr;
    if (!static_cast<QelZunIPAdmin*>(control)->CreateOn(parent, x, y)) {
        control->Release();
        return E_FAIL;
    }
    *ppControl = control;
    return S_OK;
}

}  // namespace ipassign
