// The switch amplifiers' records of the station text export and import: the golden lines of both
// layouts (read by Python's csv too), the round trip through a station file, the records the
// import refuses with the station unchanged, and texts the export refuses.
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/StationFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace switchamp {
namespace {

// Four label texts per terminal entry, entries 1 to `to`: "F1;D1;W1;N1;F2;...".
std::string Labels(int to) {
    std::string out;
    for (int e = 1; e <= to; ++e) {
        const std::string n = std::to_string(e);
        out += "F" + n + ";D" + n + ";W" + n + ";N" + n + ";";
    }
    return out;
}

std::string Zeros(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "0;";
    return out;
}

// The common part of a record of slot 3, TAG "SA-3".
std::string Base(int code, int channels) {
    return std::to_string(code) + ";0;3;1;SA-3;" + std::to_string(channels) + ";" + Zeros(4 * channels);
}

struct Golden {
    const char* name;
    int code;
    int layout;
    std::string record;
};

const Golden kGoldens[] = {
    {"TwoChannelsOneLine", 1101, 0,
     Base(1101, 2) + "1;0;" + Labels(4) + "6;TAG-2;100;1001;200;1002;TAG-1;\r\n"},
    {"TwoChannelsTwoLines", 1101, 2,
     Base(1101, 2) + "1;0;6;100;1001;200;1002;\r\nTAG-2;" + Labels(4) + "TAG-1;\r\n"},
    {"ThreeChannelsOneLine", 1102, 0,
     Base(1102, 3) + "1;0;1;" + Labels(6) + "6;TAG-2;TAG-3;100;1001;200;1002;300;1003;TAG-1;\r\n"},
    {"ThreeChannelsTwoLines", 1102, 2,
     Base(1102, 3) + "1;0;1;6;100;1001;200;1002;300;1003;\r\nTAG-2;TAG-3;" + Labels(6) + "TAG-1;\r\n"},
    {"EightChannelsTenLines", 1108, 0,
     Base(1108, 8) +
         "\r\nTAG-1;1;0;100;1001;\r\nTAG-2;0;1;200;1002;\r\nTAG-3;1;0;300;1003;\r\nTAG-4;0;1;400;1004;\r\n"
         "TAG-5;1;0;500;1005;\r\nTAG-6;0;1;600;1006;\r\nTAG-7;1;0;700;1007;\r\nTAG-8;0;1;800;1008;\r\n" +
         Labels(16) + "\r\n"},
    {"EightChannelsTwoLines", 1108, 2,
     Base(1108, 8) +
         "1;0;100;1001;0;1;200;1002;1;0;300;1003;0;1;400;1004;1;0;500;1005;0;1;600;1006;1;0;700;1007;0;1;800;1008;"
         "\r\nTAG-1;TAG-2;TAG-3;TAG-4;TAG-5;TAG-6;TAG-7;TAG-8;" +
         Labels(16) + "\r\n"},
};

// Prints the rows csv.reader finds (no quoting), one line per row, fields joined by '|'.
class SwitchAmpTextTest : public SwitchAmpFixture {
protected:
    void SetUp() override {
        SwitchAmpFixture::SetUp();
        app.SetStandalone(TRUE);
    }

    // Settings every field of the record carries, none of them a default: TAGs, line-fault
    // detection, input logic, delays, terminal labels and the firmware major.
    static void FillRecord(CBinaryModul& m) {
        m.SetTagNo("SA-3");
        for (int k = 1; k <= m.GetBinChannelCount(); ++k) {
            auto* c = static_cast<CBinChannel*>(m.GetChannel(k - 1));
            c->SetTagNo(CString(("TAG-" + std::to_string(k)).c_str()));
            c->SetLfdOn(k % 2);
            c->SetInputLogic((k + 1) % 2);
            c->SetDelayOn(100 * k);
            c->SetDelayOff(1000 + k);
        }
        for (int t = 0; t < m.GetTerminalCount(); ++t) {
            const std::string n = std::to_string(t + 1);
            m.GetCableFrom()[t] = CString(("F" + n).c_str());
            m.GetCableDescription()[t] = CString(("D" + n).c_str());
            m.GetWireNo()[t] = CString(("W" + n).c_str());
            m.GetCableName()[t] = CString(("N" + n).c_str());
        }
        m.SetFwMajor(6);
    }

    std::string ExportRecord(CModul& m, int layout, char separator = ';') {
        return switchamp::ExportedRecord(m, dir / "record.txt", layout, separator);
    }

    // A station of a comm unit and the modules of the codes in slots 1, 2, 3 ...
    void BuildStation(CModulList& list, const std::vector<int>& codes) {
        auto* unit = new CModul0(FALSE);
        unit->SetTyp(8105);
        unit->SetTagNo("CU");
        list.AddHead(unit);
        int slot = 1;
        for (int code : codes) {
            POSITION pos = nullptr;
            CModul* m = list.CreateModul(code, pos, FALSE);
            ASSERT_NE(m, nullptr);
            m->SetSlot(WORD(slot));
            slot += m->GetWidth();
        }
    }

    static std::vector<CBinaryModul*> Binaries(CModulList& list) {
        std::vector<CBinaryModul*> out;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (auto* m = dynamic_cast<CBinaryModul*>(list.GetNext(pos))) out.push_back(m);
        return out;
    }

    // What a record carries and what it leaves to the new module, as one text.
    static std::string Settings(CBinaryModul& m) {
        std::string out = std::to_string(m.GetSlot()) + " " + m.GetTagNo().Str() + " fw" + std::to_string(m.GetFwMajor());
        for (int t = 0; t < m.GetTerminalCount(); ++t)
            out += " " + m.GetCableFrom()[t].Str() + "/" + m.GetCableDescription()[t].Str() + "/" +
                   m.GetWireNo()[t].Str() + "/" + m.GetCableName()[t].Str();
        return out + " " + ChannelText(m);
    }

    filetest::TempDir dir;
};

class SwitchAmpGoldenTest : public SwitchAmpTextTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(SwitchAmpGoldenTest, WritesTheGoldenRecordThatPythonsCsvReads) {
    const Golden& g = GetParam();
    auto m = Build(g.code);
    ASSERT_NE(m, nullptr);
    FillRecord(*m);
    for (const char separator : {';', '\t'}) {
        SCOPED_TRACE(int(separator));
        const std::string expected = filetest::ReplaceChar(g.record, ';', std::string(1, separator));
        ASSERT_EQ(ExportRecord(*m, g.layout, separator), expected);
        filetest::ExpectCsvReadsRecord(dir, dir / "record.txt", expected, separator);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, SwitchAmpGoldenTest, ::testing::ValuesIn(kGoldens),
                         [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

TEST_P(SwitchAmpGoldenTest, ReadsTheGoldenRecordIntoANewModule) {
    const Golden& g = GetParam();
    auto written = Build(g.code);
    ASSERT_NE(written, nullptr);
    FillRecord(*written);
    // Settings the record does not carry keep what a new module holds: the input logic of the
    // 2- and 3-channel modules, the firmware major of the 8-channel module.
    const bool eight = written->GetBinChannelCount() == 8;
    for (int k = 0; k < written->GetBinChannelCount() && !eight; ++k)
        static_cast<CBinChannel*>(written->GetChannel(k))->SetInputLogic(0);
    if (eight) written->SetFwMajor(0);

    auto read = Build(g.code, 9);
    ASSERT_NE(read, nullptr);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    // The caller has taken the type code; a following record must be left in the buffer.
    CString buffer(g.record.substr(g.record.find(';') + 1).c_str());
    buffer += "1101;next\r\n";
    read->ImportFromTextFile(&file, buffer, g.layout, nullptr);
    EXPECT_EQ(buffer, "1101;next\r\n");
    EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
    EXPECT_EQ(Settings(*read), Settings(*written));
}

// The firmware major a record carries is that of the module's station.
TEST_F(SwitchAmpTextTest, TheRecordCarriesTheFirmwareMajorOfTheStation) {
    CModulList station;
    BuildStation(station, {1101});
    ASSERT_TRUE(station.SetFwMajor(5));
    CModul* module = station.GetModulAtSlot(1);
    ASSERT_NE(module, nullptr);
    const std::string record = ExportRecord(*module, 0);
    auto read = Build(1101, 1);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetFwMajor(), 0);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    CString buffer(record.substr(record.find(';') + 1).c_str());
    read->ImportFromTextFile(&file, buffer, 0, nullptr);
    EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
    EXPECT_EQ(read->GetFwMajor(), 5);
}

TEST_F(SwitchAmpTextTest, ExportAndImportOfAStationRestoreEverySettingTheRecordCarries) {
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        CModulList source;
        BuildStation(source, {1101, 1102, 1108});
        for (CBinaryModul* m : Binaries(source)) {
            FillChannels(*m, true);
            FillRecord(*m);
            m->SetTagNo(CString(("M" + std::to_string(m->GetSlot())).c_str()));
        }
        const std::string path = dir / "station.txt";
        model::ExportStationText(source, path.c_str(), ';', setting * 2);

        // What the import gives: the carried settings of the source on new modules.
        CModulList expected;
        BuildStation(expected, {1101, 1102, 1108});
        std::vector<CBinaryModul*> from = Binaries(source);
        std::vector<CBinaryModul*> to = Binaries(expected);
        for (size_t i = 0; i < to.size(); ++i) {
            to[i]->SetTagNo(from[i]->GetTagNo());
            // The 8-channel record carries no firmware major: the module keeps its station's.
            if (from[i]->GetBinChannelCount() < 8) to[i]->SetFwMajor(6);
            for (int k = 0; k < to[i]->GetBinChannelCount(); ++k) {
                auto* a = static_cast<CBinChannel*>(from[i]->GetChannel(k));
                auto* b = static_cast<CBinChannel*>(to[i]->GetChannel(k));
                b->SetTagNo(a->GetTagNo());
                b->SetLfdOn(a->GetLfdOn());
                if (to[i]->GetBinChannelCount() == 8) b->SetInputLogic(a->GetInputLogic());
                b->SetDelayOn(a->GetDelayOn());
                b->SetDelayOff(a->GetDelayOff());
            }
            for (int t = 0; t < to[i]->GetTerminalCount(); ++t) {
                to[i]->GetCableFrom()[t] = from[i]->GetCableFrom()[t];
                to[i]->GetCableDescription()[t] = from[i]->GetCableDescription()[t];
                to[i]->GetWireNo()[t] = from[i]->GetWireNo()[t];
                to[i]->GetCableName()[t] = from[i]->GetCableName()[t];
            }
        }

        CModulList target;
        BuildStation(target, {});
        ASSERT_EQ(model::ImportStationText(target, nullptr, path.c_str(), ';', setting), S_OK);
        std::vector<CBinaryModul*> imported = Binaries(target);
        ASSERT_EQ(imported.size(), 3u);
        for (size_t i = 0; i < imported.size(); ++i) {
            EXPECT_EQ(imported[i]->GetRuntimeClass(), to[i]->GetRuntimeClass());
            EXPECT_EQ(Settings(*imported[i]), Settings(*to[i]));
        }
    }
}

// A 2- or 3-channel module takes its delays through its delay operations: the test mode stores
// 1000 for 200; the 8-channel module stores the delays as read.
TEST_F(SwitchAmpTextTest, TheTestModeRuleAppliesToTheDelayOperationsOnly) {
    app.SetApplicationMode(0x02);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    for (const Golden& g : {kGoldens[1], kGoldens[5]}) {
        SCOPED_TRACE(g.name);
        auto read = Build(g.code);
        CString buffer(g.record.substr(g.record.find(';') + 1).c_str());
        read->ImportFromTextFile(&file, buffer, g.layout, nullptr);
        EXPECT_EQ(static_cast<CBinChannel*>(read->GetChannel(1))->GetDelayOn(), g.code == 1108 ? 200 : 1000);
    }
}

// Layout 2 selects the two-line record and every other layout the one-line record; layout 1,
// the column-mapped import, takes the common fields only and leaves the line to its caller.
TEST_F(SwitchAmpTextTest, LayoutsOtherThanTwoWriteAndReadTheOneLineRecord) {
    auto m = Build(1102);
    FillRecord(*m);
    static_cast<CBinChannel*>(m->GetChannel(1))->SetInputLogic(0);  // not in the record
    EXPECT_EQ(ExportRecord(*m, 5), kGoldens[2].record);
    EXPECT_EQ(ExportRecord(*m, 1), kGoldens[2].record);

    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    const std::string record = kGoldens[2].record.substr(kGoldens[2].record.find(';') + 1);
    auto other = Build(1102, 9);
    CString buffer(record.c_str());
    other->ImportFromTextFile(&file, buffer, 5, nullptr);
    EXPECT_EQ(buffer, "");
    EXPECT_EQ(Settings(*other), Settings(*m));

    auto mapped = Build(1102, 9);
    buffer = record.c_str();
    mapped->ImportFromTextFile(&file, buffer, 1, nullptr);
    EXPECT_EQ(static_cast<CBinChannel*>(mapped->GetChannel(1))->GetTagNo(), "");
    EXPECT_EQ(mapped->GetFwMajor(), 0);
    EXPECT_NE(buffer.Find("TAG-2"), -1);  // the module part is still there
}

// A shorter line: the fields it does not hold keep the new module's values.
TEST_F(SwitchAmpTextTest, ALineEndingAfterTheSecondTagKeepsTheFieldsItLacks) {
    auto read = Build(1102);
    auto fresh = Build(1102);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    CString buffer(("0;3;1;SA-3;3;" + Zeros(12) + "1;0;1;" + Labels(6) + "6;TAG-2;\r\n1101;").c_str());
    read->ImportFromTextFile(&file, buffer, 0, nullptr);
    EXPECT_EQ(buffer, "1101;");
    EXPECT_TRUE(read->GetImportProblem().IsEmpty());
    const auto* c1 = static_cast<CBinChannel*>(read->GetChannel(0));
    const auto* c2 = static_cast<CBinChannel*>(read->GetChannel(1));
    const auto* c3 = static_cast<CBinChannel*>(read->GetChannel(2));
    EXPECT_EQ(c2->GetTagNo(), "TAG-2");
    EXPECT_EQ(c3->GetTagNo(), "");
    EXPECT_EQ(c1->GetTagNo(), "");
    EXPECT_EQ(c2->GetLfdOn(), 0);
    EXPECT_EQ(read->GetWireNo()[5], "W6");
    EXPECT_EQ(read->GetFwMajor(), 6);
    for (int k = 0; k < 3; ++k) {
        const auto* c = static_cast<CBinChannel*>(read->GetChannel(k));
        const auto* f = static_cast<CBinChannel*>(fresh->GetChannel(k));
        EXPECT_EQ(c->GetDelayOn(), f->GetDelayOn());
        EXPECT_EQ(c->GetDelayOff(), f->GetDelayOff());
    }
}

// One field of a golden record replaced: field index (from 0, the type code being 0), its text,
// and the field the message names.
struct BadField {
    const char* name;
    int golden;
    int field;
    const char* text;
    const char* named;
};

const BadField kBadFields[] = {
    {"LineFaultDetectionTwo", 2, 18, "2", "LFD Channel 1"},
    {"LineFaultDetectionNoNumber", 0, 15, "x", "LFD Channel 2"},
    {"DelayOnAboveTheLimit", 3, 24, "60001", "Delay On Ch2"},
    {"DelayOffNegative", 1, 20, "-1", "Delay Off Ch2"},
    {"DelayOffEmpty", 0, 37, "", "Delay Off Ch2"},
    {"FirmwareNoNumber", 1, 16, "6a", "Firmware Major"},
    {"InputLogicOfChannelFive", 5, 55, "3", "Input Logic Ch5"},
    {"EightChannelDelayAboveTheLimit", 5, 40, "70000", "Delay On Ch1"},
    // A TAG one character longer than its field of 32.
    {"ModulTagTooLong", 1, 4, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", "TagNo"},
    {"ChannelTagTooLong", 0, 33, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", "TagNo. K2"},
    {"EightChannelTagTooLong", 4, 38, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", "TagNo. K1"},
};

class SwitchAmpBadRecordTest : public SwitchAmpTextTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(SwitchAmpBadRecordTest, IsRefusedNamingSlotAndFieldWithTheStationUnchanged) {
    const BadField& bad = GetParam();
    const Golden& g = kGoldens[bad.golden];
    // The field replaced, counted over the whole record (its lines' fields in a row).
    std::vector<std::string> fields(1);
    for (char c : g.record) {
        if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    std::string record;
    int index = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string f = fields[i];
        const size_t lf = f.rfind('\n');
        const std::string lineStart = lf == std::string::npos ? "" : f.substr(0, lf + 1);
        if (lf != std::string::npos) f = f.substr(lf + 1);
        if (index == bad.field && !(i + 1 == fields.size())) f = bad.text;
        record += lineStart + f + (i + 1 < fields.size() ? ";" : "");
        if (i + 1 < fields.size()) ++index;
    }
    ASSERT_NE(record, g.record);
    const std::string path = dir / "bad.txt";
    // A comm unit record without its own fields (two lines in layout 2), then the bad record.
    const std::string commUnit = g.layout == 2 ? "8105;0;0;1;CU;0;\r\n\r\n" : "8105;0;0;1;CU;0;\r\n";
    filetest::WriteBytes(path, ";;header;\r\n" + commUnit + record);

    CModulList station;
    BuildStation(station, {1101});
    station.GetTail()->SetTagNo("OLD");
    const std::string before = Settings(*Binaries(station)[0]);
    const CModul* old = station.GetTail();

    boxes.Answer(IDOK);
    EXPECT_EQ(model::ImportStationText(station, nullptr, path.c_str(), ';', g.layout / 2), E_FAIL);
    ASSERT_EQ(boxes.Count(), 1u);
    // The file and the record's line (behind the header and the comm unit's record) follow.
    EXPECT_EQ(boxes.Last().text, std::string("The module in slot 3 holds an invalid value in the field \"") + bad.named +
                                     "\".\nThe import will be interrupted !\n" + path + ", line " +
                                     (g.layout == 2 ? "4" : "3"));
    ASSERT_EQ(station.GetCount(), 2);
    EXPECT_EQ(station.GetTail(), old);
    EXPECT_EQ(Settings(*Binaries(station)[0]), before);
    EXPECT_EQ(station.GetHead()->GetTagNo(), "CU");
}

INSTANTIATE_TEST_SUITE_P(BadFields, SwitchAmpBadRecordTest, ::testing::ValuesIn(kBadFields),
                         [](const ::testing::TestParamInfo<BadField>& info) { return std::string(info.param.name); });

// A TAG or label holding the separator or a line break would shift the fields of its line, and
// one holding a character Windows-1252 has no byte for would be written as '?': the station
// export refuses it, naming slot, field and that character, and writes no file.
TEST_F(SwitchAmpTextTest, TheExportRefusesATextThatWouldBreakTheRecord) {
    struct Case {
        int code;
        int layout;
        const char* text;
        bool label;
        int field;  // from 1, the type code being 1
        char32_t unwritable = 0;
    };
    const Case cases[] = {
        {1101, 0, "A;B", false, 34},  // TAG of channel 2 after the labels and the firmware major
        {1101, 2, "A\r\nB", false, 22},
        {1108, 2, "N;1", true, 79},  // the first label after 38 common fields, 32 of the channels, 8 TAGs
        {1101, 0, "\u0394P-101", false, 34, 0x0394},
        {1108, 2, "\u00E4 \u2265 4 mA", true, 79, 0x2265},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CModulList station;
        BuildStation(station, {c.code});
        CBinaryModul& m = *Binaries(station)[0];
        FillRecord(m);
        if (c.label) {
            m.GetCableFrom()[0] = c.text;
        } else {
            static_cast<CBinChannel*>(m.GetChannel(1))->SetTagNo(c.text);
        }
        const std::string path = dir / "refused.txt";
        try {
            model::ExportStationText(station, path.c_str(), ';', c.layout);
            ADD_FAILURE() << "exported";
        } catch (const model::TextFieldException& e) {
            EXPECT_EQ(e.GetSlot(), 1);
            EXPECT_EQ(e.GetField(), c.field);
            EXPECT_EQ(e.GetUnwritable(), c.unwritable);
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}  // namespace
}  // namespace switchamp
