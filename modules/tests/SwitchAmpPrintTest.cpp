// The switch amplifiers' blocks of the station printout, drawn on a recording page in 0.1 mm
// units: texts, cells, lines, fonts and the heights the blocks answer.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modules/tests/SwitchAmpTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"

namespace {

using switchamp::CBinaryModul;

// Logical y grows upward here, so the page runs into negative values: a block of height h placed
// at kTop covers kTop down to kTop - h, for instance -240 to -540 for 300.
constexpr int kTop = -240;  // where the printout puts the first block of a page

// A printer page at 254 dots per inch: one device unit is 0.1 mm, device y = -logical y.
class SwitchAmpPrintTest : public ::testing::Test {
protected:
    // The mode has to be set before a block is drawn. Logical() and Lines() turn recorded device
    // points back into logical ones by flipping the sign of y alone, which holds only while both
    // use 0.1 mm units.
    void SetUp() override { dc.SetMapMode(MM_LOMETRIC); }
    // Gives an empty pointer when the code yields no CBinaryModul, so the tests assert the result
    // before using it. The default slot 3 shows up in the printed slot cell.
    std::unique_ptr<CBinaryModul> Build(int code, int slot = 3) {
        auto* modul = dynamic_cast<CBinaryModul*>(model::BuildModul(code));
        if (modul != nullptr) modul->SetSlot(slot);
        return std::unique_ptr<CBinaryModul>(modul);
    }
    // Copies the recorded operations of one kind in drawing order. The tests index into this
    // order, and the copies outlast a later device.Clear().
    std::vector<plat::DrawOp> Ops(plat::DrawKind kind) const {
        std::vector<plat::DrawOp> ops;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind == kind) ops.push_back(op);
        }
        return ops;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const plat::DrawOp& op : Ops(plat::DrawKind::Text)) texts.push_back(op.text);
        return texts;
    }
    // Finds the first operation with exactly this text. A text drawn twice, such as "delay in ms",
    // can't be told apart here; use Texts() or the reference point for those.
    std::optional<plat::DrawOp> Text(const std::string& text) const {
        for (const plat::DrawOp& op : Ops(plat::DrawKind::Text)) {
            if (op.text == text) return op;
        }
        return std::nullopt;
    }
    // The logical rectangle of a recorded shape (y upward: top above bottom).
    static CRect Logical(const RECT& r) { return CRect(r.left, -r.top, r.right, -r.bottom); }
    // Vertical lines as "x:top..bottom", horizontal ones as "y:left..right", in logical units.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const plat::DrawOp& op : Ops(plat::DrawKind::Polyline)) {
            // Only the two end points count. A line from device (770,240) to (770,540) has equal x
            // and becomes "x770:-240..-540".
            const POINT a = op.points.front(), b = op.points.back();
            if (a.x == b.x) {
                lines.push_back("x" + std::to_string(a.x) + ":" + std::to_string(-a.y) + ".." + std::to_string(-b.y));
            } else {
                lines.push_back("y" + std::to_string(-a.y) + ":" + std::to_string(a.x) + ".." + std::to_string(b.x));
            }
        }
        return lines;
    }

    // Members are built in declaration order: the families are there before a test asks the
    // factory for a module, and the page must exist before the device context that is constructed
    // on it.
    modules::ScopedModulFamilies families;
    plat::RecordingBackend device{plat::DeviceCaps::Page(210, 297, 254)};
    CDC dc{device};
};

// ---- parameter block -------------------------------------------------------------------------

struct HeadCase {
    int code;
    const char* modelLine;
    // The right borders of the channel columns, from left to right; the first column begins at
    // 700. The last border is also where the grey heading area ends.
    std::vector<int> columnBorders;
    const char* modeHeading;
    // Second line of the mode heading, or null where the heading takes one line; the test then
    // expects no extra text.
    const char* modeHeading2;
};

