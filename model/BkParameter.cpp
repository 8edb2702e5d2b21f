/*
 * Compares and fills the coupler and DP bus records. The configuration bytes live in a vector that
 * each resize or fill leaves with at least one byte, so readers can use the first byte unchecked.
 * Bus delays sit in a fixed array behind an index check.
 */
#include "model/BkParameter.h"

#include <algorithm>
#include <tuple>

// ---- CBkParameter --------------------------------------------------------------------------

CBkParameter::CBkParameter() = default;

BOOL CBkParameter::IsEqual(const CBkParameter& other) const {
    auto settings = [](const CBkParameter& p) {
        // Ties references, so nothing is copied. A new setting must be added to this list, or
        // records differing only in it compare equal.
        return std::tie(p.m_nStatus, p.m_nPbMode, p.m_byBusAddress, p.m_nBaud, p.m_nParity,
                        p.m_dwIpAddress, p.m_byDpMode, p.m_nIoScalingFactor, p.m_nIoOffset,
                        p.m_nOutputScalingFactor, p.m_nOutputOffset, p.m_nDpIdent, p.m_nDpDiag,
                        p.m_nInputBytes, p.m_nOutputBytes, p.m_nLastSlot, p.m_nExtDiag, p.m_nAddModulDiag,
                        p.m_nDiagModulOffset, p.m_nAddBusCheck, p.m_nBus, p.m_nSpsInputLength,
                        p.m_nSpsOutputLength, p.m_nSpsInputOffset, p.m_nSpsOutputOffset);
    };
    return settings(*this) == settings(other);
}

const BYTE* CBkParameter::GetBuffer(int& length) const {
    length = int(m_cfgBytes.size());
    // Points into the vector's own storage; a later resize or refill can leave it dangling.
    return m_cfgBytes.data();
}

BYTE* CBkParameter::SetBufferSize(int length) {
    m_cfgBytes.assign(size_t(std::max(length, 1)), 0);
    return m_cfgBytes.data();
}

void CBkParameter::SetBufferData(const BYTE* data, int length) {
    // Sizing and copying are one step, so the copy can never run past the buffer.
    if (data == nullptr || length < 1) {
        m_cfgBytes.assign(1, 0);
        return;
    }
    m_cfgBytes.assign(data, data + length);
}

// ---- CDpBusParameter -----------------------------------------------------------------------

CDpBusParameter::CDpBusParameter() {
    // The array has no initializer in the class, so without this fill its entries would be
    // indeterminate.
    std::fill(std::begin(m_abyMinTsdr), std::end(m_abyMinTsdr), BYTE(55));
}

BYTE CDpBusParameter::GetMinTsdr(int baudIndex) const {
    return (baudIndex >= 0 && baudIndex < kMinTsdrCount) ? m_abyMinTsdr[baudIndex] : BYTE(0);
}

BOOL CDpBusParameter::SetMinTsdr(int baudIndex, BYTE value) {
    if (baudIndex < 0 || baudIndex >= kMinTsdrCount) {
        return FALSE;
    }
    m_abyMinTsdr[baudIndex] = value;
    return TRUE;
}
