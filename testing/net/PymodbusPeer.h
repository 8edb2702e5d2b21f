#pragma once
// The pymodbus Modbus TCP peer (netScan/tests/pymodbus_tcp_peer.py) as a child process run with
// the system's Python: it serves file 0x3001 and the device identification on a loopback address
// and a free port, and can journal every write into a file. Stopped when the object ends.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qz::testing {

class PymodbusPeer {
public:
    // Starts the peer with these options (see the script); Port() is 0 when it did not start.
    explicit PymodbusPeer(const std::vector<std::string>& options = {});
    ~PymodbusPeer() { Stop(); }
    PymodbusPeer(const PymodbusPeer&) = delete;
    PymodbusPeer& operator=(const PymodbusPeer&) = delete;

    int Port() const { return m_port; }
    // Ends the peer (its port then refuses connections).
    void Stop();

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    int m_port = 0;
};

}  // namespace qz::testing
