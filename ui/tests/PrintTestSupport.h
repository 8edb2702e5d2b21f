// Test support of the station printout: a station of stand-in modules and a recording device
// context in 0.1 mm units (one device unit per logical unit, y turned downward).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Modul0.h"
#include "model/ModulList.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/StandInFamily.h"
#include "ui/StationPrint.h"

namespace qz::testing {

// A page at 254 dots per inch: a device unit is 0.1 mm, so device y = -logical y.
struct PrintDc {
    PrintDc() : device(plat::DeviceCaps::Page(210, 297, 254)), dc(device) { dc.SetMapMode(MM_LOMETRIC); }
    std::vector<plat::DrawOp> Texts() const {
        std::vector<plat::DrawOp> texts;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind == plat::DrawKind::Text) texts.push_back(op);
        }
        return texts;
    }
    // The texts drawn, in order.
    std::vector<std::string> Strings() const {
        std::vector<std::string> s;
        for (const plat::DrawOp& op : Texts()) s.push_back(op.text);
        return s;
    }
    bool Has(const std::string& text) const {
        for (const plat::DrawOp& op : Texts()) {
            if (op.text == text) return true;
        }
        return false;
    }
    // The texts whose reference point lies in the logical rectangle (x left..right, y top..bottom
    // with top above bottom).
    std::vector<std::string> StringsIn(int left, int top, int right, int bottom) const {
        std::vector<std::string> s;
        for (const plat::DrawOp& op : Texts()) {
            const int x = op.origin.x, y = -op.origin.y;
            if (x >= left && x < right && y <= top && y > bottom) s.push_back(op.text);
        }
        return s;
    }
    void Clear() { device.Clear(); }
    plat::RecordingBackend device;
    CDC dc;
};

// A station: a comm unit of the code with the slot count, and stand-in modules.
struct PrintStation {
    explicit PrintStation(int commUnitCode = 8107, int slotCount = 16, BOOL zun = FALSE, int backplane = 2) {
        unit = new CStandInCommUnit(zun);
        unit->SetTyp(WORD(commUnitCode));
        unit->SetBackplaneType(backplane);
        unit->SetSlotCount(slotCount);
        unit->SetTagNo("CU-TAG");
        unit->SetProjectName("Tank farm");
        unit->GetBkParameter1()->SetStatus(1);  // a MODBUS coupler
        unit->GetBkParameter1()->SetBus(0);
        list.AddTail(unit);
    }
    // The Qel line's PROFIBUS coupler alone.
    void ProfibusOnly() {
        unit->GetBkParameter1()->SetBus(2);
        unit->GetBkParameter2()->SetStatus(0);
    }
    CStandInModul& Add(int slot, int code, int width = 1) {
        POSITION pos = nullptr;
        auto* modul = static_cast<CStandInModul*>(list.CreateModul(code, pos, FALSE));
        EXPECT_NE(modul, nullptr) << "code " << code;
        modul->SetSlot(slot);
        modul->SetWidth(width);
        modul->SetChannels(model::GetChannelCountOfCode(code), 0);
        return *modul;
    }
    ScopedStandInFamilies families;
    CModulList list;
    CStandInCommUnit* unit = nullptr;
};

}  // namespace qz::testing
