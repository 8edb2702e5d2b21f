// The temperature converters on paper and in the station picture: the heading block and the
// channel table of the printout on a recording page (heights, lines, the designation line, the
// parameter cells with their units), the two LEDs of the face, and a PNG of the faces for a person
// to look at.
#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/Modul0.h"
#include "modules/tests/FaceTestSupport.h"
#include "modules/tests/TemperatureTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/platform/QtTestEnvironment.h"

namespace {

// The initialiser runs before main, so the application object is registered before the tests
// start, as drawing text through Qt needs one. GoogleTest takes ownership of the environment; the
// pointer must not be deleted here.
const testing::Environment* const kTemperatureGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

// Negative because in MM_LOMETRIC y grows upwards and a unit is 0.1 mm: -240 lies 24 mm below the
// origin, and further rows have smaller values.
constexpr int kTemperatureTop = -240;
// Print flag that selects the converters' own columns; without it PrintValues gives the common
// analog table.
constexpr int kOwnTable = 0x20;

// Prints into a recording device and checks the recorded operations. GoogleTest makes a new
// fixture for each test, but operations pile up within one, so a test that prints again calls
// device.Clear() first; otherwise HasText could find a text of the earlier print.
class TemperatureDocsTest : public ::testing::Test {
protected:
    // Must come before any printing, since heights and positions in the tests are tenths of a
    // millimetre with y upwards.
    void SetUp() override { dc.SetMapMode(MM_LOMETRIC); }
    // A null from the factory comes back as an empty pointer; otherwise the caller owns the
    // module.
    std::unique_ptr<CModul> Build(int code, int slot = 3) {
        CModul* modul = model::BuildModul(code);
        if (modul != nullptr) modul->SetSlot(slot);
        return std::unique_ptr<CModul>(modul);
    }
    // The cast to a reference throws std::bad_cast for a module of another family, so a wrong code
    // ends the test instead of giving a bad pointer. The index is passed on unchecked.
    static CThermoChannel& Ch(CModul& m, int i) { return *dynamic_cast<CModulTempBase&>(m).GetThermoChannel(i); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const plat::DrawOp& op : device.Ops())
            if (op.kind == plat::DrawKind::Text) texts.push_back(op.text);
        return texts;
    }
    // Compares whole texts, blanks included: "7" is not found in "*7", and "int. (R) " needs its
    // trailing blank.
    bool HasText(const std::string& text) const {
        for (const std::string& t : Texts())
            if (t == text) return true;
        return false;
    }
    // Horizontal lines as "y:left..right", vertical ones as "x:top..bottom", logical units.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind != plat::DrawKind::Polyline) continue;
            // Only the end points count; equal x values make the line vertical, anything else is
            // listed as horizontal at the y of its first point.
            const POINT a = op.points.front(), b = op.points.back();
            // Recorded y values grow downwards, so the sign is turned back to match the logical
            // values: a line recorded at y 290 from 560 to 1840 becomes "y-290:560..1840".
            lines.push_back(a.x == b.x ? "x" + std::to_string(a.x) + ":" + std::to_string(-a.y) + ".." + std::to_string(-b.y)
                                       : "y" + std::to_string(-a.y) + ":" + std::to_string(a.x) + ".." + std::to_string(b.x));
        }
        return lines;
    }
    // The cells' texts of the row, left to right (texts whose baseline lies in the row).
    std::vector<std::string> RowTexts(int top) const {
        std::vector<std::pair<int, std::string>> cells;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind != plat::DrawKind::Text) continue;
            const int y = -op.ref.y;
            // The band is 50 high and excludes its lower edge, which belongs to the next row: for
            // top -240 it takes y from -240 down to -289. The limit 560 is the table's left edge,
            // so the slot number left of it stays out and a row starts with its channel cell.
            if (y <= top && y > top - 50 && op.ref.x > 560) cells.emplace_back(op.ref.x, op.text);
        }
        // Sorts by x first, so the result does not depend on the order in which the cells were
        // drawn.
        std::sort(cells.begin(), cells.end());
        std::vector<std::string> texts;
        for (const auto& [x, text] : cells) texts.push_back(text);
        return texts;
    }

    // The families have to be registered before Build asks the factory, and they stay so for the
    // life of the fixture.
    modules::ScopedModulFamilies families;
    // At 254 dots per inch a dot is 0.1 mm, the same size as a logical unit, so recorded
    // coordinates need only the sign of y changed.
    plat::RecordingBackend device{plat::DeviceCaps::Page(210, 297, 254)};
    // Declared after the device because it is constructed on it and must be destroyed before it.
    CDC dc{device};
};

