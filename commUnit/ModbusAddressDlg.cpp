/*
 * Lays the modules of a station out on an input and an output address grid and lets the user drag
 * blocks to other rows. Edits go to a work list of module copies; the grids hold the positions of
 * the area on show until TakeGridAddresses reads them back, on a change of area and in OnOK, which
 * then updates the real modules. A drag starts in PressBlock, which waits in DoDragDrop while
 * DragOver judges each target and Drop pastes the block, and then clears the rows left behind. The
 * anchor, end, press and last-over rows are shared by these steps.
 */
#include "commUnit/ModbusAddressDlg.h"

#include <algorithm>
#include <cstdlib>

#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "platform/base/Trace.h"
#include "platform/ui/Controls.h"

namespace {

using model::ids::LoadText;

using namespace commUnit;

// In twips, like the row heights that VisibleRows divides by 15: 850 is about 56 pixels.
constexpr int kWidths[kMapCols] = {850, 400, 600, 2300, 700};
constexpr UINT kHeadings = 63874;  // + column
constexpr UINT IDS_RESERVED = 62185;
constexpr UINT IDS_GLOBAL_STATUS = 65315;
constexpr UINT IDS_GLOBAL_COMMAND = 65316;
constexpr UINT IDS_INPUT_REGISTER = 63870;
constexpr UINT IDS_INPUT_STATUS = 63871;
constexpr UINT IDS_COILS = 63872;
constexpr UINT IDS_HOLDING_REGISTER = 63873;
constexpr int kColSlot = 1;
constexpr int kColTag = 3;
constexpr int kLastCol = 4;
constexpr int kScrollEvents = 10;

CString Number(unsigned value) {
    CString s;
    s.Format("%u", value);
    return s;
}

const plat::DialogTemplate kTemplate = {
    IDD_MODBUS_ADDRESSES,
    "MODBUS addresses",
    {0, 0, 484, 262},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_MB_LABEL_IN, "", {7, 7, 150, 8}},
        {plat::Ctl::Static, IDC_MB_LABEL_OUT, "", {245, 7, 150, 8}},
        {plat::Ctl::Grid, IDC_MB_GRID_IN, "", {7, 18, 232, 196}, WS_VSCROLL},
        {plat::Ctl::Grid, IDC_MB_GRID_OUT, "", {245, 18, 232, 196}, WS_VSCROLL},
        {plat::Ctl::Static, IDC_MB_WARNING, "", {7, 218, 470, 8}, plat::kHidden},
        {plat::Ctl::GroupBox, IDC_STATIC, "Addressing", {7, 228, 106, 28}},
        {plat::Ctl::RadioButton, IDC_MB_DIRECT, "direct", {13, 240, 40, 10}, WS_GROUP},
        {plat::Ctl::RadioButton, IDC_MB_MODICON, "MODICON", {56, 240, 52, 10}},
        {plat::Ctl::GroupBox, IDC_STATIC, "Area", {119, 228, 96, 28}},
        {plat::Ctl::RadioButton, IDC_MB_BINARY, "binary", {125, 240, 40, 10}, WS_GROUP},
        {plat::Ctl::RadioButton, IDC_MB_ANALOG, "analog", {168, 240, 42, 10}},
        {plat::Ctl::PushButton, IDC_MB_AUTO, "auto marshalling", {245, 238, 80, 14}},
        {plat::Ctl::DefPushButton, IDOK, "OK", {372, 238, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {427, 238, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegister(kTemplate);

}  // namespace

namespace commUnit {

// A binary row is one byte and its offset is the row number. Analog rows are registers of two
// bytes starting at offset 65: 65 gives row 1, 66 and 67 give row 2. An analog offset below 65
// gives row 0, the heading, which FillGrids treats as not fitting.
int OffsetToRow(int offset, bool analog) {
    if (!analog) return offset;
    return offset < 65 ? 0 : ((offset - 64) >> 1) + 1;
}

// Undoes OffsetToRow for odd analog offsets: row 2 gives 67. An even offset such as 66 also sits
// on row 2 and therefore comes back as 67.
int RowToOffset(int row, bool analog) { return analog ? 2 * row + 63 : row; }

// Row 1 reads 0 for direct analog, 30001 or 40001 for MODICON analog, 0-7 for direct binary, and
// 10001-10008 or 1-8 for MODICON binary inputs or outputs. The row must be at least 1, since r is
// unsigned and the direct forms subtract from it.
CString AddressLabel(int row, bool outputs, bool analog, bool modicon) {
    CString s;
    const unsigned r = unsigned(row);
    if (analog) {
        s.Format("%u", modicon ? r + (outputs ? 40000 : 30000) : r - 1);
    } else if (!modicon) {
        s.Format("%u-%u", 8 * r - 8, 8 * r - 1);
    } else if (outputs) {
        s.Format("%u-%u", 8 * r - 7, 8 * r);
    } else {
        s.Format("%u-%u", 8 * r + 9993, 8 * r + 10000);
    }
    return s;
}

}  // namespace commUnit

BEGIN_MESSAGE_MAP(CDlgModbusAdress, CDialog)
ON_BN_CLICKED(IDC_MB_DIRECT, OnDirect)
ON_BN_CLICKED(IDC_MB_MODICON, OnModicon)
ON_BN_CLICKED(IDC_MB_BINARY, OnBinary)
ON_BN_CLICKED(IDC_MB_ANALOG, OnAnalog)
ON_BN_CLICKED(IDC_MB_AUTO, OnAutoMarshalling)
ON_NOTIFY(plat::GN_MOUSEDOWN, IDC_MB_GRID_IN, OnMouseDownMsflexgridIn)
ON_NOTIFY(plat::GN_MOUSEDOWN, IDC_MB_GRID_OUT, OnMouseDownMsflexgridOut)
ON_NOTIFY(plat::GN_MOUSEUP, IDC_MB_GRID_IN, OnMouseUpMsflexgrid)
ON_NOTIFY(plat::GN_MOUSEUP, IDC_MB_GRID_OUT, OnMouseUpMsflexgrid)
ON_NOTIFY(plat::GN_OLEDRAGOVER, IDC_MB_GRID_IN, OnOLEDragOverMsflexgridIn)
ON_NOTIFY(plat::GN_OLEDRAGOVER, IDC_MB_GRID_OUT, OnOLEDragOverMsflexgridOut)
ON_NOTIFY(plat::GN_OLEDRAGDROP, IDC_MB_GRID_IN, OnOLEDragDropMsflexgridIn)
ON_NOTIFY(plat::GN_OLEDRAGDROP, IDC_MB_GRID_OUT, OnOLEDragDropMsflexgridOut)
ON_NOTIFY(plat::GN_SELCHANGE, IDC_MB_GRID_IN, OnSelChangeMsflexgridIn)
ON_NOTIFY(plat::GN_SELCHANGE, IDC_MB_GRID_OUT, OnSelChangeMsflexgridOut)
END_MESSAGE_MAP()

CDlgModbusAdress::CDlgModbusAdress(CWnd* pParent, CModulList* pModulList, CModul* pModul, const int* pAddressMode)
    : CDialog(IDD_MODBUS_ADDRESSES, pParent),
      m_pWorkList(new CModulList),
      m_pModulList(pModulList),
      m_pModul(pModul),
      m_nAddressMode(pAddressMode != nullptr ? *pAddressMode : 0) {
    // A station may have no comm unit, so the pointer is tested before it is asked.
    const CModul0* unit = pModulList->GetCommUnit();
    m_pWorkList->AppendCopies(*pModulList, unit != nullptr && unit->IsZun());
}

CDlgModbusAdress::~CDlgModbusAdress() {
    // The dialog owns the work list and empties it before deleting it, after OK and Cancel alike.
    // The station's own list is left alone.
    m_pWorkList->DeleteAll();
    delete m_pWorkList;
}

void CDlgModbusAdress::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MB_GRID_IN, m_gridIn);
    DDX_Control(pDX, IDC_MB_GRID_OUT, m_gridOut);
}

BOOL CDlgModbusAdress::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    for (CMSFlexGrid* grid : {&m_gridIn, &m_gridOut}) {
        grid->SetCols(kMapCols);
        for (int c = 0; c < kMapCols; ++c) {
            grid->SetColWidth(c, kWidths[c]);
            grid->SetTextMatrix(0, c, LoadText(kHeadings + UINT(c)));
        }
    }
    BOOL defaultFocus = TRUE;
    if (m_pModul != nullptr) {
        // A module may have no channels; it then counts as an input module unless it is the comm
        // unit.
        CChannel* first = m_pModul->GetChannelCount() > 0 ? m_pModul->GetChannel(0) : nullptr;
        const bool outputs = m_pModul->IsKindOf(RUNTIME_CLASS(CModul0)) || (first != nullptr && first->IsOutput());
        GotoDlgCtrl(outputs ? &m_gridOut : &m_gridIn);
        // The focus has been set here, and a dialog reports that by returning FALSE; otherwise the
        // system would move it to the first control.
        defaultFocus = FALSE;
    }
    CheckRadioButton(IDC_MB_DIRECT, IDC_MB_MODICON, IDC_MB_DIRECT + (m_nAddressMode & 1));
    const bool binary = m_pModul == nullptr || m_pModul->GetBinChannelCount() != 0;
    CheckRadioButton(IDC_MB_BINARY, IDC_MB_ANALOG, binary ? IDC_MB_BINARY : IDC_MB_ANALOG);
    // Checking a radio button from code sends no click, so the handler is called directly. With
    // m_bInit still set it skips TakeGridAddresses, as the grids hold nothing to take yet.
    if (binary) {
        OnBinary();
    } else {
        OnAnalog();
    }
    for (CMSFlexGrid* grid : {&m_gridIn, &m_gridOut}) {
        // Puts the last selected row at the bottom of the view: row 40 with 15 visible rows gives
        // a top row of 26. Row 1 is the lowest top row, because row 0 is the heading.
        const int top = int(grid->GetRowSel()) - VisibleRows(*grid) + 1;
        grid->SetTopRow(top > 1 ? top : 1);
    }
    // From here on a change of area first saves the grid rows, and FillGrids no longer selects the
    // module the dialog was opened for.
    m_bInit = FALSE;
    return defaultFocus;
}

