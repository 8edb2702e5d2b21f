#include "ipAssign/QelZunIPAdmin.h"

#include <algorithm>

#include "ipAssign/ErrorTrap.h"
#include "ipAssign/MirexInternalDump.h"
#include "ipAssign/Res.h"
#include "platform/com/Activation.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/EditCtrl.h"

namespace ipassign {
namespace {

// The design is in twips; the surface is laid out in pixels of a 96 dpi screen (15 twips each),
// so it keeps the design's proportions whatever the dialog font's base units are.
constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// Where a control belongs: the layout moves each part as a whole when the texts of either
// language need more room than the design gives (a taller heading, wider labels, a taller grid).
enum class Part {
    Heading,      // lblScanCtrl: grows with the extra width, its height holds its text
    Picture,      // Image1: moves right with the extra width
    Grid,         // below the heading, as wide as the surface
    Legend,       // the legend icon, below the grid
    LegendText,   // the legend text, below the grid, as wide as the surface
    Tab,          // the tab control, below the grid, as wide as the surface
    Labels,       // tab 0: labels of the current values
    Boxes,        // tab 0: boxes of the current values
    NewLabels,    // tab 0: labels of the new values
    NewBoxes,     // tab 0: boxes of the new values and Assign
    MacLabels,    // tab 1: labels
    MacBoxes,     // tab 1: boxes, the ":" between them and Assign
    Buttons,      // Scan, Close and the invisible controls beside them
    Progress,     // bottom-aligned above the status bar
    Icon,         // the status icons, placed by the grid's rows
};

struct SurfaceRow {
    plat::DialogControl control;  // its rect is set from the twips by the layout
    Part part;
    int left, top, width, height;  // twips: of the surface, or of the tab for the parts on a tab
};

// Tab 0's controls stand in a panel at (60, 345) within the tab; tab 1's directly in the tab.
constexpr int kTabLeft = 60, kTabTop = 4020;
constexpr int kPanelLeft = 60, kPanelTop = 345;

constexpr int kOctetLefts[4] = {1185, 1635, 2085, 2535};
constexpr int kNewOctetLefts[4] = {4755, 5205, 5655, 6105};
constexpr int kRowTops[3] = {30, 360, 690};
constexpr int kMacLefts[6] = {2025, 2535, 3030, 3540, 4050, 4560};
constexpr int kNewIp2Lefts[4] = {2025, 2475, 2925, 3375};
const char* const kMacInitial[6] = {"00", "20", "4A", "XX", "00", "00"};
constexpr int kSurfaceWidth = 6930, kSurfaceHeight = 7140;
constexpr int kStatusHeight = 300, kProgressHeight = 285;

const std::vector<SurfaceRow>& SurfaceRows() {
    static const std::vector<SurfaceRow> rows = [] {
        using plat::Ctl;
        std::vector<SurfaceRow> c = {
            {{Ctl::Static, IDC_LBLSCANCTRL, ""}, Part::Heading, 120, 120, 5370, 1185},
            {{Ctl::Picture, IDC_IMAGE1, ""}, Part::Picture, 5580, 75, 1245, 1245},
            {{Ctl::Grid, IDC_CTRLGRID, ""}, Part::Grid, 75, 1335, 6750, 2310},
            {{Ctl::Picture, IDC_MYCONSTPICTURE, ""}, Part::Legend, 90, 3660, 270, 270},
            {{Ctl::Static, IDC_LBLICONDECLARATION, ""}, Part::LegendText, 375, 3690, 6435, 225},
            {{Ctl::Tab, IDC_SSTAB, ""}, Part::Tab, kTabLeft, kTabTop, 6750, 1890},
            {{Ctl::PushButton, IDC_CMDSCAN, ""}, Part::Buttons, 1215, 6060, 1815, 330},
            {{Ctl::PushButton, IDC_CMDCANCEL, ""}, Part::Buttons, 3585, 6060, 1815, 330},
            {{Ctl::PushButton, IDC_CMDFILLGRID, "Fill Grid", {}, plat::kHidden}, Part::Buttons, 6600, 6060, 525, 375},
            {{Ctl::Edit, IDC_TXTCOMMUNICATION, "", {}, plat::kHidden}, Part::Buttons, 5910, 6150, 525, 300},
            {{Ctl::Progress, IDC_PROGBAR, "", {}, plat::kHidden}, Part::Progress, 0,
             kSurfaceHeight - kStatusHeight - kProgressHeight, kSurfaceWidth, kProgressHeight},
        };
        for (int i = 0; i < 8; ++i)
            c.push_back({{Ctl::Picture, IDC_MYPICTURE0 + i, "", {}, plat::kHidden}, Part::Icon, 0, 0, 270, 270});
        // Tab 0: the labels, the current (read-only) and the new octet boxes, Assign.
        const int labels[3] = {IDC_LBLIP, IDC_LBLSUBNETMASK, IDC_LBLGATEWAYADR};
        const int newLabels[3] = {IDC_LBLNEWIP, IDC_LBLNEWSUBNET, IDC_LBLNEWGATEWAYADR};
        const int current[3] = {IDC_TXTIP1, IDC_TXTSNM, IDC_TXTGW};
        const int fresh[3] = {IDC_TXTNEWIP, IDC_TXTNEWSNM, IDC_TXTNEWGW};
        const auto panel = [&](plat::DialogControl control, Part part, int left, int top, int width, int height) {
            c.push_back({control, part, kPanelLeft + left, kPanelTop + top, width, height});
        };
        for (int row = 0; row < 3; ++row) {
            panel({Ctl::Static, labels[row], ""}, Part::Labels, 60, kRowTops[row] + 30, 1100, 255);
            panel({Ctl::Static, newLabels[row], ""}, Part::NewLabels, 3180, kRowTops[row] + 30, 1550, 255);
            for (int i = 0; i < 4; ++i) {
                panel({Ctl::Edit, current[row] + i, "", {}, ES_READONLY}, Part::Boxes, kOctetLefts[i], kRowTops[row],
                      405, 285);
                panel({Ctl::Edit, fresh[row] + i, ""}, Part::NewBoxes, kNewOctetLefts[i], kRowTops[row], 405, 285);
            }
        }
        panel({Ctl::PushButton, IDC_CMDASSIGN, ""}, Part::NewBoxes, 4755, 1125, 1800, 285);
        // Tab 1: the MAC address and the new IP address.
        c.push_back({{Ctl::Static, IDC_LBLMAC, "", {}, plat::kHidden}, Part::MacLabels, 450, 600, 1500, 255});
        for (int i = 0; i < 6; ++i) {
            c.push_back({{Ctl::Edit, IDC_TXTMAC0 + i, kMacInitial[i], {}, (i < 4 ? DWORD(ES_READONLY) : 0) | plat::kHidden},
                         Part::MacBoxes, kMacLefts[i], 555, 405, 285});
            if (i < 5)  // the ":" in the gap to the next box
                c.push_back({{Ctl::Static, IDC_LBL1_0 + i, ":", {}, plat::kHidden | SS_CENTER}, Part::MacBoxes,
                             kMacLefts[i] + 405, 585, kMacLefts[i + 1] - kMacLefts[i] - 405, 255});
        }
        c.push_back({{Ctl::Static, IDC_LBLNEWIP1, "", {}, plat::kHidden}, Part::MacLabels, 450, 1020, 1500, 255});
        for (int i = 0; i < 4; ++i)
            c.push_back({{Ctl::Edit, IDC_TXTNEWIP2_0 + i, "0", {}, plat::kHidden}, Part::MacBoxes, kNewIp2Lefts[i], 975,
                         405, 285});
        c.push_back({{Ctl::PushButton, IDC_CMDASSIGNBYMAC, "", {}, plat::kHidden}, Part::MacBoxes, 3990, 990, 1110, 285});
        return c;
    }();
    return rows;
}

bool OnTab(Part part) { return part >= Part::Labels && part <= Part::MacBoxes; }

// The ids of each tab page.
std::vector<int> PageIds(int page) {
    std::vector<int> ids;
    for (const SurfaceRow& row : SurfaceRows()) {
        const bool first = row.part >= Part::Labels && row.part <= Part::NewBoxes;
        const bool second = row.part == Part::MacLabels || row.part == Part::MacBoxes;
        if ((page == 0 && first) || (page == 1 && second)) ids.push_back(row.control.id);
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
    // The controls are made at no size; OnInitDialog lays them out in pixels.
    static const plat::DialogTemplate tmpl = [] {
        plat::DialogTemplate t = {0, "", {0, 0, 0, 0}, "MS Sans Serif", 8, WS_CHILD | WS_VISIBLE, {}};
        for (const SurfaceRow& row : SurfaceRows()) t.controls.push_back(row.control);
        return t;
    }();
    return tmpl;
}

BEGIN_MESSAGE_MAP(QelZunIPAdmin, CDialog)
ON_BN_CLICKED(IDC_CMDCANCEL, cmdCancel_Click)
ON_NOTIFY(TCN_SELCHANGE, IDC_SSTAB, OnTabChange)
ON_BN_CLICKED(IDC_CMDSCAN, cmdScan_Click)
ON_BN_CLICKED(IDC_CMDFILLGRID, cmdFillGrid_Click)
ON_BN_CLICKED(IDC_CMDASSIGN, cmdAssign_Click)
ON_BN_CLICKED(IDC_CMDASSIGNBYMAC, cmdAssignByMAC_Click)
ON_NOTIFY(plat::GN_CLICK, IDC_CTRLGRID, ctrlGrid_Click)
ON_NOTIFY(plat::GN_SCROLL, IDC_CTRLGRID, ctrlGrid_Scroll)
ON_CONTROL_RANGE(EN_CHANGE, IDC_TXTNEWIP, IDC_TXTNEWGW + 3, OnAddressBoxChange)
ON_CONTROL_RANGE(EN_CHANGE, IDC_TXTNEWIP2_0, IDC_TXTNEWIP2_0 + 3, OnAddressBoxChange)
ON_CONTROL_RANGE(EN_CHANGE, IDC_TXTMAC0 + 4, IDC_TXTMAC0 + 5, txtMAC_Change)
ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_TXTNEWSNM, IDC_TXTNEWSNM + 3, txtNewSNM_LostFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, IDC_TXTNEWIP, IDC_TXTNEWGW + 3, OnBoxFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, IDC_TXTNEWIP2_0, IDC_TXTNEWIP2_0 + 3, OnBoxFocus)
ON_CONTROL_RANGE(EN_SETFOCUS, IDC_TXTMAC0 + 4, IDC_TXTMAC0 + 5, OnBoxFocus)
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
    m_barStatus.Create(this);
    static const UINT kPanes[] = {ID_SEPARATOR};
    m_barStatus.SetIndicators(kPanes, 1);
    m_ctrlGrid.SetCols(5);
    m_ctrlGrid.SetRows(1);
    Trap("UserControl_Initialize", [&] { LayOut(); });
    m_SSTab.SetPageControls(0, PageIds(0));
    m_SSTab.SetPageControls(1, PageIds(1));
    m_SSTab.SetCurSel(0);
    // MaxLength: 3 for the octet boxes, 2 for the MAC boxes.
    for (const SurfaceRow& row : SurfaceRows()) {
        const int id = row.control.id;
        if (row.control.kind == plat::Ctl::Edit && id != IDC_TXTCOMMUNICATION)
            static_cast<CEdit*>(GetDlgItem(id))->LimitText(id >= IDC_TXTMAC0 && id <= IDC_TXTMAC0 + 5 ? 2 : 3);
    }

