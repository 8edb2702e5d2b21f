// The simulator's demo station as a user takes it through the documents of the program: linked
// and loaded, saved and reopened, exported to text and imported back, printed to PDF and
// described for a control system. Every check runs over whatever modules the demo station holds.

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "model/Channel.h"
#include "model/Modul.h"
#include "platform/base/FileIo.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/SeparatorDlg.h"

namespace flowtest {
namespace {

namespace fs = std::filesystem;

// The demo station's service-bus address here: away from the stations the fixture always serves.
constexpr uint8_t kDemoAddress = 9;


// A module as the checks see it: where it sits, what it is, its texts, and the bytes of every
// data section it would send to the device (what the user set, in the device's own form).
struct ModulImage {
    int slot;
    int type;
    std::string device;
    std::string tag;
    std::vector<std::string> channelTags;
    std::vector<std::string> cables;  // "from|name|wire|description" of each terminal shown
    std::vector<std::string> sections;
    bool operator==(const ModulImage&) const = default;
};

void PrintTo(const ModulImage& m, std::ostream* os) {
    *os << m.slot << ":" << m.type << " " << m.device << " " << m.tag << " " << ::testing::PrintToString(m.channelTags)
        << " " << ::testing::PrintToString(m.cables);
    for (const std::string& s : m.sections) *os << "\n  " << s;
}

std::vector<ModulImage> Image(CModulList& station) {
    std::vector<ModulImage> out;
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        CModul* m = station.GetNext(pos);
        ModulImage image{m->GetSlot(), m->GetTyp(), m->GetDevice().Str(), m->GetTagNo().Str(), {}, {}, {}};
        for (int c = 0; c < m->GetChannelCount(); ++c) image.channelTags.push_back(m->GetChannel(c)->GetTagNo().Str());
        for (int j = 0; j < m->GetTerminalCount(); ++j) {
            if ((m->GetHiddenTerminalMask() >> j & 1) != 0) continue;
            const auto at = [j](CStringArray& texts) { return j < texts.GetSize() ? texts[j].Str() : std::string(); };
            image.cables.push_back(at(m->GetCableFrom()) + "|" + at(m->GetCableName()) + "|" + at(m->GetWireNo()) + "|" +
                                   at(m->GetCableDescription()));
        }
        for (int j = 0; j < m->GetSectionCount(); ++j) {
            SAFEARRAY* data = m->EncodeDataSection(j);
            image.sections.push_back(data != nullptr ? qz::testing::HexBytes(qz::testing::Bytes(data)) : "-");
            if (data != nullptr) SafeArrayDestroy(data);
        }
        out.push_back(std::move(image));
    }
    return out;
}

// The output of a command.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

// The rows of a delimited file as Python's csv module reads them (the fields ANSI text).
Rows ReadByPythonCsv(const std::string& path, char separator) {
    const std::string script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
        "    for row in csv.reader(f, delimiter=sys.argv[2]):\n"
        "        print('\\x1f'.join(row))\n";
    const std::string out = Shell("/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + std::string(1, separator) + "'");
    Rows rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t at; (at = line.find('\x1f', from)) != std::string::npos; from = at + 1) fields.push_back(line.substr(from, at - from));
        fields.push_back(line.substr(from));
        rows.push_back(std::move(fields));
    }
    return rows;
}

// A page of a PDF file as pdftotext reads it, laid out as on the page.
std::string PdfPage(const std::string& pdf, int page) {
    const std::string p = std::to_string(page);
    return Shell("/usr/bin/pdftotext -layout -f " + p + " -l " + p + " '" + pdf + "' -");
}