int CDlgModbusAdress::VisibleRows(CMSFlexGrid& grid) {
    CRect client;
    grid.GetClientRect(&client);
    const int twipsPerPixel = 15;
    const int heading = int(grid.GetRowHeight(0)) / twipsPerPixel;
    // At least 1, so that the division below cannot be by zero.
    const int row = std::max(1, int(grid.GetRowHeight(1)) / twipsPerPixel);
    return std::max(1, (client.Height() - heading) / row);
}

void CDlgModbusAdress::OnDirect() {
    m_nAddressMode = 0;
    // Only the labels change with the mode; the blocks keep their rows and so their offsets.
    FillAddressColumn();
}

void CDlgModbusAdress::OnModicon() {
    m_nAddressMode = 1;
    FillAddressColumn();
}

void CDlgModbusAdress::OnBinary() {
    // The positions must be taken while the grids still show the analog rows, since FillGrids
    // clears them. The area is passed along because it decides how a row becomes an offset.
    if (!m_bInit && m_nArea == 1) TakeGridAddresses(1);
    m_nArea = 0;
    FillGrids();
}

void CDlgModbusAdress::OnAnalog() {
    if (!m_bInit && m_nArea == 0) TakeGridAddresses(0);
    m_nArea = 1;
    FillGrids();
}

