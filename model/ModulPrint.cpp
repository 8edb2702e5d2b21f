// CModul: the table machinery of the station printout (cells, the analog channel table) and the
// Modbus address blocks. Positions are logical units with y growing upward.
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/ModulStringIds.h"
#include "model/ModulTypes.h"
#include "platform/gdi/Dc.h"

namespace {

// Not a text alignment flag. PrintTableCell leaves the device context's alignment alone for this
// value and only puts the reference point in the middle of the cell, so the caller must already
// have set a centred alignment.
constexpr UINT kPrintCentred = 7;  // alignment argument of PrintTableCell: lines centred
constexpr COLORREF kPrintLightGrey = RGB(224, 224, 224);
// The table is 1700 units wide, which the Modbus columns fill exactly: 80 + 340 + 140 + 140 +
// 1000.
constexpr int kTableLeft = 140;
constexpr int kTableRight = 1840;

CString PrintText(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

// A single space counts as blank, so it takes no place in the cell's layout.
bool IsPresent(const CString& line) { return !line.IsEmpty() && line != " "; }

// One cell of a table: its width and up to three lines.
struct Cell {
    int width;
    // String-table ids; 0 means that the line is absent.
    UINT line1, line2 = 0, line3 = 0;
};

// ---- Modbus address rows --------------------------------------------------------------------

// The row kind of a module (item names and address formulas) comes from the master table.
using ModbusRow = model::ModbusPrintRow;

// The first mapped byte: binary modules are mapped from byte 1, analog ones from byte 65. An
// offset below that is unmapped and has no address.
constexpr int kBinaryBase = 1;
constexpr int kAnalogBase = 65;

// function counts from 0 within its register kind; direct is the same number plus the base of that
// kind.
struct ModbusAddress {
    int direct;
    int function;
};

// Binary bits: each channel takes two bits of the mapped bytes; direct addresses count
// input bits from 10001 and coil bits from 1.
std::optional<ModbusAddress> BitAddress(int offset, int bit, int directBase) {
    // Eight bits per mapped byte: offset 1, bit 0 gives function address 0 and direct address
    // 10001 for inputs; offset 3, bit 2 gives 2 + 24 - 8 = 18 and 10019.
    if (offset < kBinaryBase) return std::nullopt;
    const int function = bit + 8 * offset - 8;
    return ModbusAddress{function + directBase, function};
}

// Registers: two mapped bytes per register, counted from byte 65.
std::optional<ModbusAddress> RegisterAddress(int offset, int channel, int directBase) {
    // Offset 69, channel 1 gives 4 / 2 + 1 = 3, which is direct address 30004 for inputs. The
    // division drops a remainder, so offsets 65 and 66 name the same register.
    if (offset < kAnalogBase) return std::nullopt;
    const int function = (offset - kAnalogBase) / 2 + channel;
    return ModbusAddress{function + directBase, function};
}

// Picks the mapping offset, the bit step and the direct base by row kind. Kinds without a case,
// such as ValveNoAddr, have no address and leave their cells blank.
std::optional<ModbusAddress> AddressOf(ModbusRow row, int in, int out, int i) {
    switch (row) {
        case ModbusRow::BinaryIn:
        case ModbusRow::BinaryIn8: return BitAddress(in, 2 * i, 10001);
        // Channel 0 is the valve output and uses the output offset. The inputs after it keep their
        // channel number: channel 1 starts at bit 2 of the input offset, not at bit 0.
        case ModbusRow::Valve: return i == 0 ? BitAddress(out, 0, 1) : BitAddress(in, 2 * i, 10001);
        case ModbusRow::AnalogIn: return RegisterAddress(in, i, 30001);
        case ModbusRow::AnalogOut: return RegisterAddress(out, i, 40001);
        // Relays take one bit per channel, unlike the other binary rows: at offset 1, channel 1
        // has function address 1 and direct address 2.
        case ModbusRow::Relay: return BitAddress(out, i, 1);
        case ModbusRow::BinaryOut: return BitAddress(out, 2 * i, 1);
        default: return std::nullopt;
    }
}

// Names the item of channel i, or gives an empty text when the row kind has no such channel. The
// names rely on consecutive string ids from kInCh1 and from kOutRelay1.
CString ItemNameOf(ModbusRow row, int i) {
    using namespace model::ids;
    const int n = i + 1;
    CString name;
    switch (row) {
        case ModbusRow::BinaryIn:
            if (i >= 0 && i < 3) name = PrintText(kInCh1 + UINT(i));
            break;
        case ModbusRow::BinaryIn8:
            name = PrintText(kInCh1);
            // Replaces the last character of the first channel's name by the channel number, so
            // that text must end in a single digit.
            name = name.Left(name.GetLength() - 1);
            name.AppendFormat("%d", n);
            break;
        case ModbusRow::Valve:
        case ModbusRow::ValveNoAddr:
            // The inputs of a valve module are numbered from 1 again: channel 1 takes the first
            // input name, channel 2 the second.
            if (i == 0) name = PrintText(kOutValve);
            else if (i == 1 || i == 2) name = PrintText(kInCh1 + UINT(i - 1));
            break;
        case ModbusRow::Relay:
            if (i == 0 || i == 1) name = PrintText(kOutRelay1 + UINT(i));
            break;
        case ModbusRow::BinaryOut: {
            CString number;
            // The loaded text is itself the format string, so each translation must keep exactly
            // one conversion for an unsigned number.
            number.Format(PrintText(kChannelNumber).GetString(), unsigned(n));
            name = PrintText(kOut) + number;
            break;
        }
        default: break;
    }
    return name;
}

}  // namespace

// Draws the right border and up to three lines clipped to the cell. The left border comes from the
// neighbouring cell or the frame. Vertical text is only positioned here; its rotation has to come
// from the font the caller selected.
void CModul::PrintTableCell(CDC* pDC, const CRect& cell, const CString& line1, const CString& line2,
                            const CString& line3, BOOL vertical, UINT align) {
    const UINT oldAlign = pDC->GetTextAlign();
    // Keeps the vertical part of the current alignment and replaces the horizontal part.
    if (align != kPrintCentred) pDC->SetTextAlign((oldAlign & TA_BASELINE) | align);

    pDC->MoveTo(cell.right, cell.top);
    pDC->LineTo(cell.right, cell.bottom);

    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    const int h = tm.tmHeight;
    std::vector<const CString*> lines;
    for (const CString* line : {&line1, &line2, &line3}) {
        if (IsPresent(*line)) lines.push_back(line);
    }
    const int n = int(lines.size());
    auto draw = [&](int x, int y, const CString& text) {
        pDC->ExtTextOut(x, y, ETO_CLIPPED, &cell, text, nullptr);
    };

    if (!vertical) {
        // Text that is not centred starts 5 units inside the border.
        const int x = align == kPrintCentred ? (cell.left + cell.right) / 2 : cell.left + 5;
        const int centre = (cell.top + cell.bottom) / 2;
        const int height = cell.bottom - cell.top;  // negative: the lines move downward
        if (n == 1) {
            // Puts the baseline half a text height below the middle: top 1000, bottom 900 and h 30
            // give 935.
            draw(x, (cell.top + cell.bottom - h) / 2, *lines[0]);
        } else if (n == 2) {
            // For top 1000 and bottom 900, height is -100, so the baselines are 950 + 12 = 962 and
            // 950 - 37 = 913. The three-line case adds one at 938 between them.
            draw(x, centre - height / 8, *lines[0]);
            draw(x, centre + 3 * height / 8, *lines[1]);
        } else if (n == 3) {
            draw(x, centre - height / 8, *lines[0]);
            draw(x, centre + height / 8, *lines[1]);
            draw(x, centre + 3 * height / 8, *lines[2]);
        }
    } else {
        // For vertical text the roles swap: y is where the text starts or is centred, and the
        // lines follow each other in x.
        const int y = align == kPrintCentred ? (cell.top + cell.bottom) / 2 : cell.bottom + 5;
        const int centre = (cell.left + cell.right) / 2;
        const int width = cell.right - cell.left;
        if (n == 1) {
            // The baseline moves right by half the text height, so a cell from 0 to 100 with h 30
            // gets it at 65.
            draw((cell.left + cell.right + h) / 2, y, *lines[0]);
        } else if (n == 2) {
            draw(centre - width / 10, y, *lines[0]);
            draw(centre + 6 * width / 20, y, *lines[1]);
        } else if (n == 3) {
            draw(centre - width / 8, y, *lines[0]);
            draw(centre + width / 8, y, *lines[1]);
            draw(centre + 3 * width / 8, y, *lines[2]);
        }
    }
    pDC->SetTextAlign(oldAlign);
}

// Prints one line and shrinks the font only if the text is too wide. Text that fits keeps the
// caller's font, and fontHeight is then not used.
void CModul::PrintTableCellFitted(CDC* pDC, const CRect& cell, const CString& text, int fontHeight) {
    const UINT oldAlign = pDC->SetTextAlign(TA_BASELINE | TA_CENTER);
    // Saved after the alignment was changed, so RestoreDC brings back the font but not the old
    // alignment; the last line does that.
    const int saved = pDC->SaveDC();
    const int width = cell.right - cell.left;
    std::unique_ptr<CFont> font;
    if (pDC->GetTextExtent(text).cx > width) {
        // Arial of the given height, then one unit smaller at a time; height 1 is the end.
        for (int height = fontHeight; height >= 1; --height) {
            auto smaller = std::make_unique<CFont>();
            // The negative height asks for the character height; a positive one, as in
            // PrintModbusTitle, means the cell height including internal leading.
            CreatePrintFont(*smaller, -height);
            pDC->SelectObject(smaller.get());
            // This assignment deletes the previous, larger font. It must follow SelectObject,
            // because a font still selected into a device context must not be deleted.
            font = std::move(smaller);
            if (pDC->GetTextExtent(text).cx <= width) break;
        }
    }
    PrintTableCell(pDC, cell, text, CString(), CString(), FALSE, kPrintCentred);
    // Deselects the fitted font before its owner goes out of scope.
    pDC->RestoreDC(saved);
    pDC->SetTextAlign(oldAlign);
}

// The escapement is passed twice, since GDI takes line angle and character angle separately. Both
// are in tenths of a degree, so 900 gives text running upward.
void CModul::CreatePrintFont(CFont& font, int height, int escapement, int weight) {
    font.CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

// The sum of the analog column widths: 70 + 130 + 180 + 130 + 180 + 4 * 100. It has to follow any
// change to the header and rows below.
int CModul::GetPrintTableWidth(int) const { return 1090; }

namespace {

// Each cell starts at the right edge of the one before. The caller passes a cursor whose right is
// the starting x and gets it back on the last cell; top and bottom stay unchanged.
void PrintCells(CModul& modul, CDC* pDC, CRect& cursor, std::initializer_list<Cell> cells, BOOL vertical) {
    for (const Cell& c : cells) {
        cursor.left = cursor.right;
        cursor.right = cursor.left + c.width;
        modul.PrintTableCell(pDC, cursor, c.line1 ? PrintText(c.line1) : CString(), c.line2 ? PrintText(c.line2) : CString(),
                             c.line3 ? PrintText(c.line3) : CString(), vertical, kPrintCentred);
    }
}

// Moves the cursor like PrintCells, but for text already composed, so calls to both can continue
// one row.
void PrintTextCells(CModul& modul, CDC* pDC, CRect& cursor, std::initializer_list<std::pair<int, CString>> cells) {
    for (const auto& [width, text] : cells) {
        cursor.left = cursor.right;
        cursor.right = cursor.left + width;
        modul.PrintTableCell(pDC, cursor, text, CString(), CString(), FALSE, kPrintCentred);
    }
}

// The frame of a Modbus block across the table, drawn with a black pen of the given width and
// filled (or not); afterwards the cells draw with the thin pen and transparent text placed by
// its baseline. The device context keeps the selected objects alive.
void FrameModbusBlock(CDC* pDC, int y, int height, int penWidth, std::optional<COLORREF> fill) {
    CPen frame(PS_SOLID, penWidth, RGB(0, 0, 0));
    pDC->SelectObject(&frame);
    CBrush brush;
    if (fill) {
        brush.CreateSolidBrush(*fill);
        pDC->SelectObject(&brush);
    } else {
        // The null brush leaves the inside unpainted, so whatever was drawn there before stays
        // visible.
        pDC->SelectStockObject(NULL_BRUSH);
    }
    pDC->Rectangle(kTableLeft, y, kTableRight, y - height);
    CPen thin(PS_SOLID, 1, RGB(0, 0, 0));
    // Pen, background mode and alignment remain set on return. Callers therefore bracket the block
    // with SaveDC and RestoreDC, and centred cells depend on the alignment set here.
    pDC->SelectObject(&thin);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextAlign(TA_BASELINE | TA_CENTER);
}

}  // namespace

// The heads are drawn as vertical text, so a rotated font must be selected. The widths must match
// those in PrintAnalogTableRows column by column, or heads and values drift apart.
int CModul::PrintAnalogTableHeader(CDC* pDC, CRect& cursor) {
    using namespace model::ids;
    PrintCells(*this, pDC, cursor,
               {
                   {70, kChannel},
                   {130, kOperatingMode},
                   {180, kSimulationValue, kInPercent, kDataStatus},
                   {130, kErrorHandling, kMinusValue},
                   {180, kSubstituteValue, kInPercent, kDataStatus},
                   {100, kScaling, kBeginOfRange},
                   {100, kScaling, kFullScale},
                   {100, kMinValue},
                   {100, kMaxValue},
               },
               TRUE);
    return 1;
}

int CModul::PrintAnalogTableRows(CDC* pDC, CRect& cursor, CAnalogChannel* pChannel) {
    using namespace model::ids;
    // Without a channel nothing is drawn and the cursor does not move.
    if (pChannel == nullptr) return 1;
    const CAnalogChannel& ch = *pChannel;
    // A value with the status sent along: "12.50 / OK"; bit 1 of the status means not OK.
    auto valueWithStatus = [](double value, BOOL withStatus, int status) {
        CString s;
        s.Format("%5.2f", value);
        s += " / ";
        // Without a status to send along, the text ends after the slash. Status 2 and 3 both print
        // as not OK.
        if (withStatus) s += PrintText((status & 2) ? kStatusNotOk : kStatusOk);
        return s;
    };
    auto textOf = [](int value, std::initializer_list<UINT> ids) {
        // A value outside the list, such as mode 3, gives an empty cell instead of a wrong text.
        return value >= 0 && value < int(ids.size()) ? PrintText(ids.begin()[value]) : CString();
    };
    auto number = [](int v) {
        CString s;
        s.Format("%d", v);
        return s;
    };

    // Mode 1 fills the simulation column and error handling 1 the substitute column. Otherwise the
    // cell is drawn empty, which keeps its border and the place of the columns after it.
    const int mode = ch.GetAMode();
    const int errorHandling = ch.GetFMode();
    PrintTextCells(*this, pDC, cursor,
                   {
                       {70, number(GetChannelIndex(pChannel))},
                       {130, textOf(mode, {kModeNormal, kModeSimulation, kModeManual})},
                       {180, mode == 1 ? valueWithStatus(ch.GetSimulationValue(), ch.GetSimulationWithStatus(),
                                                         ch.GetSimulationStatus())
                                       : CString()},
                       {130, textOf(errorHandling, {kErrorCurrent, kErrorSubstitute, kErrorLast})},
                       {180, errorHandling == 1 ? valueWithStatus(ch.GetFailSafeValue(), ch.GetFailSafeWithStatus(),
                                                                  ch.GetFailSafeStatus())
                                                : CString()},
                       {100, number(ch.GetLowerScaleLimit())},
                       {100, number(ch.GetUpperScaleLimit())},
                       {100, number(ch.GetLowerValueLimit())},
                       {100, number(ch.GetUpperValueLimit())},
                   });
    return 1;
}

// Returns the height used, as the table and row functions do, so that the caller can move y down
// by it.
int CModul::PrintModbusTitle(CDC* pDC, int y) {
    using namespace model::ids;
    const int saved = pDC->SaveDC();
    FrameModbusBlock(pDC, y, 100, 5, kPrintLightGrey);
    CFont font;
    CreatePrintFont(font, 30);
    pDC->SelectObject(&font);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    // For y 1000 and a text height of 30 the baseline is (2000 - 100 - 30) / 2 = 935, 15 units
    // below the middle of the block; x is 990.
    pDC->TextOut((kTableLeft + kTableRight) / 2, (2 * y - 100 - tm.tmHeight) / 2, PrintText(kModbusAddresses));
    pDC->RestoreDC(saved);
    return 100;
}

// Draws the two-row head above the address rows. Its column widths must agree with those of
// PrintModbusAddresses.
int CModul::PrintModbusTable(CDC* pDC, int kind, int y) {
    using namespace model::ids;
    const int saved = pDC->SaveDC();
    FrameModbusBlock(pDC, y, 150, 5, std::nullopt);
    FrameModbusBlock(pDC, y, 150, 3, kPrintLightGrey);

    // First row: the register kind and its function codes.
    CString title;
    // Kinds 1 to 4 select consecutive string ids for both texts; with another kind the title stays
    // empty and the rest of the head is still drawn.
    if (kind >= 1 && kind <= 4) title = PrintText(kRegisterKind + UINT(kind - 1)) + PrintText(kFunctionCodes + UINT(kind - 1));
    PrintTableCell(pDC, CRect(kTableLeft, y, kTableRight, y - 50), title, CString(), CString(), FALSE, TA_LEFT);
    pDC->MoveTo(kTableLeft, y - 50);
    pDC->LineTo(kTableRight, y - 50);

    // Second row: the column heads; the address block has a head of its own above its columns.
    CRect cursor(kTableLeft, y - 50, kTableLeft, y - 150);
    PrintCells(*this, pDC, cursor, {{80, kSlot}, {340, kLoop, kTagNo}, {140, kDevice}, {140, kName}}, FALSE);
    // The address block begins at 140 + 700 = 840 and its 1000 units end at kTableRight.
    const int block = cursor.right;
    PrintTableCell(pDC, CRect(block, y - 50, block + 1000, y - 100), PrintText(kModbusAddresses), CString(), CString(),
                   FALSE, kPrintCentred);
    pDC->MoveTo(block, y - 100);
    pDC->LineTo(block + 1000, y - 100);
    cursor = CRect(block, y - 100, block, y - 150);
    PrintCells(*this, pDC, cursor, {{500, kDirectAddress}, {500, kFunctionAddress}}, FALSE);
    pDC->RestoreDC(saved);
    return 150;
}

// Prints one row for one channel. A channel out of range prints the module's own tag instead of a
// channel's.
int CModul::PrintModbusAddresses(CDC* pDC, int channel, int y) {
    const int saved = pDC->SaveDC();
    FrameModbusBlock(pDC, y, 50, 3, std::nullopt);

    CString slot;
    slot.Format("%d", int(m_wSlot));
    CString tag = m_strTagNo;
    if (channel >= 0 && channel < GetChannelCount()) {
        if (const CChannel* ch = GetChannel(channel)) tag = ch->GetTagNo();
    }
    const ModbusRow row = model::GetModbusPrintRow(m_wTyp);
    CString direct, function;
    // Without an address both texts stay empty, and their cells are still drawn.
    if (const std::optional<ModbusAddress> a = AddressOf(row, m_nMapOffsetIn, m_nMapOffsetOut, channel)) {
        direct.Format("%d", a->direct);
        function.Format("%d", a->function);
    }

    CRect cursor(kTableLeft, y, kTableLeft, y - 50);
    PrintTextCells(*this, pDC, cursor, {{80, slot}});
    // The cursor is moved by hand because PrintTableCellFitted takes a finished rectangle; the
    // next PrintTextCells call then continues at the right edge of the tag.
    cursor.left = cursor.right;
    cursor.right = cursor.left + 340;
    PrintTableCellFitted(pDC, cursor, tag, 30);
    PrintTextCells(*this, pDC, cursor,
                   {{140, GetLinePrefix() + m_strDevice}, {140, ItemNameOf(row, channel)}, {500, direct}, {500, function}});
    pDC->RestoreDC(saved);
    return 50;
}