int PdfPages(const std::string& pdf) {
    const std::string info = Shell("/usr/bin/pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login), the simulator's
// demo station beside the stations every flow has.
class DemoStationFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000008\n";
    }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        demo = stationsim::Simulator::DemoStation(kDemoAddress);
        ASSERT_TRUE(sim.AddStation(demo));
    }
    std::string Bytes(const std::string& name) const {
        std::string bytes;
        plat::ReadWholeFile(Path(name), bytes);
        return bytes;
    }
    // The program started, the demo station linked and loaded from its comm unit, and the
    // station selected; every module and channel gets a TAG of its own and every terminal cable
    // texts, which the documents below must carry. nullptr when that failed.
    CModulList* DemoLoaded() {
        if (!StartProgram()) return nullptr;
        LinkInstrument(kDemoAddress, kDemoAddress);
        CModulList* station = StationAt(kDemoAddress);
        if (station == nullptr) return nullptr;
        Select(station->GetHead());
        LoadAll();
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
            CModul* m = station->GetNext(pos);
            if (m->GetSlot() == 0) continue;
            m->SetTagNo(Tag(*m).c_str());
            for (int c = 0; c < m->GetChannelCount(); ++c) m->GetChannel(c)->SetTagNo(ChannelTag(*m, c).c_str());
            for (int j = 0; j < m->GetTerminalCount(); ++j) {
                m->GetCableFrom().SetAtGrow(j, ("JB-" + std::to_string(m->GetSlot())).c_str());
                m->GetCableName().SetAtGrow(j, "W7");
                m->GetWireNo().SetAtGrow(j, std::to_string(j + 1).c_str());
                m->GetCableDescription().SetAtGrow(j, "Field");
            }
        }
        Select(station->GetHead());
        return station;
    }
    static std::string Tag(const CModul& m) { return "DEMO-" + std::to_string(m.GetSlot()); }
    static std::string ChannelTag(const CModul& m, int c) { return Tag(m) + "." + std::to_string(c); }
    // The I/O modules of the demo station as the simulator serves it: "slot:type".
    std::vector<std::string> DemoLayout() const {
        std::vector<std::string> out;
        for (const auto& m : demo.modules) out.push_back(std::to_string(m.slot) + ":" + std::to_string(m.typeCode));
        return out;
    }
    static std::vector<std::string> IoLayout(CModulList& station) {
        std::vector<std::string> out;
        for (const std::string& m : Layout(station))
            if (m.rfind("0:", 0) != 0) out.push_back(m);
        return out;
    }
    static std::vector<CModul*> IoModules(CModulList& station) {
        std::vector<CModul*> out;
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
            CModul* m = station.GetNext(pos);
            if (m->GetSlot() > 0) out.push_back(m);
        }
        return out;
    }
    // The export or the frame description, with the separator chosen in the "Export / Import"
    // dialog and the file named in the file dialog.
    void ChooseSeparatorAndFile(const char* separator, const std::string& name) {
        ui.OnDialog("Export / Import", [separator](plat::DialogDriver& d) {
            EXPECT_TRUE(d.Select(ui::IDC_SEPARATOR, separator));
            d.Click(IDOK);
        });
        ui.OnFile([this, name](plat::FileDialogDriver& f) { f.Answer(Path(name).c_str()); });
    }

    stationsim::StationSpec demo;
};

