#pragma once
// The comm unit's parameter records: one CBkParameter per fieldbus coupler (it also carries the
// station's PROFIBUS configuration identifier bytes) and the PROFIBUS DP bus timing record
// CDpBusParameter. Plain value objects; the comm unit stores their fields.

#include "platform/base/RuntimeClass.h"

#include <vector>

class CBkParameter : public CObject {
public:
    CBkParameter();
    CBkParameter(const CBkParameter& other) = default;
    CBkParameter& operator=(const CBkParameter& other) = default;
    ~CBkParameter() override = default;

    // Every field but the configuration bytes.
    BOOL IsEqual(const CBkParameter& other) const;

    // The configuration bytes (at least one) and their count.
    const BYTE* GetBuffer(int& length) const;
    // Replaces the configuration bytes with `length` zero bytes and answers them for the caller
    // to fill. A length below 1 gives one byte, since a record always holds at least one.
    BYTE* SetBufferSize(int length);
    // Replaces the configuration bytes with a copy of `length` bytes from data, sizing the
    // buffer to fit. With no bytes to copy (length below 1 or null data) the record keeps a
    // single 0x00 byte.
    void SetBufferData(const BYTE* data, int length);

    int GetStatus() const { return m_nStatus; }
    void SetStatus(int status) { m_nStatus = status; }
    int GetPbMode() const { return m_nPbMode; }
    void SetPbMode(int mode) { m_nPbMode = mode; }
    BYTE GetBusAddress() const { return m_byBusAddress; }
    void SetBusAddress(BYTE address) { m_byBusAddress = address; }
    int GetBaud() const { return m_nBaud; }
    void SetBaud(int baudIndex) { m_nBaud = baudIndex; }
    int GetParity() const { return m_nParity; }
    void SetParity(int parity) { m_nParity = parity; }
    DWORD GetIpAddress() const { return m_dwIpAddress; }
    void SetIpAddress(DWORD address) { m_dwIpAddress = address; }
    // Bit 0 adds 6 input bytes, bit 1 adds 2 input and 2 output bytes to the comm unit's
    // cyclic data.
    BYTE GetDpMode() const { return m_byDpMode; }
    void SetDpMode(BYTE mode) { m_byDpMode = mode; }
    int GetIoScalingFactor() const { return m_nIoScalingFactor; }
    void SetIoScalingFactor(int factor) { m_nIoScalingFactor = factor; }
    int GetIoOffset() const { return m_nIoOffset; }
    void SetIoOffset(int offset) { m_nIoOffset = offset; }
    int GetOutputScalingFactor() const { return m_nOutputScalingFactor; }
    void SetOutputScalingFactor(int factor) { m_nOutputScalingFactor = factor; }
    int GetOutputOffset() const { return m_nOutputOffset; }
    void SetOutputOffset(int offset) { m_nOutputOffset = offset; }
    int GetDpIdent() const { return m_nDpIdent; }
    void SetDpIdent(int ident) { m_nDpIdent = ident; }
    int GetDpDiag() const { return m_nDpDiag; }
    void SetDpDiag(int diag) { m_nDpDiag = diag; }
    // The coupler supports the diagnosis module offset and the additional module-related
    // diagnosis (set for the PROFIBUS comm units and from the firmware's function bits).
    int GetExtDiag() const { return m_nExtDiag; }
    void SetExtDiag(int flag) { m_nExtDiag = flag; }
    int GetAddModulDiag() const { return m_nAddModulDiag; }
    void SetAddModulDiag(int diag) { m_nAddModulDiag = diag; }
    int GetDiagModulOffset() const { return m_nDiagModulOffset; }
    void SetDiagModulOffset(int offset) { m_nDiagModulOffset = offset; }
    int GetAddBusCheck() const { return m_nAddBusCheck; }
    void SetAddBusCheck(int check) { m_nAddBusCheck = check; }
    // Bus word: bit 1 set = PROFIBUS, clear = Modbus; bit 0 set = line redundancy, clear =
    // application redundancy.
    int GetBusMode() const { return m_nBus; }
    void SetBus(int bus) { m_nBus = bus; }
    int GetSpsInputLength() const { return m_nSpsInputLength; }
    int GetSpsOutputLength() const { return m_nSpsOutputLength; }
    void SetSpsOutputLength(int length) { m_nSpsOutputLength = length; }
    void SetSpsInputLength(int length) { m_nSpsInputLength = length; }
    int GetSpsInputOffset() const { return m_nSpsInputOffset; }
    void SetSpsInputOffset(int offset) { m_nSpsInputOffset = offset; }
    int GetSpsOutputOffset() const { return m_nSpsOutputOffset; }
    void SetSpsOutputOffset(int offset) { m_nSpsOutputOffset = offset; }

