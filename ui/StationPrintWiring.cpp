// CStationPrint: the wiring pages (column head, one slot band per backplane slot, the terminal
// designations) and the segment text of their title block.
#include <algorithm>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "ui/StationPrint.h"
#include "ui/StationPrintDraw.h"

namespace {

// Eight bands of 250 fill the height from -340, the lower edge of the column head, to -2340, the
// end of the body.
constexpr int kSlotsPerPage = 8;
constexpr int kBandHeight = 250;

// Column edges of the wiring table.
constexpr int kColChannel = 140, kColTag = 180, kColDevice = 480, kColSlot = 620, kColA = 700, kColB = 920,
              kColCable1 = 1040, kColCable2 = 1250, kColCable3 = 1460, kColC = 1560;
// The left edge of the channel column is missing here because the frame of the band already draws
// it.
constexpr int kColumnEdges[] = {kColTag, kColDevice, kColSlot, kColA, kColB, kColCable1, kColCable2, kColCable3, kColC};

// Valve drivers and three-channel switch amplifiers list their cable texts by terminal index.
bool CablesByIndex(int code) {
    return ui::print::CodeInRange(code, 2001, 2013) || ui::print::CodeInRange(code, 2101, 2113) || ui::print::CodeInRange(code, 2201, 2213) || code == 1002 ||
           code == 1102 || code == 1202;
}

// The code's family digits: the type code without its line hundreds (1101 -> 1001).
bool IsOfFamily(int code, int base, std::initializer_list<int> lines) {
    for (int line : lines) {
        if (code == base + line) return true;
    }
    return false;
}

// Gives 0 if the channel is missing or not analog, as the cast then yields null; the designations
// that depend on a method stay blank in that case.
int MeasurementMethod(CModul* modul, int channel) {
    auto* analog = dynamic_cast<CAnalogChannel*>(modul->GetChannel(channel));
    return analog != nullptr ? analog->GetMeasurementMethode() : 0;
}

// A second heading line that is empty or a single blank leaves a one-line cell.
bool HasSecondLine(const CString& line) { return !line.IsEmpty() && line != " "; }

void TwoLineCell(CDC* pDC, const CRect& cell, const CString& line1, const CString& line2) {
    using namespace ui::print;
    if (!HasSecondLine(line2)) {
        CentredText(pDC, cell, line1);
        return;
    }
    // y grows upward, so the upper half runs from top down to middle.
    const int middle = (cell.top + cell.bottom) / 2;
    CentredText(pDC, CRect(cell.left, cell.top, cell.right, middle), line1);
    CentredText(pDC, CRect(cell.left, middle, cell.right, cell.bottom), line2);
}

// Returns a reference, so the fallback has to be a static string that outlives the call. Indexes
// outside the array give the empty text, which lets PrintModulWiring ask for terminals that have
// no entry.
const CString& At(const CStringArray& a, int i) {
    static const CString empty;
    return i >= 0 && i < a.GetSize() ? a[i] : empty;
}

}  // namespace