void CDlgModbusAdress::FillAddressColumn() {
    for (const Side* side : {&m_in, &m_out}) {
        for (long r = 1; r < side->grid->GetRows(); ++r) {
            side->grid->SetTextMatrix(r, 0, AddressLabel(int(r), side->outputs, IsAnalog(), m_nAddressMode == 1));
        }
    }
}

void CDlgModbusAdress::ClearRows(CMSFlexGrid& grid, int first, int last) {
    // Row 0 and column 0 are spared, so the headings and the address labels stay.
    for (int r = std::max(1, first); r <= last && r < grid.GetRows(); ++r) {
        for (int c = 1; c < grid.GetCols(); ++c) grid.SetTextMatrix(r, c, "");
    }
}

// Rebuilds both grids from the work list for the current area. Positions changed by dragging are
// lost unless TakeGridAddresses ran before.
void CDlgModbusAdress::FillGrids() {
    for (CMSFlexGrid* grid : {&m_gridIn, &m_gridOut}) {
        ClearRows(*grid, 1, int(grid->GetRows()) - 1);
        grid->SetRows(IsAnalog() ? kAnalogRows : kBinaryRows);
    }
    SetDlgItemText(IDC_MB_LABEL_IN, LoadText(IsAnalog() ? IDS_INPUT_REGISTER : IDS_INPUT_STATUS));
    SetDlgItemText(IDC_MB_LABEL_OUT, LoadText(IsAnalog() ? IDS_HOLDING_REGISTER : IDS_COILS));
    FillAddressColumn();

    CString leftOut;
    for (POSITION pos = m_pWorkList->GetHeadPosition(); pos != nullptr;) {
        CModul* modul = m_pWorkList->GetNext(pos);
        const bool isUnit = modul->IsKindOf(RUNTIME_CLASS(CModul0));
        // The comm unit appears in the analog area even without analog channels, for its global
        // status and command. Redundant modules are kept out of that area.
        const bool taken = IsAnalog() ? (modul->GetNumOfAnaChannel() != 0 || isUnit) && !modul->IsRedundant()
                                      : modul->GetBinChannelCount() != 0;
        if (!taken) continue;
        const IoLength io = modul->GetIoLength();
        for (const Side* side : {&m_in, &m_out}) {
            const int offset = side->outputs ? modul->GetModbusAdressOut() : modul->GetMapOffsetIn();
            // Offset 0 means the module has no address on this side.
            if (offset == 0) continue;
            const int bytes = side->outputs ? io.output : io.input;
            // An analog row holds two bytes, rounded up, so 3 bytes take 2 rows; a binary row
            // holds one. A block with no bytes still takes one row, so that it can be seen and
            // dragged. For example, analog offset 69 with 4 bytes covers rows 3 and 4.
            const int height = std::max(1, IsAnalog() ? (bytes + 1) / 2 : bytes);
            const int first = OffsetToRow(offset, IsAnalog());
            const int last = first + height - 1;
            CMSFlexGrid& grid = *side->grid;
            // A block from a file may lie outside the grid or on another block: it is not shown.
            bool fits = first >= 1 && last < grid.GetRows();
            // Blocks are placed in list order, so of two that overlap the earlier one is shown and
            // the later one is reported.
            for (int r = first; fits && r <= last; ++r) {
                for (int c = 1; c <= kLastCol && fits; ++c) fits = grid.GetTextMatrix(r, c).IsEmpty();
            }
            if (!fits) {
                // A block left out has no slot cell in the grid, so TakeGridAddresses passes it
                // over and its copy keeps the offset it had.
                leftOut.AppendFormat("%s%u %s", leftOut.IsEmpty() ? "" : ", ", unsigned(modul->GetSlot()),
                                     side->outputs ? "out" : "in");
                continue;
            }
            // Only the first row of a block carries the slot number; the rows after it carry just
            // the reserved text in the tag column. PressBlock finds the ends of a block by this
            // pattern, and TakeGridAddresses reads only rows with a slot.
            grid.SetTextMatrix(first, 1, Number(modul->GetSlot()));
            grid.SetTextMatrix(first, 2, modul->GetDevice());
            grid.SetTextMatrix(first, 3,
                               isUnit ? LoadText(side->outputs ? IDS_GLOBAL_COMMAND : IDS_GLOBAL_STATUS) : modul->GetTagNo());
            grid.SetTextMatrix(first, 4, Number(unsigned(modul->GetChannelCount())));
            for (int r = first + 1; r <= last; ++r) grid.SetTextMatrix(r, kColTag, LoadText(IDS_RESERVED));
            if (m_bInit && m_pModul != nullptr && modul->GetSlot() == m_pModul->GetSlot()) {
                // Row and column go first, because setting them collapses the selection to one
                // cell; the far corner is then set to stretch it over the block.
                grid.SetRow(first);
                grid.SetCol(1);
                grid.SetRowSel(last);
                grid.SetColSel(kLastCol);
            }
        }
    }
    SetDlgItemText(IDC_MB_WARNING, leftOut.IsEmpty() ? CString() : "Not shown (outside the map or on another block), slot: " + leftOut);
    GetDlgItem(IDC_MB_WARNING)->ShowWindow(leftOut.IsEmpty() ? SW_HIDE : SW_SHOW);
}

