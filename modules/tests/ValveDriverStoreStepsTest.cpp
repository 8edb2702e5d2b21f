// The valve driver's deletion order: its first channel's items before their groups, the other
// channels' groups first, as the switch amplifiers do.

#include "modules/tests/StoreStepsTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using storesteps::Unmarked;

// Writes a module into the recording store, deletes it again and compares the journaled deletion
// steps with the expected order, channel by channel. The switch amplifier 1102 runs beside the
// valve driver 2101 as the contrast: it takes groups first on both channels compared, so the two
// orders differ at channel 0 alone.
class ValveDriverStoreStepsTest : public storesteps::Journaled<switchamp::SwitchAmpFixture> {};

TEST_F(ValveDriverStoreStepsTest, FirstChannelItemsGoBeforeTheirGroups) {
    struct Case {
        int code;
        const char* value;
        const char* fault;
        bool itemsFirst;
    };
    const Case cases[] = {{2101, "_DO_", "_DI_LFOUT_", true}, {1102, "_DI_", "_DI_LF", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = Build(c.code, 3);
        ASSERT_EQ(m->DTMWriteModul(InstanceId(), Context()), S_OK);
        // Drops the steps of the write, so that positions count from the deletion's first step.
        Store().ClearJournal();
        m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
        const auto steps = Unmarked(Steps({"DeleteParameter", "DeleteGroup"}, "M03Module_GR"));
        // Stops the test before the iterators below could run past the end: channel 1 is read from
        // step 19 to 24.
        ASSERT_GE(steps.size(), 1u + 2 * 18u);
        for (int ch = 0; ch < 2; ++ch) {
            const std::string n = std::to_string(ch);
            // The valve driver's first channel is its output; the others are inputs.
            const std::string value = std::string("M03") + (ch == 0 ? c.value : "_DI_") + n;
            const std::string fault = std::string("M03") + (ch == 0 ? c.fault : "_DI_LF") + n;
            std::vector<std::string> groups = {"DeleteGroup " + value + "_GR", "DeleteGroup " + fault + "_GR"};
            std::vector<std::string> items = {"DeleteParameter " + value, "DeleteParameter " + fault};
            std::vector<std::string> expected = c.itemsFirst && ch == 0 ? storesteps::Joined({items, groups})
                                                                        : storesteps::Joined({groups, items});
            expected.push_back("DeleteParameter M03Ch_" + n + "_INV");
            expected.push_back("DeleteParameter M03Ch_" + n + "_NUM");
            // One step comes before the channels and each channel takes 18, so channel 1 starts at
            // 1 + 18 = 19. The first 6 of the 18 are compared.
            const auto at = steps.begin() + 1 + 18 * ch;
            EXPECT_EQ(std::vector<std::string>(at, at + 6), expected) << ch;
        }
    }
}

}  // namespace
