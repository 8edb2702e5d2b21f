#pragma once
// Fields the tabbed analog channel dialogs share: the drop lists of operating and error mode
// (a value without an item shows no selection and is kept), and the scaling in bits, whose begin
// of range (combo 1751) and full scale (combo 1752) go straight into the shown channel's working
// copy as they lose the focus. A refused limit beeps, names its bounds under "! Attention !",
// takes the focus back and shows the copy's limit again; it blocks nothing else.

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CAnalogChannel;
class CModul;
class CDialog;
class CModulList;
class CWnd;

namespace dialogs {

constexpr int IDC_SCALE_BEGIN = 1751;
constexpr int IDC_SCALE_END = 1752;

inline const char* const kOperatingModeItems[] = {"Normal", "Simulation"};
inline const char* const kErrorModeItems[] = {"current value", "substituted value", "last valid value"};

void FillComboItems(CWnd& dialog, int id, const char* const* items, size_t count);
template <size_t N>
void FillComboItems(CWnd& dialog, int id, const char* const (&items)[N]) {
    FillComboItems(dialog, id, items, N);
}

// The list's item of the value, none for a value without an item.
void SelectComboItem(CWnd& dialog, int id, int value, int items);
// The selected item, or the value as it was when nothing is selected.
int SelectedComboItem(const CWnd& dialog, int id, int value);

CString UnsignedText(int value);

// The edit parts of 1751 and 1752 from the copy's scale limits.
void ShowScaleLimits(CWnd& dialog, const CAnalogChannel& copy);
// The checks on leaving the fields (the caller skips them while the dialog is being cancelled):
// the begin of range 0 to the copy's full scale (at most 65535), the full scale the copy's begin
// of range to 65535. FALSE when refused, an empty field too.
BOOL LeaveScaleBegin(CDialog& dialog, CAnalogChannel& copy);
BOOL LeaveScaleEnd(CDialog& dialog, CAnalogChannel& copy);
// While typing: digits only, at most six of them.
void FilterScaleField(CWnd& dialog, int id);

// The station's PROFIBUS limits with the module's channel in the measurement method; the channel
// keeps its own method afterwards. TRUE when the station stays within them (or there is none);
// otherwise the check has shown its message.
BOOL FitsDpLimits(CModulList* station, CWnd& parent, CAnalogChannel& modulChannel, int method);

constexpr UINT IDS_MODBUS_NO_SPACE = 62317;  // "There are no free usable MODBUS register ..."
// On a Modbus station a module whose input area grows to `bytes` needs free registers behind its
// input offset, within the comm unit's input area. TRUE when they are free (or the area does not
// grow); otherwise the message naming the registers needed has been shown.
BOOL FitsModbusInputs(const CModulList& station, CWnd& parent, const CModul& modul, int bytes);

}  // namespace dialogs
