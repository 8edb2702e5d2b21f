// The LEDs a module draws on a recording device, the station picture of a few modules as a PNG
// for a person to look at, and the colour at an LED's place in it.
#pragma once

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"

namespace facetest {

// One drawn LED as the device saw it.
struct Led {
    CRect box;
    COLORREF fill;
    COLORREF outline;
};

// The LEDs of one Draw on a recording device with y growing downward, one unit per pixel.
inline std::vector<Led> DrawnLeds(CModul& m, int flags, int dx = 0, int dy = 0) {
    plat::RecordingBackend device;
    CDC dc(device);
    CFont font, vertical;
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    vertical.CreateFont(-16, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    m.Draw(&dc, &font, &vertical, dx, dy, flags);
    std::vector<Led> leds;
    for (const plat::DrawOp& op : device.Ops()) {
        if (op.kind != plat::DrawKind::Ellipse) continue;
        leds.push_back({CRect(op.rect.left, op.rect.top, op.rect.right, op.rect.bottom), op.brush.color, op.pen.color});
    }
    return leds;
}

// The fill colours of the LEDs of one Draw, in drawing order.
inline std::vector<COLORREF> LedColours(CModul& m, int flags = MODUL_DRAW_SHORT_TAG) {
    std::vector<COLORREF> colours;
    for (const Led& led : DrawnLeds(m, flags)) colours.push_back(led.fill);
    return colours;
}

// A module of the code given the status word of part `part` draws these LED colours with the flags.
struct StatusLeds {
    int code;
    int word;
    int part;
    int flags;
    std::vector<COLORREF> leds;
};

inline void ExpectStatusLeds(const std::vector<StatusLeds>& cases) {
    for (const StatusLeds& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.word) + " part " + std::to_string(c.part));
        std::unique_ptr<CModul> m(model::BuildModul(c.code));
        ASSERT_NE(m, nullptr);
        m->SetSlot(3);
        m->SetModulStatus(c.word, c.part);
        EXPECT_EQ(LedColours(*m, c.flags), c.leds);
    }
}


// The modules drawn with the LED flag, two pixels per picture unit; the picture's (230, -120) is
// the image's top left corner. False when no PNG was written.
inline bool RenderFaces(const std::filesystem::path& path, int width, int height, const std::vector<CModul*>& modules) {
    std::filesystem::remove(path);
    return plat::RenderToPng(
        width, height, 192,
        [&](CDC& dc) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(1, 1);
            dc.SetViewportExt(2, -2);
            dc.SetWindowOrg(230, -120);
            CFont font, vertical;
            font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
            vertical.CreateFont(-16, 0, -900, -900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
            dc.SetBkMode(TRANSPARENT);
            for (CModul* m : modules) m->Draw(&dc, &font, &vertical, 0, 0, MODUL_DRAW_SHORT_TAG);
        },
        path.string());
}

// The colour (0xRRGGBB) at the centre of an LED of the module in a picture RenderFaces made:
// column centres at W/4 and 3W/4 of a slot's width, row r's centre (r + 3)/24 + 1/72 of the
// height below the top.
inline unsigned LedPixel(const QImage& image, const CModul& m, int row, int column) {
    const CRect r = m.GetRect();
    const double slotWidth = double(r.Width()) / (m.IsDoubleWidth() ? 2 : 1);
    const double x = r.left + slotWidth * (2 * column + 1) / 4;
    const double y = r.top + r.Height() * (3.0 * row + 10) / 72;
    return unsigned(image.pixel(int((x - 230) * 2), int((-y - 120) * 2))) & 0xFFFFFF;
}

}  // namespace facetest
