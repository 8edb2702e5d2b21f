// The TAG a module's variant gives: while the TAG is still the class's default designation it
// follows the variant; a TAG an earlier variant gave stays, as a user's does, whether SetTyp or
// an uploaded section 0 changes the variant.

#include <algorithm>
#include <vector>

#include "model/ModulFactory.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

class FamilyTagTest : public switchamp::SwitchAmpFixture {};

// Section 0 of the module in the slot that holds the TAG and reports the type code (thousands and
// hundreds in BCD, then the rest).
std::vector<BYTE> Section0Of(int slot, const CString& tag, int code) {
    std::vector<BYTE> bytes(64, 0);
    bytes[0] = BYTE(slot);
    std::copy(tag.GetString(), tag.GetString() + tag.GetLength(), bytes.begin() + 2);
    bytes[34] = BYTE((code / 1000) << 4 | (code / 100 % 10));
    bytes[35] = BYTE(code % 100);
    return bytes;
}

TEST_F(FamilyTagTest, OnlyTheDefaultDesignationFollowsTheVariant) {
    struct Case {
        std::vector<int> codes;  // the factory's code, then the SetTyp codes
        const char* tag;
    };
    const Case cases[] = {
        // switch amplifiers
        {{1102, 1002, 1102}, "Qel-1002"},
        {{1101, 1201}, "Zun-1201"},
        // counter
        {{1203, 1003}, "Zun-1203"},
        {{1103, 1203}, "Zun-1203"},
        // transmitter supplies
        {{3101, 3102, 3103}, "Qel-3102"},
        {{3101, 3102}, "Qel-3102"},
        {{3105, 3204, 3105}, "Zun-3204"},
        // output isolators
        {{4101, 4201, 4203}, "Zun-4201"},
        {{4105, 4104, 4105}, "Qel-4104"},
        // temperature converters
        {{5101, 5001, 5101}, "Qel-5001"},
        {{5101, 5201}, "Zun-5201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.front());
        std::unique_ptr<CModul> m(model::BuildModul(c.codes.front()));
        ASSERT_NE(m, nullptr);
        for (size_t i = 1; i < c.codes.size(); ++i) m->SetTyp(WORD(c.codes[i]));
        EXPECT_EQ(m->GetTagNo(), c.tag);
    }
}

// An uploaded section 0 re-types the module: the designation of an earlier variant the device
// holds stays, the default one follows.
TEST_F(FamilyTagTest, AnUploadedVariantKeepsAnEarlierVariantsTag) {
    struct Case {
        int code;
        int before;  // SetTyp before the upload (0: none)
        int uploaded;
        WORD stored;
        const char* tag;
    };
    const Case cases[] = {
        {3101, 3102, 3103, 3103, "Qel-3102"},
        {3101, 0, 3103, 3103, "Qel-3103"},
        {1102, 1002, 1102, 1102, "Qel-1002"},
        {4101, 4201, 4203, 4103, "Zun-4201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<CModul> m(model::BuildModul(c.code));
        ASSERT_NE(m, nullptr);
        m->SetSlot(4);
        if (c.before != 0) m->SetTyp(WORD(c.before));
        const std::vector<BYTE> section = Section0Of(4, m->GetTagNo(), c.uploaded);
        ASSERT_EQ(m->TakeUploadedSection(0, section.data(), int(section.size())), S_OK);
        EXPECT_EQ(m->GetTyp(), c.stored);
        EXPECT_EQ(m->GetTagNo(), c.tag);
    }
}

}  // namespace
