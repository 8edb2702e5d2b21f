/*
 * Works out what the small communication dialogs show and store. The COM port and ModBus halves
 * are static functions on the block or record handed in. The transfer half keeps a walk through
 * the station between calls: NextModul takes a module, ModulSent counts it and ShouldContinue
 * tells whether to go round again.
 */
#include "comm/CommDialogLogic.h"

#include <algorithm>

#include "model/BkParameter.h"
#include "model/ModulList.h"

namespace comm {

CString FilterTypedDigits(const CString& text, int& caret, int maxDigits, char highest, bool& beep) {
    CString digits;
    int at = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] >= '0' && text[i] <= highest) {
            digits += text[i];
            // Only kept characters left of the caret count: "1a2" with the caret at 3 gives "12"
            // with the caret at 2.
            if (i < caret) ++at;
        }
    }
    beep = false;
    if (digits.GetLength() > maxDigits) {
        // The backspace the dialog sends removes the character before the caret.
        const int remove = at > 0 ? at - 1 : digits.GetLength() - 1;
        // With a limit of 4, "12345" and the caret at 3 become "1245" with the caret at 2.
        digits = digits.Left(remove) + digits.Mid(remove + 1);
        at = remove;
        beep = true;
    }
    caret = at;
    return digits;
}

std::vector<CString> CComPortDlgLogic::PortNames() {
    std::vector<CString> names;
    for (int i = 1; i <= kPortCount; ++i) {
        CString name;
        name.Format("COM %d", i);
        names.push_back(name);
    }
    return names;
}

int CComPortDlgLogic::InitialPort(const CComParamBlock& block) {
    return block.m_nPort >= 0 && block.m_nPort < kPortCount ? block.m_nPort : 0;
}

CString CComPortDlgLogic::BaudText(const CComParamBlock& block) {
    CString text;
    text.Format("%d", block.m_nBaud);
    return text;
}

CString CComPortDlgLogic::ParityText(const CComParamBlock& block) {
    switch (block.m_nParity) {
        case kComParityEven:
            return "even";
        case kComParityOdd:
            return "odd";
        default:
            return "none";
    }
}

void CComPortDlgLogic::ApplyOk(CComParamBlock& block, int selectedPort) {
    block.m_nPort = selectedPort;
    // The data and stop bits stay as the old text has them (",8,1").
    const CString old = block.m_strSettings;
    // The rest is cut from the second comma on, comma included, so "9600,N,7,2" at 19200 baud and
    // even parity becomes "19200,E,7,2". A text with fewer than two commas gets ",8,1".
    const int first = old.Find(',');
    const int second = first < 0 ? -1 : old.Find(',', first + 1);
    const CString rest = second < 0 ? CString(",8,1") : old.Mid(second);
    CString text;
    text.Format("%d,%c", block.m_nBaud, CComParamBlock::ParityLetter(block.m_nParity));
    block.m_strSettings = text + rest;
    block.m_nComProtocol = 1;
    block.m_nComMode = kComModeRs485;
}

std::vector<CString> CModbusParamLogic::BaudNames() {
    return {"1200", "2400", "4800", "9600", "19200", "38400", "115200"};
}

int CModbusParamLogic::BaudIndex(int baudCode) {
    return baudCode >= 1 && baudCode <= kBaudCodeCount ? baudCode - 1 : kDefaultBaudIndex;
}

CModbusParamLogic::ParityButton CModbusParamLogic::Button(int parityCode) {
    switch (parityCode) {
        case 1:
            return kEven;
        case 2:
        case 3:
            return kOdd;
        default:
            return kNone;
    }
}

BOOL CModbusParamLogic::ApplyReturn(CBkParameter& record, int baudIndex, ParityButton parity) {
    // Codes are one above the list index, so index 4 is stored as 5; an index of -1 is clamped to
    // code 1.
    const int baud = std::clamp(baudIndex, 0, kBaudCodeCount - 1) + 1;
    // Odd is stored as 3, so a record holding 2, which Button also shows as odd, counts as changed
    // and is rewritten.
    const int parityCode = parity == kEven ? 1 : parity == kOdd ? 3
                                                                : 0;
    if (baud == record.GetBaud() && parityCode == record.GetParity()) return FALSE;
    record.SetParity(parityCode);
    record.SetBaud(baud);
    return TRUE;
}

CTransferProgressLogic::CTransferProgressLogic(CModulList* station, bool perModule)
    : m_pStation(station), m_bPerModule(perModule) {}

void CTransferProgressLogic::SetPercent(int percent) { m_nPercent = std::clamp(percent, 0, 100); }

CString CTransferProgressLogic::PercentText() const {
    CString text;
    text.Format("%d %% done", m_nPercent);
    return text;
}

CModul* CTransferProgressLogic::NextModul() {
    if (m_pStation == nullptr) return nullptr;
    // m_pos is null both before the walk and at its end; m_bStarted tells the two apart.
    if (!m_bStarted) {
        m_pos = m_pStation->GetHeadPosition();
        m_bStarted = true;
    }
    if (m_pos == nullptr) return nullptr;
    return m_pStation->GetNext(m_pos);
}

void CTransferProgressLogic::ModulSent() {
    ++m_nSent;
    const int count = m_pStation != nullptr ? int(m_pStation->GetCount()) : 0;
    // The division rounds down: 3 of 8 modules give 37. An empty or absent station counts as done.
    SetPercent(count > 0 ? m_nSent * 100 / count : 100);
}

bool CTransferProgressLogic::ShouldContinue() const {
    // A walk not yet begun counts as having modules left, even in an empty station, so the caller
    // must still check NextModul for nullptr.
    return !m_bCancelled && m_pStation != nullptr && (!m_bStarted || m_pos != nullptr);
}

}  // namespace comm
