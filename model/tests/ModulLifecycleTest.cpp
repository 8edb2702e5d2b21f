// CModul: construction, copy, AssignBase, status bits, Runswap marks, the parameter object and
// the base behaviour of the virtual operations.
#include <functional>
#include <string>

#include "model/tests/ModulTestSupport.h"
#include "platform/base/NumberText.h"

namespace modultest {
namespace {

// Every getter's result becomes text through one of these overloads, so rows of different types
// fit one table and one string comparison. Integers and BOOL widen to long long, which turns TRUE
// into "1" and makes "0" and "1" usable as fixed reset values.
std::string Str(long long v) { return std::to_string(v); }
std::string Str(const CString& s) { return s.Str(); }
// The four edges are joined as they are stored, without normalising: left 1, top -2, right 3,
// bottom -4 reads "1,-2,3,-4".
std::string Str(const CRect& r) {
    return Str(r.left) + "," + Str(r.top) + "," + Str(r.right) + "," + Str(r.bottom);
}

// A field of CModul: how the test gives the source a non-default value, how it is read, and
// what a copy holds: the source's value (copied) or a fixed one (reset).
struct Field {
    const char* name;
    // Runs on the source module after the setters of the rows above it, so a setter must not undo
    // what an earlier row has set.
    std::function<void(CTestModul&)> set;
    std::function<std::string(CTestModul&)> get;
    const char* reset;  // nullptr: copied
};

// The copy test and the AssignBase test share this table. Both apply all rows to one module, which
// is why the two Runswap rows write the same word 0x0305: its low byte gives the delete marks 5,
// its high byte the insert marks 3. The AssignBase test picks out "slot", "firmware major" and
// "rectangle" by name, so renaming one of these rows means changing that test too.
std::vector<Field> Fields() {
    return {
        {"slot", [](CTestModul& m) { m.SetSlot(7); }, [](CTestModul& m) { return Str(m.GetSlot()); }, nullptr},
        {"TAG", [](CTestModul& m) { m.SetTagNo("TIC-4711"); }, [](CTestModul& m) { return Str(m.GetTagNo()); }, nullptr},
        {"model name", [](CTestModul& m) { m.SetModelName("Qel-1101"); },
         [](CTestModul& m) { return Str(m.GetModelName()); }, nullptr},
        {"description", [](CTestModul& m) { m.SetDeviceDescription("Switch Amplifier, Ex, 2 Ch "); },
         [](CTestModul& m) { return Str(m.GetDeviceDescription()); }, nullptr},
        {"device", [](CTestModul& m) { m.SetDevice("1101"); }, [](CTestModul& m) { return Str(m.GetDevice()); }, nullptr},
        {"state", [](CTestModul& m) { m.SetState(2); }, [](CTestModul& m) { return Str(m.GetState()); }, nullptr},
        {"modified", [](CTestModul& m) { m.ClearModified(); }, [](CTestModul& m) { return Str(m.IsModified()); }, "1"},
        {"selected", [](CTestModul& m) { m.SetSelected(TRUE); }, [](CTestModul& m) { return Str(m.IsSelected()); }, "0"},
        {"active", [](CTestModul& m) { m.SetActive(FALSE); }, [](CTestModul& m) { return Str(m.IsActive()); }, nullptr},
        {"HART", [](CTestModul& m) { m.SetHartCapable(); }, [](CTestModul& m) { return Str(m.IsHartCapable()); }, nullptr},
        {"Ex", [](CTestModul& m) { m.ClearEx(); }, [](CTestModul& m) { return Str(m.IsEx()); }, nullptr},
        {"channel state bits", [](CTestModul& m) { m.SetChannelStateBits(0x2F00); },
         [](CTestModul& m) { return Str(m.GetChannelStateBits()); }, "0"},
        {"redundant unit", [](CTestModul& m) { m.SetIsRedundant(TRUE); },
         [](CTestModul& m) { return Str(m.IsRedundant()); }, nullptr},
        {"kind text", [](CTestModul& m) { m.SetKindText("switch amplifier 2-channels"); },
         [](CTestModul& m) { return Str(m.GetKindText()); }, nullptr},
        {"Runswap delete", [](CTestModul& m) { m.SetRunswapStatus(0x0305); },
         [](CTestModul& m) { return Str(m.RunswapDelete()); }, nullptr},
        {"Runswap insert", [](CTestModul& m) { m.SetRunswapStatus(0x0305); },
         [](CTestModul& m) { return Str(m.RunswapInsert()); }, nullptr},
        {"PIC version", [](CTestModul& m) { m.SetPicVersion("01.02"); },
         [](CTestModul& m) { return Str(m.GetPicVersion()); }, nullptr},
        {"firmware version", [](CTestModul& m) { m.SetFirmwareVersion("06.12"); },
         [](CTestModul& m) { return Str(m.GetFirmwareVersion()); }, nullptr},
        {"file version", [](CTestModul& m) { m.SetFileVersion("S6.5"); },
         [](CTestModul& m) { return Str(m.GetFileVersion()); }, nullptr},
        {"version 2", [](CTestModul& m) { m.SetVersionText2("x"); },
         [](CTestModul& m) { return Str(m.GetVersionText2()); }, nullptr},
        {"layout", [](CTestModul& m) { m.SetLayout(0x8302); }, [](CTestModul& m) { return Str(m.GetLayout()); }, "0"},
        {"power 5.4 V", [](CTestModul& m) { m.SetPower5V4(1.25f); },
         [](CTestModul& m) { return plat::FormatDouble("%f", m.GetPower5V4()); }, "0.000000"},
        {"power 12 V", [](CTestModul& m) { m.SetPower12V(0.5f); },
         [](CTestModul& m) { return plat::FormatDouble("%f", m.GetPower12V()); }, "0.000000"},
        {"dialog open", [](CTestModul& m) { m.SetDialogOpen(); }, [](CTestModul& m) { return Str(m.IsDialogOpen()); }, "0"},
        {"data locked", [](CTestModul& m) { m.AddDataLocked(1); }, [](CTestModul& m) { return Str(m.GetDataLocked()); }, nullptr},
        {"type ids", [](CTestModul& m) { m.SetTypeIds(0x1211); },
         [](CTestModul& m) { return Str(m.GetDeviceTypeId()) + "/" + Str(m.GetConfTypeId()); }, "0/0"},
        {"status word 1", [](CTestModul& m) { m.SetStatusWord1(0x8000); },
         [](CTestModul& m) { return Str(m.GetStatusBits(0, 1)); }, "0"},
        {"status word 2", [](CTestModul& m) { m.SetStatusWord2(0x1234); },
         [](CTestModul& m) { return Str(m.GetStatusBits(0, 2)); }, "0"},
        {"Zun", [](CTestModul& m) { m.SetZun(TRUE); }, [](CTestModul& m) { return Str(m.IsZun()); }, nullptr},
        {"width", [](CTestModul& m) { m.SetWidth(2); }, [](CTestModul& m) { return Str(m.GetWidth()); }, "1"},
        {"rectangle", [](CTestModul& m) { m.SetRect(1, -2, 3, -4); }, [](CTestModul& m) { return Str(m.GetRect()); }, nullptr},
        {"type code", [](CTestModul& m) { m.SetTypeCode(3101, "3101"); }, [](CTestModul& m) { return Str(m.GetTyp()); }, nullptr},
        {"section count", [](CTestModul& m) { m.SetSectionCount(9); },
         [](CTestModul& m) { return Str(m.GetSectionCount()); }, "0"},
        {"map offset in", [](CTestModul& m) { m.SetMapOffsetIn(65); },
         [](CTestModul& m) { return Str(m.GetMapOffsetIn()); }, nullptr},
        {"map offset out", [](CTestModul& m) { m.SetMapOffsetOut(3); },
         [](CTestModul& m) { return Str(m.GetModbusAdressOut()); }, nullptr},
        {"redundant station", [](CTestModul& m) { m.SetRedundantStation(0x10); },
         [](CTestModul& m) { return Str(m.RedundantStation()); }, "0"},
        {"firmware major", [](CTestModul& m) { m.SetFwMajor(6); }, [](CTestModul& m) { return Str(m.GetFwMajor()); }, nullptr},
        {"data read", [](CTestModul& m) { m.SetDataRead(TRUE); }, [](CTestModul& m) { return Str(m.DataRead()); }, "0"},
        {"terminal texts", [](CTestModul& m) { m.GetTerminalTexts().Add("1"); m.GetCableName().Add("W1"); },
         [](CTestModul& m) {
             // Five array sizes are added up. The setter puts one entry into two of the arrays, so
             // the source reads "2"; a size can't be negative, so "0" in the copy proves that all
             // five are empty.
             return Str(m.GetTerminalTexts().GetSize() + m.GetCableFrom().GetSize() + m.GetCableName().GetSize() +
                        m.GetCableDescription().GetSize() + m.GetWireNo().GetSize());
         },
         "0"},
    };
}

using ModulLifecycleTest = ModulTest;

// All setters run before the copy is made, so one copy construction is checked against every row.
// A new member of CModul is covered here once it has a row in Fields().
TEST_F(ModulLifecycleTest, CopyKeepsOrResetsEachFieldAsTheModelSays) {
    CTestModul src;
    for (const Field& f : Fields()) f.set(src);
    CTestModul copy(src);
    for (const Field& f : Fields()) {
        // A copied field is compared with what the source reports now, after the copy, so a copy
        // that altered its source could show up as a difference too. A reset field is compared
        // with the fixed text of its row.
        const std::string expected = f.reset ? f.reset : f.get(src);
        EXPECT_EQ(f.get(copy), expected) << f.name << (f.reset ? " (reset)" : " (copied)");
        if (!f.reset) {
            // A copied field must differ from a fresh module's, or the row proves nothing.
            CTestModul fresh;
            EXPECT_NE(f.get(fresh), expected) << f.name;
        }
    }
    // This check has to stand beside the next one: a null pointer in the copy would also differ
    // from the source's pointer and pass there.
    EXPECT_NE(copy.GetParameterObject(), nullptr);
    EXPECT_NE(copy.GetParameterObject(), src.GetParameterObject()) << "a copy has a parameter object of its own";
}

// Three modules are needed: the source with every field set, the target that receives it, and an
// untouched one for comparison. Slot 7 and firmware major 6 must arrive in the target, while the
// other fields must still read as in the untouched module.
TEST_F(ModulLifecycleTest, AssignBaseTakesOnlySlotAndFirmwareMajor) {
    CTestModul src;
    for (const Field& f : Fields()) f.set(src);
    CTestModul target;
    CTestModul fresh;
    target.AssignBase(src);
    for (const Field& f : Fields()) {
        // The name is turned into a std::string because == on two const char pointers would
        // compare addresses, not characters.
        const std::string name = f.name;
        if (name == "slot" || name == "firmware major") {
            EXPECT_EQ(f.get(target), f.get(src)) << name;
        } else if (name != "rectangle") {
            // The rectangle row is left out here because it is compared separately after the loop,
            // as a CRect.
            EXPECT_EQ(f.get(target), f.get(fresh)) << name;
        }
    }
    // The slot is taken as a number: the picture stays where the target was.
    EXPECT_EQ(target.GetRect(), fresh.GetRect());
}

TEST_F(ModulLifecycleTest, ConstructionDefaults) {
    CTestModul m;
    EXPECT_EQ(m.GetSlot(), 0);
    EXPECT_EQ(m.GetState(), 0);
    EXPECT_TRUE(m.IsModified());
    EXPECT_FALSE(m.IsSelected());
    EXPECT_TRUE(m.IsActive());
    EXPECT_FALSE(m.IsHartCapable());
    EXPECT_TRUE(m.IsEx());
    EXPECT_EQ(m.GetWidth(), 1);
    EXPECT_FALSE(m.IsDoubleWidth());
    EXPECT_EQ(m.GetFileVersion(), "S6.8");
    // The number is derived from the version text checked just above, so a new default text
    // changes both expectations.
    EXPECT_DOUBLE_EQ(m.GetFileVersionNumber(), 6.8);
    // IsRectNull demands that all four edges are 0; IsRectEmpty would also accept a rectangle that
    // has a position but no area.
    EXPECT_TRUE(m.GetRect().IsRectNull());
    EXPECT_NE(m.GetParameterObject(), nullptr);
    // A CTestModul reports the runtime class of CModul, so code that asks for the class name can't
    // tell the two apart.
    EXPECT_STREQ(m.GetRuntimeClass()->m_lpszClassName, "CModul");
    EXPECT_TRUE(m.IsKindOf(RUNTIME_CLASS(CModul)));
    EXPECT_TRUE(m.IsKindOf(RUNTIME_CLASS(CObject)));
}

// The mode acts at two moments. At construction it decides whether the insertion mark is set, and
// at each call of GetRunswapStatus it decides whether the marks are reported.
TEST_F(ModulLifecycleTest, RunswapModeDecidesTheInsertionMarkAndTheStatus) {
    app.SetRunswapEnabled(TRUE);
    CTestModul marked;
    EXPECT_EQ(marked.RunswapInsert(), 1);
    // The insert marks are the high byte of the status: mark 1 shifted left by 8 bits is 0x100.
    EXPECT_EQ(marked.GetRunswapStatus(), 0x100);

    app.SetRunswapEnabled(FALSE);
    CTestModul unmarked;
    EXPECT_EQ(unmarked.RunswapInsert(), 0);
    // The marks are stored although the mode is off. The value read after switching it on again,
    // 0x0203, shows that the mode hides the marks and doesn't erase them.
    marked.SetRunswapStatus(0x0203);
    EXPECT_EQ(marked.GetRunswapStatus(), 0) << "with the mode off the marks are not reported";
    app.SetRunswapEnabled(TRUE);
    EXPECT_EQ(marked.GetRunswapStatus(), 0x0203);
}

// The mode isn't switched on here, so the test depends on the fixture starting with it on; with
// the mode off GetRunswapStatus would answer 0.
TEST_F(ModulLifecycleTest, RunswapMarks) {
    CTestModul m;
    // 0xCD becomes the delete byte, 0x12 the insert byte, and 0xAB is dropped.
    m.SetRunswapStatus(0xAB12CD);  // only the two low bytes count
    EXPECT_EQ(m.RunswapDelete(), 0xCD);
    EXPECT_EQ(m.RunswapInsert(), 0x12);
    EXPECT_EQ(m.GetRunswapStatus(), 0x12CD);

    // The word is cleared first so that the bit calls below start from known marks. The first
    // argument of those calls is the new value of the bit, the second its number within the byte.
    m.SetRunswapStatus(0);
    m.SetRunswapDeleteBit(1, 0);
    m.SetRunswapDeleteBit(1, 3);
    m.SetRunswapInsertBit(1, 7);
    // Delete bits 0 and 3 give 0x09 and insert bit 7 gives 0x80 in the high byte, together 0x8009.
    EXPECT_EQ(m.GetRunswapStatus(), 0x8009);
    m.SetRunswapDeleteBit(0, 0);
    m.SetRunswapInsertBit(0, 7);
    // Clearing delete bit 0 and insert bit 7 leaves delete bit 3, which is 0x08.
    EXPECT_EQ(m.GetRunswapStatus(), 0x0008);
    // Bit numbers outside the word change nothing.
    m.SetRunswapDeleteBit(1, 32);
    m.SetRunswapInsertBit(1, -1);
    // Shifting a 32-bit value by 32 or by -1 is undefined in C++, so such numbers have to be
    // turned away before any shift is done.
    EXPECT_EQ(m.GetRunswapStatus(), 0x0008);
}

// The channel counts bin and ana go to the constructor, kind and index to GetStatusBits. The
// counts matter because they decide how many bits belong to one channel.
struct StatusCase {
    int bin, ana, kind, index;
    int expected;
};

TEST_F(ModulLifecycleTest, StatusBits) {
    // word 1 = 0x87654321, word 2 = 0x0FEDCBA9
    const StatusCase cases[] = {
        {8, 0, 3, 0, 0x1},  // binary: two bits per channel, 0..3 in word 1
        {8, 0, 3, 1, 0x0},
        {8, 0, 3, 2, 0x2},
        {8, 0, 3, 3, 0x0},
        {8, 0, 3, 4, 0x1},  // 4 and above in word 2 from bit 0
        {8, 0, 3, 5, 0x2},  // bits 2..3 of word 2
        {8, 0, 3, 7, 0x2},
        {8, 0, 3, 19, 0x0},  // bits 30..31
        {8, 0, 3, 20, 0},    // beyond the word: nothing
        {0, 4, 3, 0, 0x1},   // analog: four bits per channel, 0..2 in word 1
        {0, 4, 3, 2, 0x3},
        {0, 4, 3, 3, 0xA},  // 3 and above in word 2 from bit 4
        {0, 4, 3, 4, 0xB},
        {0, 4, 3, 9, 0x0},  // bits 28..31
        {0, 4, 3, 10, 0},
        {8, 0, 2, 1, int(0x87654321)},  // other kinds: index 1 word 1, any other index word 2
        {8, 0, 2, 0, 0x0FEDCBA9},
        {8, 0, 3, -1, 0x0FEDCBA9},
        {0, 4, 1, 5, 0x0FEDCBA9},
    };
    // With kind 3 the index picks a bit group. Binary index 5 starts at bit 2 * (5 - 4) = 2 of
    // word 2; the low byte 0xA9 is 10101001, so bits 2 and 3 give 2. Analog index 4 starts at bit
    // 4 * (4 - 2) = 8, where 0x0FEDCBA9 holds 0xB. Binary index 20 and analog index 10 would start
    // at bit 32 and give 0, but index -1 returns the whole of word 2.
    for (const StatusCase& c : cases) {
        CTestModul m(c.bin, c.ana);
        // 0x87654321 is too large for a signed 32-bit int, so the cast makes it a negative number
        // with the same bits.
        m.SetStatusWord1(int(0x87654321));
        m.SetStatusWord2(0x0FEDCBA9);
        EXPECT_EQ(m.GetStatusBits(c.kind, c.index), c.expected)
            << "bin " << c.bin << " kind " << c.kind << " index " << c.index;
    }
}

// The number is read after the leading S and ends at the first character that doesn't fit. It is a
// plain decimal: "S6.10x" gives 6.1, which is less than the 6.8 of "S6.8". Text without digits
// gives 0 and raises no error.
TEST_F(ModulLifecycleTest, FileVersionNumber) {
    const std::pair<const char*, double> cases[] = {
        {"S6.8", 6.8},
        {"S6.5", 6.5},
        {"S7", 7.0},
        {"S6.10x", 6.10},
        {"S", 0.0},
        {"", 0.0},
        {"Sabc", 0.0},
    };
    CTestModul m;
    for (const auto& [text, value] : cases) {
        m.SetFileVersion(text);
        EXPECT_DOUBLE_EQ(m.GetFileVersionNumber(), value) << text;
    }
}

// Two binary channels and one analog channel make 3, with two terminals for each, so 6. Index 2 is
// the last one.
TEST_F(ModulLifecycleTest, ChannelIndexAndCounts) {
    CTestModul m(2, 1);
    EXPECT_EQ(m.GetChannelCount(), 3);
    EXPECT_EQ(m.GetTerminalCount(), 6);
    EXPECT_EQ(m.GetChannelIndex(m.GetChannel(0)), 0);
    EXPECT_EQ(m.GetChannelIndex(m.GetChannel(2)), 2);
    // A channel outside the module gives -1, and so does null, so a caller must test the result
    // before using it as an index.
    CBinChannel stranger;
    EXPECT_EQ(m.GetChannelIndex(&stranger), -1);
    EXPECT_EQ(m.GetChannelIndex(nullptr), -1);
}

// These answers are what a module class inherits when it overrides nothing more than the encoding.
// Changing one of them in the base changes every class that relies on it.
TEST_F(ModulLifecycleTest, AClassOverridingOnlyEncodeAnswersTheBaseBehaviour) {
    CTestModul m;
    // A module built without channel counts has no channels, so asking for channel 0 gives null
    // and not an error.
    EXPECT_EQ(m.GetChannelCount(), 0);
    EXPECT_EQ(m.GetTerminalCount(), 0);
    EXPECT_EQ(m.GetChannel(0), nullptr);
    EXPECT_EQ(m.GetBackplaneMask(1), 255);
    EXPECT_EQ(m.GetLastMode(), -1);
    EXPECT_EQ(m.GetModuleTypeText(), "");
    EXPECT_EQ(m.GetRemark(), "");
    EXPECT_EQ(m.GetCable(), "");
    EXPECT_EQ(m.GetProjectName(), "");
    EXPECT_EQ(m.GetIoLength(), IoLength{});
    // The null arguments are harmless here because the base versions give their result without
    // reading through them.
    EXPECT_EQ(m.DecodeDataSection(0, nullptr), E_FAIL);
    IoLength offsets;
    // This base version answers E_NOTIMPL where the other database writers answer E_FAIL. FAILED()
    // is true for both, so code that needs to tell them apart must compare the exact value.
    EXPECT_EQ(m.DTMWriteCfgDataInDatabase(nullptr, nullptr, offsets), E_NOTIMPL);
    EXPECT_EQ(m.DTMWriteSharedDataAndGroupsInDatabase(nullptr, nullptr, nullptr, 0), E_FAIL);
    EXPECT_EQ(m.DTMWriteRunswapInDatabase(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(m.GetExportVersion(), 1);
    EXPECT_EQ(m.GetBkParameter1(), nullptr);
    EXPECT_EQ(m.GetBkParameter2(), nullptr);
    EXPECT_EQ(m.GetTerminalNumbers(), nullptr);
    EXPECT_FALSE(m.IsMultiChannel());
    EXPECT_TRUE(m.CheckParameter(0, 0));
    // The base accepts even the numbers -1 and 99, so a range check exists only where a class
    // brings its own.
    EXPECT_TRUE(m.CheckParameter(-1, 99));
    // The height goes in through a pointer, so both the returned value and the variable have to be
    // checked for being unchanged.
    int height = 420;
    EXPECT_EQ(m.GetPrintHeight(&height), 420);
    EXPECT_EQ(height, 420);
    EXPECT_EQ(m.GetRedundancy(), 0);
    m.SetTagNo("TAG 1");
    EXPECT_EQ(m.GetTagNo(), "TAG 1");
}

// Every property is first given a value other than its reset value, so a property that the reset
// forgets is noticed.
TEST_F(ModulLifecycleTest, ResetParameterObjectKeepsNameAndDefaultValue) {
    CTestModul m;
    IFdtParameter* p = m.GetParameterObject();
    p->Putm_name(_bstr_t("M03TagNo"));
    p->Putm_defaultValue(_variant_t("default"));
    p->Putm_value(_variant_t("value"));
    p->Putm_dataType(7);
    p->Putm_size(12);
    p->Putm_index(3);
    p->Putm_objectType(41);
    p->Putm_mandatory(VARIANT_TRUE);
    p->Putm_private(VARIANT_TRUE);
    p->Putm_protected(VARIANT_TRUE);
    p->Putm_locked(VARIANT_TRUE);

    // The pointer p was fetched before this call and is read after it, so the reset must clear the
    // existing object in place and not put a new one in the module.
    m.ResetParameterObject();
    EXPECT_STREQ(static_cast<const char*>(p->Getm_name()), "M03TagNo");
    // The type is still a string, which shows that the default value was not cleared together with
    // the current value.
    EXPECT_EQ(p->Getm_defaultValue().vt, VT_BSTR);
    const _variant_t value = p->Getm_value();
    // The value is reset to a 16-bit integer 0, not to an empty variant, so a reader can't use
    // VT_EMPTY to recognise a reset parameter.
    EXPECT_EQ(value.vt, VT_I2);
    EXPECT_EQ(value.iVal, 0);
    EXPECT_EQ(p->Getm_dataType(), 0);
    EXPECT_EQ(p->Getm_size(), 0);
    EXPECT_EQ(p->Getm_index(), 0);
    // Unlike the other numbers, the object type goes back to 0x10000 and not to 0.
    EXPECT_EQ(p->Getm_objectType(), 0x10000);
    EXPECT_EQ(p->Getm_mandatory(), VARIANT_FALSE);
    EXPECT_EQ(p->Getm_private(), VARIANT_FALSE);
    EXPECT_EQ(p->Getm_protected(), VARIANT_FALSE);
    EXPECT_EQ(p->Getm_locked(), VARIANT_FALSE);
}

// Without FdtModel no module can exist: the constructor throws the activation's HRESULT.
TEST(ModulWithoutFdtModel, ConstructionThrowsTheComError) {
    qz::testing::TempRegistry emptyRegistry;
    // Tests that ran earlier may have loaded the type library. Without clearing the cache, the
    // constructor could succeed in spite of the empty registry.
    plat::com::ResetTypeLibCache();
    // The exception is caught by hand because the test needs its HRESULT; EXPECT_THROW would check
    // just the type.
    try {
        CTestModul m;
        ADD_FAILURE() << "a module was built without FdtParameter";
    } catch (const _com_error& e) {
        EXPECT_TRUE(FAILED(e.Error()));
        EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG) << std::hex << e.Error();
    }
}

}  // namespace
}  // namespace modultest
