#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/gdi/PngFile.h"
#include "platform/gdi/QPainterBackend.h"
#include "platform/gdi/QtRender.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/OutsideTools.h"
#include "testing/platform/QtTestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Fonts need a GUI application; the tests run on the offscreen platform.
const testing::Environment* const kGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

fs::path OutputDir() { return qz::testing::TestOutputDir("platform/gdi"); }

bool IsDark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Bounding box of the dark pixels inside the area (right and bottom outside); empty when none.
QRect DarkBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (IsDark(image, x, y)) box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

void SelectFont(CDC& dc, CFont& font, int height, int escapement, const char* face = "Arial") {
    ASSERT_TRUE(font.CreateFont(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_SWISS, face));
    dc.SelectObject(&font);
}

TEST(QtBackendTest, FontFamiliesMapToTheMetricCompatibleOnes) {
    const std::map<std::string, std::string> cases = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Symbol", "Symbol"},
        {"", ""},
    };
    for (const auto& [face, family] : cases) EXPECT_EQ(plat::MapFontFamily(face), family) << face;
}

// Station picture style drawing on a 400 x 300 image; the pixels are checked where each
// primitive must have landed.
TEST(QtBackendTest, PngShowsEachPrimitiveWhereItWasDrawn) {
    const fs::path png = OutputDir() / "gdi-primitives.png";
    const bool ok = plat::RenderToPng(
        400, 300, 300,
        [](CDC& dc) {
            dc.FillSolidRect(10, 10, 100, 50, RGB(255, 0, 0));
            CPen pen3(PS_SOLID, 3, RGB(0, 0, 0));
            CBrush grey(RGB(224, 224, 224));
            CPen* oldPen = dc.SelectObject(&pen3);
            CBrush* oldBrush = dc.SelectObject(&grey);
            dc.Rectangle(150, 20, 250, 120);
            CBrush blue(RGB(0, 128, 255));
            dc.SelectObject(&blue);
            dc.SelectStockObject(NULL_PEN);
            dc.Ellipse(280, 20, 380, 120);
            dc.SelectObject(oldPen);
            dc.SelectObject(oldBrush);
            dc.MoveTo(10, 150);
            dc.LineTo(390, 150);

            dc.SetBkMode(TRANSPARENT);
            CFont text, turned;
            SelectFont(dc, text, -40, 0);
            dc.SetTextAlign(TA_LEFT | TA_TOP);
            dc.TextOut(20, 170, "H\xC3\xA4llo GDI");
            const CRect clip(200, 220, 260, 270);
            dc.ExtTextOut(200, 225, ETO_CLIPPED, &clip, "WWWWWWWWWW", 10u);
            SelectFont(dc, turned, -40, 900);
            dc.SetTextAlign(TA_LEFT | TA_BASELINE);
            dc.TextOut(370, 290, "Upward");
        },
        png.string());
    ASSERT_TRUE(ok);

    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 300, 1);  // the resolution is stored

    EXPECT_EQ(QColor(image.pixel(50, 30)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(109, 59)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(110, 30)), QColor(Qt::white));  // right edge is outside
    EXPECT_EQ(QColor(image.pixel(200, 70)), QColor(224, 224, 224));
    EXPECT_TRUE(IsDark(image, 150, 70));  // 3-pixel frame on the rectangle's edge
    EXPECT_TRUE(IsDark(image, 151, 70));
    EXPECT_EQ(QColor(image.pixel(153, 70)), QColor(224, 224, 224));
    EXPECT_EQ(QColor(image.pixel(146, 70)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(330, 70)), QColor(0, 128, 255));
    EXPECT_EQ(QColor(image.pixel(281, 21)), QColor(Qt::white));  // outside the ellipse
    EXPECT_TRUE(IsDark(image, 200, 150));
    EXPECT_FALSE(IsDark(image, 200, 151));

    // Text hangs from its top-left point; the font is 40 pixels whatever the image resolution,
    // so capitals are about 29 pixels high (Liberation Sans: 0.73 of the character height).
    const QRect text = DarkBox(image, QRect(15, 160, 300, 55));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.left(), 23, 3);
    EXPECT_NEAR(text.top(), 177, 3);
    EXPECT_NEAR(text.height(), 29, 3);

    // The clipped text stays inside its cell.
    EXPECT_FALSE(DarkBox(image, QRect(200, 220, 60, 50)).isEmpty());
    EXPECT_TRUE(DarkBox(image, QRect(260, 215, 60, 60)).isEmpty());
    EXPECT_TRUE(DarkBox(image, QRect(195, 270, 70, 25)).isEmpty());

    // The turned text reads upward from (370, 290): tall and narrow, glyphs left of the
    // baseline, starting at the reference point.
    const QRect turned = DarkBox(image, QRect(320, 155, 79, 140));
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_GT(turned.height(), 2 * turned.width());
    EXPECT_NEAR(turned.bottom(), 287, 4);
    EXPECT_LT(turned.left(), 345);
}

