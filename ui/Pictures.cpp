/*
 * Paints the program's 16 x 16 pictures from simple shapes and decides which of them stands for an
 * object and its state. Small painter functions draw on a Canvas, and two tables, each built once
 * on first use, hold the finished pixels for the image lists and the toolbar. ObjectPicture and
 * StatePicture return only indices, which fit the image list because FillImageList adds the
 * pictures in the same numbering. The state choice is a chain of tests in which the first match
 * wins, so the order of the tests is part of the result.
 */
#include "ui/Pictures.h"

#include <array>
#include <cstdlib>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "platform/ui/ImageList.h"

namespace ui {
namespace {

using Pixels = std::array<std::uint32_t, 256>;

// Each colour has alpha FF, so even a black pixel is nonzero; IsEmptyPicture relies on this to
// tell painted pixels from blank ones.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFE02020;
constexpr std::uint32_t kGreen = 0xFF20B040;
constexpr std::uint32_t kYellow = 0xFFF0D020;
constexpr std::uint32_t kGrey = 0xFF9A9A9A;
constexpr std::uint32_t kDarkGrey = 0xFF505050;
constexpr std::uint32_t kTeal = 0xFF109090;
constexpr std::uint32_t kMagenta = 0xFFC020C0;
constexpr std::uint32_t kOrange = 0xFFF08020;
constexpr std::uint32_t kBlue = 0xFF2050C0;
constexpr std::uint32_t kLightBlue = 0xFFA8C8F0;
constexpr std::uint32_t kBeige = 0xFFE8DCC0;
constexpr std::uint32_t kBrown = 0xFFA07840;
constexpr std::uint32_t kGold = 0xFFD0A020;

// Glyphs of 3 x 5 pixels, one row of three bits per line, top first.
struct Glyph {
    char c;
    // Bit 2 is the left column and bit 0 the right one: the value 6 (binary 110) lights the left
    // and middle pixels.
    std::array<unsigned char, 5> rows;
};
// Text leaves a gap for a character that is not in this table, so a new letter on a picture needs
// its glyph here first.
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}},
    {'1', {2, 6, 2, 2, 7}},
    {'C', {7, 4, 4, 4, 7}},
    {'D', {6, 5, 5, 5, 6}},
    {'I', {7, 2, 2, 2, 7}},
    {'R', {6, 5, 6, 5, 5}},
    {'S', {7, 4, 7, 1, 7}},
    {'!', {2, 2, 2, 0, 2}},
    {'?', {7, 1, 3, 0, 2}},
    {'i', {2, 0, 2, 2, 2}},
    {'H', {5, 5, 7, 5, 5}},
    {'P', {6, 5, 6, 4, 4}},
};

// A picture being painted, with x running right and y running down from the top left corner. Later
// shapes overwrite earlier ones without blending, so the order of calls decides what is in front.
class Canvas {
public:
    Pixels px{};

