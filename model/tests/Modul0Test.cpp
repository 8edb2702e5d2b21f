// CModul0: construction of each line, variant selection, copy, redundancy bits, slot-count and
// power-code rules, section hooks, DP slave blocks and the dialog hooks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/AppState.h"
#include "model/Modul0.h"
#include "testing/FdtModelFixture.h"
#include "platform/base/NumberText.h"

namespace {

// Numbers of all widths pass through long long, so a BYTE prints as a number and not as a
// character: 0x85 becomes "133". With the CString overload next to it, the getters in Settings can
// all return one comparable text.
std::string Str(long long v) { return std::to_string(v); }
std::string Str(const CString& s) { return s.Str(); }

// Copies the elements and leaves the array with the caller, who still has to destroy it. If the
// access fails, the vector has the right size but holds zeros.
std::vector<BYTE> ArrayBytes(SAFEARRAY* data) {
    std::vector<BYTE> out(plat::com::SafeArrayCount(data));
    void* p = nullptr;
    // An empty array is not opened at all. Each successful access is matched by an unaccess,
    // because SafeArrayDestroy refuses an array that is still locked.
    if (!out.empty() && SUCCEEDED(SafeArrayAccessData(data, &p))) {
        std::copy_n(static_cast<const BYTE*>(p), out.size(), out.begin());
        SafeArrayUnaccessData(data);
    }
    return out;
}

// The caller owns the result. An empty vector gives an array with no elements and not a null
// pointer, a difference that the section tests rely on.
SAFEARRAY* MakeArray(const std::vector<BYTE>& bytes) {
    SAFEARRAY* data = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
    void* p = nullptr;
    if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(data, &p))) {
        std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(p));
        SafeArrayUnaccessData(data);
    }
    return data;
}

// FdtModel registered (every module owns an FdtParameter) and a fresh application state:
// stand-alone, Runswap enabled.
class Modul0Test : public qz::testing::FdtModelFixture {
protected:
    model::DefaultAppState app;
    // Declared after `app`, so it is destroyed first and the global does not outlive the state it
    // points to.
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
};

// ---- construction --------------------------------------------------------------------------

struct LineCase {
    BOOL zun;
    int backplane;
    const char* description;
};

TEST_F(Modul0Test, ConstructionGivesTheDefaultsOfEachLine) {
    const LineCase cases[] = {
        {FALSE, 2, "Qel Communication Module"},
        {TRUE, 1, "Zun Communication Module"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.zun ? "Zun" : "Qel");
        CModul0 m(c.zun);
        // The constructor flag decides just the backplane and the two texts. The values checked
        // below are the same for both lines, up to a device of "8101" for the Zun unit as well.
        EXPECT_EQ(m.GetBackplaneType(), c.backplane);
        EXPECT_EQ(m.GetDeviceDescription(), c.description);
        EXPECT_EQ(m.GetKindText(), c.description);
        // Both lines start as the general comm unit; SetTyp or the factory chooses the line.
        EXPECT_EQ(m.GetTyp(), 1);
        EXPECT_FALSE(m.IsZun());
        EXPECT_FALSE(m.IsFieldStation());
        EXPECT_EQ(m.GetDevice(), "8101");
        EXPECT_EQ(m.GetTagNo(), "Qel-810X");
        EXPECT_EQ(m.GetModelName(), "Qel-810X");
        EXPECT_EQ(m.GetSlot(), 0);
        EXPECT_EQ(m.GetSlotCount(), 48);
        // 63 is 0x3F, the highest value a power code can hold, with all six positions set.
        EXPECT_EQ(m.GetPowerCode(), 63);
        EXPECT_EQ(m.GetPcBusAddress(), 1);
        EXPECT_EQ(m.GetPcBaud(), 4);
        EXPECT_EQ(m.GetPcParity(), 0);
        EXPECT_EQ(m.GetBusTimeOut(), 2000);
        EXPECT_EQ(m.GetBusTimeRed(), 1000);
        EXPECT_EQ(m.GetRunswapTimeoutOutput(), 10);
        EXPECT_EQ(m.GetRunswapTimeoutParam(), 20);
        EXPECT_EQ(m.GetProjectName(), " ");
        EXPECT_EQ(m.GetCable(), "");
        EXPECT_EQ(m.GetPowerSupplyType(), 1);
        EXPECT_EQ(m.GetTClass(), 0);
        EXPECT_EQ(m.GetRedundancy(), 0);
        EXPECT_EQ(m.GetAlarm(), 0);
        EXPECT_EQ(m.GetMinFwRevision(), 0);
        EXPECT_EQ(m.GetFwSpecFunctions(), 0);
        EXPECT_EQ(m.GetIdentValue1(), 0);
        EXPECT_EQ(m.GetIdentValue2(), 0);
        EXPECT_EQ(m.GetRevisionCounter(), 0);
        EXPECT_EQ(m.GetSectionCount(), 6);
        EXPECT_EQ(m.GetMapOffsetIn(), 65);
        EXPECT_EQ(m.GetModbusAdressOut(), 65);
        EXPECT_EQ(m.GetChannelCount(), 0);
        EXPECT_FLOAT_EQ(m.GetPower5V4(), 1.65f);
        EXPECT_FLOAT_EQ(m.GetPower12V(), 0.0f);
        EXPECT_EQ(m.GetRunswapStatus(), 0) << "the comm unit carries no insertion mark";
        EXPECT_FALSE(m.IsKeepCfgData());
        for (DpSlaveBlock b : {DpSlaveBlock::Header, DpSlaveBlock::Param, DpSlaveBlock::Cfg, DpSlaveBlock::AddTab,
                               DpSlaveBlock::User}) {
            EXPECT_TRUE(m.GetDpSlaveBlock(b).empty());
        }
        EXPECT_EQ(m.GetBkParameter1()->GetStatus(), 1);
        EXPECT_EQ(m.GetBkParameter2()->GetStatus(), 1);
        EXPECT_EQ(m.GetDpBusParameter()->GetMaxSap(), 63);
    }
}

