// CModul0: the comm unit's block of the station printout: the interface table (service bus and
// fieldbus coupler 1), the backplane table and, for a PROFIBUS DP station, the DP block with the
// configuration string and its legend. Positions are logical units with y growing upward; the
// block is drawn downward from the y the caller passes.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "model/Modul0.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStringIds.h"
#include "platform/gdi/Dc.h"

namespace {

using model::ids::LoadText;

constexpr UINT kCentred = 7;
constexpr int kLeft = 140;
constexpr int kRight = 1840;
// The label cells are drawn with literal widths of 80 and 340, which must end on these edges: 140
// + 80 = 220 and 220 + 340 = 560. Moving an edge means changing those widths in every print method
// too.
constexpr int kSlotRight = 220;   // the slot column
constexpr int kTitleRight = 560;  // the Loop / TAG column; the value columns start here
constexpr int kRow = 50;
constexpr int kTitleHeight = 300;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kTitleGrey = RGB(224, 224, 224);
constexpr COLORREF kDpTitleGrey = RGB(240, 240, 240);
// The DP block: its title frame, the DP row, the remarks area.
constexpr int kDpFrame = 300;
constexpr int kRemarks = 100;
// Has to stay even, because PrintDpBlock prints the bytes in pairs and a pair may not straddle two
// rows.
constexpr int kCfgBytesPerRow = 32;
// Where the DP block's top lies below the y of PrintValues: right under the backplane row, or
// further down on a redundant station.
constexpr int kDpGapSingle = 50;
constexpr int kDpGapRedundant = 700;

// String ids of the printout texts.
constexpr UINT kBaudTexts = 64310;    // + index 0..6
constexpr UINT kParityTexts = 64320;  // + index 0, 1, 3
constexpr UINT kQelSupplies = 64405;  // + type 0..1
constexpr UINT kZunSupplies = 64410;  // + type 0..3
constexpr UINT kBusAddressLabel = 64127;
constexpr UINT kCommandClear = 64426;

// The text for an index is the string at `first` plus that index. An index outside `valid` gives
// an empty cell instead of some neighbouring string; with {0, 1, 3}, for example, 2 prints
// nothing. The check comes before the cast, so a negative index never becomes a string id.
CString TextOf(UINT first, int index, std::initializer_list<int> valid) {
    return std::find(valid.begin(), valid.end(), index) != valid.end() ? LoadText(first + UINT(index)) : CString();
}

// `format` must consume exactly one unsigned argument, as "%u" and "%X" do, since the value goes
// through a variable argument list.
CString Number(unsigned value, const char* format = "%u") {
    CString s;
    s.Format(format, value);
    return s;
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

// A column of a table: its width and up to two lines of text.
struct Column {
    int width;
    CString line1;
    // The defaults let a brace list stop after the first text. Of all the columns, only the title
    // of the switch-over time-out fills line3.
    CString line2 = CString();
    CString line3 = CString();
};

// Draws cells side by side from x, each from top to bottom; answers the x after the last.
int DrawCells(CModul& modul, CDC* pDC, int x, int top, int bottom, const std::vector<Column>& columns,
              BOOL vertical) {
    // The widths add up from left to right, so the caller can continue a row from the returned x.
    // Title and value rows line up only because both pass the same widths in the same order.
    for (const Column& c : columns) {
        modul.PrintTableCell(pDC, CRect(x, top, x + c.width, bottom), c.line1, c.line2, c.line3, vertical, kCentred);
        x += c.width;
    }
    return x;
}

// A title frame across the table: the frame in the 5-unit pen, the grey title areas in the
// 3-unit pen (the label column's lower band and the value columns' titles of width w).
void DrawTitleFrame(CDC* pDC, CPen& thick, CPen& medium, CBrush& grey, int top, int w) {
    // The outer frame needs the null brush, otherwise it would be filled. The grey brush is
    // selected only afterwards, for the two title areas. The medium pen and the grey brush stay
    // selected on return, and the caller has to put its old objects back.
    pDC->SelectObject(&thick);
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(kLeft, top, kRight, top - kTitleHeight);
    pDC->SelectObject(&medium);
    pDC->SelectObject(&grey);
    pDC->Rectangle(kLeft, top - 200, kTitleRight, top - kTitleHeight);
    pDC->Rectangle(kTitleRight, top, kTitleRight + w, top - kTitleHeight);
}

}  // namespace

// ---- the layout the drawing and the height share ---------------------------------------------

bool CModul0::HasDpBlock() const {
    // Bus mode bit 1 selects PROFIBUS, and an even PB mode one that includes DP: 0 (DP) and 2
    // (DP+FMS) have the block, while 1 (FMS) and 3 (PA) do not.
    return (m_bkParameter1.GetBusMode() & 0x02) != 0 && (m_bkParameter1.GetPbMode() & 0x01) == 0;
}

// Rounds up to whole rows: 32 bytes take one row, 33 take (33 + 31) / 32 = 2. An empty string
// still takes one row, so that its label has a place. GetPrintHeight and PrintDpBlock both use
// this count and so agree on the block's size.
int CModul0::GetConfigRows() const {
    int length = 0;
    m_bkParameter1.GetBuffer(length);
    // Every byte is printed: up to 96 within the DP limits take three rows.
    return std::max(1, (length + kCfgBytesPerRow - 1) / kCfgBytesPerRow);
}

int CModul0::GetDpBlockGap() const { return m_nRedundancy != 0 ? kDpGapRedundant : kDpGapSingle; }

int CModul0::GetPrintHeight(int* height) const {
    // The redundant unit asks for no room of its own; the primary's sum grows with r instead.
    if (m_bIsRedundant) return 0;
    const int r = m_nRedundancy;
    int h = 300;
    if ((m_bkParameter1.GetBusMode() & 0x02) != 0) {
        if (HasDpBlock()) {
            // 450 is the DP block without its configuration rows: title frame 300, DP row 50 and
            // remarks 100. It must follow what PrintDpBlock draws. A single station with 40
            // configuration bytes comes to 300 + 450 + 2 * 50 + 200 = 1050; with r = 1 the gap
            // adds 700 - 50 - 50 = 600 and the last term becomes 400, giving 1850.
            h += 450 + GetConfigRows() * kRow;
            // The DP block of a redundant station lies further down than right under the
            // backplane rows; the page break must see that room too.
            h += GetDpBlockGap() - kDpGapSingle - r * kRow;
        }
        // `height` is only read here: the caller's extra room, counted for PROFIBUS stations
        // alone. It may be null.
        if (height != nullptr) h += *height;
    }
    return h + (r + 1) * 200;
}

// ---- titles ----------------------------------------------------------------------------------

int CModul0::PrintParameters(CDC* pDC, int y, int flags) {
    using namespace model::ids;
    // Draws only the title frames and returns how far down they reach. PrintValues computes its
    // row positions back from a y lowered by that amount, so the distances in the two methods have
    // to change together.
    const int r = m_nRedundancy;
    CPen thin(PS_SOLID, 1, kBlack), medium(PS_SOLID, 3, kBlack), thick(PS_SOLID, 5, kBlack);
    CBrush grey(kTitleGrey);
    CFont vertical, upright, label, labelBold;
    CModul::CreatePrintFont(vertical, 30, -900);
    CModul::CreatePrintFont(upright, 30);
    CModul::CreatePrintFont(label, 34);
    CModul::CreatePrintFont(labelBold, 34, 0, FW_SEMIBOLD);
    // The brush is fetched without selecting another, because DrawTitleFrame is the first to
    // replace it. Pens, fonts and brushes here are locals, and GDI objects must be out of the
    // device context before they are destroyed, hence the restoring at the end.
    CBrush* oldBrush = pDC->GetCurrentBrush();
    CPen* oldPen = pDC->SelectObject(&thin);
    CFont* oldFont = pDC->SelectObject(&labelBold);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextAlign(TA_BASELINE | TA_CENTER);

    // Type variant 11 is Modbus TCP. Its address column is 250 wide instead of 100 to hold a
    // dotted IP address, which is why the table grows from 810 to 960.
    const bool tcp = m_wTyp % 100 == 11;
    const bool zun = m_bZun != FALSE;

    // Interface table.
    int w = tcp ? 960 : 810;
    if (zun) w += 100;
    DrawTitleFrame(pDC, thick, medium, grey, y, w);
    pDC->SelectObject(&labelBold);
    // The upper 200 units of the label column name the unit; the grey band of 100 below them takes
    // the Slot and Loop / TAG headings.
    PrintTableCell(pDC, CRect(kLeft, y, kTitleRight, y - 200), m_bIsRedundant ? CString("red.") : m_strDevice,
                   CString(), CString(), FALSE, kCentred);
    pDC->SelectObject(&upright);
    DrawCells(*this, pDC, kLeft, y - 200, y - kTitleHeight, {{80, LoadText(kSlot)}, {340, LoadText(kLoop), LoadText(kTagNo)}},
              FALSE);
    pDC->SelectObject(&vertical);
    CString busAddress = LoadText(kBusAddressLabel);
    // Drops the label's last character. The max keeps the count from going negative when the
    // loaded text is empty.
    busAddress = busAddress.Left(std::max(0, busAddress.GetLength() - 1));
    // These widths must add up to w, the width of the grey area already drawn: 100 + 100 + 180 +
    // 100 + 100 + 130 + 100 = 810, with 150 more for TCP and 100 more for the Zun temperature
    // class. PrintValues repeats them for its rows.
    std::vector<Column> columns = {
        {100, "Connector"},
        {100, "Status", "active / inactive"},
        {180, "Bus"},
        {tcp ? 250 : 100, busAddress},
        {100, "Baud Rate"},
        {130, "Parity"},
        {100, "cable"},
    };
    if (zun) columns.push_back({100, "Temperature class", "T4 / T6"});
    DrawCells(*this, pDC, kTitleRight, y, y - kTitleHeight, columns, TRUE);

    // Backplane table.
    if ((flags & 0x01) == 0) {
        // Leaves room for the interface rows between the two frames: with r = 0 this frame starts
        // 450 below y, 150 under the first one; with r = 1 it starts 600 below, so that the
        // redundant unit's two rows fit as well. The width 1030 is the sum of the column widths
        // below.
        const int top = y - (r + 3) * kTitleHeight / 2;
        DrawTitleFrame(pDC, thick, medium, grey, top, 1030);
        pDC->SelectObject(&upright);
        DrawCells(*this, pDC, kLeft, top - 200, top - kTitleHeight,
                  {{80, LoadText(kSlot)}, {340, LoadText(kLoop), LoadText(kTagNo)}}, FALSE);
        pDC->SelectObject(&vertical);
        DrawCells(*this, pDC, kTitleRight, top, top - kTitleHeight,
                  {
                      {180, "kind of backplane"},
                      {70, "max. I/O slot"},
                      {130, "supply unit type"},
                      {260, "plant/controlled", "power supplies"},
                      {130, "Bus Time Out", "for Outputs"},
                      {130, "Bus Time Out", "for auto-redund.", "switch over"},
                      {130, "Redundancy mode"},
                  },
                  TRUE);
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldFont);
    pDC->SelectObject(oldBrush);  // the grey brush ends with this call
    // This is the bottom edge of the backplane frame: 750 for r = 0 (450 + 300) and 900 for r = 1
    // (600 + 300). The value is the same when flag 0x01 leaves that frame out.
    return (r + 5) * kTitleHeight / 2;
}

// ---- rows ------------------------------------------------------------------------------------

CString CModul0::GetBackplaneText() const {
    // On the Zun line only type 0 has a name of its own; the other types are told apart by slot
    // count, below 24 or not, and by redundancy. The redundant unit counts as redundant even if
    // its own m_nRedundancy is 0.
    if (m_bZun) {
        if (m_nBackplaneType == 0) return "Zun 7710";
        const bool redundant = m_nRedundancy != 0 || m_bIsRedundant;
        if (m_nSlotCount < 24) return redundant ? "Zun 7735" : "Zun 7733";
        return redundant ? "Zun 7775" : "Zun 7773";
    }
    // The default covers type 1 as well as any value without a case.
    switch (m_nBackplaneType) {
        case 0: return "Qel 7301/1";
        case 2: return "Qel 7333/35";
        case 3: return "Qel 7337/39";
        case 4: return "Qel 7353/55";
        case 5: return "Qel 7357";
        default: return "Qel 7305/01";
    }
}

CString CModul0::GetPowerSupplyText() const {
    if (!m_bZun && m_nPowerSupplyType == 0) return CString();
    CString text;
    // Bits 0 to 5 of the power code stand for supplies N1 to N6, and a clear bit keeps its place
    // as dashes. Code 5 gives "N1,--,N3,--,--,--,", trailing comma included.
    for (int i = 0; i < 6; ++i) {
        if (m_nPowerCode & (1 << i)) {
            text.AppendFormat("N%d,", i + 1);
        } else {
            text += "--,";
        }
    }
    return text;
}

CString CModul0::GetBusKindText() const {
    if ((m_bkParameter1.GetBusMode() & 0x02) == 0) return m_wTyp % 100 == 11 ? "ModBus-TCP" : "ModBus";
    switch (m_bkParameter1.GetPbMode()) {
        case 1: return "Profi/FMS";
        case 2: return "Profi/DP+FMS";
        case 3: return "Profi/PA";
        default: return "Profi/DP";
    }
}

int CModul0::PrintValues(CDC* pDC, int y, int flags) {
    // Flag 0x10 suppresses the whole output, and the returned 0 tells the caller that no room was
    // used.
    if ((flags & 0x10) != 0) return 0;
    const int r = m_nRedundancy;
    CPen thin(PS_SOLID, 1, kBlack), medium(PS_SOLID, 3, kBlack);
    CBrush grey(kDpTitleGrey);
    CFont vertical, upright;
    CModul::CreatePrintFont(vertical, 30, -900);
    CModul::CreatePrintFont(upright, 30);
    CBrush* oldBrush = pDC->GetCurrentBrush();
    CPen* oldPen = pDC->SelectObject(&medium);
    CFont* oldFont = pDC->SelectObject(&upright);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextAlign(TA_BASELINE | TA_CENTER);

    const bool tcp = m_wTyp % 100 == 11;
    // On the Qel line the redundant unit is shown one slot further on, while a Zun unit keeps its
    // number: slot 0 prints as "1-red" or "0-red". The text must be complete before slotAndTag is
    // called, because the lambda refers to it.
    CString slot = Number(unsigned(m_wSlot) + (m_bIsRedundant && !m_bZun ? 1u : 0u));
    if (m_bIsRedundant) slot += "-red";
    auto slotAndTag = [&](int top, int bottom) {
        DrawCells(*this, pDC, kLeft, top, bottom, {{80, slot}}, FALSE);
        PrintTableCellFitted(pDC, CRect(kSlotRight, top, kTitleRight, bottom), m_strTagNo, 30);
    };
    auto rowLine = [&](int atY, int fromX = kLeft, int toX = kRight) {
        pDC->MoveTo(fromX, atY);
        pDC->LineTo(toX, atY);
    };
    auto leftBorder = [&](int top, int bottom) {
        pDC->MoveTo(kLeft, top);
        pDC->LineTo(kLeft, bottom);
    };

    // The two interface rows, below the interface frame that PrintParameters drew above y. The
    // redundant unit, printed at the primary's y, places them as a unit without redundancy: below
    // the primary's rows and above the backplane frame (its copy may carry the station's
    // redundancy, which would put them onto the primary's).
    const int rowsR = m_bIsRedundant ? 0 : r;
    // Climbs back from y to the interface frame's lower edge. If the titles began at Y, then y is
    // Y - 750 for r = 0, and 450 above it is Y - 300; for r = 1, y is Y - 900 and 600 above it is
    // again Y - 300. The redundant unit of that station always uses 450, so its rows start at Y -
    // 450, under the primary's, which end at Y - 400, and end at Y - 550, above the backplane
    // frame at Y - 600.
    const int rows = y + (rowsR * kTitleHeight + 900) / 2;
    slotAndTag(rows, rows - 2 * kRow);
    // The address gets bit 7 by OR, so one that already carries it is unchanged: 5 and 133 both
    // print as 133. Baud indexes above 6 leave their cell empty.
    DrawCells(*this, pDC, kTitleRight, rows, rows - kRow,
              {{100, "PC"},
               {100, "active"},
               {180, CString()},
               {tcp ? 250 : 100, Number(unsigned(m_nPcBusAddress | (m_bIsRedundant ? 0x80 : 0)))},
               {100, TextOf(kBaudTexts, m_nPcBaud, {0, 1, 2, 3, 4, 5, 6})},
               {130, TextOf(kParityTexts, m_nPcParity, {0, 1, 3})}},
              FALSE);
    std::vector<Column> fieldbus;
    // An inactive coupler still gets all its cells, blank but equally wide, so that the cable cell
    // after them starts at the same x.
    if (m_bkParameter1.GetStatus() != 0) {
        CString address;
        const DWORD ip = m_bkParameter1.GetIpAddress();
        if (tcp) {
            address.Format("%d.%d.%d.%d", int((ip >> 24) & 0xFF), int((ip >> 16) & 0xFF), int((ip >> 8) & 0xFF),
                           int(ip & 0xFF));
        } else {
            address = Number(m_bkParameter1.GetBusAddress());
        }
        fieldbus = {{100, "FBC 1"},
                    {100, "active"},
                    {180, GetBusKindText()},
                    {tcp ? 250 : 100, address},
                    {100, tcp ? CString() : TextOf(kBaudTexts, m_bkParameter1.GetBaud(), {0, 1, 2, 3, 4, 5, 6})},
                    {130, tcp ? CString() : TextOf(kParityTexts, m_bkParameter1.GetParity(), {0, 1, 3})}};
    } else {
        fieldbus = {{100, "FBC 1"}, {100, "inact"}, {180, CString()}, {tcp ? 250 : 100, CString()}, {100, CString()}, {130, CString()}};
    }
    int x = DrawCells(*this, pDC, kTitleRight, rows - kRow, rows - 2 * kRow, fieldbus, FALSE);
    // The cable and temperature class cells span both interface rows. The class is drawn for the
    // primary of a Zun station only, and x deliberately stays at the right edge of the cable cell
    // for the divider below.
    x = DrawCells(*this, pDC, x, rows, rows - 2 * kRow, {{100, "s.b."}}, FALSE);
    if (m_bZun && !m_bIsRedundant) DrawCells(*this, pDC, x, rows, rows - 2 * kRow, {{100, m_nTClass ? "T6" : "T4"}}, FALSE);
    leftBorder(rows, rows - 2 * kRow);
    // x - 100 is the left edge of the cable cell, so the line between the PC and FBC 1 rows stops
    // there and does not cut through the cell spanning both.
    rowLine(rows - kRow, kTitleRight, x - 100);
    rowLine(rows - 2 * kRow);

    // The backplane row.
    if ((flags & 0x01) == 0) {
        // Both units are printed with the same y, so the redundant one moves down a row to land
        // under the primary's.
        const int top = y - (m_bIsRedundant ? kRow : 0);
        slotAndTag(top, top - kRow);
        if (m_bIsRedundant) {
            DrawCells(*this, pDC, kTitleRight, top, top - kRow, {{820, "like primary"}}, FALSE);
        } else {
            // The switch-over time-out and the redundancy mode apply to redundant stations only,
            // the time-out just for type variant 3. Bus mode bit 0 chooses between line and
            // application redundancy. Blank cells keep their width, so the row still matches the
            // 1030 units of titles.
            const bool redundantStation = m_nRedundancy != 0;
            const UINT supplies = m_bZun ? kZunSupplies : kQelSupplies;
            DrawCells(*this, pDC, kTitleRight, top, top - kRow,
                      {{180, GetBackplaneText()},
                       {70, Number(unsigned(m_nSlotCount))},
                       {130, m_bZun ? TextOf(supplies, m_nPowerSupplyType, {0, 1, 2, 3})
                                    : TextOf(supplies, m_nPowerSupplyType, {0, 1})},
                       {260, GetPowerSupplyText()},
                       {130, Number(unsigned(m_nBusTimeOut))},
                       {130, redundantStation && m_wTyp % 100 == 3 ? Number(unsigned(m_nBusTimeRed)) : CString()},
                       {130, redundantStation ? CString((m_bkParameter1.GetBusMode() & 0x01) ? "Line" : "Applicat.")
                                              : CString()}},
                      FALSE);
        }
        leftBorder(top, top - kRow);
        rowLine(top - kRow);
    }
    int height = (r + 1) * 100 / 2;

    // Flag 0x10 has already returned above, so here the mask leaves the block out when flag 0x01
    // has dropped the backplane table. The redundant unit never prints the block; it appears once,
    // with the primary.
    if (!m_bIsRedundant && (flags & 0x11) == 0 && HasDpBlock()) {
        const int gap = GetDpBlockGap();
        // The block hangs at a fixed gap below y, so the height counts from there and not from the
        // last backplane row: with r = 1 it is 700 plus the block, not 100 plus the block.
        height = std::max(height, gap) + PrintDpBlock(pDC, y - gap, medium, thin, grey, vertical, upright);
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldFont);
    pDC->SelectObject(oldBrush);
    return height;
}

int CModul0::PrintDpBlock(CDC* pDC, int top, CPen& medium, CPen& thin, CBrush& grey, CFont& vertical,
                          CFont& upright) {
    // Works with the caller's pens, brush and fonts and leaves its own selections in the device
    // context; PrintValues restores them afterwards. The returned height is 450 plus 50 for each
    // configuration row, the same sum that GetPrintHeight reserves.
    const CBkParameter& fbc = m_bkParameter1;
    const bool ext = fbc.GetExtDiag() != 0;
    const BYTE mode = fbc.GetDpMode();

    // Title frame.
    pDC->SelectObject(&medium);
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(kLeft, top, kRight, top - kDpFrame);
    pDC->SelectObject(&grey);
    pDC->Rectangle(kLeft, top - 200, kTitleRight, top - kDpFrame);
    // 610 is the sum of the seven fixed columns below; the two extended diagnosis columns add 100
    // each. Titles, values and this width have to be changed together.
    pDC->Rectangle(kTitleRight, top, kTitleRight + 610 + (ext ? 200 : 0), top - kDpFrame);
    pDC->SelectObject(&thin);
    pDC->SelectObject(&upright);
    DrawCells(*this, pDC, kSlotRight, top - 200, top - kDpFrame, {{340, "Profibus-DP"}}, FALSE);
    std::vector<Column> titles = {
        {70, "module status"},
        {100, "command+status"},
        {100, "Suppress DP-", LoadText(kCommandClear)},
        {70, "packed data"},
        {100, "by module/block"},
        {70, "parameter byte (hex)"},
        {100, "Advanced DP-", "Bus Control"},
    };
    if (ext) {
        titles.push_back({100, "Diagnosis", "module offset"});
        titles.push_back({100, "Additional module ", "related diagnosis"});
    }
    pDC->SelectObject(&vertical);
    DrawCells(*this, pDC, kTitleRight, top, top - kDpFrame, titles, TRUE);

    // The DP row.
    int y = top - kDpFrame;
    pDC->SelectObject(&upright);
    // One value for each title, in the same order and width. Most are single bits of the DP mode
    // byte, which is also printed whole in hexadecimal: the default 0xE0 has bits 5 to 7 set and
    // so reads no, no, no, no, mod, E0.
    std::vector<Column> values = {
        {70, YesNo(mode & 0x01)},
        {100, YesNo(mode & 0x02)},
        {100, YesNo(mode & 0x08)},
        {70, YesNo(mode & 0x10)},
        {100, (mode & 0x20) ? "mod" : "block"},
        {70, Number(mode, "%X")},
        {100, YesNo(fbc.GetAddBusCheck() != 0)},
    };
    if (ext) {
        values.push_back({100, Number(unsigned(fbc.GetDiagModulOffset()))});
        values.push_back({100, YesNo(fbc.GetAddModulDiag() != 0)});
    }
    DrawCells(*this, pDC, kSlotRight, y, y - kRow, {{340, "DP-Paramter"}}, FALSE);
    DrawCells(*this, pDC, kTitleRight, y, y - kRow, values, FALSE);
    y -= kRow;
    int height = kDpFrame + kRow;

    // The configuration string, 32 bytes a row, as many rows as it needs.
    int length = 0;
    const BYTE* bytes = fbc.GetBuffer(length);
    const int cfgRows = GetConfigRows();
    pDC->MoveTo(kLeft, y);
    pDC->LineTo(kRight, y);
    DrawCells(*this, pDC, kSlotRight, y, y - cfgRows * kRow, {{340, "configuration string"}}, FALSE);
    for (int row = 0; row < cfgRows; ++row) {
        CString text;
        for (int i = row * kCfgBytesPerRow; i < std::min(length, (row + 1) * kCfgBytesPerRow); i += 2) {
            // An odd string is filled up with 00 in its last pair, which also avoids reading
            // behind the last byte: three bytes 11 22 33 print as "1122 3300". The final 00 is not
            // part of the configuration.
            text.AppendFormat("%02x%02x ", unsigned(bytes[i]), unsigned(i + 1 < length ? bytes[i + 1] : 0));
        }
        PrintTableCell(pDC, CRect(kTitleRight, y - row * kRow, kRight, y - (row + 1) * kRow), text, CString(),
                       CString(), FALSE, kCentred);
    }
    y -= cfgRows * kRow;
    height += cfgRows * kRow;

    // The legend.
    pDC->MoveTo(kLeft, y);
    pDC->LineTo(kRight, y);
    DrawCells(*this, pDC, kSlotRight, y, y - kRemarks, {{340, "Remarks:"}}, FALSE);
    std::vector<CString> lines;
    // Counts the status bytes that precede the module descriptions, so that the legend can number
    // them. The module status byte comes first when both are present; a global status byte alone
    // moves up to byte 1.
    int statusBytes = 0;
    if (mode & 0x01) {
        CString line = "byte 1 = module status byte";
        statusBytes = 1;
        if (mode & 0x02) {
            line += "      byte 2 = global status byte";
            statusBytes = 2;
        }
        lines.push_back(line);
    } else if (mode & 0x02) {
        lines.push_back("byte 1 = global status byte");
        statusBytes = 1;
    }
    lines.push_back("             BIT 3-0 = Length+1, BIT 4 = input, BIT 5 = output, BIT 6 = word(1)/byte(0), BIT 7 = 0");
    // n is the first byte that describes a module, and n - 1 is what to subtract from a byte
    // number to get its slot. With both status bits set the text starts at byte 3 and says (n-2),
    // so byte 3 belongs to slot 1; with neither it starts at byte 1 and says (n-0).
    const int n = statusBytes + 1;
    CString modules;
    modules.Format("byte %d - %d = data description of module at slot (n-%d).", n,
                   std::min(length, fbc.GetLastSlot()), n - 1);
    if (statusBytes > 0) modules += " (s. status)";
    lines.push_back(modules);
    // A third of the area per line, less a twentieth as margin, text left-aligned.
    const int lineHeight = kRemarks / 3;
    // The cells are drawn centred, so the old alignment is kept and put back after the legend.
    const UINT oldAlign = pDC->SetTextAlign(TA_BASELINE | TA_LEFT);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    const CRect area(kTitleRight, y, kRight, y - kRemarks);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Baseline alignment needs the font's ascent taken off the line's top, and y grows upward,
        // so every distance is subtracted. With an ascent of 24 the baselines lie 29, 62 and 95
        // below y. There are at most three lines, one for the status bytes and two fixed ones,
        // which matches the division by three.
        const int baseline = y - kRemarks / 20 - int(i) * lineHeight - tm.tmAscent;
        pDC->ExtTextOut(kTitleRight + 10, baseline, ETO_CLIPPED, &area, lines[i], nullptr);
    }
    pDC->SetTextAlign(oldAlign);
    height += kRemarks;
    return height;
}
