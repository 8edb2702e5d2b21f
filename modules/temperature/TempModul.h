#pragma once
// The temperature and voltage converters: CModulTempA (resistance thermometer), CModulTempB
// (thermocouple and millivolts), CModulTempC and CModulTempD (the same with four channels) and
// CModulTempE (voltage), each with its Qel variants 50xx and 51xx and its Zun variant 52xx.
//
// CModulTempBase is what the rest of the program sees of all five: the run-time class every one
// of them derives from (IsKindOf(RUNTIME_CLASS(CModulTempBase))) and the typed access to their
// channels, whatever the class's channel class. The classes run on the family base over their own
// channel class (CThermoChannel, or CThermoSpgChannel for the thermocouple converters), so a copy
// or an assignment keeps every channel as what it is, the scan rate included.
//
// A kind of the family is its descriptor (sections, station-file keys, process items, face) and
// what the family adds: the digit of its measurement record (the last digit of its type code),
// its channel defaults, its hidden terminals and its printed parameter table.

#include <span>
#include <vector>

#include "model/AnalogChannel.h"
#include "modules/family/FamilyModul.h"
#include "modules/family/LedFace.h"
#include "modules/family/StationFileKeys.h"

class CModulTempBase {
public:
    static CRuntimeClass classCModulTempBase;

    virtual ~CModulTempBase() = default;
    // Channel i (from 0) as a thermo channel; nullptr outside the module's channels.
    virtual CThermoChannel* GetThermoChannel(int index) = 0;
    // The digit of the measurement record: 1, 2, 4, 5 or 6.
    virtual int GetTypeDigit() const = 0;
    // Terminal number t (from 0) of the terminal strip; -1 outside it.
    virtual int GetTerminalNumber(int t) const = 0;
};

namespace modules::temperature {

// The record digit of a temperature module's class (1, 2, 4, 5, 6).
inline int DigitOf(const CModul& modul) { return dynamic_cast<const CModulTempBase&>(modul).GetTypeDigit(); }

// The file version of the comm unit of the module's own station (the one whose list holds the
// module); the version a comm unit starts with (6.8) for a module in no station.
double StationFileVersion(const CModul& modul);

// A column of the printed parameter table: width, up to three heading lines, the text of a row.
struct TempColumn {
    int width;
    UINT head1;
    UINT head2;
    UINT head3;
    CString (*text)(const CModul& modul, const CThermoChannel& channel, int index);
};

// What the family adds to a kind's descriptor.
template <class Ch>
struct TempKind {
    KindDescriptor<Ch> kind;
    int digit;                      // 1, 2, 4, 5 or 6
    void (*defaults)(Ch& channel);  // the class's channel defaults over the channel class's own
    int (*hiddenMask)(int methode);  // hidden terminals by channel 1's measurement methode
    bool modelNameEmpty;             // the model designation stays empty
    // Printout: the heading fill's width with the parameter table, its columns, and the
    // designations of the two product lines ("Qel-5001 / 5101", "Zun-5201").
    int parameterFillWidth;
    std::span<const TempColumn> columns;
    UINT qelDesignationId;
    UINT qelNumberId;
    UINT zunDesignationId;
};

// The printed parameter columns of a record digit, left to right.
std::span<const TempColumn> TempColumnsOf(int digit);

// Printing: the heading block and the channel table (PrintParameters, PrintValues), with the
// family's parameter table under print flag 0x20 and the common analog table without it.
constexpr int kPrintParameterTable = 0x20;
int PrintTempParameters(CModul& modul, int digit, int fillWidth, std::span<const TempColumn> columns,
                        const CString& designation, CDC* pDC, int y, int flags);
int PrintTempValues(CModul& modul, std::span<CThermoChannel* const> channels, std::span<const TempColumn> columns,
                    CDC* pDC, int y, int flags);
// The designation line of the heading: the product line's designation followed by "(X)".
CString TempDesignation(UINT qelDesignationId, UINT qelNumberId, UINT zunDesignationId, bool zun);

template <class Ch>
class CTempModul : public CFamilyModul<Ch>, public CModulTempBase {
    using Base = CFamilyModul<Ch>;

public:
    explicit CTempModul(const TempKind<Ch>& temp) : Base(temp.kind), m_temp(temp) {
        this->m_nBinChannels = 0;
        this->m_nAnaChannels = temp.kind.channels;
        if (temp.modelNameEmpty) this->m_strModelName.Empty();
        for (Ch& c : this->m_aChannels) temp.defaults(c);
    }
    CTempModul(const CTempModul& src) = default;
    ~CTempModul() override = default;

    // The settings of another module of the class: slot, firmware major, remark and every
    // channel; texts, TAG, type code and power stay.
    void AssignFrom(const CTempModul& src) { this->AssignSettings(src); }

    CThermoChannel* GetThermoChannel(int index) override { return static_cast<Ch*>(this->GetChannel(index)); }
    Ch* GetTypedChannel(int index) { return static_cast<Ch*>(this->GetChannel(index)); }
    int GetTypeDigit() const override { return m_temp.digit; }
    int GetTerminalNumber(int t) const override {
        return t >= 0 && size_t(t) < this->m_anTerminalNumbers.size() ? this->m_anTerminalNumbers[size_t(t)] : -1;
    }
    int GetTerminalCount() const override { return this->m_kind.TerminalCount(); }
    int GetHiddenTerminalMask() const override {
        return m_temp.hiddenMask(this->m_aChannels.empty() ? 0 : this->m_aChannels[0].GetMeasurementMethode());
    }
    BOOL CheckParameter(int, int) override { return 1; }

    // ---- store ----
    // ---- station file (the kind's keys) ----
    void SaveToStationFile(CString section) override {
        SaveFileKeys(*this, this->DataChannels(), this->m_kind, section);
    }
    void LoadFromStationFile(CString section, int textsOnly) override {
        LoadFileKeys(*this, this->DataChannels(), this->m_kind, section, textsOnly);
    }

    // ---- face and printout ----
    void Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) override {
        CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
        DrawLeds(*this, std::span<const Ch>(this->m_aChannels), this->m_kind.face, pDC, dx, dy, flags);
    }
    int PrintParameters(CDC* pDC, int y, int flags) override {
        return PrintTempParameters(*this, m_temp.digit, m_temp.parameterFillWidth, m_temp.columns,
                                   TempDesignation(m_temp.qelDesignationId, m_temp.qelNumberId,
                                                   m_temp.zunDesignationId, this->IsZun() != FALSE),
                                   pDC, y, flags);
    }
    int PrintValues(CDC* pDC, int y, int flags) override {
        std::vector<CThermoChannel*> channels;
        for (Ch& c : this->m_aChannels) channels.push_back(&c);
        return PrintTempValues(*this, channels, m_temp.columns, pDC, y, flags);
    }

protected:
    const TempKind<Ch>& m_temp;
};

}  // namespace modules::temperature