    Trap("UserControl_Initialize", [&] {
        // 2. Buttons and members (3., the grid's one row and nine-row height, is in LayOut).
        GetDlgItem(IDC_CMDCANCEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_CMDASSIGN)->EnableWindow(FALSE);
        GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(FALSE);
        // 4. The scanner.
        plat::com::Check(plat::com::CreateInstanceByProgId("NetScan.CoboxScan", ICoboxScan::iid,
                                                           reinterpret_cast<void**>(&m_objScanner)));
    });
    m_bCreated = true;
    return FALSE;
}

void QelZunIPAdmin::LayOut() {
    // What the texts of both languages need, measured in the surface's font: the layout does not
    // change with the language.
    CClientDC dc(this);
    CFont* oldFont = dc.SelectObject(GetFont());
    const auto widest = [&](std::initializer_list<LONG> ids) {
        int width = 0;
        for (const LONG id : ids)
            for (const LONG offset : {0, 1000})
                width = std::max(width, int(dc.GetTextExtent(std::string_view(GetText(id + offset))).cx));
        return width;
    };
    const auto heightFor = [&](LONG id, int width) {
        int height = 0;
        for (const LONG offset : {0, 1000}) {
            const std::string text = GetText(id + offset);
            CRect box(0, 0, width, 0);
            dc.DrawText(text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            height = std::max(height, int(box.Height()));
        }
        return height;
    };
    constexpr int kGap = 6;  // between a label and its boxes

    // Tab 0: each column moves right as far as the labels before it need.
    const int labelsRoom = Px(kOctetLefts[0] - 60) - kGap;
    const int boxes = std::max(0, widest({440, 441, 447}) - labelsRoom);
    const int newLabelsRoom = Px(kNewOctetLefts[0] - 3180) - kGap;
    const int newBoxes = boxes + std::max(0, widest({442, 443, 448}) - newLabelsRoom);
    // Tab 1: the boxes move right as far as its labels need.
    const int macBoxes = std::max(0, widest({442, 446}) - (Px(kMacLefts[0] - 450) - kGap));
    // The surface grows wider when a tab's contents no longer fit its page.
    CRect display(0, 0, Px(6750), Px(1890));
    m_SSTab.AdjustRect(FALSE, &display);
    const int extraWidth = std::max({0, Px(kPanelLeft + 4755 + 1800) + newBoxes - int(display.right),
                                     Px(3990 + 1110) + macBoxes - int(display.right)});
    // The heading grows taller when its text needs more lines than the design gives.
    const int heading = std::max(0, heightFor(298, Px(5370) + extraWidth) - Px(1185));
    dc.SelectObject(oldFont);

    // The grid: one row, nine rows high (the heading row and eight device rows) inside its frame.
    const SurfaceRow* gridRow = nullptr;
    for (const SurfaceRow& row : SurfaceRows())
        if (row.part == Part::Grid) gridRow = &row;
    m_ctrlGrid.MoveWindow(Px(gridRow->left), Px(gridRow->top) + heading, Px(gridRow->width) + extraWidth, Px(gridRow->height));
    m_ctrlGrid.SetRow(0);
    m_ctrlGrid.SetCol(0);
    const int frame = Px(int(m_ctrlGrid.GetCellTop()));
    m_ctrlGrid.SetRows(2);  // a device row, to measure it
    m_lRowHeight = m_ctrlGrid.GetRowHeight(1);
    m_ctrlGrid.SetRows(1);
    const int gridHeight = 2 * frame + Px(int(m_ctrlGrid.GetRowHeight(0) + m_lRowHeight * 8));
    // Everything below the grid moves down when the heading or the grid need it.
    const int below = std::max(heading, Px(gridRow->top) + heading + gridHeight + 1 - Px(3660));

    // The tab pages begin below the tab's captions.
    const int pageTop = std::max(0, int(display.top) - Px(kPanelTop));

    const int width = Px(kSurfaceWidth) + extraWidth;
    const int height = Px(kSurfaceHeight) + below + pageTop;
    for (const SurfaceRow& row : SurfaceRows()) {
        CRect r(Px(row.left), Px(row.top), Px(row.left) + Px(row.width), Px(row.top) + Px(row.height));
        if (OnTab(row.part)) r.OffsetRect(Px(kTabLeft), Px(kTabTop) + below + pageTop);
        switch (row.part) {
            case Part::Heading: r.right += extraWidth; break;
            case Part::Picture: r.OffsetRect(extraWidth, 0); break;
            case Part::Grid: r = CRect(r.left, r.top + heading, r.right + extraWidth, r.top + heading + gridHeight); break;
            case Part::Legend: r.OffsetRect(0, below); break;
            case Part::Buttons: r.OffsetRect(0, below + pageTop); break;
            case Part::LegendText: r.OffsetRect(0, below); r.right += extraWidth; break;
            case Part::Tab: r = CRect(r.left, r.top + below, r.right + extraWidth, r.bottom + below + pageTop); break;
            // Each label column reaches up to its boxes.
            case Part::Labels: r.right += boxes; break;
            case Part::Boxes: r.OffsetRect(boxes, 0); break;
            case Part::NewLabels: r.OffsetRect(boxes, 0); r.right += newBoxes - boxes; break;
            case Part::NewBoxes: r.OffsetRect(newBoxes, 0); break;
            case Part::MacLabels: r.right += macBoxes; break;
            case Part::MacBoxes: r.OffsetRect(macBoxes, 0); break;
            case Part::Progress: r = CRect(0, height - Px(kStatusHeight) - Px(kProgressHeight), width, height - Px(kStatusHeight)); break;
            case Part::Icon: break;
        }
        GetDlgItem(row.control.id)->MoveWindow(&r, FALSE);
    }
    m_barStatus.MoveWindow(CRect(0, height - Px(kStatusHeight), width, height), FALSE);
    MoveWindow(0, 0, width, height);
}

void QelZunIPAdmin::OnTabChange(NMHDR*, LRESULT* result) {
    const int page = m_SSTab.GetCurSel();
    m_SSTab.ShowPage(1 - page, FALSE);
    m_SSTab.ShowPage(page, TRUE);
    if (result) *result = 0;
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
            m_col = std::make_unique<DeviceCollections>();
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
        // The cells' area lies inside the grid's frame: the columns fill it without a scroll bar.
        m_ctrlGrid.SetRow(0);
        m_ctrlGrid.SetCol(0);
        const long frameX = m_ctrlGrid.GetCellLeft(), frameY = m_ctrlGrid.GetCellTop();
        CRect grid;
        m_ctrlGrid.GetWindowRect(&grid);
        ScreenToClient(&grid);
        m_ctrlGrid.SetColWidth(4, grid.Width() * kTwipsPerPixel - 2 * frameX - used);
        // 2. Row 0 and the pictures; 3. the status icons in column 0 of the rows below the
        // titles, hidden.
        Picture(IDC_IMAGE1).SetPicture(NetworkPicture());
        Picture(IDC_MYCONSTPICTURE).SetPicture(IpNotSetPicture());
        Picture(IDC_MYCONSTPICTURE).SetToolTip("IP not set");
        for (int i = 0; i < 8; ++i) Picture(IDC_MYPICTURE0 + i).SetPicture(IpNotSetPicture());
        // Each icon as high as a device row allows, beside the row.
        const long headHeight = m_ctrlGrid.GetRowHeight(0);
        const int size = std::min(Px(270), Px(int(m_lRowHeight)) - 1);
        for (int i = 0; i < 8; ++i) {
            CWnd* icon = GetDlgItem(IDC_MYPICTURE0 + i);
            icon->ShowWindow(SW_HIDE);
            icon->MoveWindow(grid.left + Px(int(frameX)), grid.top + Px(int(frameY + headHeight + m_lRowHeight * i)), size, size);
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
    ShowStatus([this, textId] { return GetText(textId + GetLngOffset()); });
}

void QelZunIPAdmin::ShowStatus(std::function<std::string()> text) {
    m_statusText = std::move(text);
    m_barStatus.SetPaneText(0, m_statusText().c_str());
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
                    if (m_statusText) m_barStatus.SetPaneText(0, m_statusText().c_str());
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
        PutBackCommands();
        EnableIds(IDC_TXTNEWSNM, 4, !locked && m_bNewSNMEnabled);
        EnableIds(IDC_TXTNEWIP, 4, !locked && m_bNewIPEnabled);
    });
}

void QelZunIPAdmin::PutBackCommands() {
    GetDlgItem(IDC_CMDASSIGN)->EnableWindow(CommandsFree() && m_bAssignEnabled);
    GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(CommandsFree() && m_bAssignByMACEnabled);
    GetDlgItem(IDC_CMDSCAN)->EnableWindow(CommandsFree() && m_bScanEnabled);
}

QelZunIPAdmin::TrafficScope::~TrafficScope() {
    control.m_bTrafficRunning = false;
    if (!control.Done()) control.PutBackCommands();
}

bool QelZunIPAdmin::TrafficRefused(const char* procedure) {
    if (!m_bTrafficRunning) return false;
    Trace(2, 111, procedure, "Refused: a scan or an assignment is running");
    return true;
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
    ++m_nPrepareToReleaseCalls;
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
        ClearCollections();
        m_col.reset();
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