// Two-, three- and eight-channel modules of both lines. With eight channels the mode column also
// holds the contact mode and is 240 wide (770 to 1010) instead of 160 (770 to 930), which moves
// the later borders.
const HeadCase kHeads[] = {
    {1101, "Qel-1001 / 1101", {770, 930, 1000, 1070, 1200, 1330, 1490, 1650, 1810}, "Operating Mode", nullptr},
    {1201, "Zun-1201 / 1301", {770, 930, 1000, 1070, 1200, 1330, 1490, 1650, 1810}, "Operating Mode", nullptr},
    {1002, "Qel-1002 / 1102", {770, 930, 1000, 1070, 1200, 1330, 1490, 1650, 1810}, "Operating Mode", nullptr},
    {1302, "Zun-1202 / 1302", {770, 930, 1000, 1070, 1200, 1330, 1490, 1650, 1810}, "Operating Mode", nullptr},
    {1108, "Qel-1008 / 1108", {770, 1010, 1080, 1150, 1280, 1410, 1540, 1700, 1830}, "Operating Mode /", "contact mode"},
    {1208, "Zun-1208 / 1308", {770, 1010, 1080, 1150, 1280, 1410, 1540, 1700, 1830}, "Operating Mode /", "contact mode"},
};

TEST_F(SwitchAmpPrintTest, ParameterBlockOfEveryKindAndLine) {
    for (const HeadCase& c : kHeads) {
        SCOPED_TRACE(c.code);
        // The page is shared by all cases, so the operations of the previous one must go before
        // the counts and lists below can hold.
        device.Clear();
        auto m = Build(c.code);
        ASSERT_TRUE(m);
        // The answer is the height used, not a position: the next block starts at kTop - 300 =
        // -540.
        EXPECT_EQ(m->PrintParameters(&dc, kTop, 0), 300);

        std::vector<std::string> expected = {"Binary Input", c.modelLine, "(* = inactive)", "Slot", "Loop", "TAG-No.",
                                             "Device", "Channel", c.modeHeading};
        if (c.modeHeading2 != nullptr) expected.push_back(c.modeHeading2);
        // Headings of more than one line are drawn as separate texts, so each part is an entry of
        // its own and the list follows the drawing order.
        for (const char* t : {"Log. value at closed", "input contact", "LFD", "ON -", "delay in ms", "OFF-",
                              "delay in ms", "Simulation value", "Data/Status", "Error handling", "Substitute value",
                              "Data/Status"}) {
            expected.push_back(t);
        }
        EXPECT_EQ(Texts(), expected);

        // The frame, then the two grey areas up to the last heading.
        const auto rects = Ops(plat::DrawKind::Rectangle);
        ASSERT_EQ(rects.size(), 3u);
        EXPECT_EQ(Logical(rects[0].rect), CRect(140, -240, 1840, -540));
        EXPECT_EQ(rects[0].pen.width, 5);
        EXPECT_EQ(Logical(rects[1].rect), CRect(140, -440, 700, -540));
        // The grey stops at the last column border, 1810 or 1830, and so short of the frame's
        // right edge at 1840.
        EXPECT_EQ(Logical(rects[2].rect), CRect(700, -240, c.columnBorders.back(), -540));
        for (size_t i : {1u, 2u}) {
            EXPECT_EQ(rects[i].pen.width, 3);
            EXPECT_EQ(rects[i].brush.style, UINT(BS_SOLID));
            EXPECT_EQ(rects[i].brush.color, RGB(224, 224, 224));
        }

        // Each cell draws its right border: title, slot, TAG, device, then the channel columns
        // over the full height.
        std::vector<std::string> lines = {"x560:-240..-440", "x220:-440..-540", "x560:-440..-540", "x700:-440..-540"};
        for (int x : c.columnBorders) lines.push_back("x" + std::to_string(x) + ":-240..-540");
        // The whole list is compared, so an additional divider or a horizontal line in the heading
        // fails here too.
        EXPECT_EQ(Lines(), lines);

        const std::optional<plat::DrawOp> title = Text("Binary Input");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->font.face, "Arial");
        // A negative font height asks for the character height without internal leading; 34 units
        // are 3.4 mm on this page.
        EXPECT_EQ(title->font.height, -34);
        EXPECT_EQ(title->font.weight, FW_SEMIBOLD);
        const std::optional<plat::DrawOp> slot = Text("Slot");
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->font.height, -30);
        EXPECT_EQ(slot->font.escapement, 0);
        const std::optional<plat::DrawOp> lfd = Text("LFD");
        ASSERT_TRUE(lfd);
        EXPECT_EQ(lfd->font.height, -30);
        EXPECT_NE(lfd->font.escapement, 0) << "the column headings run downward";
        EXPECT_EQ(lfd->bkMode, TRANSPARENT);
    }
}

