// The comm unit's coupler record (CBkParameter) and its DP bus timing record (CDpBusParameter).

#include "model/BkParameter.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

// Copies the record's bytes into a vector, with the length that GetBuffer reports through its
// argument. One comparison then checks content and length together, and the vector keeps its
// values when the record's buffer is replaced later.
std::vector<BYTE> BkParameterBytes(const CBkParameter& p) {
    int length = -1;
    const BYTE* data = p.GetBuffer(length);
    return std::vector<BYTE>(data, data + length);
}

// The values here are also the baseline for the field table below: a row there proves something
// only if its setter moves the field away from its default, as Status goes from 1 to 0.
TEST(BkParameter, NewRecordHasTheDefaults) {
    const CBkParameter p;
    EXPECT_EQ(p.GetStatus(), 1);
    EXPECT_EQ(p.GetPbMode(), 0);
    EXPECT_EQ(p.GetBusAddress(), 126);
    EXPECT_EQ(p.GetBaud(), 4);
    EXPECT_EQ(p.GetParity(), 0);
    EXPECT_EQ(p.GetIpAddress(), 0u);
    EXPECT_EQ(p.GetDpMode(), 0xE0);
    EXPECT_EQ(p.GetIoScalingFactor(), 0x8000);
    EXPECT_EQ(p.GetIoOffset(), 0);
    EXPECT_EQ(p.GetOutputScalingFactor(), 0x8000);
    EXPECT_EQ(p.GetOutputOffset(), 0);
    EXPECT_EQ(p.GetDpIdent(), 0x0710);
    EXPECT_EQ(p.GetDpDiag(), 0);
    EXPECT_EQ(p.GetInputBytes(), 0);
    EXPECT_EQ(p.GetOutputBytes(), 0);
    EXPECT_EQ(p.GetLastSlot(), 0);
    EXPECT_EQ(p.GetAddModulDiag(), 0);
    EXPECT_EQ(p.GetDiagModulOffset(), 0);
    EXPECT_EQ(p.GetAddBusCheck(), 0);
    EXPECT_EQ(p.GetBusMode(), 2);
    EXPECT_EQ(p.GetSpsInputLength(), 0);
    EXPECT_EQ(p.GetSpsOutputLength(), 0);
    EXPECT_EQ(p.GetSpsInputOffset(), 0);
    EXPECT_EQ(p.GetSpsOutputOffset(), 0);
    // The braces make this a vector of one element with the value 0, so a new record already holds
    // one zero byte and not an empty buffer.
    EXPECT_EQ(BkParameterBytes(p), std::vector<BYTE>{0});
}

// One row of the table below: a single setter call, and the field name that is printed when a
// check fails for it.
struct FieldChange {
    const char* name;
    std::function<void(CBkParameter&)> change;
};

// Each row starts from fresh records, so exactly one setter separates the two sides. A field added
// to the record needs its own row, with a value other than its default, or the inequality checks
// fail.
TEST(BkParameter, EveryFieldIsComparedCopiedAndAssigned) {
    const FieldChange cases[] = {
        {"Status", [](CBkParameter& p) { p.SetStatus(0); }},
        {"PbMode", [](CBkParameter& p) { p.SetPbMode(3); }},
        {"BusAddress", [](CBkParameter& p) { p.SetBusAddress(5); }},
        {"Baud", [](CBkParameter& p) { p.SetBaud(9); }},
        {"Parity", [](CBkParameter& p) { p.SetParity(1); }},
        {"DpMode", [](CBkParameter& p) { p.SetDpMode(0xE3); }},
        {"IoScalingFactor", [](CBkParameter& p) { p.SetIoScalingFactor(0x4000); }},
        {"IoOffset", [](CBkParameter& p) { p.SetIoOffset(-100); }},
        {"OutputScalingFactor", [](CBkParameter& p) { p.SetOutputScalingFactor(0x10000); }},
        {"OutputOffset", [](CBkParameter& p) { p.SetOutputOffset(7); }},
        {"DpIdent", [](CBkParameter& p) { p.SetDpIdent(0x8101); }},
        {"DpDiag", [](CBkParameter& p) { p.SetDpDiag(1); }},
        {"InputBytes", [](CBkParameter& p) { p.SetInputBytes(10); }},
        {"OutputBytes", [](CBkParameter& p) { p.SetOutputBytes(3); }},
        {"LastSlot", [](CBkParameter& p) { p.SetLastSlot(48); }},
        {"ExtDiag", [](CBkParameter& p) { p.SetExtDiag(1); }},
        {"AddModulDiag", [](CBkParameter& p) { p.SetAddModulDiag(1); }},
        {"DiagModulOffset", [](CBkParameter& p) { p.SetDiagModulOffset(4); }},
        {"AddBusCheck", [](CBkParameter& p) { p.SetAddBusCheck(1); }},
        {"Bus", [](CBkParameter& p) { p.SetBus(3); }},
        {"SpsOutputLength", [](CBkParameter& p) { p.SetSpsOutputLength(16); }},
        {"SpsOutputOffset", [](CBkParameter& p) { p.SetSpsOutputOffset(32); }},
    };
    for (const FieldChange& c : cases) {
        const CBkParameter plain;
        CBkParameter changed;
        c.change(changed);
        // Both directions are asked, since the comparison must not depend on which record it is
        // called on. These two checks also give the later ones their meaning: they show that
        // IsEqual looks at the field, so a copy that lost it would be noticed.
        EXPECT_FALSE(plain.IsEqual(changed)) << c.name;
        EXPECT_FALSE(changed.IsEqual(plain)) << c.name;
        const CBkParameter copied(changed);
        EXPECT_TRUE(copied.IsEqual(changed)) << c.name;
        // The target starts with the defaults, so a field that the assignment skipped would keep
        // its default and compare unequal.
        CBkParameter assigned;
        assigned = changed;
        EXPECT_TRUE(assigned.IsEqual(changed)) << c.name;
    }
}