// j is the 0-based terminal index within the whole module, also when only its second half is being
// drawn. The families are tested in turn and the first match decides; a code that matches none
// gets an empty text.
CString CStationPrint::TerminalDesignation(CModul* modul, int j) {
    const int code = modul->GetTyp();
    const int last = code % 10;
    const CString blank(" ");
    auto pick = [&](std::initializer_list<const char*> texts) -> CString {
        // One text per terminal from index 0 on; an index beyond the list gives an empty text.
        return j >= 0 && j < int(texts.size()) ? CString(texts.begin()[j]) : CString();
    };
    // Alternates two texts for the terminals before below; from there on the beyond text applies,
    // or an empty one if it is null.
    auto evenOdd = [&](const char* even, const char* odd, int below, const char* beyond) -> CString {
        if (j < below) return j % 2 == 0 ? even : odd;
        return beyond != nullptr ? CString(beyond) : CString();
    };
    if (IsOfFamily(code, 1001, {0, 100, 200, 300}) || IsOfFamily(code, 1003, {0, 100, 200, 300})) {
        return pick({"+ Input", "- Input", "+ Input", "- Input"});
    }
    if (IsOfFamily(code, 1002, {0, 100, 200, 300})) {
        return pick({"+ Input", "- Input", "- Input", "+ Input", "+ Input", "- Input"});
    }
    if (IsOfFamily(code, 1008, {0, 100, 200, 300})) return evenOdd("+ Input", "- Input", 16, "Information");
    if (ui::print::CodeInRange(code, 2001, 2013) || ui::print::CodeInRange(code, 2101, 2113) || ui::print::CodeInRange(code, 2201, 2212)) {
        return pick({"+ Output", "- Input", "- Output", "+ Input", "+ Input", "- Input"});
    }
    if (ui::print::CodeInRange(code, 3001, 3003) || ui::print::CodeInRange(code, 3101, 3103) || ui::print::CodeInRange(code, 3201, 3203) || code == 3302) {
        // The fourth terminal depends on the last digit of the code: 3101 leaves it blank, 3102
        // and 3103 print the text.
        if (j == 3) return last >= 2 ? CString("Signal + HART") : blank;
        return pick({"+ Power Supply", "Signal", "(-) GND"});
    }
    if (IsOfFamily(code, 3004, {0, 100, 200, 300}) || IsOfFamily(code, 3005, {0, 100, 200, 300})) {
        // Terminals come in groups of four: supply, ground, signal, ground. Only the signal text
        // differs between the codes ending in 4 and in 5, and terminals after the sixteenth get
        // nothing.
        if (j > 15) return CString();
        if (j % 4 == 0) return "+ Power Supply";
        if (j % 4 == 2) return last == 4 ? "Signal" : "Signal + HART";
        return "(-) GND";
    }
    if (code / 1000 == 4 && (code / 100) % 10 <= 3 && ui::print::CodeInRange(code % 100, 1, 5)) {
        return evenOdd("+ Output", "- Output", 8, nullptr);
    }
    if (IsOfFamily(code, 5001, {0, 100, 200})) {
        // The method of the first channel counts for the module: 0 leaves both terminals blank, 1
        // labels the first of them, 2 or more labels both.
        const int method = MeasurementMethod(modul, 0);
        if (j == 0) return method >= 1 ? CString("CJC 3 (MX:6)") : blank;
        if (j == 1) return method >= 2 ? CString("CJC 4 (MX:5)") : blank;
        return j <= 3 ? CString("RTD-Input") : CString();
    }
    if (IsOfFamily(code, 5002, {0, 100, 200})) {
        if (j <= 1) return MeasurementMethod(modul, 0) >= 1 ? CString("RTD-Input") : blank;
        // Terminals 0 and 1 have returned above; the two empty texts only keep the positions in
        // step with j.
        return pick({"", "", "+ Input", "- Input"});
    }
    if (IsOfFamily(code, 5004, {0, 100, 200})) {
        const int channels = std::max(1, modul->GetChannelCount());
        // Finds the channel a terminal belongs to by dividing the terminals evenly. With 16
        // terminals and 4 channels each has 4, so terminal 9 asks channel 2. The minimum of 1
        // avoids a division by zero for modules without channels or with fewer terminals than
        // channels.
        const int perChannel = std::max(1, modul->GetTerminalCount() / channels);
        const int method = MeasurementMethod(modul, j / perChannel);
        if (j % 4 == 0) return method >= 1 ? CString("CJC 3 (MX:6)") : blank;
        if (j % 4 == 1) return method >= 2 ? CString("CJC 4 (MX:5)") : blank;
        return "RTD-Input";
    }
    if (IsOfFamily(code, 5005, {0, 100, 200})) {
        return j % 4 == 0 ? CString("+ Input") : j % 4 == 1 ? CString("- Input")
                                                            : blank;
    }
    if (IsOfFamily(code, 5006, {0, 100, 200})) {
        return j == 2 ? CString("+ Input") : j == 3 ? CString("- Input")
                                                    : blank;
    }
    if (code == 6101 || code == 6301) return pick({"n.c. R1", "COM R1", "n.o. R1", "n.c. R1", "COM R1", "n.o. R1"});
    // The terminals sit in four groups of three with gaps: indexes 3, 4, 11 and 12 fall to the
    // default and stay empty, so an even pattern as in the other families would not do.
    if (IsOfFamily(code, 6005, {0, 100, 200, 300})) {
        switch (j) {
            case 0:
            case 5:
            case 8:
            case 13: return "n.c. R1";
            case 1:
            case 6:
            case 9:
            case 14: return "COM R1";
            case 2:
            case 7:
            case 10:
            case 15: return "n.o. R1";
            default: return CString();
        }
    }
    if (IsOfFamily(code, 6006, {0, 100, 200, 300})) return evenOdd("n.o. R1", "COM R1", 16, nullptr);
    const int family = code % 100;
    // Low parts 5 and 6 have been handled by the relay texts above and are not in this list.
    if (code / 1000 == 6 && (code / 100) % 10 <= 3 &&
        (family == 3 || family == 4 || family == 8 || ui::print::CodeInRange(family, 10, 15))) {
        return evenOdd("+ Output", "- Output", 16, "Information");
    }
    return CString();
}