TEST_F(Modul0Test, RunTimeClassTellsTheCommUnit) {
    // The counterexample: a CModul descendant without runtime class data of its own, so IsKindOf
    // sees it as a CModul and not as the comm unit.
    struct CIoModul : CModul {
        SAFEARRAY* EncodeDataSection(int) override { return nullptr; }
    };
    CModul0 commUnit;
    CIoModul io;
    const CModul0 copy(commUnit);
    EXPECT_STREQ(commUnit.GetRuntimeClass()->m_lpszClassName, "CModul0");
    EXPECT_TRUE(commUnit.IsKindOf(RUNTIME_CLASS(CModul0)));
    EXPECT_TRUE(commUnit.IsKindOf(RUNTIME_CLASS(CModul)));
    EXPECT_TRUE(copy.IsKindOf(RUNTIME_CLASS(CModul0)));
    EXPECT_FALSE(io.IsKindOf(RUNTIME_CLASS(CModul0)));
    EXPECT_EQ(RUNTIME_CLASS(CModul0)->m_pBaseClass, RUNTIME_CLASS(CModul));
    // The class carries run-time type data but no creation function, and MFC's CreateObject then
    // returns null. Code that wants a comm unit has to construct it directly.
    EXPECT_EQ(RUNTIME_CLASS(CModul0)->CreateObject(), nullptr) << "no creation by name";
}

// ---- variants ------------------------------------------------------------------------------

struct VariantCase {
    WORD code;
    WORD stored;
    BOOL zun;
    const char* device;
    const char* description;
    const char* model;
    int coupler2Status;
    int ident;    // from the record's default 0x0710
    int busMode;  // from the record's default 2
    int baud;     // from the record's default 4
};