    // Pixels outside the picture are dropped, so the shapes built on this need no clipping of
    // their own. Pixel (3, 2) is stored at 2 * 16 + 3 = 35.
    void Set(int x, int y, std::uint32_t c) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16) px[size_t(y * 16 + x)] = c;
    }
    // Both corners are included: 8, 5 to 14, 6 covers 7 x 2 pixels. Nothing is painted when an end
    // lies before its start.
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
        }
    }
    void Box(int x0, int y0, int x1, int y1, std::uint32_t fill, std::uint32_t edge) {
        // The whole area takes the edge colour first; the fill, one pixel smaller on each side,
        // then leaves a frame one pixel wide.
        Fill(x0, y0, x1, y1, edge);
        Fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
    }
    // A disc (or a ring of width w) around the centre of the picture's pixel grid.
    void Disc(double cx, double cy, double r, std::uint32_t c, double w = 0.0) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Distances are measured from the pixel's middle, so centre 8, 8 is the exact
                // middle of the picture. With radius 5.5, row 8 runs from x 3 (20.5 against 30.25)
                // to x 12; x 2 gives 30.5 and stays out.
                const double dx = x + 0.5 - cx;
                const double dy = y + 0.5 - cy;
                const double d2 = dx * dx + dy * dy;
                if (d2 <= r * r && (w <= 0.0 || d2 >= (r - w) * (r - w))) Set(x, y, c);
            }
        }
    }
    // Bresenham's line in whole numbers, with both end points painted. From 7, 7 to 10, 3 it sets
    // (7,7), (8,6), (9,5), (9,4) and (10,3).
    void Line(int x0, int y0, int x1, int y1, std::uint32_t c) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            // Tested after painting, so a line whose ends coincide still gives one pixel.
            if (x0 == x1 && y0 == y1) break;
            // Both tests below must use the error from before either step; when both hold, the
            // line moves diagonally.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // A warning triangle with its tip at the top, filled and outlined.
    void Triangle(std::uint32_t fill) {
        for (int y = 1; y <= 14; ++y) {
            // The triangle widens by one pixel per side every two rows: row 1 covers x 7 to 8, row
            // 14 covers x 1 to 14.
            const int half = (y - 1) / 2;
            for (int x = 7 - half; x <= 8 + half; ++x) Set(x, y, (x == 7 - half || x == 8 + half || y == 14) ? kBlack : fill);
        }
    }
    void Text(const char* text, int x, int y, std::uint32_t c) {
        // Four pixels per character are three for the glyph and one as a gap, so "RS" from x 3
        // fills columns 3 to 5 and 7 to 9.
        for (; *text != '\0'; ++text, x += 4) {
            for (const Glyph& g : kGlyphs) {
                if (g.c != *text) continue;
                for (int row = 0; row < 5; ++row) {
                    for (int col = 0; col < 3; ++col) {
                        if ((g.rows[size_t(row)] >> (2 - col)) & 1) Set(x + col, y + row, c);
                    }
                }
            }
        }
    }
    // An arrow along a row, pointing right (dir 1) or left (dir -1), its tip at x.
    void Arrow(int x, int y, int dir, std::uint32_t c) {
        // Multiplying by dir mirrors the arrow: with the tip at 14 and dir 1 the shaft starts at
        // 9, with the tip at 9 and dir -1 it starts at 14.
        Line(x - dir * 5, y, x, y, c);
        Line(x - dir * 2, y - 2, x, y, c);
        Line(x - dir * 2, y + 2, x, y, c);
    }
};

// The coloured disc is one pixel smaller in radius than the black one beneath it, which leaves a
// dark rim.
Canvas Dot(std::uint32_t c) {
    Canvas p;
    p.Disc(8, 8, 5.5, kBlack);
    p.Disc(8, 8, 4.5, c);
    p.Set(6, 6, kWhite);
    return p;
}

Canvas Mark(std::uint32_t c, const char* letter) {
    Canvas p;
    p.Triangle(c);
    p.Text(letter, 6, 8, kWhite);
    return p;
}

Canvas RunswapWord(bool crossed) {
    Canvas p;
    p.Box(0, 3, 15, 12, crossed ? kBeige : kLightBlue, kDarkGrey);
    p.Text("RS", 3, 5, crossed ? kDarkGrey : kBlue);
    if (crossed) {
        // Drawn after the letters so that the strike lies over them; the second line, one row
        // higher, makes it thicker.
        p.Line(0, 13, 15, 2, kRed);
        p.Line(0, 12, 15, 1, kRed);
    }
    return p;
}

// A comm unit: a tall housing with a display; a second one behind it for a redundant pair.
Canvas CommUnit(std::uint32_t body, bool pair) {
    Canvas p;
    // The rear housing (x 7 to 14) is painted first because the front one (x 1 to 8) overlaps it.
    // A single unit stands at x 4 to 11.
    if (pair) p.Box(7, 1, 14, 14, body, kBlack);
    const int x = pair ? 1 : 4;
    p.Box(x, 2, x + 7, 15, body, kBlack);
    p.Fill(x + 2, 4, x + 5, 6, kGreen);
    p.Fill(x + 2, 9, x + 5, 9, kDarkGrey);
    p.Fill(x + 2, 11, x + 5, 11, kDarkGrey);
    if (pair) p.Line(x + 8, 8, 13, 8, kRed);
    return p;
}

// An I/O module: a slim housing with terminals; wide ones are twice as wide.
Canvas Modul(std::uint32_t body, bool wide) {
    Canvas p;
    // The wide housing covers x 2 to 13, twelve pixels, the slim one x 5 to 10, six pixels.
    const int x0 = wide ? 2 : 5;
    const int x1 = wide ? 13 : 10;
    p.Box(x0, 1, x1, 14, body, kBlack);
    for (int y = 3; y <= 12; y += 3) p.Fill(x0 + 2, y, x1 - 2, y, kDarkGrey);
    p.Fill(x0 + 2, 13, x0 + 3, 13, kGreen);
    return p;
}

