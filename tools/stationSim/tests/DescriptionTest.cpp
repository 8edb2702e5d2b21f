// The station description file: what it builds and the errors it names by line.
#include <gtest/gtest.h>

#include "tools/stationSim/StationSim.h"

namespace stationsim {
namespace {

// Feeds description texts to ParseDescription and checks the station specs, or the exact error
// text, that come back. The first test also passes the parsed stations to a Simulator, so a
// description is followed from text to a record that can be read. The second runs a table of
// faulty texts, each with the message expected for it.
TEST(Description, BuildsStationsWithTheirModules) {
    std::string error;
    // The text also covers the line forms: a comment of its own, a comment after a module, a blank
    // line and a line ending in CR LF.
    const auto stations = ParseDescription(
        "# two stations\n"
        "station 3 zun firmware 5.2A busy 4 tag TANK-3\n"
        "module 1 1201 sections 3\n"
        "module 2 1208 sections 9 width 2   # eight channels\n"
        "\n"
        "station 120 redundant variant 7 reconcile 0 restart 5\r\n"
        "module 48 6101\n",
        error);
    ASSERT_TRUE(stations.has_value()) << error;
    ASSERT_EQ(stations->size(), 2u);
    const StationSpec& a = (*stations)[0];
    EXPECT_EQ(a.address, 3);
    EXPECT_TRUE(a.zun);
    EXPECT_FALSE(a.redundant);
    // The minor version is read as hexadecimal: 5.2A gives 5 in the high byte and 0x2A in the low
    // one.
    EXPECT_EQ(a.firmware, 0x052A);
    EXPECT_EQ(a.busyReads, 4);
    EXPECT_EQ(a.tag, "TANK-3");
    ASSERT_EQ(a.modules.size(), 2u);
    EXPECT_EQ(a.modules[1].slot, 2);
    EXPECT_EQ(a.modules[1].typeCode, 1208);
    EXPECT_EQ(a.modules[1].sections, 9);
    EXPECT_EQ(a.modules[1].width, 2);
    const StationSpec& b = (*stations)[1];
    EXPECT_TRUE(b.redundant);
    EXPECT_FALSE(b.zun);
    EXPECT_EQ(b.variant, 7);
    EXPECT_EQ(b.reconcileReads, 0);
    EXPECT_EQ(b.restartReads, 5);
    ASSERT_EQ(b.modules.size(), 1u);
    EXPECT_EQ(b.modules[0].sections, 4) << "default";

    Simulator sim;
    for (const StationSpec& st : *stations) EXPECT_TRUE(sim.AddStation(st));
    // The redundant unit of station 120 answers at 0x80 | 120 = 0xF8.
    EXPECT_TRUE(sim.HasUnit(0x80 | 120));
    // Record 101 holds one word per slot, so index 2 starts at the word of the module on slot 2.
    EXPECT_EQ(sim.GetRecord(3, 101, 2)->at(0), 0x18);
}

TEST(Description, NamesTheLineOfAnError) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"module 1 1101\n", "1: \"module\" before the first \"station\""},
        {"station 0\n", "1: station address 1 to 120 expected"},
        {"station 121\n", "1: station address 1 to 120 expected"},
        {"station 1\nmodule 49 1101\n", "2: module slot 1 to 48 and type code expected"},
        {"station 1\nmodule 1 11x1\n", "2: module slot 1 to 48 and type code expected"},
        {"station 1\nmodule 1 1101 sections 65\n", "2: bad module option \"sections 65\""},
        {"station 1\nmodule 1 1101 width\n", "2: \"width\" needs a value"},
        {"station 1 firmware 6\n", "1: bad firmware version \"6\""},
        {"station 1 firmware 16.00\n", "1: bad firmware version \"16.00\""},
        {"station 1 busy -1\n", "1: bad value for \"busy\": \"-1\""},
        {"station 1 tag\n", "1: \"tag\" needs a value"},
        {"station 1\nslot 1\n", "2: unknown keyword \"slot\""},
        {"# nothing\n", "no station"},
    };
    // Messages are compared in full, line number included. The text without a station is an error
    // of the whole file and carries no number.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDescription(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace stationsim
