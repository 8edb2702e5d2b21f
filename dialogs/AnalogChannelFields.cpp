/*
 * Gives the analog channel dialogs their list handling, the checked entry of the two scale limits
 * and two tests of a planned change against the station. A list's item index is the stored value,
 * so the order of the item texts matters. Each scale check takes the opposite limit from the
 * working copy as its bound and stores only what passed, so an accepted limit decides what the
 * other field may hold next.
 */
#include "dialogs/AnalogChannelFields.h"

#include <algorithm>

#include "dialogKit/DialogLogic.h"
#include "dialogKit/DlgGuard.h"
#include "dialogs/EditFilters.h"
#include "model/AnalogChannel.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
namespace {

constexpr unsigned long kMaxScale = 65535;

CComboBox* Combo(const CWnd& dialog, int id) { return static_cast<CComboBox*>(dialog.GetDlgItem(id)); }

// A refused limit: the bounds named, the focus back and the copy's limit shown again.
BOOL RefuseScale(CDialog& dialog, int id, unsigned long low, unsigned long high, int kept) {
    app::PlayErrorBeep();
    CDlgGuard::ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_INT_RANGE, UINT(low), UINT(high), &dialog);
    dialog.GotoDlgCtrl(dialog.GetDlgItem(id));
    dialog.SetDlgItemText(id, UnsignedText(kept));
    return FALSE;
}

}  // namespace

void FillComboItems(CWnd& dialog, int id, const char* const* items, size_t count) {
    CComboBox* combo = Combo(dialog, id);
    if (combo == nullptr) return;
    for (size_t i = 0; i < count; ++i) combo->AddString(items[i]);
}

void SelectComboItem(CWnd& dialog, int id, int value, int items) {
    // An index of -1 clears the selection: with three items, 0 to 2 select one and 3 selects none.
    if (CComboBox* combo = Combo(dialog, id)) combo->SetCurSel(value >= 0 && value < items ? value : -1);
}

int SelectedComboItem(const CWnd& dialog, int id, int value) {
    const CComboBox* combo = Combo(dialog, id);
    const int selection = combo != nullptr ? combo->GetCurSel() : -1;
    return selection >= 0 ? selection : value;
}

CString UnsignedText(int value) {
    CString text;
    text.Format("%u", unsigned(value));
    return text;
}

void ShowScaleLimits(CWnd& dialog, const CAnalogChannel& copy) {
    dialog.SetDlgItemText(IDC_SCALE_BEGIN, UnsignedText(copy.GetLowerScaleLimit()));
    dialog.SetDlgItemText(IDC_SCALE_END, UnsignedText(copy.GetUpperScaleLimit()));
}

BOOL LeaveScaleBegin(CDialog& dialog, CAnalogChannel& copy) {
    const double value = app::NumberInField(dialog, IDC_SCALE_BEGIN);
    // The cast turns a negative full scale into a huge number, which the cap brings down to 65535,
    // just as it does 70000.
    const unsigned long highest = std::min<unsigned long>(unsigned(copy.GetUpperScaleLimit()), kMaxScale);
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 0 && value <= double(highest))) {
        return RefuseScale(dialog, IDC_SCALE_BEGIN, 0, highest, copy.GetLowerScaleLimit());
    }
    copy.SetLowerScaleLimit(int(value));
    return TRUE;
}

BOOL LeaveScaleEnd(CDialog& dialog, CAnalogChannel& copy) {
    const double value = app::NumberInField(dialog, IDC_SCALE_END);
    const unsigned long lowest = unsigned(copy.GetLowerScaleLimit());
    if (!(value >= double(lowest) && value <= double(kMaxScale))) {
        return RefuseScale(dialog, IDC_SCALE_END, lowest, kMaxScale, copy.GetUpperScaleLimit());
    }
    copy.SetUpperScaleLimit(int(value));
    return TRUE;
}

// Six digits still admit 999999; the range is checked only on leaving the field.
void FilterScaleField(CWnd& dialog, int id) { FilterComboEdit(dialog, id, EditChars::Digits, 6); }

BOOL FitsDpLimits(CModulList* station, CWnd& parent, CAnalogChannel& modulChannel, int method) {
    if (station == nullptr) return TRUE;
    const int own = modulChannel.GetMeasurementMethode();
    // The station check takes no method, so the planned one has to stand in the module's own
    // channel while it runs; the old one goes back whatever the result.
    modulChannel.SetMeasurementMethode(method);
    const BOOL fits = station->CheckDpLimits(parent.GetSafeHwnd(), nullptr);
    modulChannel.SetMeasurementMethode(own);
    return fits;
}

BOOL FitsModbusInputs(const CModulList& station, CWnd& parent, const CModul& modul, int bytes) {
    constexpr int kModbusInputLimit = 222;
    if (bytes <= modul.GetIoLength().input) return TRUE;
    const int offset = modul.GetMapOffsetIn();
    // Offset 200 with 22 bytes ends exactly at 222 and passes on to the range test; 24 bytes are
    // refused before it.
    if (offset + bytes <= kModbusInputLimit && station.IsModbusRangeFree(&modul, offset, bytes, FALSE)) return TRUE;
    // A register holds two bytes, so 8 bytes are reported as 4 registers.
    CDlgGuard::ErrorBoxValue(app::IDS_CAPTION_ATTENTION, IDS_MODBUS_NO_SPACE, UINT(bytes / 2), &parent);
    return FALSE;
}

}  // namespace dialogs
