#pragma once
// What went wrong in a transfer on the service bus, as a value that names the port, the unit,
// the function, the exception code, both frames and the tries used. ToText renders it for the
// trace and for people, in one place.

#include <vector>

#include "comm/ModbusFrame.h"
#include "platform/base/CString.h"

namespace comm {

enum class TransferFault {
    kNone,
    kBadRequest,    // the request does not fit the transfer buffer or is not a request
    kPortNotOpen,   // the port could not be opened (or the program runs under a frame)
    kSendFailed,    // the line refused the request
    kNoAnswer,      // nothing came back
    kBadAnswer,     // something came back, but not the answer (see verdict)
    kException,     // the device answered with an exception
    kNotAvailable,  // the transport is not available (the DPV1 branch)
};

struct TransferError {
    TransferFault fault = TransferFault::kNone;
    Verdict verdict = Verdict::kAnswer;  // of the last bad answer
    CString port;                        // the device path
    int unit = -1;
    int function = -1;
    int exceptionCode = -1;  // of the last exception response
    long errorRecord = -1;   // the device's error record read after an exception (-1: none read)
    int tries = 0;
    std::vector<BYTE> request;
    std::vector<BYTE> response;  // the last bytes received

    bool Failed() const { return fault != TransferFault::kNone; }
    CString ToText() const;
};

// "05 14 07" for the bytes.
CString HexBytes(const BYTE* data, size_t count);

}  // namespace comm
