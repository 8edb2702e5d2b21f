#pragma once
// The Modbus side of a station: the rows in which modules list their Modbus mapping for the
// printout, and the Modbus address dialog as the model reaches it.

#include "platform/base/RuntimeClass.h"
#include "platform/base/Seam.h"

class CModul;
class CModulList;
class CWnd;

// One row of a module's Modbus mapping (CModul::AddModbusMapping fills them; the printout
// sorts them by bit address and sub address). A slot of 0 marks a free row.
class CModbusMapEntry : public CObArray {
public:
    CModbusMapEntry() = default;
    CModbusMapEntry(const CModbusMapEntry& other)
        : CObArray(),
          m_nBitAddress(other.m_nBitAddress),
          m_nSubAddress(other.m_nSubAddress),
          m_nSlot(other.m_nSlot),
          m_nChannel(other.m_nChannel),
          m_nValue(other.m_nValue) {}
    CModbusMapEntry& operator=(const CModbusMapEntry& other) {
        m_nBitAddress = other.m_nBitAddress;
        m_nSubAddress = other.m_nSubAddress;
        m_nSlot = other.m_nSlot;
        m_nChannel = other.m_nChannel;
        m_nValue = other.m_nValue;
        return *this;
    }
    ~CModbusMapEntry() override = default;

    int m_nBitAddress = 0;
    int m_nSubAddress = 0;
    int m_nSlot = 0;
    int m_nChannel = 0;
    int m_nValue = 0;
};

namespace model {

// Rows of one kind (analog in, analog out, binary in, binary out) a module mapping table holds:
// the densest station, 24 eight-channel modules, needs 192. A module adds no row beyond it.
constexpr int kModbusMapCapacity = 200;

// The Modbus address dialog ("MODBUS addresses"): it works on a copy of the station's modules
// and lets the user move the Modbus offsets of the modules. The dialog layer installs it.
class IModbusAddressDialog {
public:
    virtual ~IModbusAddressDialog() = default;
    // Runs the dialog modally for the module of the station (nullptr: no module, the whole
    // station); `mode` is the dialog's mode value (in and out). Answers the button that ended it.
    virtual int DoModal(CWnd* pParent, CModulList& station, CModul* modul, int& mode) = 0;
};

// The dialog; while none is installed EditModbusAddresses only maps.
extern plat::Seam<IModbusAddressDialog> g_modbusAddressDialog;

}  // namespace model
