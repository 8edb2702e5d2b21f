// Switch amplifiers in the station picture: where their LEDs lie, which colour each shows for the
// channel statuses, what the flags leave out, and a PNG of a station for a person to look at.
#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "model/Modul0.h"
#include "modules/tests/FaceTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/platform/QtTestEnvironment.h"

namespace switchamp {
namespace {

// Fonts of the PNG need a GUI application; the tests run on the offscreen platform.
const testing::Environment* const kGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

constexpr int kLeds = MODUL_DRAW_SHORT_TAG;  // flag bit 0

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);

using facetest::DrawnLeds;
using facetest::Led;

CBinChannel& BinCh(CBinaryModul& m, int k) { return *static_cast<CBinChannel*>(m.GetChannel(k)); }

std::string Hex(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", unsigned(c));
    return text;
}

using SwitchAmpFaceTest = SwitchAmpFixture;

// One module of 80 x 360 (two slots: 160 x 360) at the origin: the green LED on top, then one row
// per channel with the line-fault LED left of the state LED; the 8-channel module continues in
// columns 2 and 3 with channel 5.
TEST_F(SwitchAmpFaceTest, LedPositions) {
    struct Case {
        int code;
        int width;
        int dx, dy;
        std::vector<CRect> boxes;
    };
    const Case cases[] = {
        {1101, 80, 0, 0, {{15, 45, 25, 55}, {15, 60, 25, 70}, {55, 60, 65, 70}, {15, 75, 25, 85}, {55, 75, 65, 85}}},
        {1102,
         80,
         0,
         0,
         {{15, 45, 25, 55}, {15, 60, 25, 70}, {55, 60, 65, 70}, {15, 75, 25, 85}, {55, 75, 65, 85}, {15, 90, 25, 100}, {55, 90, 65, 100}}},
        {1102,
         80,
         100,
         -20,
         {{115, 25, 125, 35}, {115, 40, 125, 50}, {155, 40, 165, 50}, {115, 55, 125, 65}, {155, 55, 165, 65}, {115, 70, 125, 80}, {155, 70, 165, 80}}},
        {1108,
         160,
         0,
         0,
         {{15, 45, 25, 55},
          {15, 60, 25, 70},
          {55, 60, 65, 70},
          {15, 75, 25, 85},
          {55, 75, 65, 85},
          {15, 90, 25, 100},
          {55, 90, 65, 100},
          {15, 105, 25, 115},
          {55, 105, 65, 115},
          {95, 60, 105, 70},
          {135, 60, 145, 70},
          {95, 75, 105, 85},
          {135, 75, 145, 85},
          {95, 90, 105, 100},
          {135, 90, 145, 100},
          {95, 105, 105, 115},
          {135, 105, 145, 115}}},
    };
    for (const Case& c : cases) {
        auto m = Build(c.code);
        ASSERT_NE(m, nullptr);
        m->SetRect(0, 0, c.width, 360);
        const std::vector<Led> leds = DrawnLeds(*m, kLeds, c.dx, c.dy);
        ASSERT_EQ(leds.size(), c.boxes.size()) << c.code;
        for (size_t i = 0; i < leds.size(); ++i) {
            EXPECT_EQ(leds[i].box, c.boxes[i]) << c.code << " LED " << i;
            EXPECT_EQ(leds[i].outline, RGB(0, 0, 0)) << c.code << " LED " << i;
        }
        EXPECT_EQ(leds[0].fill, kGreen) << c.code << ": the top LED is always green";
    }
}

// The 8-channel module's channel 6 (index 5: row 2, columns 2 and 3) for every status and input
// logic. The state LED shows the input as it arrived, before the inversion the status holds.
TEST_F(SwitchAmpFaceTest, ChannelColoursByStatusAndInputLogic) {
    struct Case {
        int status;
        int inputLogic;
        COLORREF fault;
        COLORREF state;
    };
    const Case cases[] = {
        {0, 0, kGrey, kGrey},
        {1, 0, kGrey, kYellow},
        {2, 0, kRed, kGrey},
        {3, 0, kRed, kYellow},
        {0, 1, kGrey, kYellow},
        {1, 1, kGrey, kGrey},
        {2, 1, kRed, kYellow},
        {3, 1, kRed, kGrey},
    };
    for (const Case& c : cases) {
        auto m = Build(1108);
        ASSERT_NE(m, nullptr);
        m->SetRect(0, 0, 160, 360);
        BinCh(*m, 5).SetStatus(c.status);
        BinCh(*m, 5).SetInputLogic(c.inputLogic);
        const std::vector<Led> leds = DrawnLeds(*m, kLeds);
        ASSERT_EQ(leds.size(), 17u);
        // Green, then channels 0 to 4 (two LEDs each), then channel 5.
        const Led& fault = leds[11];
        const Led& state = leds[12];
        const std::string what = "status " + std::to_string(c.status) + ", logic " + std::to_string(c.inputLogic);
        EXPECT_EQ(fault.box, CRect(95, 75, 105, 85)) << what;
        EXPECT_EQ(state.box, CRect(135, 75, 145, 85)) << what;
        EXPECT_EQ(Hex(fault.fill), Hex(c.fault)) << what;
        EXPECT_EQ(Hex(state.fill), Hex(c.state)) << what;
        for (size_t i = 1; i < leds.size(); ++i) {
            if (i != 11 && i != 12) {
                EXPECT_EQ(Hex(leds[i].fill), Hex(kGrey)) << what << ": LED " << i;
            }
        }
    }
}

// The two- and three-channel modules show the statuses the comm unit's status word leaves in
// their channels, as the 8-channel module does (their packed channel-state word stays 0 and
// would keep every LED grey).
TEST_F(SwitchAmpFaceTest, StatusWordLightsTheLedsOfEveryKind) {
    struct Case {
        int code;
        int word;
        int invertedChannel;          // -1: none
        std::vector<COLORREF> fills;  // after the green LED: fault, state per channel
    };
    const Case cases[] = {
        // Channel 1 on, channel 2 open circuit.
        {1101, 0x0009, -1, {kGrey, kYellow, kRed, kGrey}},
        // Channel 1 inverted and its input on: the status says 0, the state LED still lights.
        {1101, 0x0001, 0, {kGrey, kYellow, kGrey, kGrey}},
        // Channel 3 short circuit, channel 2 inverted with its input off.
        {1102, 0x0030, 1, {kGrey, kGrey, kGrey, kGrey, kRed, kYellow}},
        // The first word serves channels 1 to 4 of the 8-channel module.
        {1108, 0x00C1, -1, {kGrey, kYellow, kGrey, kGrey, kGrey, kGrey, kRed, kYellow, kGrey, kGrey, kGrey, kGrey, kGrey, kGrey, kGrey, kGrey}},
    };
    for (const Case& c : cases) {
        auto m = Build(c.code);
        ASSERT_NE(m, nullptr);
        if (c.invertedChannel >= 0) BinCh(*m, c.invertedChannel).SetInputLogic(1);
        m->SetModulStatus(c.word, 0);
        const std::vector<Led> leds = DrawnLeds(*m, kLeds);
        ASSERT_EQ(leds.size(), c.fills.size() + 1) << c.code;
        EXPECT_EQ(leds[0].fill, kGreen);
        for (size_t i = 0; i < c.fills.size(); ++i) {
            EXPECT_EQ(Hex(leds[i + 1].fill), Hex(c.fills[i])) << c.code << " word " << c.word << ": LED " << i + 1;
        }
    }
}

// Without flag bit 0 the face has no LED at all, and a face the flags hide has nothing drawn.
TEST_F(SwitchAmpFaceTest, FlagsLeaveTheLedsOut) {
    struct Case {
        const char* what;
        int slot;
        int flags;
        bool face;
        size_t leds;
    };
    const Case cases[] = {
        {"flag bit 0 clear", 3, 0, true, 0},
        {"hidden beside other flags", 3, MODUL_DRAW_HIDE_UPPER, true, 0},
        {"with the LEDs", 3, kLeds, true, 7},
        {"lower slots hidden", 3, kLeds | MODUL_DRAW_HIDE_LOWER, false, 0},
        {"upper slots hidden", 30, kLeds | MODUL_DRAW_HIDE_UPPER, false, 0},
    };
    for (const Case& c : cases) {
        auto m = Build(1102, c.slot);
        ASSERT_NE(m, nullptr);
        BinCh(*m, 0).SetStatus(3);
        plat::RecordingBackend device;
        CDC dc(device);
        m->Draw(&dc, nullptr, nullptr, 0, 0, c.flags);
        size_t ellipses = 0, faces = 0;
        for (const plat::DrawOp& op : device.Ops()) {
            ellipses += op.kind == plat::DrawKind::Ellipse;
            faces += op.kind == plat::DrawKind::RoundRect;
        }
        EXPECT_EQ(ellipses, c.leds) << c.what;
        EXPECT_EQ(faces, c.face ? 1u : 0u) << c.what;
    }
}

// The caller's pen and brush are in place again after the LEDs.
TEST_F(SwitchAmpFaceTest, DrawingLeavesTheContextAsFound) {
    auto m = Build(1108);
    ASSERT_NE(m, nullptr);
    plat::RecordingBackend device;
    CDC dc(device);
    CPen pen(PS_DASH, 3, RGB(0, 0, 255));
    CBrush brush(RGB(10, 20, 30));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    m->Draw(&dc, nullptr, nullptr, 0, 0, kLeds);
    dc.Rectangle(0, 0, 10, 10);
    const std::vector<std::string> lines = device.DumpLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Rectangle (0,0)-(10,10) pen=dash,3,#0000FF brush=solid,#0A141E");
}

// A Qel station of four rows: comm unit, the 2-channel module in slot 1, the 3-channel module in
// slot 2 and the 8-channel module in slots 3 and 4, in their states, two pixels per unit. The
// picture's (230, -120) is the image's top left corner.
TEST_F(SwitchAmpFaceTest, StationAsPng) {
    auto unit = std::make_unique<CModul0>();
    unit->SetTyp(8105);
    unit->SetLayout(4);
    unit->SetSlot(0);
    unit->SetTagNo("STATION-1");

    auto two = Build(1101, 1), three = Build(1102, 2), eight = Build(1108, 3);
    ASSERT_TRUE(two && three && eight);
    for (CBinaryModul* m : {two.get(), three.get(), eight.get()}) {
        m->SetLayout(4);
        m->SetSlot(m->GetSlot());
    }
    two->SetTagNo("LS-101");
    three->SetTagNo("LS-102");
    eight->SetTagNo("LS-103");
    BinCh(*three, 1).SetInputLogic(1);
    for (int k : {2, 5}) BinCh(*eight, k).SetInputLogic(1);
    two->SetModulStatus(0x0009, 0);    // channel 1 on, channel 2 open circuit
    three->SetModulStatus(0x0033, 0);  // channel 1 short circuit, 2 inverted and off, 3 short
    eight->SetModulStatus(0x00D9, 0);  // 1 on, 2 open circuit, 3 inverted and on, 4 short
    eight->SetModulStatus(0x0029, 1);  // 5 on, 6 inverted with open circuit, 7 open, 8 off

    const std::filesystem::path path = qz::testing::TestOutputDir("modules") / "switch-amplifier-faces.png";
    ASSERT_TRUE(facetest::RenderFaces(path, 640, 1080, {unit.get(), two.get(), three.get(), eight.get()}));
    QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull());
    auto ledColour = [&](const CModul& m, int row, int column) { return facetest::LedPixel(image, m, row, column); };
    auto rgb = [](COLORREF c) { return unsigned(GetRValue(c)) << 16 | unsigned(GetGValue(c)) << 8 | GetBValue(c); };
    struct Spot {
        const CModul* m;
        int row, column;
        COLORREF colour;
    };
    const Spot spots[] = {
        {two.get(), 0, 0, kGreen},
        {two.get(), 1, 1, kYellow},
        {two.get(), 2, 0, kRed},
        {two.get(), 2, 1, kGrey},
        {three.get(), 1, 0, kRed},
        {three.get(), 2, 1, kGrey},
        {three.get(), 3, 1, kYellow},
        {eight.get(), 0, 0, kGreen},
        {eight.get(), 2, 0, kRed},
        {eight.get(), 3, 1, kYellow},
        {eight.get(), 4, 0, kRed},
        {eight.get(), 1, 3, kYellow},
        {eight.get(), 2, 2, kRed},
        {eight.get(), 2, 3, kGrey},
        {eight.get(), 4, 3, kGrey},
    };
    for (const Spot& s : spots) {
        EXPECT_EQ(ledColour(*s.m, s.row, s.column), rgb(s.colour))
            << "slot " << s.m->GetSlot() << " row " << s.row << " column " << s.column;
    }
}

}  // namespace
}  // namespace switchamp