// Names the backplane rows that a 1-based wiring page shows, and their total. Example with 4 slots
// per row, 20 slots and page 2: the page ends at slot 16, first = 8 / 4 + 1 = 3, lastSegment = 15
// / 4 + 1 = 4, and the text is "3/4of5".
CString CStationPrint::SegmentText(const CModulList* list, int page) {
    if (list == nullptr) return CString();
    const int slots = list->GetSlotCount();
    const int backplane = list->GetBackplaneType();
    const BOOL zun = list->IsZunByCoupler();
    // Both minimums keep the divisors above zero if the backplane lookup yields no rows or no
    // slots.
    const int rowCount = std::max(1, CModulList::GetRowCount(zun, backplane));
    const int perRow = std::max(1, CModulList::GetBaseSlotCount(zun, backplane) / rowCount);
    // The last page may be only partly used, so the slot count limits the end of the range.
    const int last = std::min(slots, kSlotsPerPage * page);
    const int first = (kSlotsPerPage * page - kSlotsPerPage) / perRow + 1;
    const int lastSegment = (last - 1) / perRow + 1;
    CString text;
    // The first number is left out if the page lies within one segment, as in "3of3".
    if (first != lastSegment) text.Format("%d/", first);
    // A partly filled last row is a segment too: never "1of0" or "2of1".
    text.AppendFormat("%dof%d", lastSegment, std::max(1, (slots + perRow - 1) / perRow));
    return text;
}

void CStationPrint::PrintColumnHead(CDC* pDC) {
    using namespace ui::print;
    constexpr int top = kBodyTop, bottom = -340;
    {
        // The braces end the thick pen before the medium one is selected, so each scoped pen gives
        // back the one it found.
        ScopedPen thick(pDC, 5);
        Frame(pDC, kLeft, top, kRight, bottom);
    }
    ScopedPen medium(pDC, 3);
    GreyCell(pDC, kLeft, top, kRight, bottom);
    // The edges of the second and third cable column are left out, because the shared cable
    // heading spans them in the upper half; they are drawn from the middle down.
    for (int x : {kColTag, kColDevice, kColSlot, kColA, kColB, kColCable1, kColC}) Line(pDC, x, top, x, bottom);
    const int middle = (top + bottom) / 2;
    Line(pDC, kColCable1, middle, kColC, middle);
    Line(pDC, kColCable2, middle, kColCable2, bottom);
    Line(pDC, kColCable3, middle, kColCable3, bottom);
    {
        // Upward along the narrow first column.
        ScopedFont turned(pDC, 30, FW_NORMAL, -900);
        // ScopedFont brings back only the font, so the alignment is saved and restored by hand.
        // The baseline of the turned text runs along the column, hence the shift of 10 from its
        // centre.
        const UINT align = pDC->SetTextAlign(TA_CENTER | TA_BASELINE);
        pDC->TextOut((kColChannel + kColTag) / 2 + 10, middle, "Channel");
        pDC->SetTextAlign(align);
    }
    ScopedFont font(pDC, 30);
    const auto& h = m_strHeadings;
    TwoLineCell(pDC, CRect(kColTag, top, kColDevice, bottom), "Loop", "TAG-No.");
    CentredText(pDC, CRect(kColDevice, top, kColSlot, bottom), "Device");
    CentredText(pDC, CRect(kColSlot, top, kColA, bottom), "Slot");
    // The texts of this column and the ones to its right come from m_strHeadings, which must be
    // filled before the head is drawn.
    TwoLineCell(pDC, CRect(kColA, top, kColB, bottom), h[kHeadingA1], h[kHeadingA2]);
    TwoLineCell(pDC, CRect(kColB, top, kColCable1, bottom), h[kHeadingB1], h[kHeadingB2]);
    CentredText(pDC, CRect(kColCable1, top, kColC, middle), h[kHeadingCable]);
    CentredText(pDC, CRect(kColCable1, middle, kColCable2, bottom), h[kHeadingCable1]);
    CentredText(pDC, CRect(kColCable2, middle, kColCable3, bottom), h[kHeadingCable2]);
    CentredText(pDC, CRect(kColCable3, middle, kColC, bottom), h[kHeadingCable3]);
    TwoLineCell(pDC, CRect(kColC, top, kRight, bottom), h[kHeadingC1], h[kHeadingC2]);
}