    // Results of the station's configuration-bytes build.
    int GetInputBytes() const { return m_nInputBytes; }
    void SetInputBytes(int bytes) { m_nInputBytes = bytes; }
    int GetOutputBytes() const { return m_nOutputBytes; }
    void SetOutputBytes(int bytes) { m_nOutputBytes = bytes; }
    int GetLastSlot() const { return m_nLastSlot; }
    void SetLastSlot(int slot) { m_nLastSlot = slot; }

protected:
    int m_nStatus = 1;
    int m_nPbMode = 0;
    BYTE m_byBusAddress = 126;
    int m_nBaud = 4;
    int m_nParity = 0;
    DWORD m_dwIpAddress = 0;
    BYTE m_byDpMode = 0xE0;
    int m_nIoScalingFactor = 0x8000;
    int m_nIoOffset = 0;
    int m_nOutputScalingFactor = 0x8000;
    int m_nOutputOffset = 0;
    int m_nDpIdent = 0x0710;
    int m_nDpDiag = 0;
    int m_nInputBytes = 0;
    int m_nOutputBytes = 0;
    int m_nLastSlot = 0;
    int m_nExtDiag = 0;
    int m_nAddModulDiag = 0;
    int m_nDiagModulOffset = 0;
    int m_nAddBusCheck = 0;
    int m_nBus = 2;
    std::vector<BYTE> m_cfgBytes = std::vector<BYTE>(1, 0);  // never empty
    int m_nSpsInputLength = 0;
    int m_nSpsOutputLength = 0;
    int m_nSpsInputOffset = 0;
    int m_nSpsOutputOffset = 0;
};

class CDpBusParameter : public CObject {
public:
    // Baud-rate indexes of the minimum station delays: 9.6k, 19.2k, 93.75k, 187.5k, 500k,
    // 1.5M, 3M, 6M, 12M, IEC.
    static constexpr int kMinTsdrCount = 10;

    CDpBusParameter();
    CDpBusParameter(const CDpBusParameter& other) = default;
    CDpBusParameter& operator=(const CDpBusParameter& other) = default;
    ~CDpBusParameter() override = default;

    BYTE GetIndicationCount() const { return m_byIndicationCount; }
    void SetIndicationCount(BYTE count) { m_byIndicationCount = count; }
    BYTE GetIndicationSize() const { return m_byIndicationSize; }
    void SetIndicationSize(BYTE size) { m_byIndicationSize = size; }
    BYTE GetMaxSap() const { return m_byMaxSap; }
    void SetMaxSap(BYTE sap) { m_byMaxSap = sap; }
    // Baud index 0..9; an index outside answers 0.
    BYTE GetMinTsdr(int baudIndex) const;
    // Baud index 0..9; an index outside is refused (FALSE) and changes nothing.
    BOOL SetMinTsdr(int baudIndex, BYTE value);

protected:
    BYTE m_byIndicationCount = 2;
    BYTE m_byIndicationSize = 100;
    BYTE m_byMaxSap = 63;
    BYTE m_abyMinTsdr[kMinTsdrCount];
};
