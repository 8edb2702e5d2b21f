// Shared pieces of the scanner's tests: byte strings and arrays, a trace that the test reads,
// and a fixture with a scanner object, an interface list and short waits (never the host's
// interfaces, never the registry's settings).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netScan/CoboxScan.h"
#include "platform/base/Trace.h"
#include "testing/net/NetSeams.h"

namespace netscan::testing {

using Bytes = std::vector<uint8_t>;
using qz::testing::Ipv4;

// Puts one byte in each character. Zero bytes survive, because the length comes from the
// allocation and not from a terminator. The caller frees the string.
inline BSTR MakeBstr(const Bytes& bytes) {
    BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) s[i] = bytes[i];
    return s;
}
inline BSTR MakeBstr(const std::string& text) { return MakeBstr(Bytes(text.begin(), text.end())); }

// Keeps the low byte of each character; a null string has length 0 and gives no bytes.
inline Bytes BytesOf(BSTR s) {
    Bytes out(SysStringLen(s));
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(s[i]);
    return out;
}
inline std::string TextOf(BSTR s) {
    const Bytes b = BytesOf(s);
    return std::string(b.begin(), b.end());
}

// Elements are put by their index, which starts at `lbound`: three bytes with lower bound 1 go to
// 1, 2 and 3. The caller owns the array.
inline SAFEARRAY* MakeArray(const Bytes& bytes, LONG lbound = 0) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, lbound, static_cast<ULONG>(bytes.size()));
    for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i) {
        LONG at = lbound + i;
        uint8_t b = bytes[static_cast<size_t>(i)];
        SafeArrayPutElement(a, &at, &b);
    }
    return a;
}

// Empty for a null array and for one whose elements are not bytes, so an empty result alone does
// not tell these from an array without elements.
inline Bytes BytesOf(SAFEARRAY* a) {
    Bytes out;
    VARTYPE vt = VT_EMPTY;
    if (!a || SafeArrayGetVartype(a, &vt) != S_OK || vt != VT_UI1) return out;
    LONG lb = 0;
    SafeArrayGetLBound(a, 1, &lb);
    for (ULONG i = 0; i < plat::com::SafeArrayCount(a); ++i) {
        LONG at = lb + static_cast<LONG>(i);
        uint8_t b = 0;
        SafeArrayGetElement(a, &at, &b);
        out.push_back(b);
    }
    return out;
}

inline LONG LowerBoundOf(SAFEARRAY* a) {
    LONG lb = 0;
    SafeArrayGetLBound(a, 1, &lb);
    return lb;
}

// An interface's address as ICoboxScan takes it (first octet in the most significant byte).
inline LONG Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return static_cast<LONG>(Ipv4(a, b, c, d)); }

class TraceCapture : public plat::ITraceSink {
public:
    std::vector<std::string> lines;
    void Write(unsigned, const CString& message) override { lines.push_back(std::string((LPCTSTR)message)); }
    // The whole of `part` has to be in one line.
    bool Contains(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Member order matters here. The fakes come before the installers that refer to them, and `scan`
// comes last, so it is released first, while the fakes are still installed.
class ScanFixture : public ::testing::Test {
protected:
    // The installers have run before this body, so the scanner is created with the fakes in place.
    // A test may still change the settings later, for its next call.
    ScanFixture() {
        interfaces.entries = {qz::testing::LoopbackAsEthernet()};
        settings.settings.scanWaitMs = 400;
        settings.settings.answerWaitMs = 2000;
        EXPECT_EQ(CreateCoboxScan(ICoboxScan::iid, reinterpret_cast<void**>(&scan)), S_OK);
    }

    qz::testing::FixedInterfaceList interfaces;
    qz::testing::FixedSettings settings;
    TraceCapture trace;
    plat::ScopedInstall<plat::net::IInterfaceList> installInterfaces{plat::net::g_interfaceList, interfaces};
    plat::ScopedInstall<plat::net::INetScanSettings> installSettings{plat::net::g_netScanSettings, settings};
    plat::ScopedInstall<plat::ITraceSink> installTrace{plat::g_traceSink, trace};
    ICoboxScanPtr scan;
};

}  // namespace netscan::testing
