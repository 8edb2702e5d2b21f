#pragma once
// The logic halves of the two dialogs of "&Link Instrument", without a window:
//   CSearchRangeLogic  "Searching for Comm Units": the digit filter of the address edits and
//                      the ranges their values must lie in (lower 0 to 119, upper from the
//                      lower one to 120; address 0 is the search's probe of the port);
//   CConnectionLogic   "Connection": one line per found station.

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CModulList;

namespace app {

constexpr UINT IDD_SEARCH_COMM_UNITS = 186;
constexpr int IDC_SEARCH_LOWER = 1643;
constexpr int IDC_SEARCH_UPPER = 1644;

constexpr UINT IDD_CONNECTION = 143;
constexpr int IDC_CONNECTION_LIST = 1001;
constexpr int IDC_CONNECTION_LIST2 = 1003;
constexpr int IDC_CONNECTION_LIST3 = 1004;
constexpr int IDC_CONNECTION_SCROLL = 803;
constexpr int IDC_CONNECTION_CHANGE = 1018;
// The help request the connection dialog sends the main window, and its topic.
constexpr UINT WM_COMMANDHELP_MSG = 0x0365;
constexpr WPARAM kConnectionHelpTopic = 32772;

class CSearchRangeLogic {
public:
    static constexpr int kMaxDigits = 3;
    static constexpr int kLowerMin = 0;
    static constexpr int kLowerMax = 119;
    static constexpr int kUpperMax = 120;

    // The text of an address edit after typing: every character that is not a digit is
    // dropped; a fourth digit is taken back (the one before the caret) and `beep` is set.
    // `caret` comes back as the caret in the text returned.
    static CString Filter(const CString& text, int& caret, bool& beep);
};

class CConnectionLogic {
public:
    // "Z" or "Q" for the product line, "R" for a redundant pair, a blank, the service-bus
    // address without bit 7, then the model number and the TAG after a tab each.
    static CString Line(const CModulList& station);
};

}  // namespace app