Canvas Binary(bool out) {
    Canvas p;
    p.Text("0", 1, 2, kBlack);
    p.Text("1", 5, 2, kBlack);
    p.Arrow(out ? 14 : 9, 11, out ? 1 : -1, out ? kRed : kBlue);
    if (!out) p.Arrow(14, 11, 1, kBlue);
    return p;
}

Canvas Gauge(bool out) {
    Canvas p;
    p.Disc(7, 7, 6.5, kBlack, 1.0);
    p.Line(7, 7, 10, 3, kRed);
    // Painted after the needle, which starts at this pixel and would otherwise colour the pivot
    // red.
    p.Set(7, 7, kBlack);
    p.Arrow(out ? 15 : 10, 13, out ? 1 : -1, out ? kRed : kBlue);
    return p;
}

Canvas SerialPort() {
    Canvas p;
    p.Box(1, 4, 14, 11, kGrey, kBlack);
    p.Box(3, 6, 12, 9, kDarkGrey, kBlack);
    for (int x = 4; x <= 11; x += 2) p.Set(x, 7, kGold);
    p.Fill(7, 11, 8, 15, kBlack);
    return p;
}

Canvas Key() {
    Canvas p;
    p.Disc(5, 6, 4.0, kGold);
    // Colour 0 erases: the hole in the key's head becomes transparent again.
    p.Disc(5, 6, 1.5, 0);
    p.Fill(8, 5, 14, 6, kGold);
    p.Fill(12, 7, 12, 9, kGold);
    p.Fill(14, 7, 14, 8, kGold);
    return p;
}

const std::array<Canvas, kPictureCount>& Pictures() {
    // Built on the first call and kept until the program ends, so pixel pointers handed out stay
    // valid. Indices without an assignment here (0 and 12 to 15) stay blank.
    static const std::array<Canvas, kPictureCount> pictures = [] {
        std::array<Canvas, kPictureCount> p{};
        p[kPicFault] = Dot(kRed);
        p[kPicOk] = Dot(kGreen);
        p[kPicFrozen] = Mark(kYellow, "!");
        // Mark has painted the sign in white; the same glyph at the same place covers it exactly
        // in black.
        p[kPicFrozen].Text("!", 6, 8, kBlack);
        p[kPicNoData] = Dot(kGrey);
        p[kPicInsertMark] = Mark(kTeal, "I");
        p[kPicDeleteMark] = Mark(kMagenta, "D");
        p[kPicChanged] = Mark(kOrange, "C");
        p[kPicInactive].Disc(8, 8, 5.5, kGrey, 2.0);
        p[kPicLocked] = Key();
        p[kPicRunswapOn] = RunswapWord(false);
        p[kPicRunswapOff] = RunswapWord(true);
        p[kPicPort] = SerialPort();
        p[kPicQelCommUnit] = CommUnit(kLightBlue, false);
        p[kPicQelCommUnit + 1] = CommUnit(kLightBlue, true);
        p[kPicZunCommUnit] = CommUnit(kBeige, false);
        p[kPicZunCommUnit + 1] = CommUnit(kBeige, true);
        p[kPicQelModul] = Modul(kLightBlue, false);
        p[kPicZunModul] = Modul(kBeige, false);
        p[kPicBinaryIn] = Binary(false);
        p[kPicBinaryOut] = Binary(true);
        p[kPicAnalogIn] = Gauge(false);
        p[kPicAnalogOut] = Gauge(true);
        p[kPicQelWideModul] = Modul(kLightBlue, true);
        p[kPicZunWideModul] = Modul(kBeige, true);
        return p;
    }();
    return pictures;
}

