#pragma once
// Test support: one stand-in for every module family until the real families exist. A
// registration scope registers CStandInModul with the factory for the module classes it names;
// each stand-in is of the run-time class its module class names ("CModulSwitchAmp2"), starts
// with the type code the class's default constructor builds, and records the calls it gets
// (SetTyp with its code, the status words, the station-file, text-export and frame-description
// hooks, the configuration write) so that a test can see what the code under test asked of a family.
//
// What a test may set per module: channels, I/O length, width, power, the backplane masks, the
// answer of the configuration write, a journal shared with its copies, and one setting of the
// class (`value`). With own records switched on (ScopedStandInFamilies::WriteOwnRecords) new
// stand-ins have the binary channels their code counts and write records of their own as the
// families do (see CStandInModul::SaveToStationFile and the following).
//
// With kept sections (ScopedStandInFamilies::KeepSections) new stand-ins have that many data
// sections: they keep each section they are given and encode it back unchanged, so what a load
// read and what a store writes can be compared byte for byte; the codes named there are two
// slots wide.
//
// For the station printout a stand-in has terminals (by default two per channel, numbered 1..T,
// with their texts "1".."T" and empty cable texts), a hidden-terminal mask, Modbus entries a test
// gives it, and print operations that record their calls ("PrintParameters <y> <flags>", ...):
// the parameter block takes 300 units and each value row 50 units per channel of its type code,
// as the real families lay them out.
//
// CStandInCommUnit is the comm unit counterpart: a CModul0 whose configuration write and I/O
// length the test controls.

#include <memory>
#include <string>
#include <vector>

#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulTypes.h"

namespace qz::testing {

// What the stand-ins that share it were asked to do.
struct StandInJournal {
    struct CfgWrite {
        int slot;
        IoLength offsets;  // the running offsets the module was handed
        IFbInstanceData* store = nullptr;
        std::string instanceId;
    };
    std::vector<CfgWrite> cfgWrites;
    int assignments = 0;  // class assignments (operator=)
};

class CStandInModul : public CModul {
public:
    explicit CStandInModul(model::ModulClass cls = model::ModulClass::SwitchAmp2);
    // A copy takes the module's settings and knobs, not the calls the source got.
    CStandInModul(const CStandInModul& src);
    // The class assignment: the base part, the I/O length and the class's setting.
    CStandInModul& operator=(const CStandInModul& src);
    ~CStandInModul() override;

    // The code the class's default constructor builds: the class's row without SetTyp, and for
    // the classes whose rows all call SetTyp the default variant of the family (3101, 3105,
    // 4101, 4105).
    static WORD DefaultCode(model::ModulClass cls);
    static CRuntimeClass* RuntimeClassOf(model::ModulClass cls);
    CRuntimeClass* GetRuntimeClass() const override { return RuntimeClassOf(m_class); }
    model::ModulClass GetModulClass() const { return m_class; }

    // The codes of the SetTyp calls among the calls, in order.
    std::vector<WORD> SetTypCalls() const;

    CStandInModul& SetChannels(int binary, int analog);  // CBinChannel, then CAnalogChannel
    // The HART variables (counter: mode bits) of channel 0, which must be analog.
    CStandInModul& SetMeasurement(int m);
    CStandInModul& SetWidth(int width);
    CStandInModul& SetIo(int input, int output);
    CStandInModul& SetPower(float p5V4, float p12V);