// Runs a command and answers what it printed; empty when it failed.
std::string RunCommand(const std::string& command) {
    const qz::testing::CommandOutput out = qz::testing::RunCommandLine(command);
    return out.exitCode == 0 ? out.text : std::string();
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct WordBox {
    double xMin, yMin, xMax, yMax;
};

// Word boxes (in points, y down) of the first page from pdftotext -bbox.
std::map<std::string, WordBox> WordBoxes(const fs::path& pdf) {
    std::map<std::string, WordBox> words;
    const std::string html = RunCommand("pdftotext -f 1 -l 1 -bbox " + Quote(pdf) + " -");
    const std::string number = "\"([0-9.]+)\"";
    const std::regex word("<word xMin=" + number + " yMin=" + number + " xMax=" + number +
                          " yMax=" + number + ">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        words[m[5]] = WordBox{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    }
    return words;
}

// A two-page printout in 0.1 mm units; pdftotext must read the texts back, umlauts and the
// turned heading included, at the size and place they were drawn.
TEST(QtBackendTest, PdfPagesReadBackWithPdftotext) {
    if (!qz::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    const fs::path pdf = OutputDir() / "gdi-printout.pdf";
    std::error_code ec;
    fs::remove(pdf, ec);

    auto page1 = [](CDC& dc) {
        EXPECT_TRUE(dc.IsPrinting());
        dc.SetMapMode(MM_LOMETRIC);
        dc.SetBkMode(TRANSPARENT);
        CPen pen5(PS_SOLID, 5, 0);
        CPen* oldPen = dc.SelectObject(&pen5);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(140, -140, 1840, -2690);
        dc.SelectObject(oldPen);
        CFont title, heading;
        SelectFont(dc, title, -50, 0);
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        dc.TextOut(200, -300,
                   "Pr\xC3\xBC"
                   "fung \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");
        SelectFont(dc, heading, -40, -900);
        dc.SetTextAlign(TA_LEFT | TA_BASELINE);
        dc.TextOut(1000, -2000, "Vertical heading");
    };
    auto page2 = [](CDC& dc) {
        dc.SetMapMode(MM_LOMETRIC);
        CFont font, mono;
        SelectFont(dc, font, -30, 0);
        dc.TextOut(200, -300, "Second page");
        SelectFont(dc, mono, -30, 0, "Courier New");
        dc.TextOut(200, -400, "Fixed width");
    };
    ASSERT_TRUE(plat::RenderToPdf(pdf.string(), plat::PageSizeMm{210, 297}, 300, {page1, page2},
                                  "Station"));

    const std::string text = RunCommand("pdftotext " + Quote(pdf) + " -");
    EXPECT_NE(text.find("Pr\xC3\xBC"
                        "fung"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"), std::string::npos) << text;
    EXPECT_NE(text.find("Vertical heading"), std::string::npos) << text;
    const size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos);
    EXPECT_GT(text.find("Second page"), pageBreak);

    const std::string info = RunCommand("pdfinfo " + Quote(pdf));
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\n"))) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string fonts = RunCommand("pdffonts " + Quote(pdf));
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("LiberationMono"), std::string::npos) << fonts;

    // 20 mm from the left, its top 30 mm from the top, 5 mm characters (14.2 points; the
    // word box also holds the ascent and descent).
    const auto words = WordBoxes(pdf);
    ASSERT_TRUE(
        words.count("Pr\xC3\xBC"
                    "fung"))
        << "no box for the title";
    const WordBox t = words.at(
        "Pr\xC3\xBC"
        "fung");
    constexpr double kPtPerMm = 72.0 / 25.4;
    EXPECT_NEAR(t.xMin, 20 * kPtPerMm, 3);
    EXPECT_NEAR(t.yMin, 30 * kPtPerMm, 3);
    EXPECT_GT(t.yMax - t.yMin, 13);
    EXPECT_LT(t.yMax - t.yMin, 19);
    // Escapement -900 on the y-up page reads from bottom to top: the first word is lower.
    ASSERT_TRUE(words.count("Vertical") && words.count("heading"));
    const WordBox v = words.at("Vertical");
    const WordBox h = words.at("heading");
    EXPECT_GT(v.yMax - v.yMin, v.xMax - v.xMin);
    EXPECT_GT(v.yMin, h.yMax);
    EXPECT_NEAR(v.yMax, 200 * kPtPerMm, 3);
    EXPECT_LT(v.xMax, 100 * kPtPerMm + 3);
}

TEST(QtBackendTest, MetricsComeFromTheFontAtItsPixelSize) {
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    plat::QPainterBackend backend(painter, plat::CapsOfDevice(image));
    plat::FontSpec arial;
    arial.face = "Arial";
    arial.height = -100;
    const plat::FontMetrics m = backend.Metrics(arial);
    // Liberation Sans: ascent 0.905, descent 0.212 of the character height.
    EXPECT_NEAR(m.ascent, 91, 1);
    EXPECT_NEAR(m.descent, 21, 1);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(m.internalLeading, m.height - 100);
    // A positive height is the cell height.
    plat::FontSpec cell = arial;
    cell.height = 112;
    EXPECT_NEAR(backend.Metrics(cell).height, 112, 1);
    // The width of a text is the sum of its advances: "iiii" is narrower than "WWWW".
    EXPECT_LT(backend.TextWidth(arial, "iiii"), backend.TextWidth(arial, "WWWW"));
    EXPECT_EQ(backend.TextWidth(arial, ""), 0);
}

struct PngCase {
    const char* name;
    QImage image;
    int colourType;  // 2 RGB, 6 RGBA
};

// An image with a different colour in every pixel, so that a row or channel out of place shows.
QImage Pattern(int width, int height, QImage::Format format, int alpha) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = (x + y) % 2 == 0 ? alpha : 255;
            image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 59) % 256, (x * y + 11) % 256, a));
        }
    }
    return image;
}

