// CBinaryModul: the module face in the station picture. Over the base face (rectangle and texts)
// the binary modules draw, when flag bit 0 asks for them, a green LED in the top row and one pair
// of LEDs per channel: the line fault (red) and the switching state (yellow), grey while off.
//
// Channels run down four rows per pair of columns, so a module of up to four channels fills
// columns 0 and 1 and the 8-channel module's second slot holds channels 5 to 8 in columns 2
// and 3. Every kind shows its channels' own statuses, as SetModulStatus leaves them.
#include "model/Channel.h"
#include "modules/binary/BinaryModul.h"
#include "platform/gdi/Dc.h"

namespace modules::binary {
namespace {

// The bit of the drawing flags that asks for the LEDs: the one that also keeps the TAG short,
// which leaves the room between the two separator lines to them.
constexpr int kDrawLeds = MODUL_DRAW_SHORT_TAG;

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kOutline = RGB(0, 0, 0);

constexpr int kRowsPerColumnPair = 4;

// One LED of a channel: its column within the channel's pair and when it lights.
struct ChannelLed {
    int column;
    COLORREF lit;
    bool (*isLit)(const CBinChannel&);
};

constexpr ChannelLed kChannelLeds[] = {
    // Open circuit or short circuit.
    {0, kRed, [](const CBinChannel& c) { return (c.GetStatus() & 2) != 0; }},
    // The input as it arrives: the status holds it already inverted by the input logic.
    {1, kYellow, [](const CBinChannel& c) { return ((c.GetStatus() ^ c.GetInputLogic()) & 1) != 0; }},
};

}  // namespace

void CBinaryModul::Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) {
    CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
    // A face the flags hide gets no LEDs either.
    if (pDC == nullptr || (flags & kDrawLeds) == 0 || !IsFaceShown(flags)) return;

    const int saved = pDC->SaveDC();
    CPen outline(PS_SOLID, 1, kOutline);
    pDC->SelectObject(&outline);
    DrawChannelLed(pDC, 0, 0, dx, dy, kGreen, nullptr);
    for (int k = 0; k < int(m_aChannels.size()); ++k) {
        const CBinChannel& channel = m_aChannels[size_t(k)];
        const int row = k % kRowsPerColumnPair + 1;
        const int firstColumn = 2 * (k / kRowsPerColumnPair);
        for (const ChannelLed& led : kChannelLeds) {
            DrawChannelLed(pDC, row, firstColumn + led.column, dx, dy, led.isLit(channel) ? led.lit : kGrey, nullptr);
        }
    }
    pDC->RestoreDC(saved);
}

}  // namespace modules::binary