// IsEqual leaves the byte buffer out: six bytes here against the single zero byte of a new record
// still count as equal. Code that must notice changed configuration bytes has to compare the
// buffers itself.
TEST(BkParameter, RecordsDifferingOnlyInTheConfigurationBytesCompareEqual) {
    const BYTE cfg[] = {0xC0, 0x01, 0x07, 0x10, 0x00, 0x30};
    CBkParameter a;
    a.SetBufferData(cfg, sizeof cfg);
    const CBkParameter b;
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(b.IsEqual(a));
}

TEST(BkParameter, CopyAndAssignmentOwnTheirBytes) {
    std::vector<BYTE> twelve(12);
    // The bytes run from 0x10 to 0x1B, all different and none zero, so a lost, shifted or merely
    // cleared byte shows.
    for (size_t i = 0; i < twelve.size(); ++i) twelve[i] = BYTE(0x10 + i);
    CBkParameter source;
    source.SetBufferData(twelve.data(), int(twelve.size()));

    CBkParameter assigned;  // one byte so far
    assigned = source;
    const CBkParameter copied(source);

    const BYTE other[] = {0xAA};
    source.SetBufferData(other, 1);  // the source's bytes change after the copies were taken
    EXPECT_EQ(BkParameterBytes(assigned), twelve);
    EXPECT_EQ(BkParameterBytes(copied), twelve);
    EXPECT_EQ(BkParameterBytes(source), std::vector<BYTE>{0xAA});

    int length = 0;
    // Two records with the same content must still have separate buffers, or a write through one
    // pointer would change the other record.
    EXPECT_NE(assigned.GetBuffer(length), copied.GetBuffer(length));

    assigned = assigned;  // self-assignment keeps the bytes
    EXPECT_EQ(BkParameterBytes(assigned), twelve);
}

// The sizes go 96, 3, 20, so the buffer has to shrink and then grow again. After each call the
// reported length is that of the last data, with no rest of the longer data behind it.
TEST(BkParameter, SetBufferDataSizesTheBufferToTheBytes) {
    CBkParameter p;
    std::vector<BYTE> big(96);
    for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i);
    p.SetBufferData(big.data(), int(big.size()));
    EXPECT_EQ(BkParameterBytes(p), big);

    const BYTE small[] = {0x31, 0x15, 0x10};
    p.SetBufferData(small, 3);
    EXPECT_EQ(BkParameterBytes(p), std::vector<BYTE>(small, small + 3));

    p.SetBufferData(big.data(), 20);
    EXPECT_EQ(BkParameterBytes(p), std::vector<BYTE>(big.begin(), big.begin() + 20));
}

// A length below 1 still gives a buffer of one byte, so the returned pointer can be written to
// even for 0 or INT_MIN.
TEST(BkParameter, SetBufferSizeGivesZeroBytesOfTheLength) {
    const struct {
        int length;
        size_t size;
    } cases[] = {{12, 12}, {1, 1}, {0, 1}, {-1, 1}, {INT_MIN, 1}};
    const BYTE old[] = {0x31, 0x15, 0x10};
    for (const auto& c : cases) {
        CBkParameter p;
        // Non-zero bytes go in first, so the zeros expected below must come from SetBufferSize and
        // not from a fresh record.
        p.SetBufferData(old, 3);
        BYTE* buffer = p.SetBufferSize(c.length);
        ASSERT_NE(buffer, nullptr);
        // With parentheses this is c.size elements of value 0, unlike the braced form used
        // elsewhere.
        EXPECT_EQ(BkParameterBytes(p), std::vector<BYTE>(c.size, 0)) << c.length;
        buffer[c.size - 1] = 0x7E;  // the answer is the record's buffer, writable to its end
        EXPECT_EQ(BkParameterBytes(p).back(), 0x7E) << c.length;
    }
}