// The files are read back by the image reader (libpng): the pixels, not premultiplied, and the
// colour type written: RGB unless some pixel is not opaque.
TEST(PngFileTest, AnOutsideReaderGetsEveryPixelBack) {
    const PngCase cases[] = {
        {"one pixel", Pattern(1, 1, QImage::Format_RGB32, 255), 2},
        {"odd width", Pattern(7, 3, QImage::Format_RGB32, 255), 2},
        {"many rows", Pattern(300, 200, QImage::Format_RGB32, 255), 2},
        {"alpha channel, opaque", Pattern(5, 4, QImage::Format_ARGB32_Premultiplied, 255), 2},
        {"translucent", Pattern(5, 4, QImage::Format_ARGB32, 128), 6},
        {"translucent, premultiplied", Pattern(6, 2, QImage::Format_ARGB32_Premultiplied, 200), 6},
        {"24-bit rows", Pattern(9, 5, QImage::Format_RGB888, 255), 2},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (OutputDir() / "png-case.png").string();
        ASSERT_TRUE(plat::SavePng(c.image, path));
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(int(bytes[25]), c.colourType);
        const QImage back(QString::fromStdString(path));
        ASSERT_FALSE(back.isNull());
        EXPECT_TRUE(back.convertToFormat(QImage::Format_ARGB32) == c.image.convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_FALSE(plat::SavePng(QImage(), (OutputDir() / "empty.png").string()));
    EXPECT_FALSE(plat::SavePng(Pattern(2, 2, QImage::Format_RGB32, 255), (OutputDir() / "none" / "x.png").string()));
}

}  // namespace
