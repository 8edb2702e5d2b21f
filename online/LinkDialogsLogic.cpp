/*
 * Supplies the text side of two link dialogs: digit filtering for the address edits and the line
 * naming a station's comm unit.
 */
#include "online/LinkDialogsLogic.h"

#include "comm/CommDialogLogic.h"
#include "model/Modul0.h"
#include "model/ModulList.h"

namespace app {

CString CSearchRangeLogic::Filter(const CString& text, int& caret, bool& beep) {
    return comm::FilterTypedDigits(text, caret, kMaxDigits, '9', beep);
}

CString CConnectionLogic::Line(const CModulList& station) {
    CString line;
    const CModul0* unit = station.GetCommUnit();
    if (unit == nullptr) return line;
    line = unit->IsFieldStation() ? "Z" : "Q";
    if (unit->GetRedundancy() != 0) line += "R";
    CString rest;
    // The mask drops bit 7, so address 0x85 is shown as 5.
    rest.Format(" %d\t%s\t%s", unit->GetPcBusAddress() & 0x7F, (LPCTSTR)unit->GetDevice(), (LPCTSTR)unit->GetTagNo());
    return line + rest;
}

}  // namespace app
