#pragma once
// The module face engine of the module families: over the base face (rectangle and texts) a
// module draws, when flag bit 0 asks for them, a green LED in the top row and the LEDs of its
// channels (object order) as its kind's face table says: channel k in row k mod R + 1 (R rows
// per pair of columns), its LEDs in the columns 2·(k div R) + the LED's column; an LED that is
// not lit is grey. A kind may have LEDs of the module as a whole besides (or instead of) them.

#include <span>

#include "model/Modul.h"
#include "modules/family/KindDescriptor.h"
#include "platform/gdi/Dc.h"

namespace modules {

constexpr COLORREF kLedGreen = RGB(0, 255, 0);
constexpr COLORREF kLedRed = RGB(255, 0, 0);
constexpr COLORREF kLedYellow = RGB(255, 255, 0);
constexpr COLORREF kLedGrey = RGB(192, 192, 192);

// The bit of the drawing flags that asks for the LEDs: the one that also keeps the TAG short,
// which leaves the room between the two separator lines to them.
constexpr int kDrawLeds = MODUL_DRAW_SHORT_TAG;

template <class Ch>
void DrawLeds(CModul& modul, std::span<const Ch> channels, const FaceSpec<Ch>& face, CDC* pDC, int dx, int dy,
              int flags) {
    // A face the flags hide gets no LEDs either.
    if (pDC == nullptr || (flags & kDrawLeds) == 0 || !modul.IsFaceShown(flags)) return;
    if (face.rowsPerColumnPair <= 0 && face.modulLeds.empty()) return;
    const int saved = pDC->SaveDC();
    CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
    pDC->SelectObject(&outline);
    modul.DrawChannelLed(pDC, 0, 0, dx, dy, kLedGreen, nullptr);
    for (const ModulLedSpec& led : face.modulLeds)
        modul.DrawChannelLed(pDC, led.row, led.column, dx, dy, led.isLit(modul) ? led.lit : kLedGrey, nullptr);
    for (int k = 0; face.rowsPerColumnPair > 0 && k < int(channels.size()); ++k) {
        const Ch& channel = channels[size_t(k)];
        const int row = k % face.rowsPerColumnPair + 1;
        const int firstColumn = 2 * (k / face.rowsPerColumnPair);
        for (const LedSpec<Ch>& led : face.leds)
            modul.DrawChannelLed(pDC, row, firstColumn + led.column, dx, dy, led.isLit(channel) ? led.lit : kLedGrey,
                                 nullptr);
    }
    pDC->RestoreDC(saved);
}

}  // namespace modules