void CStationPrint::PrintWiringPage(CDC* pDC, int rows, int page, CModulList* list) {
    if (list == nullptr || list->IsEmpty()) return;
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    PrintPageHeader(pDC, page, list->GetHead());
    PrintColumnHead(pDC);
    for (int i = 1; i <= kSlotsPerPage; ++i) {
        // page is 1-based: band 1 of page 2 is slot 9.
        const int slot = kSlotsPerPage * (page - 1) + i;
        CModul* found = nullptr;
        bool ownSlot = false;
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
            CModul* modul = list->GetNext(pos);
            // Comm units are passed over, so one whose slot number equals a backplane slot cannot
            // take its band.
            if (CModulList::IsCommUnit(modul)) continue;
            if (modul->GetSlot() == slot) {
                found = modul;
                ownSlot = true;
                break;
            }
            // A double-width module of the slot before covers this one too, but only as a
            // fallback: the search goes on, since a module with this very slot takes precedence.
            if (found == nullptr && modul->IsDoubleWidth() && modul->GetSlot() + 1 == slot) found = modul;
        }
        // A null module still draws the empty band with its column lines.
        PrintModulWiring(pDC, i, found);
        // In the last band nothing is skipped: the second half follows as band 1 of the next page,
        // where the module is found through the slot before.
        if (ownSlot && found->IsDoubleWidth() && i < kSlotsPerPage) ++i;  // the band covers the next slot
    }
    PrintTitleBlock(pDC, page, rows, list);
    pDC->RestoreDC(saved);
}