void CDlgModbusAdress::TakeGridAddresses(int area) {
    for (const Side* side : {&m_in, &m_out}) {
        for (long r = 1; r < side->grid->GetRows(); ++r) {
            const CString slot = side->grid->GetTextMatrix(r, kColSlot);
            // Empty rows and the reserved rows of a block are skipped, so the first row alone
            // gives the offset. Slot 4 on row 3 gets offset 69 in the analog area and 3 in the
            // binary one.
            if (slot.IsEmpty()) continue;
            CModul* modul = m_pWorkList->GetModulAtSlot(int(std::strtol(slot.GetString(), nullptr, 10)));
            if (modul == nullptr) continue;
            const int offset = RowToOffset(int(r), area == 1);
            if (side->outputs) {
                modul->SetMapOffsetOut(offset);
            } else {
                modul->SetMapOffsetIn(offset);
            }
        }
    }
}

void CDlgModbusAdress::OnAutoMarshalling() {
    // All offsets in both areas are cleared before the first module is mapped, so no old address
    // is left among the copies when mapping starts. Since only copies change, Cancel still drops
    // the result.
    for (POSITION pos = m_pWorkList->GetHeadPosition(); pos != nullptr;) {
        CModul* modul = m_pWorkList->GetNext(pos);
        modul->SetMapOffsetIn(0);
        modul->SetMapOffsetOut(0);
    }
    // The modules are mapped in list order, so sorting makes that the order of the slots.
    m_pWorkList->SortBySlot();
    for (POSITION pos = m_pWorkList->GetHeadPosition(); pos != nullptr;) m_pWorkList->InitializeModbusMapping(m_pWorkList->GetNext(pos));
    FillGrids();
}

