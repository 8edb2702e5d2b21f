#pragma once
// The serial settings of the service bus as one plain record: the application fills it from
// the settings, the COM-port dialog edits it and the serial transport copies it by value.
//
// The port is opened by device path: "Port Device" when set, else /dev/ttyS<port index> (the
// first serial port for index 0); the environment variable QZ_SERIAL_DEVICE, when set, names
// the device for one run instead (CMyComm::DevicePath).

#include "platform/base/CString.h"

// Parity codes of the "Parity" setting; any other value means none.
constexpr int kComParityEven = 1;
constexpr int kComParityOdd = 2;

// "COM Mode (RS232/0, RS485/1)".
constexpr int kComModeRs232 = 0;
constexpr int kComModeRs485 = 1;

struct CComParamBlock {
    int m_nPort = 0;         // port index; the port opened is index + 1 (COM1 for 0)
    int m_nBaud = 0;         // baud rate
    int m_nParity = 0;       // kComParityEven, kComParityOdd, anything else none
    char m_cParity = '\0';   // 'E', 'O' or 'N'; filled in by TakeParityLetter
    CString m_strSettings;   // "<baud>,<parity letter>,8,1", e.g. "9600,N,8,1"
    int m_nComProtocol = 0;  // 1 once the settings are read
    int m_nComMode = 0;      // kComModeRs232 or kComModeRs485
    CString m_strDevice;     // "Port Device": the tty's path; empty: /dev/ttyS<port index>

    // 'E' for even, 'O' for odd, 'N' for any other parity code.
    static char ParityLetter(int parity);
    // The settings text: the baud rate in decimal, the parity letter, 8 data bits, 1 stop bit.
    static CString SettingsText(int baud, int parity);

    // Rebuilds the settings text after the baud rate or parity changed.
    void UpdateSettingsText() { m_strSettings = SettingsText(m_nBaud, m_nParity); }
    // What the transport does when it takes the block: the parity letter from the code.
    void TakeParityLetter() { m_cParity = ParityLetter(m_nParity); }

    friend bool operator==(const CComParamBlock&, const CComParamBlock&) = default;
};
