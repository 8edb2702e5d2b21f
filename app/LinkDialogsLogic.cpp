/*
 * Cleans the digits typed into a search range field and builds the tab-separated line that
 * describes a station's connection.
 */
#include "app/LinkDialogsLogic.h"

#include <cctype>

#include "model/Modul0.h"
#include "model/ModulList.h"

namespace app {

CString CSearchRangeLogic::Filter(const CString& text, int caret, bool& beep) {
    CString digits;
    int at = caret;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
            digits += text[i];
        } else if (i < caret) {
            // Keeps the caret's place among the digits: "1a23" with the caret at 3 gives "123" and
            // 2. If that were too long, index 1 would go, leaving "13".
            --at;
        }
    }
    beep = false;
    if (digits.GetLength() > kMaxDigits) {
        // The backspace the dialog sends removes the character before the caret.
        const int remove = at > 0 && at <= digits.GetLength() ? at - 1 : digits.GetLength() - 1;
        digits = digits.Left(remove) + digits.Mid(remove + 1);
        beep = true;
    }
    return digits;
}

CString CConnectionLogic::Line(const CModulList& station) {
    CString line;
    const CModul0* unit = station.GetCommUnit();
    if (unit == nullptr) return line;
    line = unit->IsFieldStation() ? "Z" : "Q";
    if (unit->GetRedundancy() != 0) line += "R";
    CString rest;
    // The mask keeps the low seven bits of the address, so 0x85 shows as 5.
    rest.Format(" %d\t%s\t%s", unit->GetPcBusAddress() & 0x7F, (LPCTSTR)unit->GetDevice(), (LPCTSTR)unit->GetTagNo());
    return line + rest;
}

}  // namespace app
