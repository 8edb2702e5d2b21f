// CModul: display state from the status word, state and status texts, list lines, known
// identification bytes and the module's message boxes.
#include <bitset>

#include "model/Modul.h"
#include "model/ModulStringIds.h"
#include "model/ModulTextFit.h"
#include "model/ModulTypes.h"
#include "platform/base/Trace.h"
#include "platform/gdi/Dc.h"

namespace {

CString ModulTextText(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

}  // namespace

// Bit 15 is the module's "on" bit, bit 14 "frozen". A module that reported the wrong device
// keeps that state until the station is checked again.
void CModul::SetModulStatus(int status, int keep) {
    if (keep != 0 || m_nState == 5) return;
    if ((status & 0x8000) == 0) {
        m_nState = -1;
    } else if (status & 0x4000) {
        m_nState = 6;
    } else {
        m_nState = 1;
    }
}

CString CModul::GetStateText() const {
    using namespace model::ids;
    switch (m_nState) {
        case -1: return ModulTextText(kStateOff);
        case 1: return ModulTextText(kStateOk);
        case 2: return ModulTextText(kStateFault);
        case 3: return ModulTextText(kStateDemo);
        case 4: return ModulTextText(kStateNoConnection) + ModulTextText(kStateNotConfigured);
        case 5: return ModulTextText(kStateNoConnection) + ModulTextText(kStateWrongDevice);
        case 6: return ModulTextText(kStateFrozen);
        case 7: return ModulTextText(kStateLocal);
        default:
            TraceMessage(5, nullptr, 0, "CModul Status: %u \r\n", unsigned(m_nState));
            return ModulTextText(kStateNoConnection);
    }
}

CString CModul::GetChannelStatusText(int status) const {
    using namespace model::ids;
    switch (status) {
        case 0:
        case 1: return ModulTextText(kChannelOkOn);
        case 2: return ModulTextText(kChannelOpenCircuit);
        case 3: return ModulTextText(kChannelShortCircuit);
        case 4: return ModulTextText(kChannelLfdOff);
        default: return ModulTextText(kChannelOther);
    }
}

void CModul::GetListLine(CDC* pDC, CString& line, const int* columns, int columnCount) const {
    CString tag = m_strTagNo;
    CString description = m_strDeviceDescription;
    if (pDC != nullptr && columns != nullptr) {
        // The column positions are tab stops; the text may take twice their distance less 5.
        auto shorten = [pDC](const CString& text, int width) {
            return model::ShortenToFit(text, [&](const CString& t) { return pDC->GetTextExtent(t).cx <= width; });
        };
        if (columnCount > 1) tag = shorten(tag, 2 * (columns[1] - columns[0]) - 5);
        if (columnCount > 2) description = shorten(description, 2 * (columns[2] - columns[1]) - 5);
    }
    line.Format("%2d:\t%s\t%s\t%s\t%s", int(m_wSlot), (LPCTSTR)tag, (LPCTSTR)description, (LPCTSTR)m_strDevice,
                (LPCTSTR)GetStateText());
}

// The identification byte of a type code is (code / 1000) * 16 + code % 100; the known ones are
// those of the I/O module codes the factory builds.
BOOL CModul::IsKnownModulId(BYTE id) {
    static const std::bitset<256> known = [] {
        std::bitset<256> ids;
        for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
            if (row.kind == model::ModulKind::CommUnit) continue;
            ids.set(size_t(row.code / 1000 * 16 + row.code % 100));
        }
        return ids;
    }();
    return known.test(id) ? TRUE : FALSE;
}

void CModul::ShowModulMessage(UINT idText, CString text, int number) {
    CString numberText;
    numberText.Format("%d", number);
    CString message;
    AfxFormatString2(message, idText, text, numberText);
    MessageBox(nullptr, message, "", MB_TASKMODAL | MB_ICONERROR);
}

void CModul::ShowSignalStatus(CWnd*, BYTE*, CChannel*) {
    CString slot;
    slot.Format("%u", unsigned(m_wSlot));
    ShowModulMessage(model::ids::kNotSupported, slot, int(m_wTyp));
}

void CModul::ShowErrorBox(int, int) { MessageBox(nullptr, "", "", MB_TASKMODAL | MB_ICONERROR); }