// Toolbar: load and save project, new, open and save station, edit module, link instrument,
// store all, load all, signal/status, memory viewer, program info.
const std::array<Canvas, kToolbarPictureCount>& Toolbar() {
    static const std::array<Canvas, kToolbarPictureCount> pictures = [] {
        std::array<Canvas, kToolbarPictureCount> p{};
        // The project and station buttons share the folder and disk shapes; the letter P marks the
        // project ones.
        const auto folder = [](Canvas& c) {
            c.Box(1, 4, 14, 13, kGold, kBrown);
            c.Fill(2, 3, 6, 4, kBrown);
        };
        const auto disk = [](Canvas& c, std::uint32_t body) {
            c.Box(1, 1, 14, 14, body, kBlack);
            c.Fill(4, 2, 11, 6, kWhite);
            c.Fill(4, 10, 11, 13, kGrey);
        };
        folder(p[0]);
        p[0].Text("P", 6, 6, kBlack);
        disk(p[1], kBlue);
        p[1].Text("P", 6, 2, kBlack);
        p[2].Box(3, 1, 12, 14, kWhite, kBlack);
        p[2].Fill(10, 1, 12, 3, kGrey);
        folder(p[3]);
        disk(p[4], kDarkGrey);
        p[5].Line(2, 13, 12, 3, kBrown);
        p[5].Line(3, 13, 13, 3, kBrown);
        p[5].Line(3, 14, 13, 4, kGold);
        p[5].Set(2, 14, kBlack);
        p[6].Box(1, 5, 6, 10, kGrey, kBlack);
        p[6].Fill(7, 7, 10, 8, kBlack);
        p[6].Box(10, 4, 14, 11, kGrey, kBlack);
        p[7].Box(2, 9, 13, 14, kLightBlue, kBlack);
        p[7].Line(7, 1, 7, 8, kBlue);
        p[7].Line(8, 1, 8, 8, kBlue);
        p[7].Line(5, 6, 7, 8, kBlue);
        p[7].Line(10, 6, 8, 8, kBlue);
        p[8].Box(2, 9, 13, 14, kLightBlue, kBlack);
        p[8].Line(7, 1, 7, 8, kGreen);
        p[8].Line(8, 1, 8, 8, kGreen);
        p[8].Line(5, 3, 7, 1, kGreen);
        p[8].Line(10, 3, 8, 1, kGreen);
        p[9] = Gauge(false);
        p[10].Box(1, 1, 14, 14, kWhite, kBlack);
        p[10].Text("H", 2, 3, kBlue);
        p[10].Text("0", 6, 3, kBlue);
        p[10].Text("1", 10, 3, kBlue);
        p[10].Fill(2, 10, 13, 10, kGrey);
        p[10].Fill(2, 12, 13, 12, kGrey);
        p[11].Disc(8, 8, 7.0, kBlue);
        p[11].Text("i", 6, 5, kWhite);
        p[11].Fill(7, 5, 7, 10, kWhite);
        return p;
    }();
    return pictures;
}

bool IsEmptyPicture(const Canvas& c) {
    for (std::uint32_t v : c.px) {
        if (v != 0) return false;
    }
    return true;
}

}  // namespace

const std::uint32_t* PicturePixels(int index) {
    // The range is tested before the table is indexed. A blank picture gives nullptr, just like an
    // index out of range.
    if (index < 0 || index >= kPictureCount || IsEmptyPicture(Pictures()[size_t(index)])) return nullptr;
    return Pictures()[size_t(index)].px.data();
}

void FillImageList(CImageList& images, bool emptyRunswap) {
    // Starts with room for 9 pictures and grows by one at a time for the rest.
    images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 9, 1);
    for (int i = 0; i < kPictureCount; ++i) {
        const bool empty = emptyRunswap && (i == kPicRunswapOn || i == kPicRunswapOff);
        // Blank pictures are added as well, because leaving one out would shift each later picture
        // away from its Picture index.
        images.Add(empty ? nullptr : PicturePixels(i));
    }
}

const std::uint32_t* ToolbarPicture(int index) {
    return index >= 0 && index < kToolbarPictureCount ? Toolbar()[size_t(index)].px.data() : nullptr;
}

int ObjectPicture(const CModulList* station, const CObject* object) {
    if (object == nullptr) return kPicNone;
    if (object->IsKindOf(RUNTIME_CLASS(CModul))) {
        const auto* modul = static_cast<const CModul*>(object);
        // Must come before the width test, since a comm unit is a module too and would otherwise
        // get a module's picture.
        if (CModulList::IsCommUnit(modul)) {
            const int redundant = station != nullptr && station->IsRedundantStation() ? 1 : 0;
            // The redundant picture directly follows the single one: 17 becomes 18 and 19 becomes
            // 20. Without a station the single one is used.
            return (modul->IsZun() ? kPicZunCommUnit : kPicQelCommUnit) + redundant;
        }
        if (modul->GetWidth() > 1) return modul->IsZun() ? kPicZunWideModul : kPicQelWideModul;
        return modul->IsZun() ? kPicZunModul : kPicQelModul;
    }
    if (object->IsKindOf(RUNTIME_CLASS(CChannel))) {
        const auto* channel = static_cast<const CChannel*>(object);
        const bool out = channel->IsOutput() != 0;
        // A channel that is not a CBinChannel is shown as analog.
        if (object->IsKindOf(RUNTIME_CLASS(CBinChannel))) return out ? kPicBinaryOut : kPicBinaryIn;
        return out ? kPicAnalogOut : kPicAnalogIn;
    }
    return kPicNone;
}