// The project saved, a new one started and the saved one opened: the same modules with the same
// texts and data; saved again, the project and station files are the bytes they were.
TEST_F(DemoStationFlow, SaveAndReopenGiveTheStationBack) {
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(IoLayout(*station), DemoLayout());
    const std::vector<ModulImage> loaded = Image(*station);

    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Demo.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    const std::string stationFile = "DemoSlave" + std::to_string(kDemoAddress) + ".rsx";
    const std::string project = Bytes("Demo.prj"), saved = Bytes(stationFile);
    ASSERT_FALSE(project.empty());
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(Has(project, "Station0=DemoSlave" + std::to_string(kDemoAddress) + "\r\n")) << project;
    for (CModul* m : IoModules(*station)) {
        SCOPED_TRACE(m->GetDevice().Str());
        EXPECT_TRUE(Has(saved, "=" + Tag(*m) + "\r\n")) << "the module's TAG";
    }

    Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
    Pump();
    ASSERT_EQ(Project().GetCount(), 0);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Demo.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    station = StationAt(kDemoAddress);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(Image(*station), loaded);

    // Saved again over the same files.
    fs::remove(Path("Demo.prj"));
    fs::remove(Path(stationFile));
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Demo.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    EXPECT_EQ(Bytes("Demo.prj"), project);
    // A file never gives the versions last read from the device back to the station.
    const auto withoutVersions = [](std::string bytes) {
        for (const char* key : {"Firmware version=", "PIC version="}) {
            const size_t at = bytes.find(key);
            if (at != std::string::npos) bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
        }
        return bytes;
    };
    EXPECT_EQ(withoutVersions(Bytes(stationFile)), withoutVersions(saved));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The station exported with ";": Python's csv module reads the header and one record per module
// with its type, slot and TAG. Imported over a station the user has changed since, the station
// holds what the file says again: exported once more, it gives the same bytes.
TEST_F(DemoStationFlow, TextExportReadsBackAndImportsTheStation) {
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    const std::vector<std::string> layout = Layout(*station);
    ChooseSeparatorAndFile(";", "demo.txt");
    Command(ui::ID_FILE_EXPORT_STATION);
    const std::string text = Bytes("demo.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, 2), ";;");

    const Rows rows = ReadByPythonCsv(Path("demo.txt"), ';');
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "", "Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:", "S6.8", ""}));
    std::vector<std::string> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() < 5) continue;
        records.push_back(rows[r][0] + " slot " + rows[r][2] + " " + rows[r][4]);
    }
    std::vector<std::string> expected;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* m = station->GetNext(pos);
        expected.push_back(std::to_string(m->GetTyp()) + " slot " + std::to_string(m->GetSlot()) + " " + m->GetTagNo().Str());
    }
    EXPECT_EQ(records, expected);

    // The user changes every module and its channels, then imports the file.
    for (CModul* m : IoModules(*station)) {
        m->SetTagNo("CHANGED");
        for (int c = 0; c < m->GetChannelCount(); ++c) m->GetChannel(c)->SetTagNo("CHANGED");
    }
    ChooseSeparatorAndFile(";", "demo.txt");
    Command(ui::ID_FILE_IMPORT_STATION);
    station = StationAt(kDemoAddress);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(Layout(*station), layout);
    for (CModul* m : IoModules(*station)) EXPECT_EQ(m->GetTagNo().Str(), Tag(*m));
    // Exported again: the same bytes, but that the import sets bits 6 and 7 of the comm unit's DP
    // mode byte (its 25th field).
    std::string expectedAgain = text;
    {
        const size_t line = expectedAgain.find("\r\n") + 2;
        size_t at = line;
        for (int field = 0; field < 24; ++field) at = expectedAgain.find(';', at) + 1;
        const size_t end = expectedAgain.find(';', at);
        const int mode = std::atoi(expectedAgain.substr(at, end - at).c_str());
        expectedAgain.replace(at, end - at, std::to_string(mode | 0xC0));
    }
    ChooseSeparatorAndFile(";", "again.txt");
    Command(ui::ID_FILE_EXPORT_STATION);
    EXPECT_EQ(Bytes("again.txt"), expectedAgain);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The station printed to a PDF file: pdftotext reads the wiring pages with every module in its
