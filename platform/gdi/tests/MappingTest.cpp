#include <gtest/gtest.h>

#include "platform/gdi/tests/GdiTestUtil.h"

namespace {

struct MappingCase {
    const char* name;
    int dpi;
    int mode;
    POINT logical;
    POINT device;
};

// Fixed mapping modes: the device's dots per inch decide, y grows upward in all but MM_TEXT.
const MappingCase kFixedModes[] = {
    {"text", 96, MM_TEXT, {12, 34}, {12, 34}},
    {"lometric 254 dpi", 254, MM_LOMETRIC, {100, -100}, {100, 100}},
    {"lometric A4 corner", 254, MM_LOMETRIC, {2100, -2970}, {2100, 2970}},
    {"lometric 300 dpi inch", 300, MM_LOMETRIC, {254, -254}, {300, 300}},
    {"lometric 300 dpi 1 mm", 300, MM_LOMETRIC, {10, -10}, {12, 12}},  // 11.8 rounds up
    {"lometric 300 dpi 0.1 mm", 300, MM_LOMETRIC, {1, -1}, {1, 1}},
    {"lometric 96 dpi above origin", 96, MM_LOMETRIC, {-254, 254}, {-96, -96}},
    {"himetric 96 dpi", 96, MM_HIMETRIC, {2540, -1270}, {96, 48}},
    {"loenglish 300 dpi", 300, MM_LOENGLISH, {100, -50}, {300, 150}},
    {"hienglish 96 dpi", 96, MM_HIENGLISH, {1000, -500}, {96, 48}},
    {"twips 96 dpi", 96, MM_TWIPS, {1440, -720}, {96, 48}},
};

TEST(MappingTest, FixedModesTable) {
    for (const MappingCase& c : kFixedModes) {
        SCOPED_TRACE(c.name);
        RecordingDc r(plat::DeviceCaps::Page(210, 297, c.dpi));
        r.dc.SetMapMode(c.mode);
        CPoint p(c.logical);
        r.dc.LPtoDP(&p);
        EXPECT_EQ(p, CPoint(c.device));
    }
}

TEST(MappingTest, OriginsMoveThePicture) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 254));
    r.dc.SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(r.dc.SetViewportOrg(50, 60), CPoint(0, 0));
    EXPECT_EQ(r.dc.SetWindowOrg(100, -100), CPoint(0, 0));
    CPoint p(100, -100);
    r.dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(50, 60));
    CPoint q(300, -400);
    r.dc.LPtoDP(&q);
    EXPECT_EQ(q, CPoint(250, 360));
    r.dc.DPtoLP(&q);
    EXPECT_EQ(q, CPoint(300, -400));
    EXPECT_EQ(r.dc.GetViewportOrg(), CPoint(50, 60));
    EXPECT_EQ(r.dc.GetWindowOrg(), CPoint(100, -100));
}

// The station picture: a 1920 x 1440 window onto a viewport of the screen width and
// (33 - screen height), so y grows upward and the picture fills the screen.
TEST(MappingTest, AnisotropicStationPictureTable) {
    struct Case {
        POINT logical;
        POINT device;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{1920, -1440}, {1024, 735}},
        {{960, -720}, {512, 368}},  // 367.5 rounds away from zero
        {{325, -140}, {173, 71}},
        {{829, -640}, {442, 327}},
        {{-192, 144}, {-102, -74}},
    };
    RecordingDc r(plat::DeviceCaps::Screen(1024, 768));
    r.dc.SetMapMode(MM_ANISOTROPIC);
    r.dc.SetWindowExt(1920, 1440);
    r.dc.SetViewportExt(1024, 33 - 768);
    for (const Case& c : cases) {
        CPoint p(c.logical);
        r.dc.LPtoDP(&p);
        EXPECT_EQ(p, CPoint(c.device)) << c.logical.x << "," << c.logical.y;
    }
    // A module rectangle (y upward) turns into a normal device rectangle only once normalised.
    CRect module(325, -140, 376, -640);
    r.dc.LPtoDP(&module);
    EXPECT_EQ(module, CRect(173, 71, 201, 327));
    module.NormalizeRect();
    EXPECT_TRUE(module.PtInRect(CPoint(180, 200)));
    // Lengths keep their sign and lose the axis direction.
    CSize size(1920, 1440);
    r.dc.LPtoDP(&size);
    EXPECT_EQ(size, CSize(1024, 735));
    r.dc.DPtoLP(&size);
    EXPECT_EQ(size, CSize(1920, 1440));
}

TEST(MappingTest, IsotropicKeepsUnitsSquare) {
    RecordingDc r(plat::DeviceCaps::Screen(800, 600));
    r.dc.SetMapMode(MM_ISOTROPIC);
    r.dc.SetWindowExt(1000, 1000);
    r.dc.SetViewportExt(800, -600);
    EXPECT_EQ(r.dc.GetViewportExt(), CSize(600, -600));
    CPoint p(1000, 1000);
    r.dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(600, -600));
}

TEST(MappingTest, ExtentsChangeOnlyInTheScalableModes) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 300));
    EXPECT_EQ(r.dc.SetMapMode(MM_LOMETRIC), MM_TEXT);
    r.dc.SetWindowExt(5, 5);
    EXPECT_EQ(r.dc.GetWindowExt(), CSize(254, 254));
    // Switching to MM_ANISOTROPIC keeps the metric scale until the extents are set.
    EXPECT_EQ(r.dc.SetMapMode(MM_ANISOTROPIC), MM_LOMETRIC);
    CPoint p(254, -254);
    r.dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(300, 300));
    // A zero extent is refused.
    r.dc.SetViewportExt(0, 10);
    EXPECT_EQ(r.dc.GetViewportExt(), CSize(300, -300));
    // An unknown mode changes nothing.
    EXPECT_EQ(r.dc.SetMapMode(99), 0);
    EXPECT_EQ(r.dc.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(r.dc.SetMapMode(MM_TEXT), MM_ANISOTROPIC);
    EXPECT_EQ(r.dc.GetViewportExt(), CSize(1, 1));
}

TEST(MappingTest, DeviceCapsOfPageAndScreen) {
    struct Case {
        int index;
        int page;    // A4 at 300 dpi
        int screen;  // 1024 x 768 at 96 dpi
    };
    const Case cases[] = {
        {HORZRES, 2480, 1024},
        {VERTRES, 3508, 768},
        {HORZSIZE, 210, 271},
        {VERTSIZE, 297, 203},
        {LOGPIXELSX, 300, 96},
        {LOGPIXELSY, 300, 96},
        {PHYSICALWIDTH, 2480, 1024},
        {PHYSICALOFFSETX, 0, 0},
        {TECHNOLOGY, DT_RASPRINTER, DT_RASDISPLAY},
        {NUMCOLORS, -1, -1},
        {12345, 0, 0},
    };
    RecordingDc page(plat::DeviceCaps::Page(210, 297, 300));
    RecordingDc screen(plat::DeviceCaps::Screen(1024, 768));
    for (const Case& c : cases) {
        EXPECT_EQ(page.dc.GetDeviceCaps(c.index), c.page) << c.index;
        EXPECT_EQ(screen.dc.GetDeviceCaps(c.index), c.screen) << c.index;
    }
    EXPECT_TRUE(page.dc.IsPrinting());
    EXPECT_FALSE(screen.dc.IsPrinting());
    // The colour count read as unsigned passes "more than 16 colours" on a true-colour device.
    EXPECT_GE(unsigned(screen.dc.GetDeviceCaps(NUMCOLORS)), 17u);
}

}  // namespace
