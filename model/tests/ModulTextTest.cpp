// CModul: display state from status words, state and status texts, list lines, known
// identification bytes and the module's message boxes.
#include <set>

#include "model/tests/ModulTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"

namespace modultest {
namespace {

using ModulTextTest = ModulTest;

// Pins down what CModul shows to the user, from the raw status word to the finished text. A status
// word is reduced to a small display state, and that state selects the text that also ends a
// module's line in the list. The list line additionally fits the tag and the description into
// column widths measured through a device context, so its fixture needs a recording device and a
// selected font. The message box tests read the request kept in the shared box recorder, which
// gets its answer before the box is shown.
struct StatusWordCase {
    int stateBefore;
    int status;
    int keep;
    int stateAfter;
};

// Bit 0x8000 means on and bit 0x4000 means frozen, but frozen counts only together with on: 0xC000
// gives 6 while 0x4000 alone gives -1. State 5 survives any word tried here, whereas state 4 is
// replaced.
TEST_F(ModulTextTest, DisplayStateFromTheStatusWord) {
    const StatusWordCase cases[] = {
        {0, 0x8000, 0, 1},   // on: OK
        {0, 0xC000, 0, 6},   // on and frozen
        {0, 0x4000, 0, -1},  // frozen bit without the on bit: OFF
        {0, 0x0000, 0, -1},
        {1, 0x7FFF, 0, -1},
        {2, 0x80FF, 0, 1},  // channel bits do not matter here
        {2, 0x8000, 1, 2},  // keep flag: unchanged
        {5, 0x8000, 0, 5},  // wrong device stays wrong device
        {5, 0x0000, 0, 5},
        {4, 0xC000, 0, 6},
    };
    for (const StatusWordCase& c : cases) {
        CTestModul m;
        m.SetState(c.stateBefore);
        m.SetModulStatus(c.status, c.keep);
        // The earlier state is streamed before std::hex, so it prints in decimal and just the word
        // appears in hex.
        EXPECT_EQ(m.GetState(), c.stateAfter) << "state " << c.stateBefore << " word " << std::hex << c.status;
    }
}

TEST_F(ModulTextTest, StateTexts) {
    const std::pair<int, const char*> cases[] = {
        {-1, "OFF"},
        {1, "OK"},
        {2, "Fault"},
        {3, "Demo-Mode"},
        {4, "No Connection, not configured"},
        {5, "No Connection, wrong device"},
        {6, "frozen"},
        {7, "local processing"},
    };
    TraceLines trace;
    CTestModul m;
    for (const auto& [state, text] : cases) {
        m.SetState(state);
        EXPECT_EQ(m.GetStateText(), text) << state;
    }
    // A state with its own text leaves no trace, in contrast to the fallback text tested next.
    EXPECT_TRUE(trace.lines.empty());
}

TEST_F(ModulTextTest, AnyOtherStateIsNoConnectionAndTracedEachTime) {
    TraceLines trace;
    CTestModul m;
    // The repeated 0 shows that the trace is written on every call and not just when the state
    // changes.
    for (int state : {0, 0, 8, -2}) {
        m.SetState(state);
        EXPECT_EQ(m.GetStateText(), "No Connection") << state;
    }
    ASSERT_EQ(trace.lines.size(), 4u);
    EXPECT_EQ(trace.lines[0], std::make_pair(5u, std::string("CModul Status: 0 \r\n")));
    EXPECT_EQ(trace.lines[1].second, "CModul Status: 0 \r\n");
    EXPECT_EQ(trace.lines[2].second, "CModul Status: 8 \r\n");
    // The state is printed as an unsigned 32-bit number, so -2 appears as 4294967296 - 2 =
    // 4294967294.
    EXPECT_EQ(trace.lines[3].second, "CModul Status: 4294967294 \r\n");
}

TEST_F(ModulTextTest, ChannelStatusTexts) {
    const std::pair<int, const char*> cases[] = {
        {0, "OK, on"},
        {1, "OK, on"},
        {2, "Fault, Open Circuit "},
        {3, "Fault, Short Circuit"},
        {4, "LFD off"},
        {5, " "},
        {255, " "},
        {-1, " "},
    };
    CTestModul m;
    for (const auto& [status, text] : cases) EXPECT_EQ(m.GetChannelStatusText(status), text) << status;
}

TEST_F(ModulTextTest, KnownIdentificationBytes) {
    // The bytes of the module types: (code / 1000) * 16 + code % 100.
    std::set<int> known;
    // Both ends of a range are included.
    auto add = [&](int first, int last) {
        for (int b = first; b <= last; ++b) known.insert(b);
    };
    add(0x11, 0x13);
    add(0x18, 0x18);
    add(0x21, 0x2D);
    add(0x31, 0x35);
    add(0x41, 0x45);
    add(0x51, 0x52);
    add(0x54, 0x56);
    add(0x61, 0x61);
    add(0x63, 0x66);
    add(0x68, 0x68);
    add(0x6A, 0x6F);
    // Running through all 256 byte values catches an extra known byte as well as a missing one.
    for (int b = 0; b <= 255; ++b) {
        EXPECT_EQ(CModul::IsKnownModulId(BYTE(b)), known.count(b) ? TRUE : FALSE) << std::hex << b;
    }
    EXPECT_FALSE(CModul::IsKnownModulId(0x53));
    EXPECT_TRUE(CModul::IsKnownModulId(0x54));
    // 1101 gives 1 * 16 + 1 = 0x11. The hundreds digit drops out, so 6303 below gives 0x63 just as
    // 6103 would.
    EXPECT_TRUE(CModul::IsKnownModulId(1101 / 1000 * 16 + 1101 % 100));
    EXPECT_TRUE(CModul::IsKnownModulId(3105 / 1000 * 16 + 3105 % 100));
    EXPECT_TRUE(CModul::IsKnownModulId(6303 / 1000 * 16 + 6303 % 100)) << "built binary outputs";
    EXPECT_TRUE(CModul::IsKnownModulId(6104 / 1000 * 16 + 6104 % 100));
    EXPECT_FALSE(CModul::IsKnownModulId(0x62)) << "6x02 is never built";
    EXPECT_FALSE(CModul::IsKnownModulId(8101 / 1000 * 16 + 8101 % 100)) << "comm units have no byte";
}

class ModulListLineTest : public ModulTest {
protected:
    void SetUp() override {
        ModulTest::SetUp();
        m.SetSlot(3);
        m.SetTagNo("TIC-4711");
        m.SetDeviceDescription("Switch Amplifier, Ex, 2 Ch ");
        m.SetDevice("1101");
        m.SetState(1);
        // A list window with a font whose characters are 8 units wide.
        font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        dc.SelectObject(&font);
    }
    CTestModul m;
    plat::RecordingBackend device;
    // Must stay below device: members are constructed in the order declared, and dc is built from
    // it.
    CDC dc{device};
    CFont font;
};

TEST_F(ModulListLineTest, FieldsSeparatedByTabs) {
    CString line;
    m.GetListLine(nullptr, line, nullptr, 0);
    // A one-digit slot is padded with a blank to two places, and the description keeps its
    // trailing blank.
    EXPECT_EQ(line, " 3:\tTIC-4711\tSwitch Amplifier, Ex, 2 Ch \t1101\tOK");
    m.SetSlot(12);
    m.GetListLine(nullptr, line, nullptr, 0);
    EXPECT_EQ(line.Left(4), "12:\t");
}

TEST_F(ModulListLineTest, WithoutAWindowNothingIsShortened) {
    // Far too narrow for the texts, so a shortened line would show that widths were applied
    // without a device context.
    const int columns[] = {0, 10, 20};
    CString line;
    m.GetListLine(nullptr, line, columns, 3);
    EXPECT_EQ(line, " 3:\tTIC-4711\tSwitch Amplifier, Ex, 2 Ch \t1101\tOK");
}

struct ListCase {
    int columns[3];
    int count;
    const char* tag;
    const char* description;
};

TEST_F(ModulListLineTest, TagAndDescriptionAreShortenedToTheirColumns) {
    const ListCase cases[] = {
        // TAG room 2 * 35 - 5 = 65: "TIC-4711" (8 x 8 = 64) fits. Description room 2 * 100 - 5 = 195:
        // 27 characters (216), then 27, 25 (200) and 23 (184) with "..".
        {{0, 35, 135}, 3, "TIC-4711", "Switch Amplifier, Ex,.."},
        // TAG room 63: "TIC-47.." is still 64 wide, "TIC-.." 48.
        {{0, 34, 134}, 3, "TIC-..", "Switch Amplifier, Ex,.."},
        {{0, 34, 134}, 2, "TIC-..", "Switch Amplifier, Ex, 2 Ch "},
        {{0, 34, 134}, 1, "TIC-4711", "Switch Amplifier, Ex, 2 Ch "},
        {{0, 3, 6}, 3, "..", ".."},  // nothing fits: the shortening ends
    };
    for (const ListCase& c : cases) {
        CString line;
        // A column's width is the distance to the next entry, so the tag needs a count of at least
        // 2 and the description a count of 3. Each step takes two more characters off the text
        // before "..". In the last case the room is 2 * 3 - 5 = 1, less than the 16 units of ".."
        // alone, and ".." is still what remains.
        m.GetListLine(&dc, line, c.columns, c.count);
        const std::string expected = std::string(" 3:\t") + c.tag + "\t" + c.description + "\t1101\tOK";
        EXPECT_EQ(line, expected.c_str()) << "columns " << c.columns[1] << "," << c.columns[2] << " count " << c.count;
    }
}

TEST_F(ModulTextTest, ModuleMessageIsATaskModalErrorBoxWithEmptyCaption) {
    CTestModul m;
    boxes.Answer(IDOK);
    m.ShowModulMessage(64815, "7", 3101);
    ASSERT_EQ(boxes.Count(), 1u);
    const plat::MessageBoxRequest& box = boxes.Last();
    EXPECT_EQ(box.text, "The selected module Qel-3101 in slot 7 doesn't support this feature!");
    // An empty caption is not the same as none, for which Windows would show its own default
    // title. The assertion also has to come before the optional is dereferenced.
    ASSERT_TRUE(box.caption.has_value());
    EXPECT_EQ(*box.caption, "");
    EXPECT_EQ(box.type, MB_TASKMODAL | MB_ICONERROR);
    // With no owner window, MB_TASKMODAL is what blocks the thread's other top-level windows.
    EXPECT_EQ(box.owner, nullptr);
}

TEST_F(ModulTextTest, SignalStatusOfAClassWithoutDialogSaysNotSupported) {
    CTestModul m;
    m.SetSlot(12);
    m.SetTypeCode(6105, "6105");
    boxes.Answer(IDOK);
    // The slot and the type code set above must both turn up in the text.
    m.ShowSignalStatus(nullptr, nullptr, nullptr);
    EXPECT_EQ(boxes.Last().text, "The selected module Qel-6105 in slot 12 doesn't support this feature!");
}

}  // namespace
}  // namespace modultest