TEST_F(SwitchAmpPrintTest, BlocksGiveBackTheCallersPenFontAndBrush) {
    CPen pen(PS_DASH, 2, RGB(1, 2, 3));
    CFont font;
    font.CreateFont(-50, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier");
    // A null brush is easy to recognise in the recording: a frame filled with anything else would
    // show that the block had selected its own brush first.
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectObject(&pen);
    dc.SelectObject(&font);
    CBrush* brush = dc.GetCurrentBrush();
    auto m = Build(1108);
    ASSERT_TRUE(m);
    m->PrintParameters(&dc, kTop, 0);
    // Placed directly below the parameter block, as on a printed page: eight rows of 50 take it
    // from -540 to -940.
    m->PrintValues(&dc, kTop - 300, 0);
    EXPECT_EQ(dc.GetCurrentPen(), &pen);
    EXPECT_EQ(dc.GetCurrentFont(), &font);
    EXPECT_EQ(dc.GetCurrentBrush(), brush);
    // Unlike pen, font and brush, the background mode and text alignment are checked against fixed
    // values, not against something the test set. A caller that needs other settings after a block
    // must set them itself.
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.GetTextAlign(), UINT(TA_BASELINE | TA_CENTER));
    // Both frames are filled with the caller's brush.
    const auto rects = Ops(plat::DrawKind::Rectangle);
    // Three rectangles come from the parameter block and one from the value block, so index 3 is
    // the value block's frame.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].brush.style, UINT(BS_NULL));
    EXPECT_EQ(rects[3].brush.style, UINT(BS_NULL));
    EXPECT_EQ(Logical(rects[3].rect), CRect(140, -540, 1840, -940));
}

// ---- value block -----------------------------------------------------------------------------

TEST_F(SwitchAmpPrintTest, ValueBlockHeightsAndRowsFollowTheKind) {
    struct Case {
        int code;
        int height;
        std::vector<std::string> channels;
    };
    // Each channel takes a row of 50: two give 100, three give 150 and eight give 400.
    for (const Case& c : {Case{1001, 100, {"0", "1"}}, Case{1102, 150, {"0", "1", "2"}},
                          Case{1208, 400, {"0", "1", "2", "3", "4", "5", "6", "7"}}}) {
        SCOPED_TRACE(c.code);
        device.Clear();
        auto m = Build(c.code, 7);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->PrintValues(&dc, kTop, 0), c.height);
        const auto rects = Ops(plat::DrawKind::Rectangle);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(Logical(rects[0].rect), CRect(140, kTop, 1840, kTop - c.height));
        EXPECT_EQ(rects[0].pen.width, 1);
        // The channel numbers stand in the first channel column, one per row from the top.
        std::vector<std::string> channels;
        std::vector<int> rowBaselines;
        for (const plat::DrawOp& op : Ops(plat::DrawKind::Text)) {
            // 735 is the centre of the channel column, 700 to 770. Texts are drawn centred, so the
            // reference point identifies the column.
            if (op.ref.x == 735) {
                channels.push_back(op.text);
                rowBaselines.push_back(-op.ref.y);
            }
        }
        EXPECT_EQ(channels, c.channels);
        for (size_t r = 0; r < rowBaselines.size(); ++r) {
            // Row r must have its baseline strictly inside its own 50 units; for row 1 that is
            // between -290 and -340.
            EXPECT_LT(rowBaselines[r], kTop - 50 * int(r));
            EXPECT_GT(rowBaselines[r], kTop - 50 * int(r + 1));
        }
        // The module columns' divider (width 3) comes first; row lines between rows only.
        const auto lines = Ops(plat::DrawKind::Polyline);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].pen.width, 3);
        EXPECT_EQ(Lines()[0], "x700:-240.." + std::to_string(kTop - c.height));
        int rowLines = 0, tagLines = 0;
        for (const std::string& l : Lines()) {
            if (l.find(":700..1840") != std::string::npos) ++rowLines;
            if (l.find(":220..560") != std::string::npos) ++tagLines;
        }
        // The frame already closes the block at top and bottom, so n rows need n - 1 separators:
        // seven for eight channels.
        EXPECT_EQ(rowLines, int(c.channels.size()) - 1);
        EXPECT_EQ(tagLines, int(c.channels.size()) - 1);
    }
}