    // ---- what the families override ----
    void SetTyp(WORD typ) override;  // stores the code as type code and model number
    // Without kept sections nullptr; with them the section as it was taken, or for a section
    // never taken 64 bytes with slot, index and, in section 0, the type code in bytes 34 and 35.
    SAFEARRAY* EncodeDataSection(int section) override;
    HRESULT TakeUploadedSection(int section, const BYTE* bytes, int length) override;
    // The same for a section read through the frame (a byte array); S_OK, E_INVALIDARG for a
    // section the stand-in does not keep or data that are no byte array.
    HRESULT DecodeDataSection(int section, SAFEARRAY* data) override;
    IoLength GetIoLength() const override { return io; }
    CChannel* GetChannel(int index) override;
    int GetLastMode() const override { return m_lastMode; }
    void SetLastMode(int mode) override { m_lastMode = mode; }
    int GetBackplaneMask(int zun) const override;
    // Records the call ("SetModulStatus 0x8102 0"), then the base takes the state.
    void SetModulStatus(int status, int kind) override;
    // Records the call and advances the offsets by the module's I/O length.
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* store, IoLength& offsets) override;
    // With own records: the remark is kept; `value` is kept in the station file under "Family
    // Value" and written after the common fields of a text record (layout 2: the remark too),
    // followed by the line end. Frame description rows, layouts 0 and 1: "DI_<slot>" /
    // "DO_<slot>", "READ-B" / "WRITE-B", the position, 0 and the length in bits when the module
    // has inputs (outputs), answering the number of bytes; layout 2: the model number and
    // "0x<position>". Every call is recorded.
    void SetRemark(CString remark) override;
    CString GetRemark() const override;
    void SaveToStationFile(CString section) override;
    void LoadFromStationFile(CString section, int flag) override;
    void ExportToTextFile(CModFile* file, int layout) override;
    void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* counts) override;
    int WriteFrameDescription(CModFile* file, int position, int layout) override;

    // ---- the station printout ----
    int GetTerminalCount() const override;
    void InitTerminalTexts() override;
    const int* GetTerminalNumbers() const override;
    int GetHiddenTerminalMask() const override { return hiddenTerminals; }
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;
    // Records "PrintModbusAddresses <channel>", then draws the row as every module does.
    int PrintModbusAddresses(CDC* pDC, int channel, int y) override;
    // Adds the entries of `modbus` whose table is `kind`, with the module's position.
    void AddModbusMapping(int kind, CModbusMapEntry* table, int& entryIndex, int position) override;
    // Terminal numbers (empty: 1..T) and count (-1: two per channel); InitTerminalTexts after
    // changing them.
    CStandInModul& SetTerminals(std::vector<int> numbers);
    struct ModbusEntry {
        int table;  // 1 Ain, 2 Aout, 3 Din, 4 Dout
        int address;
        int subAddress;
        int channel;
    };
    std::vector<ModbusEntry> modbus;
    int hiddenTerminals = 0;
    std::vector<int> terminalNumbers;

    // The calls, in order: "SetTyp <code>", "GetBackplaneMask <zun>", "SetModulStatus <status
    // in hex> <kind>", "SaveToStationFile <section>", "LoadFromStationFile
    // <section>", "ExportToTextFile <layout>", "ImportFromTextFile <layout>",
    // "WriteFrameDescription <layout> <position>", "DTMWriteCfgDataInDatabase".
    mutable std::vector<std::string> calls;
    int value = 0;  // a setting of the class
    IoLength io;
    HRESULT cfgResult = S_OK;
    StandInJournal* journal = nullptr;
    const CStandInModul* copiedFrom = nullptr;  // the source of a copy, while it lives
    int qelMask = 255;                          // backplane masks per product line
    int zunMask = 255;
    bool ownRecords = false;
    std::vector<std::vector<BYTE>> sections;  // the kept sections (empty: never taken)

private:
    model::ModulClass m_class;
    int m_lastMode = -1;
    CString m_remark;
    std::vector<std::unique_ptr<CChannel>> m_channels;
};

class CStandInCommUnit : public CModul0 {
public:
    using CModul0::CModul0;
    IoLength GetIoLength() const override { return io; }
    // With printHeight >= 0 the printout block is the stand-in's: GetPrintHeight and PrintValues
    // answer it, PrintParameters takes 285 units (with the separator below the group the 300 of
    // the comm units' block head), each call recorded in `calls`
    // ("PrintParameters <y> <flags>", "PrintValues <y> <flags>"); otherwise the comm unit's own.
    int GetPrintHeight(int* height) const override;
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;
    int printHeight = -1;
    std::vector<std::string> calls;
    // Records the call in the journal; the offsets stay.
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* store, IoLength& offsets) override;

    IoLength io;
    HRESULT cfgResult = S_OK;
    StandInJournal* journal = nullptr;
};

// Registers the stand-in for the classes while it lives (every module class unless named) and
// unregisters them at its end.
class ScopedStandInFamilies {
public:
    explicit ScopedStandInFamilies(std::vector<model::ModulClass> classes = AllModulClasses());
    ~ScopedStandInFamilies();
    ScopedStandInFamilies(const ScopedStandInFamilies&) = delete;
    ScopedStandInFamilies& operator=(const ScopedStandInFamilies&) = delete;

    // Every class but the comm unit.
    static std::vector<model::ModulClass> AllModulClasses();
    // Stand-ins built from now on while the scope lives write records of their own.
    void WriteOwnRecords(bool on);
    // Stand-ins built from now on keep `count` data sections; those of the codes named are two
    // slots wide.
    void KeepSections(int count, std::vector<WORD> wideCodes = {});

private:
    std::vector<model::ModulClass> m_classes;
};

}  // namespace qz::testing
