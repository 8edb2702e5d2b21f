// What a strict read answers, class by class, when the store has lost a value, holds a value of
// another type or one outside what the module can take: the code it ends with (or S_OK), the
// member it keeps, and the trace lines it writes (the store calls' and the read's own, up to
// level 7, without the line each successful single read writes). The list reads are refused, so
// every value is read on its own.

#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "modules/tests/StoreStepsTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

// One class and what its strict read meets.
struct Family {
    int code;
    const char* tag;  // the first channel's TAG parameter (null: none)
    bool tagEnds;     // a missing TAG ends a strict read too
    int ch1;          // the channel object that "Ch1" names
    int modeMax;      // the highest A-Mode
};
const Family kFamilies[] = {
    {1101, "TagNo. K1", false, 0, 2},  // two-channel switch amplifier
    {1102, "TagNo. K1", false, 0, 2},  // three-channel switch amplifier
    {1108, "TagNo. K1", true, 0, 2},   // eight-channel switch amplifier: nothing recreated
    {2105, "TagNo. K2", false, 1, 2},  // valve driver: Ch1 is the first feedback input
    {6101, "TagNo. K1", false, 0, 2},  // binary output, relay
    {6108, "TagNo. K1", false, 0, 2},  // binary output, active
    {6110, "TagNo. K1", false, 0, 2},  // four-channel active output
    {1103, nullptr, false, 0, 1},      // counter
    {3102, "TagNo. K1", false, 0, 2},  // transmitter supply, one channel
    {3105, "TagNo. K1", false, 0, 2},  // transmitter supply, four channels
    {4101, "TagNo. K1", false, 0, 2},  // output isolator, one channel
    {4105, "TagNo. K1", false, 0, 2},  // output isolator, four channels
    {5101, "TagNo. K1", false, 0, 2},  // temperature, resistance and voltage
    {5002, "TagNo. K1", false, 0, 2},  // temperature, thermocouple
    {5104, "TagNo. K1", false, 0, 2},  // temperature, four channels
};

enum class Fault { Missing, Failed, Text, OutOfRange };

class StrictReadCodesTest : public storesteps::Journaled<switchamp::SwitchAmpFixture> {
protected:
    std::unique_ptr<CModul> Built(int code) {
        std::unique_ptr<CModul> m(model::BuildModul(code));
        if (m) m->SetSlot(3);
        return m;
    }
    // The lines up to level 7 but those of successful single reads.
    std::vector<std::string> ReadTraces() const {
        std::vector<std::string> out;
        for (const auto& [level, line] : traces.lines)
            if (level <= 7 && line.rfind("CModul::DTMRead: Slot", 0) != 0) out.push_back(std::to_string(level) + " " + line);
        return out;
    }
    static int AMode(CModul& m, const Family& f) { return m.GetChannel(f.ch1)->GetAMode(); }
};

// A required value that is missing or refused ends the read with the store's code, traced by the
// failed read; a missing TAG is passed over (the eight-channel switch amplifier's ends it too).
// A value of another type, or one the member cannot take, is kept with a line of its own and the
// read runs to its end.
TEST_F(StrictReadCodesTest, EveryFamily) {
    struct Case {
        Fault fault;
        const char* name;  // null: the family's TAG
    };
    const Case cases[] = {
        {Fault::Missing, "F-Mode Ch1"}, {Fault::Failed, "F-Mode Ch1"}, {Fault::Missing, nullptr},
        {Fault::Text, "A-Mode Ch1"},    {Fault::OutOfRange, "A-Mode Ch1"},
    };
    for (const Family& f : kFamilies) {
        auto written = Built(f.code);
        ASSERT_TRUE(written) << f.code;
        written->GetChannel(f.ch1)->SetAMode(1);
        ASSERT_EQ(written->DTMWriteModul(InstanceId(), Context()), S_OK) << f.code;
        const auto stored = Store().Snapshot(Id());
        for (const Case& c : cases) {
            if (c.name == nullptr && f.tag == nullptr) continue;
            const std::string name = std::string("M03") + (c.name != nullptr ? c.name : f.tag);
            SCOPED_TRACE(testing::Message() << f.code << " " << name << " fault " << int(c.fault));
            Store().Restore(Id(), stored);
            Store().ClearAnswers();
            Store().FailLists();
            HRESULT expected = S_OK;
            std::vector<std::string> lines;
            switch (c.fault) {
                case Fault::Missing:
                case Fault::Failed: {
                    const HRESULT answer = c.fault == Fault::Missing ? FDT_E_INVALID_NAME : FDT_E_DATA_FAIL;
                    Store().Answer("ReadParameterInfo", name, 0, answer);
                    const bool passedOver = c.name == nullptr && !f.tagEnds;
                    if (!passedOver) expected = answer;
                    lines.push_back("5 !!DTMRead raw_ReadParameterInfo: Slot = 3 ,Parametername = " + name + "\r\n");
                    break;
                }
                case Fault::Text:
                    Store().PutValue(Id(), name, _variant_t("x"));
                    lines.push_back("5 DTMReadModulFromDatabase: " + name + " of type 8 not taken\r\n");
                    break;
                case Fault::OutOfRange:
                    Store().PutValue(Id(), name, _variant_t(SHORT(7)));
                    lines.push_back("5 DTMReadModulFromDatabase: " + name + " = 7 outside 0.." + std::to_string(f.modeMax) + ", kept 0\r\n");
                    break;
            }
            auto back = Built(f.code);
            traces.lines.clear();
            EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), expected);
            const auto read = ReadTraces();
            // The lines of the fault; any further line is the store's for a name the family
            // never wrote (its cable texts are read whatever was written).
            ASSERT_FALSE(read.empty());
            EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + std::ptrdiff_t(std::min(read.size(), lines.size()))),
                      lines);
            EXPECT_EQ(back->IsModified() != FALSE, FAILED(expected));
            if (c.fault == Fault::Text || c.fault == Fault::OutOfRange) {
                EXPECT_EQ(AMode(*back, f), 0) << "kept";
            }
            if (c.fault == Fault::Missing && c.name == nullptr && !f.tagEnds) {
                EXPECT_EQ(AMode(*back, f), 1) << "read on";
            }
        }
        Store().ClearAnswers();
    }
}