// ---- pressing and dragging a block -----------------------------------------------------------

void CDlgModbusAdress::PressBlock(Side& side) {
    CMSFlexGrid& grid = *side.grid;
    TraceMessage(1, nullptr, 0, "CDlgModbusAdress::%s: Row = %u\r\n", side.name, unsigned(grid.GetRow()));
    TraceMessage(1, nullptr, 0, "CDlgModbusAdress::%s: RowSel = %u\r\n", side.name, unsigned(grid.GetRowSel()));
    TraceMessage(1, nullptr, 0, "CDlgModbusAdress::%s: MouseRow = %u\r\n", side.name, unsigned(grid.GetMouseRow()));
    side.scrollCount = 0;
    if (!side.outputs) m_nLastOverRow = 0;

    // The anchor is where the selection began and the end is where it was extended to, so the end
    // lies above the anchor after selecting upwards.
    int anchor = int(grid.GetRow());
    int end = int(grid.GetRowSel());
    const int press = int(grid.GetMouseRow());
    m_nAnchorRow = anchor;
    m_nEndRow = end;
    m_nPressRow = press;
    const auto cell = [&grid](int r, int c) { return grid.GetTextMatrix(r, c); };
    bool any = false;
    for (int r = std::min(anchor, end); r <= std::max(anchor, end) && !any; ++r) {
        for (int c = 1; c <= kLastCol && !any; ++c) any = !cell(r, c).IsEmpty();
    }
    // An empty selection or a press on the heading starts no drag.
    if (!any || press < 1) return;

    const int rows = int(grid.GetRows());
    // A row that belongs to the block above it: no slot, but text in the tag column.
    const auto continuation = [&](int r) { return cell(r, kColSlot).IsEmpty() && !cell(r, kColTag).IsEmpty(); };
    // Selected upwards: the end climbs to the row with the slot, and the anchor grows down over
    // the rest of its block.
    if (end < anchor) {
        if (continuation(end)) {
            while (end > 0 && cell(end, kColSlot).IsEmpty()) --end;
        }
        if (press < anchor) {
            while (anchor + 1 < rows && continuation(anchor + 1)) ++anchor;
        }
    } else {
        // Selected downwards or a single row. With a block on rows 5 to 7, a press on row 6 moves
        // the end to 7 and the anchor to 5, so the whole block is dragged.
        if (!cell(end, kColSlot).IsEmpty() || continuation(end)) {
            while (end + 1 < rows && continuation(end + 1)) ++end;
        }
        if (anchor == press && continuation(anchor)) {
            while (anchor > 0 && cell(anchor, kColSlot).IsEmpty()) --anchor;
        }
    }
    // Stored again after growing, because DragOver and Drop work out the target rows from these
    // members.
    m_nAnchorRow = anchor;
    m_nEndRow = end;
    // The whole block, slot to channel columns, is what moves.
    grid.SetRow(anchor);
    grid.SetCol(1);
    grid.SetRowSel(end);
    grid.SetColSel(kLastCol);

    // Copied before the drag begins, as Drop changes the selection and pastes this text.
    m_strClip = grid.GetClip();
    TraceMessage(1, nullptr, 0, "CDlgModbusAdress::%s: Clip = %s\r\n", side.name, m_strClip.GetString());
    // Set only for the grid the drag began in. DragOver refuses a grid without it, so an input
    // block cannot land among the outputs.
    side.dragging = TRUE;
    const DWORD effect = grid.DoDragDrop(plat::DROPEFFECT_MOVE);
    const int delta = int(grid.GetMouseRow()) - press;
    // Drop has already pasted the block by now, so only the old rows that the new position does
    // not cover may be cleared.
    if (effect == plat::DROPEFFECT_MOVE && delta != 0) {
        const int height = std::abs(end - anchor) + 1;
        const int low = std::min(anchor, end);
        const int high = std::max(anchor, end);
        // Moved by its full height or more, the block no longer touches its old rows, and all of
        // them go.
        if (std::abs(delta) >= height) {
            ClearRows(grid, low, high);
        } else if (delta > 0) {
            // Rows 5 to 7 pressed on row 7 and moved down by 1 now fill 6 to 8, so only row 5 is
            // cleared.
            const int from = std::min(anchor, press);
            ClearRows(grid, from, from + delta - 1);
        } else {
            // The same rows moved up by 2 now fill 3 to 5, so rows 6 and 7 are cleared.
            ClearRows(grid, high + delta + 1, high);
        }
    }
    side.dragging = FALSE;
    if (!side.outputs) m_nLastOverRow = 0;
}