void CStationPrint::PrintModulWiring(CDC* pDC, int position, CModul* modul) {
    using namespace ui::print;
    int width = modul != nullptr ? std::max(1, modul->GetWidth()) : 1;
    const int terminalsAll = modul != nullptr ? modul->GetTerminalCount() : 0;
    const int channelsAll = modul != nullptr ? modul->GetChannelCount() : 0;
    int firstTerminal = 0, terminals = terminalsAll, firstChannel = 0, channels = channelsAll;
    int numberOffset = 0;
    if (modul != nullptr && width == 2) {
        // Compared modulo 8 because the slot counts over all pages and the band only to 8: slot 16
        // and band 8 both give 0.
        const bool ownPosition = modul->GetSlot() % kSlotsPerPage == position % kSlotsPerPage;
        // A double-width module has only one band here if it starts in the last band of the page
        // or if this is its second slot. It is then drawn as a single-width half with half the
        // terminals and channels.
        if (position + width - 1 > kSlotsPerPage || !ownPosition) {
            width = 1;
            terminals = terminalsAll / 2;
            channels = channelsAll / 2;
            if (position == 1) {  // the second half continues where the first one ended
                // The second half takes what integer division left over, so nothing is lost with
                // odd counts: of 9 terminals the first half shows 4 and this one 5. numberOffset
                // brings the terminal numbers back to the first line of the new band.
                firstTerminal = terminals;
                firstChannel = channels;
                numberOffset = terminals;
                terminals = terminalsAll - terminals;
                channels = channelsAll - channels;
            }
        }
    }
    // Band 1 starts at -340, right under the column head, and band 8 ends at -2340. A width of 2
    // draws one band of 500.
    const int top = -90 - kBandHeight * position;
    const int bottom = -90 - kBandHeight * (position + width);
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    {
        ScopedPen thick(pDC, 5);
        Frame(pDC, kLeft, top, kRight, bottom);
    }
    ScopedPen thin(pDC, 1);
    for (int x : kColumnEdges) Line(pDC, x, top, x, bottom);
    if (modul == nullptr) {
        pDC->RestoreDC(saved);
        return;
    }
    const int height = top - bottom;

    // Channel numbers and TAGs, one line per channel.
    {
        ScopedFont font(pDC, 23);
        // At least one line, so that a module without channels causes no division by zero; the
        // loop leaves before printing for it.
        const int n = std::max(1, channels);
        for (int k = 0; k < n; ++k) {
            // Multiplying before dividing spreads the rounding and makes each line end exactly
            // where the next begins: 250 high with 4 channels gives edges at 0, 62, 125, 187 and
            // 250.
            const int lineTop = top - height * k / n;
            const int lineBottom = top - height * (k + 1) / n;
            if (k > 0) Line(pDC, kColChannel, lineTop, kColDevice, lineTop);
            if (channels == 0) break;
            CString number;
            number.Format("%d", firstChannel + k);
            modul->PrintTableCellFitted(pDC, CRect(kColChannel, lineTop, kColTag, lineBottom), number, 23);
            CString tag;
            // A module with a single channel is named by its own TAG, others by those of their
            // channels. The test uses the full count, so a half with one channel still takes the
            // channel's TAG. A missing channel leaves the cell empty.
            if (channelsAll == 1) {
                tag = modul->GetTagNo();
            } else if (CChannel* channel = modul->GetChannel(firstChannel + k)) {
                tag = channel->GetTagNo();
            }
            modul->PrintTableCellFitted(pDC, CRect(kColTag, lineTop, kColDevice, lineBottom), tag, 23);
        }
    }
    {
        ScopedFont font(pDC, 34);
        CentredText(pDC, CRect(kColDevice, top, kColSlot, bottom), CString(m_bZun ? "Zun-" : "Qel-") + modul->GetDevice());
        CString slot;
        slot.Format("A%d", int(modul->GetSlot()));
        CentredText(pDC, CRect(kColSlot, top, kColA, bottom), slot);
    }

    // Terminal lines.
    const int lines = std::max(terminals, modul->GetWidth() == 2 ? 4 : 6);
    auto lineRect = [&](int left, int right, int line) {
        return CRect(left, top - height * line / lines, right, top - height * (line + 1) / lines);
    };
    for (int line = 1; line < lines; ++line) {
        const int y = top - height * line / lines;
        Line(pDC, kColA, y, kRight, y);
    }
    // With a number table, it is read at each terminal index of the module, including those of the
    // second half; without one, terminals are numbered from 1 in order.
    const int* numbers = modul->GetTerminalNumbers();
    const int hidden = modul->GetHiddenTerminalMask();
    const bool byIndex = CablesByIndex(modul->GetTyp());
    ScopedFont font(pDC, 23);
    for (int j = 0; j < terminals; ++j) {
        const int index = firstTerminal + j;
        const int number = (numbers != nullptr ? numbers[index] : index + 1) - numberOffset;
        const int lineA = number - 1;
        // The designation goes to the line of the terminal number, the other texts too unless the
        // type lists them by index. If index 3 carries number 5, its designation is on the fifth
        // line and, for such a type, its cable texts on the fourth.
        const int lineRest = byIndex ? j : lineA;
        // A number outside the lines of this band drops only the designation; the other columns
        // are checked on their own below.
        if (lineA >= 0 && lineA < lines) {
            LeftText(pDC, lineRect(kColA, kColB, lineA), 10, TerminalDesignation(modul, index));
        }
        // A hidden terminal keeps its designation but gets no number and no cable texts.
        if (index < 32 && ((hidden >> index) & 1) != 0) continue;
        if (lineRest < 0 || lineRest >= lines) continue;
        // The text arrays are read by terminal index, whatever line the text is placed on.
        LeftText(pDC, lineRect(kColB, kColCable1, lineRest), 25, At(modul->GetTerminalTexts(), index));
        modul->PrintTableCellFitted(pDC, lineRect(kColCable1, kColCable2, lineRest), At(modul->GetCableFrom(), index), 23);
        modul->PrintTableCellFitted(pDC, lineRect(kColCable2, kColCable3, lineRest), At(modul->GetCableName(), index), 23);
        modul->PrintTableCellFitted(pDC, lineRect(kColCable3, kColC, lineRest), At(modul->GetWireNo(), index), 23);
        modul->PrintTableCellFitted(pDC, lineRect(kColC, kRight, lineRest), At(modul->GetCableDescription(), index), 23);
    }
    pDC->RestoreDC(saved);
}