// The comm unit's strict one-by-one read: a missing "TagNo" ends it with the store's code; a
// service-bus address of another type ends it with the read's own success code before anything
// later is read, where an indication count of another type is passed over; a baud rate the comm
// unit cannot have is passed over with its line; a missing "DP-Diag" is created and the read
// goes on; a missing Runswap time-out ends it (only a lenient read creates one); a missing cable
// text is passed over.
TEST_F(StrictReadCodesTest, CommUnit) {
    struct Case {
        const char* name;
        _variant_t stored;  // VT_EMPTY: the store answers that it does not hold the name
        HRESULT expected;
        bool endsThere;
        std::vector<std::string> lines;
    };
    const std::string failed = "5 !!DTMRead raw_ReadParameterInfo: Slot = 0 ,Parametername = ";
    const Case cases[] = {
        {"B01TagNo", _variant_t(), FDT_E_INVALID_NAME, true, {failed + "B01TagNo\r\n"}},
        {"B01PC-Bus Address", _variant_t(SHORT(12)), S_OK, true, {}},
        {"B01DP-Indication Count", _variant_t("x"), S_OK, false, {}},
        {"B01PC-Baud", _variant_t(SHORT(99)), S_OK, false,
         {"5 CModul0: store value 99 of PC-Baud out of range, passed over\r\n"}},
        {"B01DP-Diag", _variant_t(), S_OK, false, {failed + "B01DP-Diag\r\n"}},
        {"B01Runswap Timeout Output", _variant_t(), FDT_E_INVALID_NAME, true, {failed + "B01Runswap Timeout Output\r\n"}},
        {"B01Cable", _variant_t(), S_OK, false, {failed + "B01Cable\r\n"}},
    };
    CModul0 unit;
    unit.SetTyp(8105);
    unit.GetBkParameter1()->SetBusAddress(12);
    ASSERT_EQ(unit.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    IoLength offsets{};
    ASSERT_EQ(unit.DTMWriteCfgDataInDatabase(InstanceId(), &Store(), offsets), S_OK);
    const auto stored = Store().Snapshot(Id());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store().Restore(Id(), stored);
        Store().ClearAnswers();
        Store().FailLists();
        if (c.stored.vt == VT_EMPTY) {
            Store().Answer("ReadParameterInfo", c.name, 0, FDT_E_INVALID_NAME);
        } else {
            Store().PutValue(Id(), c.name, c.stored);
        }
        CModul0 back;
        back.SetTyp(8105);
        traces.lines.clear();
        Store().ClearJournal();
        EXPECT_EQ(back.DTMReadModulFromDatabase(InstanceId(), Context(), "B01", 1), c.expected);
        std::vector<std::string> lines;
        for (const std::string& line : ReadTraces())
            if (line.find("Stationsname") == std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        const auto reads = storesteps::Unmarked(Steps({"ReadParameterInfo"}));
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads.back() == "ReadParameterInfo " + std::string(c.name), c.endsThere) << reads.back();
    }
}

}  // namespace
