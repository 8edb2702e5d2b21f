// Shared pieces of the temperature converter tests: the fixture with the families registered and
// the builder of a module of a code.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/ModulList.h"
#include "modules/temperature/CModulTemp.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace temptest {

// Settings no default has, within what each class can send in its sections.
inline void FillSendable(CModul& m) {
    const int digit = dynamic_cast<CModulTempBase&>(m).GetTypeDigit();
    for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
        CThermoChannel& c = *dynamic_cast<CModulTempBase&>(m).GetThermoChannel(i);
        c.SetTagNo(CString(("TI-" + std::to_string(m.GetSlot()) + "-" + std::to_string(i)).c_str()));
        c.SetAMode(i % 3);
        c.SetFMode(1);
        c.SetSimulationValue(-10.0 + i);
        c.SetFailSafeValue(55.55);
        c.SetFilter(7 + i);
        c.SetLowerRange(-50.5f);
        c.SetUpperRange(300.25f + float(i));
        c.SetLineFilter(1);
        c.SetLowerScaleLimit(10001);
        c.SetUpperValueLimit(59000);
        if (digit == 6) continue;
        c.SetLfdDelay(12);
        c.SetReferenceValue(-2.5f);
        c.SetFahrenheit(1);
        c.SetMeasurementMethode(1);
        c.SetSensor(digit == 4 ? 3 : 1);
        if (auto* tc = dynamic_cast<CThermoSpgChannel*>(&c)) tc->SetScanRate(30 + i);
    }
}

// The station's frame description of the layouts, in a file at `path`, as text.
inline std::string FrameDescription(CModulList& list, const std::string& path, std::initializer_list<int> layouts) {
    CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    for (int layout : layouts) EXPECT_TRUE(list.CreateFrameDescription(&file, 0, layout)) << layout;
    CString all;
    file.ReadAll(all);
    return all.Str();
}

// The rows of a frame description by name: byte, bit, length, invalid byte, invalid bit.
inline std::map<std::string, std::vector<int>> FrameRows(const std::string& text) {
    std::map<std::string, std::vector<int>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
        if (f.size() >= 7 && f[0].rfind("\"\"\"", 0) == 0 && !f[1].empty())
            rows[f[0].substr(3, f[0].size() - 6)] = {std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                                                     std::stoi(f[5]), std::stoi(f[6])};
    }
    return rows;
}

class TempFixture : public switchamp::SwitchAmpFixture {
protected:
    // The module of the code as the factory builds it, in the slot.
    template <class T = CModul>
    std::unique_ptr<T> Make(int code, int slot = 3) {
        CModul* built = model::BuildModul(code);
        auto* modul = dynamic_cast<T*>(built);
        if (modul == nullptr) {
            delete built;
            ADD_FAILURE() << "no module of the class asked for from " << code;
            return nullptr;
        }
        modul->SetSlot(slot);
        return std::unique_ptr<T>(modul);
    }
    static CThermoChannel& Ch(CModul& m, int i) { return *dynamic_cast<CModulTempBase&>(m).GetThermoChannel(i); }
};

}  // namespace temptest
