// CBinaryModul: the parameter block and the value block of the station printout. Positions are
// logical units (0.1 mm on paper) with y growing upward; a block spans x = 140 to 1840 and is
// drawn down from the y it is given. The kinds differ only in the data of KindPrint and in their
// channel columns, so one drawing serves all of them.
#include <climits>
#include <cmath>
#include <span>

#include "model/ModulStringIds.h"
#include "model/ModulTypes.h"
#include "modules/binary/BinaryModul.h"
#include "platform/gdi/Dc.h"

namespace modules::binary {
namespace {

using namespace model::ids;

constexpr UINT kCentred = 7;  // PrintTableCell: lines centred in the cell
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(224, 224, 224);

// The inner edges cut the block into slot (140 to 220), loop and TAG (220 to 560), device (560 to
// 700) and channel columns (from 700). Both print methods use the same edges, so a heading stands
// above its values only while they share them.
constexpr int kLeft = 140;
constexpr int kRight = 1840;
constexpr int kSlotRight = 220;
constexpr int kTagRight = 560;
constexpr int kModuleRight = 700;  // the module columns end here, the channel columns begin
// The title takes the upper 200 of these 300 units, which leaves 100 for the slot, loop and device
// headings below it.
constexpr int kParameterHeight = 300;
constexpr int kTitleHeight = 200;
constexpr int kRowHeight = 50;
constexpr int kTagFontHeight = 22;  // start height of a TAG that does not fit the text font

constexpr UINT kInactiveNote = 64187;
constexpr UINT kLogicClosed = 65200;
constexpr UINT kLogicContact = 65201;
constexpr UINT kLfd = 64150;
constexpr UINT kDelayOn = 64262;
constexpr UINT kDelayInMs = 64263;
constexpr UINT kDelayOff = 64264;
constexpr UINT kOn = 64175;
constexpr UINT kOff = 64176;
// The three modes use 64283 to 64285 and the next id is already the heading kContactMode, so a
// fourth mode would not fit this run.
constexpr UINT kContactModes = 64283;  // + mode: "Initiator", "24 V", "5 V"
constexpr UINT kContactMode = 64286;
constexpr UINT kBinaryInput = 61950;

CString Number(long long value) {
    CString s;
    s.Format("%lld", value);
    return s;
}

// A percent value cut toward zero; no number gives 0, a value beyond the int range its bound.
CString CutValue(double value) {
    // NaN has to be caught first: fmin and fmax return their other argument for it, so it would
    // otherwise print as a bound.
    if (std::isnan(value)) return "0";
    // The value is held within the int range before the cast, because converting a double that
    // does not fit the integer type is undefined. 12.9 prints "12" and -0.5 prints "0".
    return Number(static_cast<long long>(std::trunc(std::fmax(double(INT_MIN), std::fmin(double(INT_MAX), value)))));
}

// The text of a mode from consecutive ids; empty for a mode outside them.
CString ModeText(int mode, std::initializer_list<UINT> ids) {
    // With three ids, mode 2 loads the third, while 3 or -1 gives an empty text. The range test
    // must come before the access, which is not checked itself.
    return mode >= 0 && mode < int(ids.size()) ? LoadText(ids.begin()[mode]) : CString();
}

// Only 0 counts as OK. The channel tables carry a bad status as 2, so a test against 1 would miss
// it.
CString StatusText(int status) { return LoadText(status == 0 ? kStatusOk : kStatusNotOk); }

// ---- channel columns -------------------------------------------------------------------------

struct Column {
    // ColumnsRight adds these widths up and both print loops advance x by them, so changing one
    // moves the headings, the grey field and the values together.
    int width;
    UINT head1;
    // Appended to the loaded head1 text, or nullptr for none; the wide mode column uses it to lead
    // over to its second line.
    const char* head1Suffix;
    // The string id of the second heading line; 0 means there is none and is never loaded.
    UINT head2;
    CString (*text)(const CBinChannel& channel, int row);
};

CString ChannelText(const CBinChannel&, int row) { return Number(row); }
CString OperatingModeText(const CBinChannel& c, int) {
    return ModeText(c.GetAMode(), {kModeNormal, kModeSimulation, kModeManual});
}
CString OperatingAndContactModeText(const CBinChannel& c, int row) {
    // Each half is looked up on its own, so a mode outside 0 to 2 leaves its side of the slash
    // empty and the other side still prints.
    return OperatingModeText(c, row) + " / " + ModeText(c.GetContactMode(), {kContactModes, kContactModes + 1, kContactModes + 2});
}
CString InputLogicText(const CBinChannel& c, int) { return c.GetInputLogic() != 0 ? "1" : "0"; }
CString LfdText(const CBinChannel& c, int) { return LoadText(c.GetLfdOn() != 0 ? kOn : kOff); }
CString DelayOnText(const CBinChannel& c, int) { return Number(c.GetDelayOn()); }
CString DelayOffText(const CBinChannel& c, int) { return Number(c.GetDelayOff()); }
// Value and status share one cell, in the order of the two heading lines: 1.0 with status 2 prints
// "1 / " and the not-OK text.
CString SimulationText(const CBinChannel& c, int) {
    return CutValue(c.GetSimulationValue()) + " / " + StatusText(c.GetSimulationStatus());
}
CString ErrorHandlingText(const CBinChannel& c, int) {
    return ModeText(c.GetFMode(), {kErrorCurrent, kErrorSubstitute, kErrorLast});
}
CString SubstituteText(const CBinChannel& c, int) {
    return CutValue(c.GetFailSafeValue()) + " / " + StatusText(c.GetFailSafeStatus());
}

// The columns from x = 700 to the right, in order.
constexpr Column kColumns[] = {
    {70, kChannel, nullptr, 0, &ChannelText},
    {160, kOperatingMode, nullptr, 0, &OperatingModeText},
    {70, kLogicClosed, nullptr, kLogicContact, &InputLogicText},
    {70, kLfd, nullptr, 0, &LfdText},
    {130, kDelayOn, nullptr, kDelayInMs, &DelayOnText},
    {130, kDelayOff, nullptr, kDelayInMs, &DelayOffText},
    {160, kSimulationValue, nullptr, kDataStatus, &SimulationText},
    {160, kErrorHandling, nullptr, 0, &ErrorHandlingText},
    {160, kSubstituteValue, nullptr, kDataStatus, &SubstituteText},
};
// The 8-channel module: a wider mode column with the contact mode, narrower value columns.
constexpr Column kColumnsWithContactMode[] = {
    {70, kChannel, nullptr, 0, &ChannelText},
    {240, kOperatingMode, " /", kContactMode, &OperatingAndContactModeText},
    {70, kLogicClosed, nullptr, kLogicContact, &InputLogicText},
    {70, kLfd, nullptr, 0, &LfdText},
    {130, kDelayOn, nullptr, kDelayInMs, &DelayOnText},
    {130, kDelayOff, nullptr, kDelayInMs, &DelayOffText},
    {130, kSimulationValue, nullptr, kDataStatus, &SimulationText},
    {160, kErrorHandling, nullptr, 0, &ErrorHandlingText},
    {130, kSubstituteValue, nullptr, kDataStatus, &SubstituteText},
};

// ---- the kinds -------------------------------------------------------------------------------

struct KindPrint {
    model::ModulClass modulClass;
    UINT qelDesignation, qelNumber;  // model line of the Qel line: "Qel-1001 / 1101"
    UINT zunDesignation, zunNumber;  // and of the Zun line
    // PrintValues compares this with the leading number of the device text.
    int exType;                      // the model number that prints " (X)"
    int fixedRows;                   // 0: one row per binary channel
    // Refers to one of the constant column tables above, which live as long as the program, so the
    // span stays valid.
    std::span<const Column> columns;
};

// A module class needs a row here to be printed: without one PrintOf gives nullptr and both print
// methods draw nothing and return 0.
const KindPrint kKinds[] = {
    {model::ModulClass::SwitchAmp2, 61117, 61103, 61132, 61148, 1101, 2, kColumns},
    {model::ModulClass::SwitchAmp3, 61120, 61106, 61135, 61151, 1102, 0, kColumns},
    {model::ModulClass::SwitchAmp8, 61126, 61112, 61141, 61157, 1108, 0, kColumnsWithContactMode},
};

const KindPrint* PrintOf(const Kind& kind) {
    for (const KindPrint& k : kKinds) {
        if (k.modulClass == kind.modulClass) return &k;
    }
    return nullptr;
}

// The right edge of the last channel column: 700 + 1110 = 1810 for kColumns and 700 + 1130 = 1830
// for the table with the contact mode. Wider columns must still end by kRight (1840), or they run
// out of the frame.
int ColumnsRight(std::span<const Column> columns) {
    int x = kModuleRight;
    for (const Column& c : columns) x += c.width;
    return x;
}

// The selected pen and font come back when the block ends.
class Selection {
public:
    explicit Selection(CDC* pDC) : m_pDC(pDC) {}
    // This must run before the selected pens and fonts are destroyed, since GDI does not delete an
    // object that is still selected in a device context. The print methods therefore declare them
    // outside the inner block that holds the Selection.
    ~Selection() {
        if (m_pOldPen != nullptr) m_pDC->SelectObject(m_pOldPen);
        if (m_pOldFont != nullptr) m_pDC->SelectObject(m_pOldFont);
    }
    void Select(CPen& pen) {
        CPen* old = m_pDC->SelectObject(&pen);
        // Only the first replaced pen is kept. After frame and then medium, the old pen is still
        // the caller's and not the local frame pen.
        if (m_pOldPen == nullptr) m_pOldPen = old;
    }
    void Select(CFont& font) {
        CFont* old = m_pDC->SelectObject(&font);
        if (m_pOldFont == nullptr) m_pOldFont = old;
    }
    // A copy would put the old objects back a second time, possibly after the caller has selected
    // others.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    CDC* m_pDC;
    CPen* m_pOldPen = nullptr;
    CFont* m_pOldFont = nullptr;
};

}  // namespace

// Draws the headings in layers: frame, grey fields, then texts. The result is the height used, or
// 0 if there is no device context or no print data for the kind.
int CBinaryModul::PrintParameters(CDC* pDC, int y, int) {
    const KindPrint* print = PrintOf(m_kind);
    if (pDC == nullptr || print == nullptr) return 0;
    // Since y grows upward, the lower edge is the smaller number: y = 2000 gives a bottom of 1700.
    const int bottom = y - kParameterHeight;
    const int headingRight = ColumnsRight(print->columns);

    CPen frame(PS_SOLID, 5, kBlack), medium(PS_SOLID, 3, kBlack);
    CBrush grey(kGrey);
    CFont title, text, column;
    CreatePrintFont(title, -34, 0, FW_SEMIBOLD);
    CreatePrintFont(text, -30);
    // The escapement is in tenths of a degree, so -900 turns the text by a quarter. CLIP_LH_ANGLES
    // makes the direction of the turn depend on the orientation of the coordinate system.
    column.CreateFont(-30, 0, -900, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_LH_ANGLES,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    {
        Selection selection(pDC);
        selection.Select(frame);
        selection.Select(text);
        // Without this, each text would paint a box in the background colour over the grey fields.
        pDC->SetBkMode(TRANSPARENT);
        // Rectangle also fills its inside with the current brush, so the frame has to come before
        // the grey fields.
        pDC->Rectangle(kLeft, y, kRight, bottom);

        selection.Select(medium);
        pDC->SetTextAlign(TA_BASELINE | TA_CENTER);
        // Selection looks after pens and fonts only, so the brush is put back by hand below,
        // before grey is destroyed.
        CBrush* oldBrush = pDC->SelectObject(&grey);
        pDC->Rectangle(kLeft, y - kTitleHeight, kModuleRight, bottom);
        pDC->Rectangle(kModuleRight, y, headingRight, bottom);
        pDC->SelectObject(oldBrush);

        const bool zun = IsZun() != FALSE;
        const CString modelLine = zun ? LoadText(print->zunDesignation) + " / " + LoadText(print->zunNumber)
                                      : LoadText(print->qelDesignation) + " / " + LoadText(print->qelNumber);
        selection.Select(title);
        // The inactive note is printed for active modules too; the mark for the single module is
        // set in PrintValues.
        PrintTableCell(pDC, CRect(kLeft, y, kTagRight, y - kTitleHeight), LoadText(kBinaryInput), modelLine,
                       LoadText(kInactiveNote), FALSE, kCentred);

        selection.Select(text);
        const int top = y - kTitleHeight;
        PrintTableCell(pDC, CRect(kLeft, top, kSlotRight, bottom), LoadText(kSlot), CString(), CString(), FALSE,
                       kCentred);
        PrintTableCell(pDC, CRect(kSlotRight, top, kTagRight, bottom), LoadText(kLoop), LoadText(kTagNo), CString(),
                       FALSE, kCentred);
        PrintTableCell(pDC, CRect(kTagRight, top, kModuleRight, bottom), LoadText(kDevice), CString(), CString(),
                       FALSE, kCentred);

        selection.Select(column);
        int x = kModuleRight;
        for (const Column& c : print->columns) {
            CString line1 = LoadText(c.head1);
            if (c.head1Suffix != nullptr) line1 += c.head1Suffix;
            PrintTableCell(pDC, CRect(x, y, x + c.width, bottom), line1, c.head2 != 0 ? LoadText(c.head2) : CString(),
                           CString(), TRUE, kCentred);
            x += c.width;
        }
    }
    return kParameterHeight;
}

// Draws one row per channel under the headings of PrintParameters and returns the height used,
// which depends on the rows: four rows take 200 units.
int CBinaryModul::PrintValues(CDC* pDC, int y, int) {
    const KindPrint* print = PrintOf(m_kind);
    if (pDC == nullptr || print == nullptr) return 0;
    // Never more rows than the module has channels, whatever its channel count says.
    int rows = print->fixedRows != 0 ? print->fixedRows : GetBinChannelCount();
    if (rows > int(m_aChannels.size())) rows = int(m_aChannels.size());
    // A negative count would give a negative height and put the bottom above y.
    if (rows < 0) rows = 0;
    const int height = kRowHeight * rows;
    const int bottom = y - height;

    CPen medium(PS_SOLID, 3, kBlack), thin(PS_SOLID, 1, kBlack);
    CFont text;
    CreatePrintFont(text, -30);
    {
        Selection selection(pDC);
        selection.Select(medium);
        selection.Select(text);
        pDC->SetBkMode(TRANSPARENT);
        pDC->MoveTo(kModuleRight, y);
        pDC->LineTo(kModuleRight, bottom);

        selection.Select(thin);
        pDC->Rectangle(kLeft, y, kRight, bottom);
        pDC->SetTextAlign(TA_BASELINE | TA_CENTER);

        // An inactive module gets a star before its slot number: slot 7 prints "*7".
        CString slot = IsActive() ? CString() : CString("*");
        slot += Number(GetSlot());
        PrintTableCell(pDC, CRect(kLeft, y, kSlotRight, bottom), slot, CString(), CString(), FALSE, kCentred);
        for (int r = 0; r < rows; ++r) {
            // With y = 2000, row 1 reaches from 1950 down to 1900.
            const int rowTop = y - kRowHeight * r, rowBottom = rowTop - kRowHeight;
            PrintTableCellFitted(pDC, CRect(kSlotRight, rowTop, kTagRight, rowBottom),
                                 m_aChannels[size_t(r)].GetTagNo(), kTagFontHeight);
            // Lines are drawn only between rows, as the last row ends on the frame. They leave out
            // the slot and device cells, which span all rows.
            if (r + 1 < rows) {
                pDC->MoveTo(kSlotRight, rowBottom);
                pDC->LineTo(kTagRight, rowBottom);
            }
        }

        CString device = GetDevice();
        // atoi reads the leading digits only, so a device text such as "1101 A" still matches
        // 1101. A text without a leading number gives 0, which no kind uses.
        if (atoi(device) == print->exType) device += " (X)";
        PrintTableCell(pDC, CRect(kTagRight, y, kModuleRight, bottom), device, CString(), CString(), FALSE, kCentred);

        for (int r = 0; r < rows; ++r) {
            const int rowTop = y - kRowHeight * r, rowBottom = rowTop - kRowHeight;
            if (r + 1 < rows) {
                pDC->MoveTo(kModuleRight, rowBottom);
                pDC->LineTo(kRight, rowBottom);
            }
            // The index is valid because rows was cut to the size of m_aChannels above, for a
            // fixed row count as well.
            const CBinChannel& channel = m_aChannels[size_t(r)];
            // x starts again at 700 for each row and takes the same steps as the heading loop,
            // which keeps each value under its heading.
            int x = kModuleRight;
            for (const Column& c : print->columns) {
                PrintTableCell(pDC, CRect(x, rowTop, x + c.width, rowBottom), c.text(channel, r), CString(), CString(),
                               FALSE, kCentred);
                x += c.width;
            }
        }
    }
    return height;
}

}  // namespace modules::binary
