// CModul drawn and printed on the real drawing device: a PNG of module faces and a PDF page of
// the printout tables, written to the build folder (model/test-output) for a person to look at.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/tests/ModulTestSupport.h"
#include "model/tests/PdfText.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "testing/platform/QtTestEnvironment.h"

namespace modultest {
namespace {

namespace fs = std::filesystem;

// Fonts need a GUI application; the tests run on the offscreen platform.
const testing::Environment* const kRenderGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

fs::path OutputDir() { return qz::testing::TestOutputDir("model"); }

using ModulRenderTest = ModulTest;

// Escapement counts in tenths of a degree, so -900 is a quarter turn. It is passed as the
// orientation too, because GDI expects both to be equal in its default graphics mode. A negative
// height sets the character height without the internal leading.
void CreateArial(CFont& font, int height, int escapement = 0) {
    font.CreateFont(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

// The comm unit and three modules of a Qel station with four backplane rows, one device pixel
// per unit: the picture's (230, -120) is the image's top left corner.
TEST_F(ModulRenderTest, FacesAsPng) {
    CTestModul unit;
    unit.SetLayout(4);
    unit.SetSlot(0);
    unit.SetTypeCode(8101, "8101");
    unit.SetTagNo("STATION-1");

    CTestModul inserted(2, 0), plain(2, 0), simulated(0, 1);
    inserted.SetTypeCode(1101, "1101");
    inserted.SetTagNo("NEW-VALVE");
    plain.SetTypeCode(1102, "1102");
    plain.SetTagNo("TIC-4711-LONG-TAG-NAME");
    simulated.SetTypeCode(3101, "3101");
    simulated.SetTagNo("FT-100");
    simulated.simulated = TRUE;
    int slot = 1;
    // The slots follow the order of this list: inserted 1, plain 2, simulated 3. The colour checks
    // at the end rely on it.
    for (CTestModul* m : {&inserted, &plain, &simulated}) {
        m->SetLayout(4);
        m->SetSlot(slot++);
        // 0x0100 is the insert mark in the high byte, with the delete mark in the low byte clear.
        m->SetRunswapStatus(m == &inserted ? 0x0100 : 0);
    }
    unit.SetRunswapStatus(0);

    const fs::path path = OutputDir() / "modul-faces.png";
    // Removes the picture of an earlier run, so the checks cannot pass on an old file.
    fs::remove(path);
    const bool ok = plat::RenderToPng(
        280, 540, 96, [&](CDC& dc) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(1, 1);
            dc.SetViewportExt(1, -1);
            // Moves logical (230, -120) to the image origin: x 330 becomes 100, and y -400 becomes
            // -(-400 + 120) = 280.
            dc.SetWindowOrg(230, -120);
            CFont font, vertical;
            CreateArial(font, -14);
            CreateArial(vertical, -16, -900);
            for (CTestModul* m : {&unit, &inserted, &plain, &simulated}) m->Draw(&dc, &font, &vertical, 0, 0, 0);
            // The LEDs come after the faces, whose fill would otherwise cover them.
            inserted.DrawChannelLed(&dc, 0, 0, 0, 0, RGB(255, 255, 0), nullptr);
            inserted.DrawChannelLed(&dc, 0, 1, 0, 0, RGB(0, 200, 0), nullptr);
            plain.DrawChannelLed(&dc, 0, 0, 0, 0, RGB(255, 0, 0), nullptr);
        },
        path.string());
    ASSERT_TRUE(ok);
    QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(280, 540));
    // Fills inside the faces, away from texts: logical (x, -400) is image (x - 230, 280).
    auto colorAt = [&](int x) { return image.pixel(x - 230, 280) & 0xFFFFFF; };
    // The pixel is read as 0xRRGGBB with the alpha cut off, the reverse byte order of a COLORREF.
    // The sample points of slots 1 to 3 are 51 units apart, so a change of slot width or layout
    // moves them.
    EXPECT_EQ(colorAt(330), 0xC0E0C0u) << "slot 1 marked for insertion: light green";
    EXPECT_EQ(colorAt(381), 0x808080u) << "slot 2: grey";
    EXPECT_EQ(colorAt(432), 0x0080FFu) << "slot 3 simulated: blue";
    EXPECT_EQ(colorAt(255), 0x808080u) << "comm unit: grey";
}

// The Modbus blocks and the analog channel table of one module on an A4 page in 0.1 mm.
TEST_F(ModulRenderTest, PrintoutTablesAsPdf) {
    // Checked before anything is rendered, so a skipped run leaves no new PDF either.
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    CTestModul m(0, 2);
    m.SetSlot(5);
    m.SetTypeCode(3101, "3101");
    m.SetTagNo("FT-100");
    // Byte 65 is the first register, which gives the two channels the addresses 30001 and 30002
    // looked for below.
    m.SetMapOffsetIn(65);
    m.GetChannel(0)->SetTagNo("FT-100-A");
    auto* second = static_cast<CAnalogChannel*>(m.GetChannel(1));
    second->SetTagNo("FT-100-B");
    second->SetAMode(1);
    second->SetSimulationValue(42.5);

    const fs::path path = OutputDir() / "modul-printout.pdf";
    fs::remove(path);
    const bool ok = plat::RenderToPdf(path.string(), plat::PageSizeMm{}, 300, {[&](CDC& dc) {
                                          dc.SetMapMode(MM_LOMETRIC);
                                          CFont font, vertical;
                                          CreateArial(font, -30);
                                          CreateArial(vertical, -30, -900);
                                          dc.SelectObject(&font);
                                          // In MM_LOMETRIC y grows upward, so the page is filled
                                          // with falling values. Each block returns its height:
                                          // title, table head and two rows take y from -100 over
                                          // -200, -350 and -400 to -450.
                                          int y = -100;
                                          y -= m.PrintModbusTitle(&dc, y);
                                          y -= m.PrintModbusTable(&dc, 1, y);
                                          for (int channel = 0; channel < m.GetChannelCount(); ++channel) {
                                              y -= m.PrintModbusAddresses(&dc, channel, y);
                                          }
                                          y -= 100;
                                          // The header cells are printed as vertical text, which
                                          // needs the turned font; the rows below go back to the
                                          // horizontal one.
                                          dc.SelectObject(&vertical);
                                          // The table cells keep the vertical alignment they find
                                          // in the DC, so the baseline has to be set before the
                                          // header.
                                          dc.SetTextAlign(TA_BASELINE | TA_CENTER);
                                          // Zero width at the left margin: the first cell starts
                                          // at the cursor's right edge.
                                          CRect cursor(140, y, 140, y - 300);
                                          m.PrintAnalogTableHeader(&dc, cursor);
                                          dc.SelectObject(&font);
                                          for (int channel = 0; channel < m.GetChannelCount(); ++channel) {
                                              y = cursor.bottom;
                                              // The header or the previous row has left the cursor
                                              // at its last cell. It goes back to the margin, with
                                              // the old bottom as the new top.
                                              cursor = CRect(140, y, 140, y - 50);
                                              m.PrintAnalogTableRows(&dc, cursor, static_cast<CAnalogChannel*>(m.GetChannel(channel)));
                                              dc.MoveTo(140, cursor.bottom);
                                              // The line ends where the table does: 140 + 1090 =
                                              // 1230.
                                              dc.LineTo(1230, cursor.bottom);
                                          }
                                      }},
                                      "Modbus addresses");
    ASSERT_TRUE(ok);
    const std::string text = PdfText(path);
    ASSERT_FALSE(text.empty());
    // The title is looked for in two pieces, as text extraction need not keep the run of blanks
    // between them.
    for (const char* expected : {"MODBUS addresses", "Ain:", "(Fct-codes: 4=Read)", "Addr.by direct addressing",
                                 "Addr. by use of fct-codes", "FT-100-A", "FT-100-B", "Qel-3101", "30001", "30002",
                                 "Simul.", "42.50 /", "normal", "current", "60000"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n"
                                                          << text;
    }
}

}  // namespace
}  // namespace modultest