TEST_F(SwitchAmpPrintTest, ValueBlockTextsOfARow) {
    auto m = Build(1102, 7);
    ASSERT_TRUE(m);
    auto& ch = m->Channels();
    ch[0].SetTagNo("LS-101");
    // An empty TAG draws no text at all, which is why the expected list goes from "LS-101"
    // straight to "LS-103".
    ch[1].SetTagNo("");
    ch[1].SetAMode(1);
    ch[1].SetInputLogic(1);
    ch[1].SetLfdOn(0);
    ch[1].SetDelayOn(250);
    ch[1].SetDelayOff(60000);
    // Values print as whole numbers cut toward zero, not rounded: 0.7 gives "0" and the 1.9 of
    // channel 2 gives "1".
    ch[1].SetSimulationValue(0.7);
    ch[1].SetSimulationStatus(0);
    ch[1].SetFMode(1);
    ch[1].SetFailSafeValue(1.0);
    ch[1].SetFailSafeStatus(0);
    ch[2].SetTagNo("LS-103");
    ch[2].SetAMode(2);
    ch[2].SetFMode(2);
    ch[2].SetSimulationValue(1.9);
    EXPECT_EQ(m->PrintValues(&dc, kTop, 0), 150);
    // Slot, TAGs and device come first, then nine texts per channel. Row 1 shows the settings in
    // column order: mode 1 is "Simul.", LFD 0 is "off", status 0 is "OK" and error handling 1 is
    // "substitute". Statuses left untouched print "nOK".
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "7", "LS-101", "LS-103", "1102 (X)",                                          //
                           "0", "normal", "0", "on", "0", "0", "0 / nOK", "current", "0 / nOK",          //
                           "1", "Simul.", "1", "off", "250", "60000", "0 / OK", "substitute", "1 / OK",  //
                           "2", "Manu.", "0", "on", "0", "0", "1 / nOK", "last", "0 / nOK"}));
}

}  // namespace

TEST_F(SwitchAmpPrintTest, SlotAndDeviceCells) {
    struct Case {
        int code;
        BOOL active;
        const char* slot;
        const char* device;
    };
    // Only the Ex model of the Qel line is marked, although the Zun models keep the Ex code.
    for (const Case& c : {Case{1102, TRUE, "7", "1102 (X)"}, Case{1102, FALSE, "*7", "1102 (X)"},
                          Case{1002, TRUE, "7", "1002"}, Case{1202, FALSE, "*7", "1202"}, Case{1302, TRUE, "7", "1302"},
                          Case{1101, TRUE, "7", "1101 (X)"}, Case{1001, TRUE, "7", "1001"}, Case{1301, TRUE, "7", "1301"},
                          Case{1108, TRUE, "7", "1108 (X)"}, Case{1008, TRUE, "7", "1008"}, Case{1208, TRUE, "7", "1208"}}) {
        SCOPED_TRACE(c.code);
        device.Clear();
        auto m = Build(c.code, 7);
        ASSERT_TRUE(m);
        // An inactive module has a star before its slot number, matching the "(* = inactive)" note
        // in the parameter block.
        m->SetActive(c.active);
        m->PrintValues(&dc, kTop, 0);
        const auto slot = Text(c.slot);
        ASSERT_TRUE(slot);
        // The slot column runs from 140 to 220, the device column from 560 to 700, which gives the
        // centres 180 and 630.
        EXPECT_EQ(slot->ref.x, 180) << "centred in the slot column";
        // This local hides the fixture's recording page until the end of the loop body, so calls
        // such as device.Clear() have to stand above it.
        const auto device = Text(c.device);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->ref.x, 630) << "centred in the device column";
    }
}

TEST_F(SwitchAmpPrintTest, TagsThatDoNotFitShrinkInTheirCell) {
    auto m = Build(1101);
    ASSERT_TRUE(m);
    const CString fits(std::string(22, 'A').c_str());      // 22 characters of 15 units: 330 of 340
    const CString tooLong(std::string(23, 'B').c_str());   // 345: printed at height 22 (11 units a character)
    const CString veryLong(std::string(40, 'C').c_str());  // 440 even at 22: smaller still
    m->Channels()[0].SetTagNo(fits);
    m->Channels()[1].SetTagNo(tooLong);
    m->PrintValues(&dc, kTop, 0);
    EXPECT_EQ(Text(fits.Str())->font.height, -30);
    EXPECT_EQ(Text(tooLong.Str())->font.height, -22);
    EXPECT_EQ(Text(tooLong.Str())->font.face, "Arial");

    // Without clearing, Text() would return the first print's "1101 (X)", and the font check after
    // the shrunken TAG would prove nothing.
    device.Clear();
    m->Channels()[0].SetTagNo(veryLong);
    m->PrintValues(&dc, kTop, 0);
    const auto shrunk = Text(veryLong.Str());
    ASSERT_TRUE(shrunk);
    // Heights are negative, so greater than -22 means smaller type than the first reduction step.
    EXPECT_GT(shrunk->font.height, -22);
    EXPECT_LE(shrunk->width, 340);
    EXPECT_EQ(Text("1101 (X)")->font.height, -30) << "the cells after a TAG keep the text font";
}