void CDlgModbusAdress::DragOver(Side& side, NMHDR* pNotify) {
    auto* drag = reinterpret_cast<plat::NMGRIDDRAG*>(pNotify);
    CMSFlexGrid& grid = *side.grid;
    DWORD effect = plat::DROPEFFECT_MOVE;
    const int row = int(grid.GetMouseRow());
    const int top = int(grid.GetTopRow());
    const int bottom = top + VisibleRows(grid) - 1;
    // Hovering on the top or bottom row scrolls by one row every tenth event.
    if (row == top || row == bottom) {
        if (++side.scrollCount >= kScrollEvents) {
            side.scrollCount = 0;
            if (row == top && top > 1) grid.SetTopRow(top - 1);
            if (row == bottom && bottom + 1 < grid.GetRows()) grid.SetTopRow(top + 1);
        }
    } else {
        side.scrollCount = 0;
    }
    // Kept for Drop, which takes its target from here instead of asking for the mouse row.
    m_nLastOverRow = row;

    if (!side.dragging) effect = plat::DROPEFFECT_NONE;
    const int delta = row - m_nPressRow;
    const int height = std::abs(m_nEndRow - m_nAnchorRow) + 1;
    // An empty range: with no movement no row is tested, and PressBlock ignores a move of zero
    // rows.
    int from = 0;
    int to = -1;
    if (std::abs(delta) >= height) {
        // A far move tests every target row: rows 5 to 7 pressed on 6 with the mouse on 10 need
        // rows 9 to 11 free.
        from = std::min(m_nAnchorRow, m_nEndRow) + delta;
        to = std::max(m_nAnchorRow, m_nEndRow) + delta;
    } else if (delta > 0) {
        from = std::max(m_nAnchorRow, m_nPressRow) + 1;
        to = std::max(m_nAnchorRow, m_nPressRow) + delta;
    } else if (delta < 0) {
        // A short move up overlaps the block itself, whose own text would refuse it, so only the
        // rows gained are tested: rows 5 to 7 moved up by 2 need 3 and 4.
        from = std::min(m_nAnchorRow, m_nPressRow) + delta;
        to = std::min(m_nAnchorRow, m_nPressRow) - 1;
    }
    for (int r = from; r <= to && effect != plat::DROPEFFECT_NONE; ++r) {
        // A block may not reach into the heading or past the last row.
        if (r < 1 || r >= grid.GetRows()) {
            effect = plat::DROPEFFECT_NONE;
            break;
        }
        for (int c = 1; c < grid.GetCols(); ++c) {
            if (!grid.GetTextMatrix(r, c).IsEmpty()) effect = plat::DROPEFFECT_NONE;
        }
    }
    if (!side.outputs) {
        TraceMessage(1, nullptr, 0, "CDlgModbusAdress::OnOLEDragOverMsflexgridIn: MouseRow = %u\r\n", unsigned(row));
    }
    // The grid learns the verdict through the notification structure.
    drag->effect = effect;
}

