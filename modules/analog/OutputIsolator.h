#pragma once
// The analog output isolators: CModulOutputIsolatorA (one 4-20 mA output, one slot wide) and
// CModulOutputIsolatorB (four outputs, two slots wide) on CModulOutputIsolatorBase, kinds of the
// family framework over CCurrentOutputChannel.
//
// The identifier bytes and both cyclic lengths come from the module's type row (the station's
// configuration reads the same row): A 0x60 with two output bytes, B 0xC0 0x43 0x40 with two
// input and eight output bytes. The HART variants are those whose number ends in 2 or 5; every
// other variant keeps HART off on every channel whatever a section, the store, a station file or
// an assignment brings.
//
// Channel c has the data sections 2c + 1 (TAG, modes, simulation and substitute values) and
// 2c + 2 (parameters: line-fault detection, scaling, filter, HART, minimum current as
// (mA - 4) x 625). The active bit of a parameter section counts only for a four-channel module
// whose station's comm unit has file version 6.5 or later.

#include "modules/analog/AnalogHartModul.h"

class CModulOutputIsolatorBase : public modules::analog::CAnalogHartModul<CCurrentOutputChannel> {
    DECLARE_DYNAMIC(CModulOutputIsolatorBase)

public:
    CModulOutputIsolatorBase(const CModulOutputIsolatorBase& src) = default;
    // Slot, firmware major, remark and every channel; texts, TAG, type code, flags and terminal
    // texts stay. HART stays off on a variant without HART.
    CModulOutputIsolatorBase& operator=(const CModulOutputIsolatorBase& src) {
        CAnalogHartModul::operator=(src);
        return *this;
    }
    ~CModulOutputIsolatorBase() override = default;

    CCurrentOutputChannel* GetOutputChannel(int i) { return GetHartChannel(i); }

    // The PROFIBUS identifier as text ("0x60", "0xC0 0x43 0x40") and its first byte.
    CString GetCfgIdentifier() const { return CfgText(); }
    int GetCfgIdentifierValue(int* out) const;
    // By the identifier rules: input with bit 4 or a special-format byte with an input length
    // byte; output with bit 5 or one with an output length byte.
    BOOL HasInputData() const;
    BOOL HasOutputData() const;

    // ---- CModul ----
    CString GetModuleTypeText() const override;
    // With print option 0x20 the family's columns (LFD, minimum current, filter, HART), else the
    // common analog table; the device cell carries (X), (S) or (S,X).
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;

    // The file version of the comm unit of the module's station as the 6.5 rule reads it.
    double StationFileVersion() const { return GetUnitFileVersion(); }

protected:
    // The variants with HART: the numbers ending in 2 or 5.
    explicit CModulOutputIsolatorBase(const Kind& kind);
};

class CModulOutputIsolatorA : public CModulOutputIsolatorBase {
    DECLARE_DYNAMIC(CModulOutputIsolatorA)

public:
    CModulOutputIsolatorA();
    CModulOutputIsolatorA(const CModulOutputIsolatorA& src) = default;
    CModulOutputIsolatorA& operator=(const CModulOutputIsolatorA& src) {
        CModulOutputIsolatorBase::operator=(src);
        return *this;
    }
    ~CModulOutputIsolatorA() override = default;

    static const Kind& TheKind();

    // Six terminal positions {2, 5, 1, 3, 4, 6}; only 2 and 5 carry texts, the others are hidden.
    int GetHiddenTerminalMask() const override;
};

class CModulOutputIsolatorB : public CModulOutputIsolatorBase {
    DECLARE_DYNAMIC(CModulOutputIsolatorB)

public:
    CModulOutputIsolatorB();
    // A copy keeps every channel setting, line-fault detection included.
    CModulOutputIsolatorB(const CModulOutputIsolatorB& src) = default;
    CModulOutputIsolatorB& operator=(const CModulOutputIsolatorB& src) {
        CModulOutputIsolatorBase::operator=(src);
        return *this;
    }
    ~CModulOutputIsolatorB() override = default;

    static const Kind& TheKind();
};