TEST_F(Modul0Test, SetTypSelectsTheVariantOfEveryCode) {
    // Several codes fold onto one stored code: 5, 9, 8105 and 8109 all end as 8105. A caller that
    // compares GetTyp with the code it passed in would therefore miss most of them. Codes without
    // a variant fall back to 1 and do not fail.
    const VariantCase cases[] = {
        {1, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {8101, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {8102, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {2, 1, TRUE, "8201", "Zun Communication Module", "Zun-820X", 0, 0x0710, 2, 4},
        {8103, 8103, FALSE, "8103", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {8104, 8103, FALSE, "8103", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {5, 8105, FALSE, "8105", "Qel Comm. Module PROFIBUS", "Qel-810X", 1, 0x1710, 2, 4},
        {9, 8105, FALSE, "8105", "Qel Comm. Module PROFIBUS", "Qel-810X", 1, 0x1710, 2, 4},
        {8105, 8105, FALSE, "8105", "Qel Comm. Module PROFIBUS", "Qel-810X", 1, 0x1710, 2, 4},
        {8109, 8105, FALSE, "8105", "Qel Comm. Module PROFIBUS", "Qel-810X", 1, 0x1710, 2, 4},
        {8107, 8107, FALSE, "8107", "Qel Comm. Module MODBUS", "Qel-810X", 1, 0, 0, 4},
        {8111, 8111, FALSE, "8111", "Qel Comm. Module MODBUS-TCP", "Qel-8111", 1, 0, 0, 6},
        {8201, 2, TRUE, "8201", "Zun Communication Module", "Zun-820X", 0, 0x0710, 2, 4},
        {8202, 2, TRUE, "8201", "Zun Communication Module", "Zun-820X", 0, 0x0710, 2, 4},
        {8203, 8203, TRUE, "8203", "Zun Communication Module", "Zun-820X", 0, 0x0710, 2, 4},
        {8204, 8203, TRUE, "8203", "Zun Communication Module", "Zun-820X", 0, 0x0710, 2, 4},
        {8205, 8205, TRUE, "8205", "Zun Comm. Module PROFIBUS", "Zun-820X", 0, 0x1710, 2, 4},
        {8209, 8205, TRUE, "8205", "Zun Comm. Module PROFIBUS", "Zun-820X", 0, 0x1710, 2, 4},
        {8207, 8207, TRUE, "8207", "Zun Comm. Module MODBUS", "Zun-820X", 0, 0, 0, 4},
        {8211, 8211, TRUE, "8211", "Zun Comm. Module MODBUS-TCP", "Zun-8211", 0, 0, 0, 4},
        // Unknown codes give the general Qel comm unit.
        {8106, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {8206, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {0, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {3101, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
        {0xFFFF, 1, FALSE, "8101", "Qel Communication Module", "Qel-810X", 1, 0x0710, 2, 4},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE("type code " + std::to_string(c.code));
        // A new unit for each row, because SetTyp depends on the state it finds: the TAG is
        // renamed while it is still the default, and the ident is replaced when it does not fit.
        CModul0 m(FALSE);
        m.SetTyp(c.code);
        EXPECT_EQ(m.GetTyp(), c.stored);
        EXPECT_EQ(m.IsZun(), c.zun);
        EXPECT_EQ(m.IsFieldStation(), c.zun);
        EXPECT_EQ(m.GetDevice(), c.device);
        EXPECT_EQ(m.GetDeviceDescription(), c.description);
        EXPECT_EQ(m.GetModelName(), c.model);
        EXPECT_EQ(m.GetTagNo(), c.model) << "the default TAG follows the model designation";
        EXPECT_EQ(m.GetKindText(), "Qel Communication Module") << "the kind text stays";
        EXPECT_EQ(m.GetBkParameter2()->GetStatus(), c.coupler2Status);
        EXPECT_EQ(m.GetBkParameter1()->GetDpIdent(), c.ident);
        // The table needs no column for this flag: 0x1710 appears in the PROFIBUS rows and nowhere
        // else, so the ident tells which rows expect 1.
        EXPECT_EQ(m.GetBkParameter1()->GetExtDiag(), c.ident == 0x1710 ? 1 : 0)
            << "the PROFIBUS variants support the extended diagnosis";
        EXPECT_EQ(m.GetBkParameter1()->GetBusMode(), c.busMode);
        EXPECT_EQ(m.GetBkParameter1()->GetBaud(), c.baud);
    }
}

// An ident inside the family is a choice already made and must survive SetTyp: 0x171A and 0x171F
// stay. Neighbours such as 0x1700 and 0x1720 become 0x1710. 0x11710 is replaced too, though its
// low 16 bits would fit, so the whole value is compared.
TEST_F(Modul0Test, ProfibusVariantsKeepAnIdentOfTheirFamily) {
    struct IdentCase {
        WORD code;
        int before, after;
    };
    const IdentCase cases[] = {
        {8105, 0x171A, 0x171A},
        {8205, 0x171F, 0x171F},
        {8105, 0x0710, 0x1710},
        {8205, 0x1720, 0x1710},
        {8105, 0x1700, 0x1710},
        {8105, 0x11710, 0x1710},
    };
    for (const IdentCase& c : cases) {
        CModul0 m;
        m.GetBkParameter1()->SetDpIdent(c.before);
        m.SetTyp(c.code);
        EXPECT_EQ(m.GetBkParameter1()->GetDpIdent(), c.after) << c.code << " on 0x" << std::hex << c.before;
    }
}

// The model name is tied to the TAG: when a user's TAG stops the renaming, the model name stays
// behind as well, while the device and the variant still change.
TEST_F(Modul0Test, SetTypRenamesOnlyTheDefaultTag) {
    CModul0 named;
    named.SetTagNo("PLC-Station 7");
    named.SetTyp(8205);
    EXPECT_EQ(named.GetTagNo(), "PLC-Station 7");
    EXPECT_EQ(named.GetModelName(), "Qel-810X") << "the model designation stays with a user's TAG";
    EXPECT_EQ(named.GetDevice(), "8205");

    // Once renamed to a variant's designation the TAG counts as the user's.
    CModul0 m;
    // From "Qel-810X" the first call renames to "Zun-8211". That is no longer the default, so the
    // second call leaves TAG and model name alone although the line changes back to Qel.
    m.SetTyp(8211);
    ASSERT_EQ(m.GetTagNo(), "Zun-8211");
    m.SetTyp(8111);
    EXPECT_EQ(m.GetTagNo(), "Zun-8211");
    EXPECT_EQ(m.GetModelName(), "Zun-8211");
    EXPECT_EQ(m.GetDeviceDescription(), "Qel Comm. Module MODBUS-TCP");
    EXPECT_FALSE(m.IsZun());
}

TEST_F(Modul0Test, SetTypSwitchesTheLineBothWays) {
    CModul0 m(TRUE);
    m.SetTyp(8205);
    EXPECT_TRUE(m.IsZun());
    EXPECT_TRUE(m.IsFieldStation());
    m.SetTyp(8105);
    EXPECT_FALSE(m.IsZun());
    EXPECT_FALSE(m.IsFieldStation());
    // The 1 comes from constructing with TRUE. A caller that changes the line has to set a fitting
    // backplane itself.
    EXPECT_EQ(m.GetBackplaneType(), 1) << "the backplane is not the variant's business";
}

// ---- copy ----------------------------------------------------------------------------------

// A comm-unit setting: how the test gives the source a non-default value and how it is read.
struct Setting {
    const char* name;
    std::function<void(CModul0&)> set;
    std::function<std::string(CModul0&)> get;
};

// Shared by both copy tests, so a setting added to CModul0 needs a row here to be covered. The
// setters run in this order on one unit: the TAG is set before the type, which keeps it from being
// renamed, and the backplane before the slot count, which depends on it.
std::vector<Setting> Settings() {
    return {
        {"TAG", [](CModul0& m) { m.SetTagNo("Station 3"); }, [](CModul0& m) { return Str(m.GetTagNo()); }},
        {"type", [](CModul0& m) { m.SetTyp(8207); }, [](CModul0& m) { return Str(m.GetTyp()) + Str(m.IsZun()); }},
        {"project", [](CModul0& m) { m.SetProjectName("Tank farm"); },
         [](CModul0& m) { return Str(m.GetProjectName()); }},
        {"cable", [](CModul0& m) { m.SetCable("LiYCY 2x0.75"); }, [](CModul0& m) { return Str(m.GetCable()); }},
        {"field station", [](CModul0& m) { m.SetFieldStation(TRUE); },
         [](CModul0& m) { return Str(m.IsFieldStation()); }},
        {"alarm", [](CModul0& m) { m.SetAlarm(3); }, [](CModul0& m) { return Str(m.GetAlarm()); }},
        {"supply", [](CModul0& m) { m.SetPowerSupplyType(3); }, [](CModul0& m) { return Str(m.GetPowerSupplyType()); }},
        {"PC bus", [](CModul0& m) { m.SetPcBusAddress(0x85); }, [](CModul0& m) { return Str(m.GetPcBusAddress()); }},
        {"bus time-out", [](CModul0& m) { m.SetBusTimeOut(500); }, [](CModul0& m) { return Str(m.GetBusTimeOut()); }},
        {"red. time-out", [](CModul0& m) { m.SetBusTimeRed(700); }, [](CModul0& m) { return Str(m.GetBusTimeRed()); }},
        {"Runswap out", [](CModul0& m) { m.SetRunswapTimeoutOutput(30); },
         [](CModul0& m) { return Str(m.GetRunswapTimeoutOutput()); }},
        {"Runswap param", [](CModul0& m) { m.SetRunswapTimeoutParam(40); },
         [](CModul0& m) { return Str(m.GetRunswapTimeoutParam()); }},
        {"ident 1", [](CModul0& m) { m.SetIdentValue1(0x01020304); }, [](CModul0& m) { return Str(m.GetIdentValue1()); }},
        {"ident 2", [](CModul0& m) { m.SetIdentValue2(-5); }, [](CModul0& m) { return Str(m.GetIdentValue2()); }},
        {"PC baud", [](CModul0& m) { m.SetPcBaud(2); }, [](CModul0& m) { return Str(m.GetPcBaud()); }},
        {"PC parity", [](CModul0& m) { m.SetPcParity(1); }, [](CModul0& m) { return Str(m.GetPcParity()); }},
        {"coupler 1", [](CModul0& m) { m.GetBkParameter1()->SetBusAddress(12); },
         [](CModul0& m) { return Str(m.GetBkParameter1()->GetBusAddress()); }},
        {"coupler 1 bytes",
         [](CModul0& m) {
             // The getter turns these bytes into "3:49,16", that is the length, the first byte and
             // the last. A copy that cut the buffer short or shared a changed one would differ.
             const BYTE cfg[] = {0x31, 0x15, 0x10};
             m.GetBkParameter1()->SetBufferData(cfg, 3);
         },
         [](CModul0& m) {
             int n = 0;
             const BYTE* p = m.GetBkParameter1()->GetBuffer(n);
             return Str(n) + ":" + Str(p[0]) + "," + Str(p[n - 1]);
         }},
        {"coupler 2", [](CModul0& m) { m.GetBkParameter2()->SetParity(2); },
         [](CModul0& m) { return Str(m.GetBkParameter2()->GetParity()); }},
        {"DP timing", [](CModul0& m) { m.GetDpBusParameter()->SetMinTsdr(9, 11); },
         [](CModul0& m) { return Str(m.GetDpBusParameter()->GetMinTsdr(9)); }},
        {"redundancy", [](CModul0& m) { m.SetRedundant(1); }, [](CModul0& m) { return Str(m.GetRedundancy()); }},
        {"T-class", [](CModul0& m) { m.SetTClass(1); }, [](CModul0& m) { return Str(m.GetTClass()); }},
        {"backplane", [](CModul0& m) { m.SetBackplaneType(4); }, [](CModul0& m) { return Str(m.GetBackplaneType()); }},
        {"slots", [](CModul0& m) { m.SetSlotCount(16); },
         [](CModul0& m) { return Str(m.GetSlotCount()) + "/" + Str(m.GetLayout()); }},
        {"power code", [](CModul0& m) { m.SetPowerCode(0x0B); }, [](CModul0& m) { return Str(m.GetPowerCode()); }},
        {"map offsets", [](CModul0& m) { m.SetMapOffsetIn(67); m.SetMapOffsetOut(69); },
         [](CModul0& m) { return Str(m.GetMapOffsetIn()) + "/" + Str(m.GetModbusAdressOut()); }},
        {"keep Cfg", [](CModul0& m) { m.SetKeepCfgData(TRUE); }, [](CModul0& m) { return Str(m.IsKeepCfgData()); }},
        {"min FW", [](CModul0& m) { m.SetMinFwRevision(19); }, [](CModul0& m) { return Str(m.GetMinFwRevision()); }},
        {"FW functions", [](CModul0& m) { m.SetFwSpecFunctions(0x8005); },
         [](CModul0& m) { return Str(m.GetFwSpecFunctions()); }},
        {"power", [](CModul0& m) { m.SetPower5V4(2.5f); m.SetPower12V(0.75f); },
         [](CModul0& m) { return plat::FormatDouble("%f", m.GetPower5V4()) + "/" + plat::FormatDouble("%f", m.GetPower12V()); }},
        {"Prm block", [](CModul0& m) { m.SetDpSlaveBlock(DpSlaveBlock::Param, {0x00, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); },
         [](CModul0& m) {
             // Gives "12:10" for the source and "0:" for a new unit. The test for empty comes
             // first because back() on an empty vector is undefined.
             const std::vector<BYTE>& b = m.GetDpSlaveBlock(DpSlaveBlock::Param);
             return Str(static_cast<long long>(b.size())) + ":" + (b.empty() ? "" : Str(b.back()));
         }},
        {"header", [](CModul0& m) { m.SetDpSlaveBlock(DpSlaveBlock::Header, std::vector<BYTE>(16, 0x5A)); },
         [](CModul0& m) { return Str(static_cast<long long>(m.GetDpSlaveBlock(DpSlaveBlock::Header).size())); }},
        {"user block", [](CModul0& m) { m.SetDpSlaveBlock(DpSlaveBlock::User, {0x00, 0x03, 0x77}); },
         [](CModul0& m) { return Str(static_cast<long long>(m.GetDpSlaveBlock(DpSlaveBlock::User).size())); }},
    };
}

TEST_F(Modul0Test, CopyTakesEverySetting) {
    // Inside a frame SetRedundant also changes the bus mode of coupler 1, so the source is filled
    // as it would be there and not in the fixture's stand-alone state.
    app.SetStandalone(FALSE);
    CModul0 src;
    for (const Setting& s : Settings()) s.set(src);
    // Kept out of Settings because it is the exception: the copy is expected to start at 0 and not
    // to take over 0x2A.
    src.SetRevisionCounter(0x2A);
    CModul0 copy(src);
    CModul0 fresh;
    // Two checks belong together here. Equality alone would also hold for a member that the copy
    // forgot, if the source happened to use the default; comparing with a new unit rules that out.
    for (const Setting& s : Settings()) {
        EXPECT_EQ(s.get(copy), s.get(src)) << s.name;
        EXPECT_NE(s.get(fresh), s.get(src)) << s.name << ": the setting must differ from the default";
    }
    EXPECT_EQ(copy.GetSectionCount(), 6);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(copy.GetRevisionCounter(), 0) << "a copy reads its own redundant-station word";
    EXPECT_TRUE(copy.GetDpSlaveBlock(DpSlaveBlock::Cfg).empty()) << "an absent block stays absent";
    EXPECT_TRUE(copy.GetDpSlaveBlock(DpSlaveBlock::AddTab).empty());
    EXPECT_EQ(copy.GetDpSlaveBlock(DpSlaveBlock::Param),
              (std::vector<BYTE>{0x00, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Modul0Test, CopyIsIndependentOfItsSource) {
    // The source's values are saved as texts, so nothing in `before` can change along with the
    // objects. The copy is then altered and destroyed, and the source has to give the same texts
    // again.
    CModul0 src;
    for (const Setting& s : Settings()) s.set(src);
    std::vector<std::string> before;
    for (const Setting& s : Settings()) before.push_back(s.get(src));
    {
        CModul0 copy(src);
        // Different addresses mean that each unit has its own parameter objects. A shared pointer
        // would let the changes below reach the source and would free the object twice.
        EXPECT_NE(copy.GetBkParameter1(), src.GetBkParameter1());
        EXPECT_NE(copy.GetDpBusParameter(), src.GetDpBusParameter());
        copy.GetBkParameter1()->SetBusAddress(99);
        const BYTE other[] = {0x13};
        copy.GetBkParameter1()->SetBufferData(other, 1);
        copy.GetBkParameter2()->SetParity(0);
        copy.GetDpBusParameter()->SetMinTsdr(9, 55);
        // The blocks are replaced, emptied and then freed as a whole, so any storage still shared
        // with the source would be changed or released under it.
        copy.SetDpSlaveBlock(DpSlaveBlock::Param, {0x00, 0x02});
        copy.SetDpSlaveBlock(DpSlaveBlock::Header, {});
        copy.SetDpSlaveBlock(DpSlaveBlock::Cfg, {0x00, 0x03, 0x00});
        copy.FreeDpSlaveBlocks();
        copy.SetProjectName("other");
    }  // the copy is gone: the source must not share anything it freed
    // The index works because Settings returns its rows in the same order on each call.
    size_t i = 0;
    for (const Setting& s : Settings()) EXPECT_EQ(s.get(src), before[i++]) << s.name;
}

// ---- redundancy ----------------------------------------------------------------------------

TEST_F(Modul0Test, SetRedundantSetsModeBitsOnlyInsideAFrame) {
    struct RedundancyCase {
        BOOL standalone;
        int modeBefore;
        int redundancy;
        int modeAfter;
    };
    // Inside a frame a flag of 1 sets bits 0 and 1, and 0 or 2 sets bit 1. Bits are added and not
    // cleared: mode 3 with flag 0 stays 3, and 0x10 with flag 1 becomes 0x13. Stand-alone the mode
    // is left as it was, though the flag itself is still stored.
    const RedundancyCase cases[] = {
        {FALSE, 0, 1, 3},
        {FALSE, 0, 0, 2},
        {FALSE, 3, 0, 3},
        {FALSE, 1, 0, 3},
        {FALSE, 2, 1, 3},
        {FALSE, 0, 2, 2},
        {FALSE, 0x10, 1, 0x13},
        {TRUE, 0, 1, 0},
        {TRUE, 3, 0, 3},
        {TRUE, 2, 1, 2},
    };
    for (const RedundancyCase& c : cases) {
        // Set explicitly in every round, since the state outlives the unit and would otherwise
        // carry over from the row before.
        app.SetStandalone(c.standalone);
        CModul0 m;
        m.GetBkParameter1()->SetBus(c.modeBefore);
        m.SetRedundant(c.redundancy);
        EXPECT_EQ(m.GetRedundancy(), c.redundancy);
        EXPECT_EQ(m.GetBkParameter1()->GetBusMode(), c.modeAfter)
            << (c.standalone ? "stand-alone" : "frame") << ", mode " << c.modeBefore << ", flag " << c.redundancy;
        EXPECT_EQ(m.GetBkParameter2()->GetBusMode(), 2) << "coupler 2 is not touched";
    }
}

TEST_F(Modul0Test, RevisionCounterIsTheRedundantStationWord) {
    CModul0 m;
    // Both pairs of accessors work on one word, so setting either changes the other. The value
    // uses all four bytes, so a store cut to 16 bits would show.
    m.SetRevisionCounter(0x01020304);
    EXPECT_EQ(m.IsRedundantStation(), 0x01020304);
    m.SetRedundantStation(7);
    EXPECT_EQ(m.GetRevisionCounter(), 7);
}

// ---- slots and power supplies --------------------------------------------------------------

struct SlotCase {
    WORD typ;  // chooses the line
    int backplane;
    int count;
    int stored;
    int layout;  // from a layout word 0x8200
};

TEST_F(Modul0Test, SlotCountPerLineAndBackplane) {
    // The count is fixed at 10 for Zun on backplane 0 and at 14 for Qel on backplane 5; elsewhere
    // it is kept within 0 to 48. The low part of the layout becomes the stored count divided by 8,
    // rounded down: 14 gives 1, 6 gives 0, 48 gives 6. The 0x82 above it stays.
    const SlotCase cases[] = {
        {8205, 0, 24, 10, 0x8201},  // Zun 7710: always 10
        {8205, 0, 48, 10, 0x8201},
        {8205, 1, 24, 24, 0x8203},
        {8205, 1, 48, 48, 0x8206},
        {8105, 5, 24, 14, 0x8201},  // Qel 7357: always 14
        {8105, 5, 16, 14, 0x8201},
        {8105, 0, 8, 8, 0x8201},
        {8105, 1, 6, 6, 0x8200},
        {8105, 2, 48, 48, 0x8206},
        {8105, 4, 16, 16, 0x8202},
        {8205, 5, 16, 16, 0x8202},  // backplane 5 is a Qel rule only
        {8105, 0, 10, 10, 0x8201},  // backplane 0 forces 10 on the Zun line only
        // Out of range: kept within the 48 slots a station can have.
        {8105, 2, 192, 48, 0x8206},
        {8105, 0, 64, 48, 0x8206},
        {8105, 2, -8, 0, 0x8200},
        {8205, 0, -1, 10, 0x8201},
    };
    for (const SlotCase& c : cases) {
        CModul0 m;
        // Type and backplane come first because SetSlotCount applies their rules at the moment of
        // the call. The layout is preset so that the part it must not change is known.
        m.SetTyp(c.typ);
        m.SetBackplaneType(c.backplane);
        m.SetLayout(0x8200);
        m.SetSlotCount(c.count);
        EXPECT_EQ(m.GetSlotCount(), c.stored) << c.typ << " backplane " << c.backplane << " count " << c.count;
        EXPECT_EQ(m.GetLayout(), c.layout) << c.typ << " backplane " << c.backplane << " count " << c.count;
    }
}

struct PowerCase {
    const char* what;
    int code;
    int redundancy;
    BOOL zun;
    int backplane, supply, slots;
    int expected;
};

TEST_F(Modul0Test, CheckPowerCodeKeepsWhatTheStationCanHave) {
    // A redundant station gets a fixed code, 0x0F for Zun and 0x3F for Qel. With Qel backplane 2,
    // supply 1 and 48 slots the missing half is added: 0x02 becomes 0x0A, 0x08 becomes 0x09. The
    // Zun extension instead replaces an unfit code as a whole, so 0x01, 0x03 and 0x0C all end as
    // 0x05.
    const PowerCase cases[] = {
        {"redundant Zun", 0x3F, 1, TRUE, 1, 1, 24, 0x0F},
        {"redundant Zun", 0x0F, 1, TRUE, 1, 1, 48, 0x0F},
        {"redundant Qel", 0x01, 1, FALSE, 2, 1, 24, 0x3F},
        {"redundant Qel", 0x3F, 1, FALSE, 5, 0, 14, 0x3F},
        {"Qel 7333, one unit", 0x02, 0, FALSE, 2, 1, 24, 0x01},
        {"Qel 7333, one unit", 0x03, 0, FALSE, 2, 1, 24, 0x03},
        {"Qel 7333, one unit", 0x00, 0, FALSE, 2, 1, 24, 0x01},
        {"Qel 7333, extension", 0x08, 0, FALSE, 2, 1, 48, 0x09},
        {"Qel 7333, extension", 0x30, 0, FALSE, 2, 1, 48, 0x31},
        {"Qel 7333, extension", 0x02, 0, FALSE, 2, 1, 48, 0x0A},
        {"Qel 7333, extension", 0x00, 0, FALSE, 2, 1, 48, 0x09},
        {"Qel 7333, extension", 0x11, 0, FALSE, 2, 1, 48, 0x11},
        {"Qel 7333, extension", 0x3F, 0, FALSE, 2, 1, 48, 0x3F},
        {"Qel 7333, supply 0", 0x00, 0, FALSE, 2, 0, 48, 0x00},
        {"Qel 7337", 0x00, 0, FALSE, 3, 1, 8, 0x00},
        {"Qel 7353", 0x3F, 0, FALSE, 4, 1, 32, 0x3F},
        {"Zun one unit", 0x01, 0, TRUE, 1, 1, 24, 0x01},
        {"Zun one unit", 0x3F, 0, TRUE, 1, 1, 24, 0x3F},
        {"Zun one unit", 0x05, 0, TRUE, 0, 0, 10, 0x05},
        {"Zun one unit", 0x00, 0, TRUE, 0, 2, 10, 0x01},
        {"Zun extension", 0x05, 0, TRUE, 1, 1, 48, 0x05},
        {"Zun extension", 0x09, 0, TRUE, 1, 1, 48, 0x09},
        {"Zun extension", 0x0D, 0, TRUE, 1, 1, 48, 0x0D},
        {"Zun extension", 0x01, 0, TRUE, 1, 1, 48, 0x05},
        {"Zun extension", 0x07, 0, TRUE, 1, 1, 48, 0x07},
        {"Zun extension", 0x15, 0, TRUE, 1, 1, 48, 0x15},
        {"Zun extension", 0x0C, 0, TRUE, 1, 1, 48, 0x05},
        {"Zun extension", 0x3F, 0, TRUE, 1, 1, 48, 0x3F},
        {"Zun extension", 0x03, 0, TRUE, 1, 1, 48, 0x05},
    };
    for (const PowerCase& c : cases) {
        CModul0 m;
        m.SetPowerCode(c.code);
        // The result tells whether the code could stay. FALSE means that the unit now holds a
        // corrected one, as with 0x02 turned into 0x01, so a caller can inform the user.
        const BOOL kept = m.CheckPowerCode(c.redundancy, c.zun, c.backplane, c.supply, c.slots);
        EXPECT_EQ(m.GetPowerCode(), c.expected) << c.what << ", code 0x" << std::hex << c.code;
        EXPECT_EQ(kept, c.expected == c.code) << c.what << ", code 0x" << std::hex << c.code;
    }
}

TEST_F(Modul0Test, PowerCodeHoldsSixPositions) {
    CModul0 m;
    // Bits above the sixth are dropped and do not cause a refusal: 0x4B is 0100 1011 in binary,
    // and without bit 6 it leaves 0x0B. Even -1 ends as a valid code.
    m.SetPowerCode(0x1FF);
    EXPECT_EQ(m.GetPowerCode(), 0x3F);
    m.SetPowerCode(-1);
    EXPECT_EQ(m.GetPowerCode(), 0x3F);
    m.SetPowerCode(0x4B);
    EXPECT_EQ(m.GetPowerCode(), 0x0B);
}

// ---- sections ------------------------------------------------------------------------------

TEST_F(Modul0Test, EncodedSectionsCarryTheirAddress) {
    struct AddressCase {
        int section;
        BYTE slot, index;
    };
    // Sections 0 to 3 sit in slot 0 with the section number as index. Sections 4 and 5 move to
    // slot 49 and count from 0 again. Numbers outside 0 to 5 still give an array, so callers need
    // not expect null for them.
    const AddressCase cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 49, 0}, {5, 49, 1}, {6, 0, 0}, {-1, 0, 0}};
    CModul0 m;
    for (const AddressCase& c : cases) {
        SAFEARRAY* data = m.EncodeDataSection(c.section);
        ASSERT_NE(data, nullptr);
        const std::vector<BYTE> bytes = ArrayBytes(data);
        ASSERT_EQ(bytes.size(), 64u);
        EXPECT_EQ(bytes[0], c.slot) << "section " << c.section;
        EXPECT_EQ(bytes[1], c.index) << "section " << c.section;
        // An address of 0, 0 is also that of section 0, so the first two bytes cannot show that a
        // number was out of range. The whole array is compared with zeros for that reason.
        if (c.section < 0 || c.section > 5) {
            EXPECT_EQ(bytes, std::vector<BYTE>(64, 0)) << "section " << c.section;
        }
        // The encoded array belongs to the caller, so each round has to release its own.
        SafeArrayDestroy(data);
    }
}

// A comm unit whose section coding the test controls.
class CSectionModul0 : public CModul0 {
public:
    // Copies the bytes out at once, because the array belongs to the caller. The modified flag is
    // noted in the middle of the call, which is the one way to see that it is cleared after
    // decoding and not before.
    HRESULT DecodeDataSection(int section, SAFEARRAY* data) override {
        decoded.push_back({section, ArrayBytes(data)});
        modifiedWhileDecoding = IsModified();
        return S_OK;
    }
    SAFEARRAY* EncodeDataSection(int section) override {
        // A negative size stands for a unit that has no such section, which differs from size 0,
        // where an empty array is returned.
        if (encodeSize < 0) return nullptr;
        std::vector<BYTE> bytes(static_cast<size_t>(encodeSize));
        // The pattern identifies both section and position: byte 3 of section 2 is 2 * 16 + 3 =
        // 35. A byte taken from the wrong place or section would show.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(section * 16 + int(i));
        return MakeArray(bytes);
    }
    struct Decoded {
        int section;
        std::vector<BYTE> bytes;
    };
    std::vector<Decoded> decoded;
    BOOL modifiedWhileDecoding = FALSE;
    int encodeSize = 64;
};

TEST_F(Modul0Test, TakeUploadedSectionDecodesTheBytesAndClearsTheModifiedFlag) {
    CSectionModul0 m;
    // A new unit counts as modified, which makes the flag usable here without setting it first.
    ASSERT_TRUE(m.IsModified());
    const BYTE bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    m.TakeUploadedSection(1, bytes, 5);
    ASSERT_EQ(m.decoded.size(), 1u);
    EXPECT_EQ(m.decoded[0].section, 1);
    EXPECT_EQ(m.decoded[0].bytes, (std::vector<BYTE>{0x00, 0x01, 0x7F, 0x80, 0xFF}));
    EXPECT_TRUE(m.modifiedWhileDecoding) << "the flag is cleared after decoding";
    EXPECT_FALSE(m.IsModified());

    m.SetModified();
    // A length of 0 with a valid pointer is a real, empty section: it is decoded and the flag is
    // cleared. A null pointer or a negative length further down is ignored, and the flag stays
    // set.
    m.TakeUploadedSection(4, bytes, 0);
    ASSERT_EQ(m.decoded.size(), 2u);
    EXPECT_TRUE(m.decoded[1].bytes.empty());
    EXPECT_FALSE(m.IsModified());

    // Bytes that are not there are not read.
    m.SetModified();
    m.TakeUploadedSection(2, nullptr, 64);
    m.TakeUploadedSection(2, bytes, -1);
    EXPECT_EQ(m.decoded.size(), 2u);
    EXPECT_TRUE(m.IsModified());
}

TEST_F(Modul0Test, FillDownloadSectionWritesOneSectionAtTheOffset) {
    struct FillCase {
        int encodeSize;  // -1: no section
        int written;     // bytes taken from the section
    };
    // A section contributes at most 64 bytes: 10 are taken whole, 100 are cut to 64, and both an
    // empty and an absent section give 0.
    const FillCase cases[] = {{64, 64}, {10, 10}, {100, 64}, {0, 0}, {-1, 0}};
    for (const FillCase& c : cases) {
        SCOPED_TRACE("section of " + std::to_string(c.encodeSize) + " bytes");
        CSectionModul0 m;
        m.encodeSize = c.encodeSize;
        // Exactly one section of room after the offset: the sanitizer catches any overrun.
        std::vector<BYTE> buffer(128, 0xAA);
        int running = 7;
        // The running count starts at 7 and not 0, so that adding to it can be told from
        // overwriting it. It grows by the bytes taken from the section, without the padding: 10
        // bytes give 17.
        m.FillDownloadSection(buffer.data(), 64, running, 2);
        EXPECT_EQ(running, 7 + c.written);
        for (int i = 0; i < 128; ++i) {
            BYTE expected = 0xAA;
            // For a section of 10 bytes this means 64 to 73 hold the pattern, 74 to 125 are 0xFF,
            // and 126 and 127 keep 0xAA. Padding ends two bytes before the section's room does,
            // and nothing before the offset changes.
            if (i >= 64 && i < 64 + c.written) {
                expected = BYTE(2 * 16 + (i - 64));
            } else if (i >= 64 && i < 64 + 62) {
                expected = 0xFF;
            }
            ASSERT_EQ(buffer[size_t(i)], expected) << "byte " << i;
        }
    }
}

// ---- DP slave blocks -----------------------------------------------------------------------

TEST_F(Modul0Test, DpSlaveBlocksKeepTheirLengthWord) {
    struct BlockCase {
        DpSlaveBlock block;
        std::vector<BYTE> bytes;
        BOOL accepted;
    };
    // The header has no length word and must have exactly 16 bytes. The other blocks must begin
    // with a big-endian word equal to their full size, the word included: 00 02 alone is valid,
    // while 01 00 promises 256 bytes and is refused.
    const BlockCase cases[] = {
        {DpSlaveBlock::Header, std::vector<BYTE>(16, 1), TRUE},
        {DpSlaveBlock::Header, std::vector<BYTE>(15, 1), FALSE},
        {DpSlaveBlock::Header, std::vector<BYTE>(17, 1), FALSE},
        {DpSlaveBlock::Param, {0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0}, TRUE},
        {DpSlaveBlock::Param, {0x00, 0x0C, 0, 0}, FALSE},  // the word promises more bytes
        {DpSlaveBlock::Cfg, {0x00, 0x02, 0x31}, FALSE},    // and fewer
        {DpSlaveBlock::Cfg, {0x00, 0x03, 0x00}, TRUE},
        {DpSlaveBlock::AddTab, {0x00, 0x02}, TRUE},
        {DpSlaveBlock::AddTab, {0x00}, FALSE},
        {DpSlaveBlock::User, {0x00, 0x00}, FALSE},
        {DpSlaveBlock::User, {0x01, 0x00}, FALSE},
    };
    for (const BlockCase& c : cases) {
        CModul0 m;
        // A valid block is put in first, so that a refusal can be seen to leave the old contents
        // and not an empty block.
        const std::vector<BYTE> before{0x00, 0x03, 0xEE};
        const std::vector<BYTE> header(16, 9);
        ASSERT_TRUE(m.SetDpSlaveBlock(c.block, c.block == DpSlaveBlock::Header ? header : before));
        // Taken as a copy and not as a reference, since the next call may change the block it
        // would refer to.
        const std::vector<BYTE> kept = m.GetDpSlaveBlock(c.block);
        EXPECT_EQ(m.SetDpSlaveBlock(c.block, c.bytes), c.accepted) << int(c.block) << ", " << c.bytes.size() << " bytes";
        EXPECT_EQ(m.GetDpSlaveBlock(c.block), c.accepted ? c.bytes : kept);
    }

    CModul0 m;
    ASSERT_TRUE(m.SetDpSlaveBlock(DpSlaveBlock::User, {0x00, 0x02}));
    EXPECT_TRUE(m.SetDpSlaveBlock(DpSlaveBlock::User, {})) << "an empty vector removes the block";
    EXPECT_TRUE(m.GetDpSlaveBlock(DpSlaveBlock::User).empty());
    ASSERT_TRUE(m.SetDpSlaveBlock(DpSlaveBlock::Header, std::vector<BYTE>(16, 0)));
    ASSERT_TRUE(m.SetDpSlaveBlock(DpSlaveBlock::Cfg, {0x00, 0x02}));
    // Frees the header and the length-word blocks in one go; afterwards they read as absent, just
    // like in a new unit.
    m.FreeDpSlaveBlocks();
    EXPECT_TRUE(m.GetDpSlaveBlock(DpSlaveBlock::Header).empty());
    EXPECT_TRUE(m.GetDpSlaveBlock(DpSlaveBlock::Cfg).empty());
}

// ---- dialogs -------------------------------------------------------------------------------

class RecordingDialogs : public model::ICommUnitDialogs {
public:
    // The pointers are written down as 1 or 0 and not followed, because the test passes made-up
    // addresses. The unit's TAG proves that the right object arrived.
    void ShowStatus(CWnd* pView, BYTE* receiveBuffer, CModul0& commUnit) override {
        calls.push_back("status " + Str(pView != nullptr) + Str(receiveBuffer != nullptr) + " " + Str(commUnit.GetTagNo()));
    }
    // The open mark is recorded during the call, since it is gone again by the time the test could
    // look at it.
    void EditCommUnit(CWnd* pParent, CModulList* pStation, CModul0& commUnit, int focus, BOOL editable) override {
        calls.push_back("edit " + Str(pParent != nullptr) + Str(pStation != nullptr) + " " + Str(commUnit.GetTagNo()) +
                        " focus " + Str(focus) + " editable " + Str(editable) + " open " + Str(commUnit.IsDialogOpen()));
    }
    std::vector<std::string> calls;

private:
    // Installs the object for as long as it lives. It is declared after `calls`, so the list
    // exists before a call can arrive and until the installation has ended.
    plat::ScopedInstall<model::ICommUnitDialogs> m_install{model::g_commUnitDialogs, this};
};

TEST_F(Modul0Test, DialogsOpenThroughTheInstalledDialogLayer) {
    CModul0 m;
    m.SetTagNo("K1");
    // These addresses are compared with null and not followed, so no window or station has to be
    // built. Anything that used them as objects would crash the test.
    auto* parent = reinterpret_cast<CWnd*>(0x10);
    auto* station = reinterpret_cast<CModulList*>(0x20);
    BYTE buffer[8] = {};

    // Nothing is installed: nothing opens and the mark does not stay.
    m.EditModulData(parent, nullptr, station, &m, nullptr, 1);
    m.ShowSignalStatus(parent, buffer, nullptr);
    EXPECT_FALSE(m.IsDialogOpen());

    RecordingDialogs dialogs;
    // The last argument arrives as the focus, 3. The entry says "open 1" while the mark reads
    // FALSE after the call, so it is set around the dialog and taken back when the dialog returns.
    m.EditModulData(parent, parent, station, nullptr, nullptr, 3);
    m.ShowSignalStatus(parent, buffer, nullptr);
    EXPECT_FALSE(m.IsDialogOpen());
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"edit 11 K1 focus 3 editable 1 open 1", "status 11 K1"}));
}

}  // namespace
