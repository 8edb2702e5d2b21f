// Test support of the module list tests: the stand-in family registered for every module class
// (testing/StandInFamily.h), a station builder, and recorders of what the station model tells
// the main window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulListNotify.h"
#include "model/ModulTypes.h"
#include "model/tests/ModulTestSupport.h"
#include "testing/StandInFamily.h"

namespace listtest {

using qz::testing::CStandInCommUnit;
using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;
using qz::testing::StandInJournal;

inline std::string Utf8(BSTR text) { return _bstr_t(text, true).Utf8(); }

// Records the notifications to the main window ("deleting <slot>", "changed <slot>").
class MainWindowRecorder : public model::IMainWindowNotify {
public:
    void ObjectDeleting(CObject* object) override { deleting.push_back(object); }
    // The notified objects that are among `of`, in the order they were told (every module that
    // goes is told, those of lists no view shows as well).
    template <class T>
    std::vector<CObject*> DroppedOf(const std::vector<T*>& of) const {
        std::vector<CObject*> out;
        for (CObject* o : deleting)
            if (std::find(of.begin(), of.end(), o) != of.end()) out.push_back(o);
        return out;
    }
    void ModulChanged(CModul* modul) override { changed.push_back(modul); }

    std::vector<CObject*> deleting;
    std::vector<CModul*> changed;

private:
    plat::ScopedInstall<model::IMainWindowNotify> m_install{model::g_mainWindowNotify, this};
};

// FdtModel registered, the stand-in families registered, application state, screen and message
// boxes of ModulTest.
class ListTest : public modultest::ModulTest {
protected:
    ScopedStandInFamilies families;
    CModulList list;

    // A comm unit of the code at the head of the list.
    CModul0* AddCommUnit(int code = 8105, BOOL zun = FALSE) {
        POSITION pos = nullptr;
        return static_cast<CModul0*>(list.CreateModul(code, pos, zun));
    }
    // A stand-in comm unit of the code at the tail of the list.
    CStandInCommUnit& AddTestCommUnit(int code = 8105) {
        auto* unit = new CStandInCommUnit(FALSE);
        unit->SetTyp(WORD(code));
        list.AddTail(unit);
        return *unit;
    }
    // A stand-in module of the code in the slot, appended at the tail.
    CStandInModul& AddModul(int slot, int code = 1101) {
        POSITION pos = nullptr;
        auto* modul = static_cast<CStandInModul*>(list.CreateModul(code, pos, FALSE));
        EXPECT_NE(modul, nullptr) << "code " << code;
        modul->SetSlot(slot);
        return *modul;
    }
    // The slots of the list's modules in list order.
    std::vector<int> Slots() const {
        std::vector<int> slots;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) slots.push_back(list.GetNext(pos)->GetSlot());
        return slots;
    }
};

}  // namespace listtest