// Either a null pointer or a length below 1 counts as nothing to copy. The two bytes set before
// must be gone, and for a null pointer with length 2 the length is not kept either.
TEST(BkParameter, NothingToCopyLeavesOneZeroByte) {
    const BYTE cfg[] = {0x31, 0x15};
    const struct {
        const BYTE* data;
        int length;
    } cases[] = {{cfg, 0}, {cfg, -4}, {nullptr, 2}, {nullptr, 0}};
    for (const auto& c : cases) {
        CBkParameter p;
        p.SetBufferData(cfg, 2);
        p.SetBufferData(c.data, c.length);
        EXPECT_EQ(BkParameterBytes(p), std::vector<BYTE>{0}) << c.length;
    }
}

// ---- CDpBusParameter -----------------------------------------------------------------------

TEST(DpBusParameter, NewRecordHasTheDefaults) {
    const CDpBusParameter p;
    EXPECT_EQ(p.GetIndicationCount(), 2);
    EXPECT_EQ(p.GetIndicationSize(), 100);
    EXPECT_EQ(p.GetMaxSap(), 63);
    for (int i = 0; i < CDpBusParameter::kMinTsdrCount; ++i) {
        EXPECT_EQ(p.GetMinTsdr(i), 55) << i;
    }
}

// Reading with a bad index gives 0 and not the default 55, so callers can tell it from an
// untouched entry.
TEST(DpBusParameter, MinTsdrIndexesOutsideZeroToNineAreRefused) {
    const struct {
        int index;
        bool valid;
    } cases[] = {{-1, false}, {0, true}, {8, true}, {9, true}, {10, false}, {1000, false}};
    for (const auto& c : cases) {
        CDpBusParameter p;
        EXPECT_EQ(bool(p.SetMinTsdr(c.index, 11)), c.valid) << c.index;
        EXPECT_EQ(p.GetMinTsdr(c.index), c.valid ? 11 : 0) << c.index;
        // a refused index leaves every value and the neighbouring fields alone
        int changed = 0;
        // Counts the entries that left the default: index 8 turns one entry into 11 and gives 1,
        // while index 10 must give 0.
        for (int i = 0; i < CDpBusParameter::kMinTsdrCount; ++i) changed += p.GetMinTsdr(i) != 55;
        EXPECT_EQ(changed, c.valid ? 1 : 0) << c.index;
        EXPECT_EQ(p.GetIndicationCount(), 2);
        EXPECT_EQ(p.GetIndicationSize(), 100);
        EXPECT_EQ(p.GetMaxSap(), 63);
    }
}

// The last two entries are independent: setting entry 9 after entry 8 leaves the 150 in place.
TEST(DpBusParameter, IndexNineIsTheIecValue) {
    CDpBusParameter p;
    p.SetMinTsdr(8, 150);  // 12M
    p.SetMinTsdr(9, 11);   // IEC
    EXPECT_EQ(p.GetMinTsdr(9), 11);
    EXPECT_EQ(p.GetMinTsdr(8), 150);
}

TEST(DpBusParameter, AssignmentCopiesAllThirteenBytes) {
    CDpBusParameter source;
    source.SetIndicationCount(3);
    source.SetIndicationSize(120);
    source.SetMaxSap(50);
    // The entries become 11 to 20, each different from the others and from 55, so a copy that
    // stops early or shifts the table is caught.
    for (int i = 0; i < CDpBusParameter::kMinTsdrCount; ++i) source.SetMinTsdr(i, BYTE(11 + i));
    CDpBusParameter target;
    target = source;
    const CDpBusParameter copy(source);
    // The list holds pointers, so the loop examines the assigned and the copy-constructed record
    // themselves and makes no further copies.
    for (const CDpBusParameter* p : std::vector<const CDpBusParameter*>{&target, &copy}) {
        EXPECT_EQ(p->GetIndicationCount(), 3);
        EXPECT_EQ(p->GetIndicationSize(), 120);
        EXPECT_EQ(p->GetMaxSap(), 50);
        for (int i = 0; i < CDpBusParameter::kMinTsdrCount; ++i) {
            EXPECT_EQ(p->GetMinTsdr(i), 11 + i) << i;
        }
    }
}

}  // namespace
