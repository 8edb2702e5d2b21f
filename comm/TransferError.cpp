/*
 * Turns a transfer's outcome into one line of text: port and fault first, then the details that
 * were set, then both frames in hex. Fields still at their defaults (-1, no tries, empty frames)
 * are left out.
 */
#include "comm/TransferError.h"

namespace comm {
namespace {

const char* FaultText(TransferFault fault) {
    switch (fault) {
        case TransferFault::kNone:
            return "no error";
        case TransferFault::kBadRequest:
            return "invalid request";
        case TransferFault::kPortNotOpen:
            return "the port cannot be opened";
        case TransferFault::kSendFailed:
            return "the request could not be sent";
        case TransferFault::kNoAnswer:
            return "no answer";
        case TransferFault::kBadAnswer:
            return "no valid answer";
        case TransferFault::kException:
            return "exception response";
        case TransferFault::kNotAvailable:
            return "the transport is not available";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new fault has no text.
    return "?";
}

}  // namespace

CString HexBytes(const BYTE* data, size_t count) {
    CString text;
    for (size_t i = 0; i < count; ++i) {
        CString byte;
        // The space goes before every byte but the first, so none trails; a zero count gives empty
        // text without reading data.
        byte.Format(i == 0 ? "%02x" : " %02x", unsigned(data[i]));
        text += byte;
    }
    return text;
}

CString TransferError::ToText() const {
    CString text;
    text.Format("%s: %s", port.IsEmpty() ? "service bus" : port.GetString(), FaultText(fault));
    // The verdict defaults to kAnswer, which would mislead beside any other fault.
    if (fault == TransferFault::kBadAnswer) text += CString(" (") + VerdictName(verdict) + ")";
    CString part;
    // Zero counts as set, so unit 0 is printed.
    if (unit >= 0) {
        part.Format(", unit %d", unit);
        text += part;
    }
    if (function >= 0) {
        part.Format(", function %d", function);
        text += part;
    }
    if (exceptionCode >= 0) {
        part.Format(", exception code %d", exceptionCode);
        text += part;
    }
    if (errorRecord >= 0) {
        part.Format(", error record %08lX", errorRecord);
        text += part;
    }
    // With no port, kNoAnswer, unit 5, function 20 and 3 tries, the text is now "service bus: no
    // answer, unit 5, function 20, 3 tries".
    if (tries > 0) {
        part.Format(", %d %s", tries, tries == 1 ? "try" : "tries");
        text += part;
    }
    if (!request.empty()) text += ", sent [" + HexBytes(request.data(), request.size()) + "]";
    if (!response.empty()) text += ", received [" + HexBytes(response.data(), response.size()) + "]";
    return text;
}

}  // namespace comm