// slot band and the parameter pages with every module's block and value rows; the pages are
// written as PNG beside the test's output.
TEST_F(DemoStationFlow, ThePrintoutCarriesEveryModule) {
    if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    const std::string pdf = OutputFile("demo-station.pdf");
    fs::remove(pdf);
    ui.OnDialog("Print", [&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter));
        d.SetText(IDC_PRINT_FILE, pdf.c_str());
        d.Click(IDOK);
    });
    Command(ID_FILE_PRINT);
    const int pages = PdfPages(pdf);
    const int wiringPages = (station->GetSlotCount() + 7) / 8;
    ASSERT_GT(pages, wiringPages);
    std::vector<std::string> text;
    for (int p = 1; p <= pages; ++p) text.push_back(PdfPage(pdf, p));
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p) + ":\n" + text[size_t(p - 1)]);
        const std::string& page = text[size_t(p - 1)];
        EXPECT_TRUE(Has(page, p <= wiringPages ? "Wiring Documentation" : "Parameters"));
        EXPECT_TRUE(Has(page, station->GetHead()->GetTagNo().Str()));
    }
    const auto parameterPageWith = [&](const std::string& part) {
        for (int p = wiringPages + 1; p <= pages; ++p)
            if (Has(text[size_t(p - 1)], part)) return p;
        return 0;
    };
    for (CModul* m : IoModules(*station)) {
        const std::string device = m->GetDevice().Str();
        SCOPED_TRACE(device + " in slot " + std::to_string(m->GetSlot()));
        // Its slot band on the wiring page of its slot: device, slot, TAGs, cable texts.
        const std::string& wiring = text[size_t((m->GetSlot() - 1) / 8)];
        EXPECT_TRUE(Has(wiring, "Qel-" + device + " A" + std::to_string(m->GetSlot())));
        EXPECT_TRUE(Has(wiring, m->GetChannelCount() == 1 ? Tag(*m) : ChannelTag(*m, 0)));
        EXPECT_TRUE(Has(wiring, "JB-" + std::to_string(m->GetSlot())));
        // Its block on a parameter page: the type and a value row for every channel.
        for (int c = 0; c < m->GetChannelCount(); ++c) {
            const int p = parameterPageWith(ChannelTag(*m, c));
            ASSERT_GT(p, 0) << "channel " << c;
            const std::string& page = text[size_t(p - 1)];
            EXPECT_TRUE(Has(page, device.substr(0, 1) + "XXX") || Has(page, device)) << page;
            std::string row = page.substr(page.find(ChannelTag(*m, c)));
            row = row.substr(0, row.find('\n'));
            std::istringstream values(row);
            int fields = 0;
            for (std::string field; values >> field;) ++fields;
            EXPECT_GE(fields, 4) << "the values of the channel's row: " << row;
        }
    }
    // The pages as pictures, for a person to look at.
    Shell("/usr/bin/pdftoppm -r 80 -png '" + pdf + "' '" + OutputFile("demo-station") + "'");
    EXPECT_TRUE(fs::exists(OutputFile("demo-station-1.png")) || fs::exists(OutputFile("demo-station-01.png")));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The frame description for a control system (the view's command; the menus keep it disabled):
// Python's csv module reads both files. The slave file lists every slot up to the last module,
// each module with its own type text; the data table gives every module's channels positions
// within the module's own bytes of the station's cyclic data.
TEST_F(DemoStationFlow, TheFrameDescriptionDescribesEveryModule) {
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    ChooseSeparatorAndFile(";", "demo.csv");
    List()->SendMessage(WM_COMMAND, ui::ID_FILE_CREATE_FRAME_DESCRIPTION, 0);
    Pump();

    const Rows xpt = ReadByPythonCsv(Path("demo.xpt"), ';');
    ASSERT_GE(xpt.size(), 5u);
    EXPECT_EQ(xpt[0][0], "BeginSlave");
    EXPECT_EQ(xpt[1][1], std::to_string(kDemoAddress));
    EXPECT_EQ(xpt[2][0], "BeginModules");
    EXPECT_EQ(xpt[xpt.size() - 2][0], "EndModules");
    EXPECT_EQ(xpt.back()[0], "EndSlave");
    std::vector<std::string> listed, expected;
    for (size_t r = 3; r + 2 < xpt.size(); ++r) listed.push_back(xpt[r][0]);
    int next = 1;
    for (CModul* m : IoModules(*station)) {
        for (; next < m->GetSlot(); ++next) expected.push_back("Empty Slot / Dummy");
        expected.push_back(m->GetModuleTypeText().Str());
        ++next;
    }
    EXPECT_EQ(listed, expected);

    const Rows csv = ReadByPythonCsv(Path("demo.csv"), ';');
    ASSERT_GE(csv.size(), 5u);
    EXPECT_EQ(csv[0][0], "# Frame Description of Mirex Qel/Zun Remote I/O");
    EXPECT_EQ(csv[3][0], "Frameident:");
    EXPECT_EQ(csv[3][1], "demo");
    // Each module's bytes in the input and output data, counted from the comm unit's.
    std::map<int, std::pair<int, int>> inputs, outputs;
    int in = 0, out = 0;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* m = station->GetNext(pos);
        if (m->GetSlot() == 0 && m != station->GetHead()) continue;  // a second comm unit has no data
        const IoLength length = m->GetIoLength();
        inputs[m->GetSlot()] = {in, in + length.input};
        outputs[m->GetSlot()] = {out, out + length.output};
        in += length.input;
        out += length.output;
    }
    std::map<int, std::pair<int, int>>* block = nullptr;
    std::set<int> described;
    int slot = -1;
    for (const std::vector<std::string>& row : csv) {
        if (row.empty()) continue;
        if (row[0] == "# Input data") block = &inputs;
        if (row[0] == "# Output data") block = &outputs;
        if (row[0] == "Module:" && row.size() > 1) {
            slot = std::atoi(row[1].c_str() + 1);
            described.insert(slot);
            EXPECT_TRUE(block != nullptr && block->count(slot) == 1) << "slot " << slot;
            continue;
        }
        if (block == nullptr || slot < 0 || row.size() < 5 || row[0].empty() || row[0][0] == '#') continue;
        SCOPED_TRACE(row[0]);
        EXPECT_NE(row[0].find("_" + std::to_string(slot) + "_"), std::string::npos) << "the channel names its slot";
        const int byte = std::atoi(row[2].c_str());
        const auto [from, to] = (*block)[slot];
        EXPECT_GE(byte, from);
        EXPECT_LT(byte, to);
    }
    EXPECT_FALSE(described.empty());
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