namespace {

// The online pictures of a comm unit or an active module by its status word 1.
int OnlineModulPicture(int status) {
    // Without bit 0x8000 the other bits do not count: 0x2000 alone gives no data, not a fault.
    if ((status & 0x8000) == 0) return kPicNoData;
    // A fault goes before frozen, so 0xE000 shows the fault, 0xC000 shows frozen and 0x8000 shows
    // OK.
    if ((status & 0xA000) == 0xA000) return kPicFault;
    if ((status & 0x4000) != 0) return kPicFrozen;
    return kPicOk;
}

int OfflineModulPicture(const CModulList& station, const CModul& modul, BOOL runswapEnabled) {
    // A lock on either the station or the module hides the inactive state and any Runswap mark.
    if (station.GetDataLocked() != 0 || modul.GetDataLocked() != 0) return kPicLocked;
    if (!modul.IsActive()) return kPicInactive;
    if (!runswapEnabled || station.IsFw6Mode()) return kPicNone;
    // The low byte holds delete marks and the high byte insert marks: 0x0100 gives the insert
    // mark, 0x0101 has both and gives the changed picture.
    const int marks = modul.GetRunswapStatus();
    const bool deleteMarks = (marks & 0xFF) != 0;
    const bool insertMarks = (marks & 0xFF00) != 0;
    if (deleteMarks && insertMarks) return kPicChanged;
    if (deleteMarks) return kPicDeleteMark;
    if (insertMarks) return kPicInsertMark;
    // A changed mode shows only when the module has no marks at all.
    return modul.IsModeChanged() ? kPicChanged : kPicNone;
}

}  // namespace

int StatePicture(const CModulList& station, const CObject* object, BOOL runswapEnabled, bool listRow) {
    if (object == nullptr) return -1;
    const bool isModul = object->IsKindOf(RUNTIME_CLASS(CModul)) != FALSE;
    const bool isChannel = object->IsKindOf(RUNTIME_CLASS(CChannel)) != FALSE;
    if (!isModul && !isChannel) return -1;
    const int online = station.GetOnlineState();
    // A negative online state other than offline overrides the object's own state, so even
    // inactive modules and channels show a fault.
    if (online != CModulList::kOffline && online < 0) return kPicFault;

    if (isChannel) {
        const auto* channel = static_cast<const CChannel*>(object);
        const CModul* modul = station.FindModulOfChannel(channel);
        // A channel counts as active only inside an active module. A channel without a module
        // leaves here as inactive, so the pointer can be used below.
        const bool active = channel->IsActive() != 0 && modul != nullptr && modul->IsActive();
        if (!active) return kPicInactive;
        if (online == CModulList::kOffline) return kPicNone;
        const int status = modul->GetStatusBits(2, 1);
        if ((status & 0x8000) == 0) return kPicNoData;
        // With bit 0x2000 set, the field 0x0F00 decides: 0xA900 means no data, while 0xAA00 goes
        // on to the channel's own tests.
        if ((status & 0x2000) != 0 && (status & 0x0F00) < 0x0A00) return kPicNoData;
        // Only channels with AMode 1 can show frozen, and for them it hides the channel's fault
        // bit tested next.
        if (channel->GetAMode() == 1 && (status & 0x4000) != 0) return kPicFrozen;
        if ((channel->GetStatus() & 0x2) != 0) return kPicFault;
        return kPicOk;
    }

    const auto* modul = static_cast<const CModul*>(object);
    if (CModulList::IsCommUnit(modul)) {
        if (online == CModulList::kOffline) {
            if (station.GetDataLocked() != 0 || modul->GetDataLocked() != 0) return kPicLocked;
            // The marks are asked of the whole station, not of this unit; a list row shows them
            // even when Runswap is not enabled.
            if ((runswapEnabled || listRow) && station.HasRunswapMarks()) return kPicChanged;
            return kPicNone;
        }
        return OnlineModulPicture(modul->GetStatusBits(2, 1));
    }
    // The offline function tests for inactive itself, after the locks. Online there is no lock
    // test, and an inactive module's status word is not read.
    if (online == CModulList::kOffline) return OfflineModulPicture(station, *modul, runswapEnabled);
    return modul->IsActive() ? OnlineModulPicture(modul->GetStatusBits(2, 1)) : kPicInactive;
}

}  // namespace ui