void CDlgModbusAdress::Drop(Side& side) {
    CMSFlexGrid& grid = *side.grid;
    const int t = m_nLastOverRow;
    // Keeps the pressed row under the mouse: rows 5 to 7 pressed on 6 and dropped on 10 go to 9 to
    // 11. The selection has to be in place first, because SetClip fills the selected cells.
    grid.SetRow(t + m_nAnchorRow - m_nPressRow);
    grid.SetCol(1);
    grid.SetRowSel(t + m_nEndRow - m_nPressRow);
    grid.SetColSel(kLastCol);
    grid.SetClip(m_strClip);
}

void CDlgModbusAdress::ReduceSelection(CMSFlexGrid& grid) {
    // A selection of one row is left alone, so a further notification after the reduction changes
    // nothing.
    if (grid.GetRowSel() == grid.GetRow()) return;
    const long row = grid.GetRowSel();
    // Setting the row also pulls the selected end row to it, which leaves one row selected across
    // the block columns.
    grid.SetRow(row);
    grid.SetCol(1);
    grid.SetColSel(kLastCol);
}

void CDlgModbusAdress::OnMouseDownMsflexgridIn(NMHDR* pNotify, LRESULT*) {
    if (reinterpret_cast<plat::NMGRIDMOUSE*>(pNotify)->button == 1) PressBlock(m_in);
}

void CDlgModbusAdress::OnMouseDownMsflexgridOut(NMHDR* pNotify, LRESULT*) {
    if (reinterpret_cast<plat::NMGRIDMOUSE*>(pNotify)->button == 1) PressBlock(m_out);
}

void CDlgModbusAdress::OnMouseUpMsflexgrid(NMHDR* pNotify, LRESULT*) {
    // One handler serves both grids, so the sender's id picks the grid. The cast holds because the
    // message map names only the two grids for it.
    auto* grid = static_cast<CMSFlexGrid*>(GetDlgItem(int(pNotify->idFrom)));
    if (grid != nullptr) m_nLastOverRow = int(grid->GetMouseRow());
}

void CDlgModbusAdress::OnOLEDragOverMsflexgridIn(NMHDR* pNotify, LRESULT*) { DragOver(m_in, pNotify); }

void CDlgModbusAdress::OnOLEDragOverMsflexgridOut(NMHDR* pNotify, LRESULT*) { DragOver(m_out, pNotify); }

void CDlgModbusAdress::OnOLEDragDropMsflexgridIn(NMHDR*, LRESULT*) { Drop(m_in); }

void CDlgModbusAdress::OnOLEDragDropMsflexgridOut(NMHDR*, LRESULT*) { Drop(m_out); }

void CDlgModbusAdress::OnSelChangeMsflexgridIn(NMHDR*, LRESULT*) { ReduceSelection(m_gridIn); }

void CDlgModbusAdress::OnSelChangeMsflexgridOut(NMHDR*, LRESULT*) { ReduceSelection(m_gridOut); }

void CDlgModbusAdress::OnOK() {
    // Only the area on show needs taking; the other one was saved when the user left it.
    TakeGridAddresses(m_nArea);
    for (POSITION pos = m_pWorkList->GetHeadPosition(); pos != nullptr;) {
        const CModul* copy = m_pWorkList->GetNext(pos);
        // Offsets of redundant modules are not written back, so the real ones keep theirs.
        if (copy->IsRedundant()) continue;
        // Copies are matched to the real modules by slot; one without a counterpart is passed
        // over.
        if (CModul* modul = m_pModulList->GetModulAtSlot(copy->GetSlot())) {
            modul->SetMapOffsetIn(copy->GetMapOffsetIn());
            modul->SetMapOffsetOut(copy->GetModbusAdressOut());
        }
    }
    EndDialog(IDOK);
}
