#pragma once
// The window-free half of the online dialogs that show one module while they poll it: the
// measured-value dialog (CMessWertDlg: one channel's value, unit, bar and status LEDs) and the
// module status dialog (CMWStatusDlg2: a LED pair per binary channel). Everything here is a
// table or a plain function of the values read, so it is tested without a window.
//
// Raw values of analog channels are normalised to the scale 10000 (0 %) to 50000 (100 %).

#include <array>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/gdi/GdiTypes.h"

class CChannel;
class CModul;

namespace app::online {

// Colours of the LEDs, the bar and the coloured texts.
constexpr COLORREF kLedOff = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 128, 255);
constexpr COLORREF kLightGreen = RGB(192, 220, 192);
constexpr COLORREF kLightYellow = RGB(255, 255, 128);
constexpr COLORREF kGreen = RGB(0, 255, 128);
constexpr COLORREF kLavender = RGB(128, 128, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Module states the dialogs set.
constexpr int kStateOff = -1;
constexpr int kStateNoConnection = 0;
constexpr int kStateOk = 1;
constexpr int kStateFault = 2;
constexpr int kStateDemo = 3;
constexpr int kStateWrongDevice = 5;
constexpr int kStateFrozen = 6;

// Records read for a module (WM_USER+4 wParam).
constexpr int kRecordType = 101;
constexpr int kRecordStatus = 102;
constexpr int kRecordValue = 105;
constexpr int kRecordOutputValue = 106;
constexpr int kRecordValues = 107;
constexpr int kRecordOutputValues = 108;
constexpr int kRecordCounter = 107;

constexpr unsigned kScaleBottom = 10000;  // 0 %
constexpr unsigned kScaleTop = 50000;     // 100 %
constexpr long long kDefaultRedLevel = 52500;

// More failed type reads in a row than this close a dialog.
constexpr int kMaxFailedReads = 7;

// The text of a string-table id.
CString Text(UINT id);

// The type id a comm unit reports for a module of this type code: (code / 1000) x 16 +
// code % 100.
BYTE ExpectedTypeId(WORD typeCode);

// ---- the measured-value dialog ------------------------------------------------------------

enum class Kind { Counter,
                  Transmitter,
                  OutputIsolator,
                  Resistance,
                  Thermocouple,
                  Voltage,
                  Other };
Kind KindOf(WORD typeCode);
inline bool IsTemperature(Kind k) { return k == Kind::Resistance || k == Kind::Thermocouple || k == Kind::Voltage; }

// What the dialog shows a channel's value with, fixed when the dialog is built.
struct ValueScale {
    Kind kind = Kind::Other;
    WORD typeCode = 0;
    int counterMode = 0;  // measurement mode of the module's channel 0 (counters)
    float bottom = 4.0f;  // engineering value of 0 %
    float top = 20.0f;    // engineering value of 100 %
    int rawBottom = int(kScaleBottom);
    int rawTop = int(kScaleTop);
    CString unit;
    BOOL symbolFont = FALSE;  // the unit is the Ohm sign of the symbol font ("W")
    long long redLevel = kDefaultRedLevel;

    // A counter in a mode that shows counts, not a frequency.
    bool CountsDirectly() const { return kind == Kind::Counter && (counterMode & 7) > 1; }
};

// The range, raw range, unit and red level by the module's type code and the channel.
ValueScale ScaleFor(CModul& modul, CChannel* channel);

// A raw word on the scale 10000 to 50000, the low four bits cleared; 0 when the raw range is
// empty or the value lies far below it.
unsigned Normalise(unsigned raw, int rawBottom, int rawTop);

// The value text of control 1223.
CString ValueText(const ValueScale& scale, unsigned raw, unsigned counterValue);

// The bar of control 1220.
struct BarLook {
    long long level = 0;
    BOOL empty = TRUE;  // level of 9999 or less
    COLORREF colour = kRed;
    // Width of the filled part in a strip of that width.
    int FilledWidth(int stripWidth) const;
};
BarLook Bar(const ValueScale& scale, unsigned raw);

// The four status LEDs (1225 to 1228) and the channel status a poll sets.
struct ValueLeds {
    std::array<COLORREF, 4> colour{kLedOff, kLedOff, kLedOff, kLedOff};
    int channelStatus = -1;  // -1: not set
};
ValueLeds LedsFor(Kind kind, unsigned status, int channelIndex, BOOL lineFaultDetection);

// The state of a status word read: 5, 6, 1 or -1.
int StateFromValueStatus(unsigned status);
// The status word of the channel: the module-wide high byte with the low byte of the channel's
// pair, from the data of record 102 (bytes 5 on of the transfer buffer).
unsigned ChannelStatusWord(const BYTE* buffer, int channelIndex);
// The value record and its index offset for the channel.
struct ValueRecord {
    int record = kRecordValue;
    int indexOffset = 0;
    int wordOffset = 0;  // buffer offset of the word: 5 + wordOffset
};
ValueRecord ValueRecordFor(WORD typeCode, int analogChannels, int channelIndex);

// ---- the module status dialog -------------------------------------------------------------

enum class ChannelStatusSet { None,
                              Every,
                              EveryOrContact,
                              FirstOnly };

struct BinaryLedRow {
    int channels = 0;
    BOOL lineFaultLeds = FALSE;
    BOOL stateLeds = FALSE;
    ChannelStatusSet statusSet = ChannelStatusSet::None;
};
// The LEDs and channel status of a binary module by its type code.
BinaryLedRow BinaryLedsFor(WORD typeCode);

struct BinaryChannelLook {
    COLORREF lineFault = kLedOff;
    COLORREF state = kLedOff;
    int status = -1;  // -1: not set
};
// Channel i (0 to 7) of the status words; lfdOn and contactMode are the channel's settings.
BinaryChannelLook BinaryChannel(const BinaryLedRow& row, int i, unsigned word1, unsigned word2, BOOL lfdOn,
                                int contactMode);
// The state of the first status word: 1 present (6 also frozen), else -1.
int StateFromModulStatus(unsigned word1);

// A device description cut to 40 characters, then to its last comma, with "..." appended.
CString ShortDescription(const CString& text);

}  // namespace app::online
