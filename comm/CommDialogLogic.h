#pragma once
// The logic halves of the small communication dialogs, without a window:
//   CComPortDlgLogic    "COM-Port Configuration": the port list, the read-only baud rate and
//                       parity, and what OK does to the COM parameter block;
//   CModbusParamLogic   "ModBus Parameters FBC ": the baud and parity codes of a comm-unit
//                       parameter record and what "Return" stores;
//   CTransferProgressLogic  the transfer progress dialog's percentage, cancel flag and, in
//                       per-module mode, the order in which the station's modules are sent;
//   FilterTypedDigits   the digit filter of the small dialogs' number edits.

#include <vector>

#include "comm/ComParam.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CBkParameter;
class CModul;
class CModulList;

namespace comm {

// The text of a number edit after a person typed into it: every character other than the
// digits '0' to `highest` is dropped; a digit beyond `maxDigits` is taken back, the one before
// the caret (the one just typed), and `beep` is set. `caret` is the caret in `text` and comes
// back as the caret in the text returned.
CString FilterTypedDigits(const CString& text, int& caret, int maxDigits, char highest, bool& beep);

class CComPortDlgLogic {
public:
    static constexpr int kPortCount = 8;  // "COM 1" .. "COM 8"

    // The list entries: "COM 1" .. "COM 8".
    static std::vector<CString> PortNames();
    // The entry selected at the start: "PortNo.", or the first for an index outside the list.
    static int InitialPort(const CComParamBlock& block);
    static CString BaudText(const CComParamBlock& block);
    // "none", "even" or "odd" for the parity codes 0, 1 and 2 ("none" for any other).
    static CString ParityText(const CComParamBlock& block);
    // OK: the port index, the settings text rebuilt from the baud rate and parity with the
    // old text's data and stop bits, COM protocol 1 and COM mode 1.
    static void ApplyOk(CComParamBlock& block, int selectedPort);
};

class CModbusParamLogic {
public:
    // The radio buttons in the order of the dialog.
    enum ParityButton { kNone,
                        kEven,
                        kOdd };
    static constexpr int kBaudCodeCount = 7;     // 1200 .. 115200
    static constexpr int kDefaultBaudIndex = 4;  // "19200"

    static std::vector<CString> BaudNames();
    // The list index of a baud code: code - 1, "19200" for a code that is not set or unknown.
    static int BaudIndex(int baudCode);
    // The button of a parity code: 0 none, 1 even, 2 and 3 odd (any other none).
    static ParityButton Button(int parityCode);
    // "Return": the codes of the selection are stored (parity first, then baud rate) when
    // either differs from the record; TRUE when they were.
    static BOOL ApplyReturn(CBkParameter& record, int baudIndex, ParityButton parity);
};

class CTransferProgressLogic {
public:
    // Per-module mode sends the station's modules one after the other.
    CTransferProgressLogic(CModulList* station, bool perModule);

    int GetPercent() const { return m_nPercent; }
    // Kept within 0..100.
    void SetPercent(int percent);
    // "%1 % done" with the percentage.
    CString PercentText() const;
    // The part of a bar `width` pixels wide that is filled.
    int FilledWidth(int width) const { return m_nPercent * width / 100; }

    BOOL IsCancelled() const { return m_bCancelled; }
    void Cancel() { m_bCancelled = TRUE; }

    bool IsPerModule() const { return m_bPerModule; }
    // The next module of the station in list order (nullptr when none is left).
    CModul* NextModul();
    // The module taken last has been sent: the percentage becomes modules sent x 100 / modules
    // of the station.
    void ModulSent();
    // Another module should follow: not cancelled and modules left.
    bool ShouldContinue() const;
    int GetSentCount() const { return m_nSent; }

private:
    CModulList* m_pStation;
    bool m_bPerModule;
    POSITION m_pos = nullptr;  // of the next module
    bool m_bStarted = false;
    int m_nPercent = 0;
    int m_nSent = 0;
    BOOL m_bCancelled = FALSE;
};

}  // namespace comm