TEST_F(TemperatureDocsTest, HeadingBlockWithDesignationAndColumns) {
    struct Case {
        int code;
        bool zun;
        int flags;
        const char* kind;
        const char* designation;
        std::vector<const char*> headings;
    };
    const Case cases[] = {
        {5101, false, kOwnTable, "Temperature-Converter", "Qel-5001 / 5101(X)",
         {"Channel", "Measuring Mode", "(2-, 3-, 4 wire)", "Sensor", "(RTD, PT-100)", "CJC", "PT-100, 2-wire"}},
        {5201, true, kOwnTable, "Temperature-Converter", "Zun-5201(X)", {"Channel", "LFD Delay", "in s"}},
        {5105, false, kOwnTable, "Temperature-Converter", "Qel-5005 / 5105(X)",
         {"(external, internal)", "ext. (°C, °F, mV)", "int. (R) ", "Scan rate Pt100", "for internal CJC"}},
        {5106, false, kOwnTable, "Voltage-Converter", "Qel-5006 / 5106(X)", {"Channel", "Input Filter", "50Hz / 60Hz"}},
        {5104, false, 0, "Temperature-Converter", "Qel-5004 / 5104(X)", {"Operating Mode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        device.Clear();
        auto m = Build(c.code);
        // The heading block returns its height, 30 mm for each of these kinds, with or without the
        // own table.
        EXPECT_EQ(m->PrintParameters(&dc, kTemperatureTop, c.flags), 300);
        EXPECT_TRUE(HasText(c.kind));
        EXPECT_TRUE(HasText(c.designation));
        EXPECT_TRUE(HasText("(* = inactive)"));
        EXPECT_TRUE(HasText("Slot"));
        EXPECT_TRUE(HasText("TAG-No."));
        EXPECT_FALSE(HasText("Device"));
        for (const char* h : c.headings) EXPECT_TRUE(HasText(h)) << h;
    }
    // The voltage converter has no measuring mode, sensor or LFD columns.
    device.Clear();
    // The temporary module is gone after this statement; the checks below read only what the
    // device recorded.
    Build(5106)->PrintParameters(&dc, kTemperatureTop, kOwnTable);
    for (const char* h : {"Measuring Mode", "Sensor", "CJC", "LFD", "Scan rate Pt100"}) EXPECT_FALSE(HasText(h)) << h;
}

TEST_F(TemperatureDocsTest, ChannelTableHeightsRowsAndSlot) {
    auto d = Build(5105, 7);
    // Four channels at 50 each give 200, with a line under each row at -290, -340, -390 and -440.
    EXPECT_EQ(d->PrintValues(&dc, kTemperatureTop, kOwnTable), 200);
    const std::vector<std::string> lines = Lines();
    for (int y : {kTemperatureTop - 50, kTemperatureTop - 100, kTemperatureTop - 150, kTemperatureTop - 200})
        EXPECT_NE(std::find(lines.begin(), lines.end(), "y" + std::to_string(y) + ":560..1840"), lines.end()) << y;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "x560:" + std::to_string(kTemperatureTop) + ".." + std::to_string(kTemperatureTop - 200)),
              lines.end());
    EXPECT_TRUE(HasText("7"));

    device.Clear();
    auto a = Build(5101, 7);
    a->SetActive(FALSE);
    a->SetTagNo("TT-MOD");
    // One channel, so a single row of 50; an inactive module shows its slot with a leading
    // asterisk.
    EXPECT_EQ(a->PrintValues(&dc, kTemperatureTop, kOwnTable), 50);
    EXPECT_TRUE(HasText("*7"));
    EXPECT_TRUE(HasText("TT-MOD"));  // the channel has no TAG of its own
}

