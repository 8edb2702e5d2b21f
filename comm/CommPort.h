#pragma once
// The application object's counting of the serial port's users. Stand-alone, the first user
// opens the port and the last one closes it, so that an enclosing run (a search, a load or store
// run, a dialog) keeps it open across its transfers. Under a frame no serial traffic happens:
// the open fails and the count stays 0.

#include <functional>

#include "comm/MyComm.h"

class CCommPortUsers {
public:
    // `isStandalone` answers whether the program runs stand-alone.
    CCommPortUsers(CMyComm& comm, std::function<BOOL()> isStandalone);

    // One more user: the port opens with the first; FALSE when it cannot be opened (the count
    // stays 0) and always under a frame.
    BOOL CommPortOpen();
    // One user less: the last one closes the port. Answers the new count; a count of 0 stays 0.
    int CommPortClose();
    // With no user, opens and closes the port once and tells the user when that is impossible;
    // TRUE otherwise (and under a frame).
    BOOL CheckComm();
    // Applies the current parameters; a changed device is opened once (the result is kept) and,
    // unless users hold the port, closed again.
    void InitComm();

    int GetRefCount() const { return m_nPortRefCount; }
    // The result of the last real opening of the port.
    BOOL GetPortOpenResult() const { return m_bPortOpen; }
    CMyComm& GetComm() { return m_comm; }

private:
    CMyComm& m_comm;
    std::function<BOOL()> m_isStandalone;
    int m_nPortRefCount = 0;
    BOOL m_bPortOpen = FALSE;
};