TEST_F(SwitchAmpPrintTest, PageFlagsChangeNothing) {
    auto m = Build(1108);
    ASSERT_TRUE(m);
    m->Channels()[3].SetAMode(1);
    EXPECT_EQ(m->PrintParameters(&dc, kTop, 0), 300);
    EXPECT_EQ(m->PrintValues(&dc, kTop - 300, 0), 400);
    const std::string plain = device.Dump();
    // -1 sets every bit. The dump of both blocks must equal the one drawn with flags 0.
    for (int flags : {0x01, 0x10, 0x20, -1}) {
        device.Clear();
        EXPECT_EQ(m->PrintParameters(&dc, kTop, flags), 300);
        EXPECT_EQ(m->PrintValues(&dc, kTop - 300, flags), 400);
        EXPECT_EQ(device.Dump(), plain) << flags;
    }
}

TEST_F(SwitchAmpPrintTest, ContactModeColumnOfTheEightChannelModule) {
    auto m = Build(1108);
    ASSERT_TRUE(m);
    // Contact modes 0 to 3 come round twice. Mode 3 has no text of its own, so its cell ends after
    // the slash.
    for (int i = 0; i < 8; ++i) m->Channels()[size_t(i)].SetContactMode(i % 4);
    // Changes only the part before the slash: channel 1 prints "Simul. / 24 V", channel 5 with the
    // same contact mode "normal / 24 V".
    m->Channels()[1].SetAMode(1);
    m->PrintValues(&dc, kTop, 0);
    std::vector<std::string> modes;
    for (const plat::DrawOp& op : Ops(plat::DrawKind::Text)) {
        if (op.ref.x == 890) modes.push_back(op.text);  // centre of 770..1010
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"normal / Initiator", "Simul. / 24 V", "normal / 5 V", "normal / ",
                                               "normal / Initiator", "normal / 24 V", "normal / 5 V", "normal / "}));
}

// Settings a loaded file or the frame's store can hold that no dialog gives: the block keeps to
// the module's channels and prints every number as the number it is.
TEST_F(SwitchAmpPrintTest, OddSettingsPrintSoundly) {
    auto m = Build(1102);
    ASSERT_TRUE(m);
    // The count is set beyond the module's three channels; the printed rows and the returned
    // height must not follow it.
    m->SetBinChannelCount(9);
    auto& ch = m->Channels();
    ch[0].SetSimulationValue(-1.5);
    // Not-a-number has no integer value and is expected as "0".
    ch[0].SetFailSafeValue(std::numeric_limits<double>::quiet_NaN());
    // Neither mode 5 nor error handling -1 has a text, so row 0 yields seven texts instead of
    // nine.
    ch[0].SetAMode(5);
    ch[0].SetFMode(-1);
    // In C++, converting a double beyond the int range to int is undefined, so the value has to be
    // limited first: 1e12 prints as 2147483647 and -1e12 as -2147483648.
    ch[1].SetSimulationValue(1e12);
    ch[1].SetFailSafeValue(-1e12);
    for (int i = 0; i < 3; ++i) ch[size_t(i)].SetTagNo(CString(char('A' + i)));
    EXPECT_EQ(m->PrintValues(&dc, kTop, 0), 150) << "three channels, three rows";
    // A mode outside the known ones leaves its cell empty; a value is cut toward zero and kept
    // within the int range.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "3", "A", "B", "C", "1102 (X)",                                                          //
                           "0", "0", "on", "0", "0", "-1 / nOK", "0 / nOK",                                         //
                           "1", "normal", "0", "on", "0", "0", "2147483647 / nOK", "current", "-2147483648 / nOK",  //
                           "2", "normal", "0", "on", "0", "0", "0 / nOK", "current", "0 / nOK"}));
}