TEST_F(TemperatureDocsTest, ParameterCellsWithUnitsAndTexts) {
    struct Case {
        const char* name;
        int code;
        void (*setup)(CThermoChannel&);
        std::vector<std::string> row;
    };
    // Range and reference cells are seven characters wide with two decimals, then the unit, so
    // 12.5 becomes "  12.50Ohm". An empty string stands for a cell that prints nothing.
    const Case cases[] = {
        {"RTD 2-wire, Celsius",
         5104,
         [](CThermoChannel& c) {
             c.SetMeasurementMethode(0);
             c.SetSensor(1);
             c.SetLowerRange(-200.0f);
             c.SetUpperRange(850.0f);
             c.SetReferenceValue(12.5f);
             c.SetLfdDelay(10);
             // With the delay of 10 this gives 10 * 125 = 1250 ms, the " 1.25" seconds of the
             // delay cell.
             c.SetCycleTime(125);
             c.SetFilter(4);
         },
         {"0", "2-wire", "Pt 100", "-200.00°C", " 850.00°C", "  12.50Ohm", "on", " 1.25", "50", "4"}},
        {"RTD resistor 3-wire, Fahrenheit, LFD off, 60 Hz",
         5101,
         [](CThermoChannel& c) {
             c.SetMeasurementMethode(1);
             c.SetSensor(0);
             // Has no effect on the units here: with the resistor sensor the range stays in Ohm.
             // The 3-wire mode leaves the reference cell empty, and switching LFD off empties the
             // delay cell.
             c.SetFahrenheit(1);
             c.SetLfdOn(0);
             c.SetLineFilter(1);
         },
         {"0", "3-wire", "Resist", "   0.00Ohm", " 100.00Ohm", "", "off", "", "60", "0"}},
        {"thermocouple K external, Fahrenheit",
         5102,
         [](CThermoChannel& c) {
             c.SetFahrenheit(1);
             c.SetReferenceValue(-1.0f);
         },
         {"0", "ext.", "K", "   0.00°F", " 100.00°F", "  -1.00°F", "on", " 2.37", "50", "0", "10"}},
        {"millivolts internal, line filter empty on the four-channel class",
         5105,
         [](CThermoChannel& c) {
             c.SetSensor(0);
             // The reference unit follows the internal mode, not the sensor: Ohm here, although
             // the range is in millivolts.
             c.SetReferenceValue(3.0f);
         },
         {"0", "int.", "Milliv", "   0.00mV", "1000.00mV", "   3.00Ohm", "on", " 3.50", "", "0", "10"}},
        {"voltage", 5106, [](CThermoChannel&) {}, {"0", "   0.00Volt", "  10.00Volt", "50", "0"}},
        {"codes without a text", 5105,
         [](CThermoChannel& c) {
             // Neither code has a text, so both cells show "?" while the rest of the row is still
             // printed.
             c.SetMeasurementMethode(2);
             c.SetSensor(40);
         },
         {"0", "?", "?", "   0.00°C", "1000.00°C", "   0.00°C", "on", " 3.50", "", "0", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.Clear();
        auto m = Build(c.code);
        c.setup(Ch(*m, 0));
        m->PrintValues(&dc, kTemperatureTop, kOwnTable);
        // The first row belongs to channel 0, the one the setup changed; further rows of a
        // four-channel module lie below the band.
        std::vector<std::string> row = RowTexts(kTemperatureTop);
        // Empty cells print nothing: compare the texts that were printed.
        std::vector<std::string> expected;
        for (const std::string& t : c.row)
            if (!t.empty()) expected.push_back(t);
        EXPECT_EQ(row, expected);
    }
    // Without flag 0x20 the rows are the common analog table.
    device.Clear();
    auto m = Build(5101);
    Ch(*m, 0).SetAMode(1);
    m->PrintValues(&dc, kTemperatureTop, 0);
    EXPECT_FALSE(HasText("4-wire"));
    EXPECT_FALSE(RowTexts(kTemperatureTop).empty());
}

// ---- face -------------------------------------------------------------------------------------------

// The fill colours of the LEDs drawn.
std::vector<COLORREF> LedFills(CModul& m, int flags) {
    // Keeps the order in which the LEDs are reported, green before fault, which the comparisons
    // rely on.
    std::vector<COLORREF> fills;
    for (const facetest::Led& led : facetest::DrawnLeds(m, flags)) fills.push_back(led.fill);
    return fills;
}

TEST_F(TemperatureDocsTest, FaceHasAGreenAndAFaultLed) {
    for (int code : {5101, 5104}) {
        SCOPED_TRACE(code);
        auto m = Build(code);
        // Without the short-tag flag no LED is drawn at all.
        EXPECT_TRUE(LedFills(*m, 0).empty());
        EXPECT_EQ(LedFills(*m, MODUL_DRAW_SHORT_TAG), (std::vector<COLORREF>{RGB(0, 255, 0), RGB(192, 192, 192)}));
        // Value 2 is bit 1, the line fault; only the second LED changes, from grey to red.
        m->SetChannelStateBits(2);
        EXPECT_EQ(LedFills(*m, MODUL_DRAW_SHORT_TAG), (std::vector<COLORREF>{RGB(0, 255, 0), RGB(255, 0, 0)}));
    }
}

// The red LED follows the polled status: a channel with a line fault (status bit 1) lights it,
// on the four-channel modules in either status word too; other statuses leave it grey.
TEST_F(TemperatureDocsTest, TheFaultLedFollowsThePolledChannelStatus) {
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0), grey = RGB(192, 192, 192);
    // In the four-channel words 0x0020 is bit 1 of the second group of four bits, so a fault
    // beyond the first channel counts too. 0x0011 sets only bit 0 in two groups and stays grey.
    // The third value picks the status word.
    facetest::ExpectStatusLeds({
        {5101, 0x0002, 0, MODUL_DRAW_SHORT_TAG, {green, red}},
        {5101, 0x0003, 0, MODUL_DRAW_SHORT_TAG, {green, red}},
        {5101, 0x0001, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
        {5101, 0x0000, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
        {5106, 0x0002, 0, MODUL_DRAW_SHORT_TAG, {green, red}},
        {5104, 0x0020, 0, MODUL_DRAW_SHORT_TAG, {green, red}},
        {5105, 0x0020, 1, MODUL_DRAW_SHORT_TAG, {green, red}},
        {5104, 0x0011, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
    });
}

// The comm unit and the five classes in slots 1 to 7, the second and the fifth with a fault.
TEST_F(TemperatureDocsTest, FacesAsPng) {
    auto unit = std::make_unique<CModul0>();
    unit->SetTyp(8105);
    unit->SetLayout(4);
    unit->SetSlot(0);
    std::vector<std::unique_ptr<CModul>> modules;
    int slot = 1;
    for (int code : {5101, 5102, 5104, 5105, 5206}) {
        modules.push_back(Build(code, slot));
        modules.back()->SetLayout(4);
        modules.back()->SetSlot(slot);
        modules.back()->SetTagNo(CString(("TT-" + std::to_string(code)).c_str()));
        // Advances by the module's width, so that a wide module does not overlap the next one.
        slot += modules.back()->GetWidth();
    }
    // Indices into the vector, not slots: 1 is the 5102 and 3 the 5105.
    modules[1]->SetChannelStateBits(2);
    modules[3]->SetChannelStateBits(2);
    const std::filesystem::path path = qz::testing::TestOutputDir("modules") / "temperature-faces.png";
    // Holds plain pointers only; unit and modules keep ownership and must outlive the rendering.
    std::vector<CModul*> drawn = {unit.get()};
    for (auto& m : modules) drawn.push_back(m.get());
    ASSERT_TRUE(facetest::RenderFaces(path, 1800, 1080, drawn));
    // Reads the written file back, so the pixel checks cover the PNG itself, not just the drawing
    // calls.
    QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull());
    auto ledColour = [&](const CModul& m, int row) { return facetest::LedPixel(image, m, row, 0); };
    for (size_t i = 0; i < modules.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ledColour(*modules[i], 0), 0x00FF00u);
        // Pixels are compared as 0xRRGGBB, unlike COLORREF, which keeps red in the low byte;
        // 0xFF0000 is red here and 0xC0C0C0 is the grey of RGB(192, 192, 192).
        EXPECT_EQ(ledColour(*modules[i], 1), i == 1 || i == 3 ? 0xFF0000u : 0xC0C0C0u);
    }
}

}  // namespace
