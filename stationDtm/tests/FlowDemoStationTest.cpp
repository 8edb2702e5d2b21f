// The simulator's demo plant (a station with a module of every family and a redundant pair) as a
// user takes it through the documents of the program: linked and loaded, saved and reopened,
// exported to text and imported back, printed to PDF and described for a control system; and
// under the test frame moved whole between device and store and taken through every application
// of the DTM object. Every check runs over whatever modules the plant's stations hold.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <typeinfo>

#include "model/Channel.h"
#include "model/Modul.h"
#include "model/StationFile.h"
#include "platform/base/FileIo.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/GermanNumbers.h"
#include "testing/platform/OutsideTools.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/SeparatorDlg.h"

namespace flowtest {
namespace {

namespace fs = std::filesystem;

// The demo plant's service-bus address here (its redundant pair at the next one): away from the
// stations the fixture always serves.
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
std::string Shell(const std::string& command) { return qz::testing::RunCommandLine(command).text; }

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

// The I/O modules of a station as the simulator serves it: "slot:type".
std::vector<std::string> SpecLayout(const stationsim::StationSpec& spec) {
    std::vector<std::string> out;
    for (const auto& m : spec.modules) out.push_back(std::to_string(m.slot) + ":" + std::to_string(m.typeCode));
    return out;
}

// A user with full access, the simulator's demo plant beside the stations every flow has; the
// parameter picks the plant's station the flow takes (0 the station of every family, 1 the
// redundant pair).
class DemoStationFlow : public ProgramFlow, public ::testing::WithParamInterface<size_t> {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<stationsim::StationSpec> plant = stationsim::Simulator::DemoPlant(kDemoAddress);
        for (const stationsim::StationSpec& station : plant) ASSERT_TRUE(sim.AddStation(station));
        ASSERT_LT(GetParam(), plant.size());
        demo = plant[GetParam()];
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
        LinkInstrument(demo.address, demo.address);
        CModulList* station = StationAt(demo.address);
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
    std::vector<std::string> DemoLayout() const { return SpecLayout(demo); }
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
    // "New project", then "Load project" of the named file: the demo station it gives, nullptr
    // (a failure) when the new project was not empty or the station did not come back.
    CModulList* NewProjectThenLoad(const std::string& name) {
        // A project changed since its save (an import, a load from the device) is dropped unsaved.
        if (Project().IsModified()) ui.AnswerBox("Your project data has changed and has not been saved before.", IDNO);
        Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
        Pump();
        if (Project().GetCount() != 0) {
            ADD_FAILURE() << "the new project holds " << Project().GetCount() << " stations";
            return nullptr;
        }
        ui.OnFile([this, name](plat::FileDialogDriver& f) { f.Answer(Path(name).c_str()); });
        Command(ui::ID_FILE_LOAD_PROJECT);
        return StationAt(demo.address);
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
TEST_P(DemoStationFlow, SaveAndReopenGiveTheStationBack) {
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(IoLayout(*station), DemoLayout());
    const std::vector<ModulImage> loaded = Image(*station);

    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Demo.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    const std::string stationFile = "DemoSlave" + std::to_string(demo.address) + ".rsx";
    const std::string project = Bytes("Demo.prj"), saved = Bytes(stationFile);
    ASSERT_FALSE(project.empty());
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(Has(project, "Station0=DemoSlave" + std::to_string(demo.address) + "\r\n")) << project;
    for (CModul* m : IoModules(*station)) {
        SCOPED_TRACE(m->GetDevice().Str());
        EXPECT_TRUE(Has(saved, "=" + Tag(*m) + "\r\n")) << "the module's TAG";
    }

    station = NewProjectThenLoad("Demo.prj");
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

// What one locale's numbers write, the other's read back whole. The project and the text export
// written with the decimal point in the C library and again with the decimal comma are the same
// bytes, their fractions written with a point; the project opened and the export imported under
// either locale give the station that was saved.
TEST_P(DemoStationFlow, FilesWrittenUnderOneLocaleReadBackWholeUnderTheOther) {
    {
        QZ_WITH_GERMAN_NUMBERS(probe);
    }
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    ServeTextFile(*station);
    const std::vector<ModulImage> loaded = Image(*station);
    const std::string stationFile = "DemoSlave" + std::to_string(demo.address) + ".rsx";

    struct Written {
        std::string station, text;
    };
    const auto write = [&](const char* locale) {
        const qz::testing::LocaleNumbers numbers(locale);
        EXPECT_TRUE(numbers.Active()) << locale;
        fs::remove(Path("Demo.prj"));
        fs::remove(Path(stationFile));
        Select(StationAt(demo.address)->GetHead());
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Demo.prj").c_str()); });
        Command(ui::ID_FILE_SAVE_PROJECT);
        ChooseSeparatorAndFile(";", "demo.txt");
        Command(ui::ID_FILE_EXPORT_STATION);
        return Written{Bytes(stationFile), Bytes("demo.txt")};
    };
    const Written classic = write("C");
    const Written german = write(qz::testing::kGermanLocale);
    ASSERT_FALSE(classic.station.empty());
    ASSERT_FALSE(classic.text.empty());
    EXPECT_EQ(german.station, classic.station);
    EXPECT_EQ(german.text, classic.text);
    EXPECT_TRUE(std::regex_search(classic.station, std::regex("=-?[0-9]+\\.[0-9]")))
        << "the station holds a fraction";
    EXPECT_FALSE(std::regex_search(classic.station, std::regex("=-?[0-9]+,[0-9]+\r\n"))) << "no decimal comma";

    for (const char* locale : {qz::testing::kGermanLocale, "C"}) {
        SCOPED_TRACE(locale);
        const qz::testing::LocaleNumbers numbers(locale);
        station = NewProjectThenLoad("Demo.prj");
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(Image(*station), loaded);

        // The export imported over a station the user has changed since: no record refused, and
        // exported again, the modules' records are the bytes they were (the import marks the comm
        // unit's DP mode, so its lines are left aside).
        Select(station->GetHead());
        for (CModul* m : IoModules(*station)) m->SetTagNo("CHANGED");
        ChooseSeparatorAndFile(";", "demo.txt");
        Command(ui::ID_FILE_IMPORT_STATION);
        ASSERT_NE(StationAt(demo.address), nullptr);
        ChooseSeparatorAndFile(";", "again.txt");
        Command(ui::ID_FILE_EXPORT_STATION);
        const auto ioLines = [](const std::string& text) {
            std::string out;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line, '\n');) {
                const int code = std::atoi(line.c_str());
                if (code < 8001 || code > 8999) out += line + "\n";
            }
            return out;
        };
        EXPECT_EQ(ioLines(Bytes("again.txt")), ioLines(classic.text));
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }
}

// The station exported with ";": Python's csv module reads the header and one record per module
// with its type, slot and TAG. Imported over a station the user has changed since, the station
// holds what the file says again: exported once more, it gives the same bytes.
TEST_P(DemoStationFlow, TextExportReadsBackAndImportsTheStation) {
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    ServeTextFile(*station);
    const std::vector<std::string> layout = Layout(*station);
    ChooseSeparatorAndFile(";", "demo.txt");
    Command(ui::ID_FILE_EXPORT_STATION);
    const std::string text = Bytes("demo.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, 2), ";;");

    const Rows rows = ReadByPythonCsv(Path("demo.txt"), ';');
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "", "Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:", "S6.8", ""}));
    // A record begins with the module's type code, its slot and its TAG, in the station's order
    // (a record may go on over further lines).
    size_t found = 0;
    std::vector<CModul*> order;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) order.push_back(station->GetNext(pos));
    for (size_t r = 1; r < rows.size() && found < order.size(); ++r) {
        const CModul& m = *order[found];
        if (rows[r].size() >= 5 && rows[r][0] == std::to_string(m.GetTyp()) && rows[r][2] == std::to_string(m.GetSlot()) &&
            rows[r][4] == m.GetTagNo().Str())
            ++found;
    }
    EXPECT_EQ(found, order.size()) << "the record of " << (found < order.size() ? order[found]->GetDevice().Str() : "-");

    // The user changes every module and its channels, then imports the file.
    for (CModul* m : IoModules(*station)) {
        m->SetTagNo("CHANGED");
        for (int c = 0; c < m->GetChannelCount(); ++c) m->GetChannel(c)->SetTagNo("CHANGED");
    }
    // The loaded station is unsaved: the import asks first, No imports over it.
    ui.AnswerBox("The actual Comm Unit configuration has changed but has not been saved.", IDNO);
    ChooseSeparatorAndFile(";", "demo.txt");
    Command(ui::ID_FILE_IMPORT_STATION);
    station = StationAt(demo.address);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(Layout(*station), layout);
    for (CModul* m : IoModules(*station)) EXPECT_EQ(m->GetTagNo().Str(), Tag(*m));
    // Exported again: the same bytes, but that the import sets bits 6 and 7 of each comm unit's
    // DP mode byte (the 25th field of its record).
    std::string expectedAgain;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line, '\n');) {
        const int code = std::atoi(line.c_str());
        if (code >= 8001 && code <= 8999) {
            size_t at = 0;
            for (int field = 0; field < 24; ++field) at = line.find(';', at) + 1;
            const size_t end = line.find(';', at);
            line.replace(at, end - at, std::to_string(std::atoi(line.substr(at, end - at).c_str()) | 0xC0));
        }
        expectedAgain += line + "\n";
    }
    ChooseSeparatorAndFile(";", "again.txt");
    Command(ui::ID_FILE_EXPORT_STATION);
    EXPECT_EQ(Bytes("again.txt"), expectedAgain);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The station printed to a PDF file: pdftotext reads the wiring pages with every module in its
// slot band and the parameter pages with every module's block and value rows; the pages are
// written as PNG beside the test's output.
TEST_P(DemoStationFlow, ThePrintoutCarriesEveryModule) {
    if (!qz::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    const std::string name = "demo-station-" + std::to_string(demo.address);
    const std::string pdf = OutputFile(name + ".pdf");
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
    // Where a word (a TAG, not the start of a longer one) stands on a parameter page: the page
    // and the rest of its line; 0 when on none.
    const auto parameterRow = [&](const std::string& word) -> std::pair<int, std::string> {
        for (int p = wiringPages + 1; p <= pages; ++p) {
            const std::string& page = text[size_t(p - 1)];
            for (size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) {
                const size_t end = at + word.size();
                if (end < page.size() && page[end] != ' ' && page[end] != '\n') continue;
                return {p, page.substr(end, page.find('\n', end) - end)};
            }
        }
        return {0, {}};
    };
    for (CModul* m : IoModules(*station)) {
        const std::string device = m->GetDevice().Str();
        SCOPED_TRACE(device + " in slot " + std::to_string(m->GetSlot()));
        // Its slot band on the wiring page of its slot: device, slot, TAGs, cable texts.
        const std::string& wiring = text[size_t((m->GetSlot() - 1) / 8)];
        EXPECT_TRUE(Has(wiring, "Qel-" + device + " A" + std::to_string(m->GetSlot())));
        EXPECT_TRUE(Has(wiring, m->GetChannelCount() == 1 ? Tag(*m) : ChannelTag(*m, 0)));
        EXPECT_TRUE(Has(wiring, "JB-" + std::to_string(m->GetSlot())));
        // Its block on a parameter page: the type and value rows, one for every channel or one
        // for the module.
        std::vector<std::string> rows;
        for (int c = 0; c < m->GetChannelCount(); ++c) rows.push_back(ChannelTag(*m, c));
        if (parameterRow(rows.front()).first == 0) rows = {Tag(*m)};
        for (const std::string& tag : rows) {
            const auto [p, row] = parameterRow(tag);
            ASSERT_GT(p, 0) << tag;
            const std::string& page = text[size_t(p - 1)];
            EXPECT_TRUE(Has(page, device.substr(0, 1) + "XXX") || Has(page, device)) << page;
            std::istringstream values(row);
            int fields = 0;
            for (std::string field; values >> field;) ++fields;
            EXPECT_GE(fields, 3) << "the values of the row of " << tag << ": " << row;
        }
    }
    // The pages as pictures, for a person to look at.
    Shell("/usr/bin/pdftoppm -r 80 -png '" + pdf + "' '" + OutputFile(name) + "'");
    EXPECT_TRUE(fs::exists(OutputFile(name + "-1.png")) || fs::exists(OutputFile(name + "-01.png")));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The frame description for a control system (the view's command; the menus keep it disabled):
// Python's csv module reads both files. The slave file lists every slot up to the last module,
// each module with its own type text; the data table gives every module's channels positions
// within the module's own bytes of the station's cyclic data.
TEST_P(DemoStationFlow, TheFrameDescriptionDescribesEveryModule) {
    CModulList* station = DemoLoaded();
    ASSERT_NE(station, nullptr);
    ChooseSeparatorAndFile(";", "demo.csv");
    List()->SendMessage(WM_COMMAND, ui::ID_FILE_CREATE_FRAME_DESCRIPTION, 0);
    Pump();

    const Rows xpt = ReadByPythonCsv(Path("demo.xpt"), ';');
    ASSERT_GE(xpt.size(), 5u);
    EXPECT_EQ(xpt[0][0], "BeginSlave");
    EXPECT_EQ(xpt[1][1], std::to_string(station->GetHead()->GetBkParameter1()->GetBusAddress()));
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

INSTANTIATE_TEST_SUITE_P(Plant, DemoStationFlow, ::testing::Values(size_t(0), size_t(1)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return info.param == 0 ? std::string("EveryFamily") : std::string("RedundantPair");
                         });

// ---- under the test frame ----------------------------------------------------------------------

// The program started as a frame starts its DTM, the demo plant's station of every family behind
// the frame's DPV1 channel and an instance made by the DTM in the frame's store, with the
// station's PROFIBUS address.
class DemoFrameFlow : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        demo = stationsim::Simulator::DemoPlant(kDemoAddress).front();
        ASSERT_TRUE(sim.AddStation(demo));
        ASSERT_TRUE(StartUnderFrame());
        // With the Runswap option a new station takes any firmware from 4.30 on, the demo
        // station's among them; without it only the 4.1x family, which would refuse the demo
        // station's download as a station of analog multi-channel firmware.
        App().SetRunswapEnabled(TRUE);
        frame->channel->SetDevice(&device);
        frame->store->SetCreateOnValueWrite(true);
        id = NewInstance();
    }
    IFdtContext* Context() const { return frame->context; }
    qz::testing::FakeInstanceStore& Store() const { return *frame->store; }
    _bstr_t NewInstance() { return NewFrameInstance(kDemoAddress); }
    // A whole-station transfer of the instance (the frame's arrays given empty and freed after).
    using Transfer = HRESULT (IFbDeviceTypeMgr::*)(IFdtContext*, BSTR, SAFEARRAY**, SAFEARRAY**);
    HRESULT WholeStation(Transfer transfer, const _bstr_t& instance) {
        SAFEARRAY* n = nullptr;
        SAFEARRAY* v = nullptr;
        const HRESULT hr = (dtm.GetInterfacePtr()->*transfer)(Context(), instance, &n, &v);
        SafeArrayDestroy(n);
        SafeArrayDestroy(v);
        return hr;
    }
    HRESULT Upload(const _bstr_t& instance) { return WholeStation(&IFbDeviceTypeMgr::raw_UploadAllParameters, instance); }
    HRESULT Download(const _bstr_t& instance) { return WholeStation(&IFbDeviceTypeMgr::raw_DownloadAllParameters, instance); }
    HRESULT Start(LONG application, const std::vector<std::string>& names) { return StartApplicationOn(id, application, names); }
    // The application ended as the frame ends it; the frame then takes the window away.
    HRESULT Exit() {
        const HRESULT hr = dtm->raw_ExitApplication(Context(), id);
        Pump();
        if (Frame() != nullptr) Frame()->ShowWindow(SW_HIDE);
        return hr;
    }
    // The "Device" entries of the slots that hold a module: "1:1101".
    std::vector<std::string> StoredModules(const _bstr_t& instance) const {
        std::vector<std::string> out;
        for (int slot = 1; slot <= 48; ++slot) {
            char name[24];
            std::snprintf(name, sizeof name, "M%02dDevice", slot);
            const auto value = Store().Value(instance.Utf8(), name);
            if (value && value->vt == VT_I2 && value->iVal != 0) out.push_back(std::to_string(slot) + ":" + std::to_string(value->iVal));
        }
        return out;
    }
    std::vector<std::string> DemoLayout() const { return SpecLayout(demo); }

    stationsim::StationSpec demo;
    qz::testing::SimDpv1Device device{sim, kDemoAddress};
    _bstr_t id;
};

// The station as the frame's store holds it: every module's slot, type and the bytes of its
// data sections, rebuilt from the store as an application does.
std::vector<std::string> StoredStation(const _bstr_t& instance) {
    CModulList station;
    std::vector<std::string> out;
    if (FAILED(station.DTMReadAllParameters(instance, 0))) return out;
    for (const ModulImage& m : Image(station)) {
        for (size_t j = 0; j < m.sections.size(); ++j)
            out.push_back(std::to_string(m.slot) + ":" + std::to_string(m.type) + " section " + std::to_string(j) + " " + m.sections[j]);
    }
    station.DeleteAll();
    return out;
}

// The whole station from the device into the store; TAGs changed in the configuration
// application; downloaded into the device, which then holds every module's sections as the
// store gives them; uploaded into a second instance, which then holds the same station.
TEST_F(DemoFrameFlow, WholeStationUploadDownloadAndUploadAgain) {
    ASSERT_EQ(Upload(id), S_OK);
    EXPECT_EQ(StoredModules(id), DemoLayout());
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);

    // Configuration named on the comm unit opens its dialog; the user closes it.
    int commUnitShown = 0;
    ui.CancelDialog("Comm Unit Qel-8105", &commUnitShown);
    ASSERT_EQ(Start(FDT_CONFIGURATION, {"B01Device"}), S_OK);
    EXPECT_EQ(commUnitShown, 1);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* m = station->GetNext(pos);
        if (m->GetSlot() == 0) continue;
        m->SetTagNo(("DEMO-" + std::to_string(m->GetSlot())).c_str());
        m->SetModified();
    }
    ASSERT_EQ(station->DTMWriteModifiedModules(id, 0, 1), S_OK);
    ASSERT_EQ(Exit(), S_OK);

    ASSERT_EQ(Download(id), S_OK);
    CModulList stored;
    ASSERT_EQ(stored.DTMReadAllParameters(id, 0), S_OK);
    int modules = 0;
    for (const ModulImage& m : Image(stored)) {
        if (m.slot == 0) continue;
        ++modules;
        SCOPED_TRACE(m.device + " in slot " + std::to_string(m.slot));
        EXPECT_EQ(m.tag, "DEMO-" + std::to_string(m.slot));
        for (size_t j = 0; j < m.sections.size(); ++j) {
            const auto record = sim.GetRecord(kDemoAddress, m.slot, int(j));
            ASSERT_TRUE(record.has_value()) << "section " << j;
            EXPECT_EQ(qz::testing::HexBytes(*record), m.sections[j]) << "section " << j;
        }
    }
    stored.DeleteAll();
    EXPECT_EQ(modules, int(demo.modules.size()));

    const _bstr_t second = NewInstance();
    ASSERT_EQ(Upload(second), S_OK);
    EXPECT_EQ(StoredModules(second), DemoLayout());
    const std::vector<std::string> first = StoredStation(id);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(StoredStation(second), first);
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);
    EXPECT_EQ(Store().LockCount(second.Utf8()), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The configuration application on the first module of every class the demo station holds,
// each started on the uploaded instance and ended as the frame ends it before the next.
TEST_F(DemoFrameFlow, ConfigurationOpensTheNamedModulesDialog) {
    ASSERT_EQ(Upload(id), S_OK);
    ASSERT_EQ(StoredModules(id), DemoLayout());
    std::vector<std::string> opened;
    ui.otherDialogs = [&](plat::DialogDriver& d) { opened.push_back(d.Caption().Str()); };

    // The data dialog of the module the frame names opens.
    std::map<std::string, int> firstOfClass;  // class -> slot
    {
        CModulList stored;
        ASSERT_EQ(stored.DTMReadAllParameters(id, 0), S_OK);
        for (POSITION pos = stored.GetHeadPosition(); pos != nullptr;) {
            CModul* m = stored.GetNext(pos);
            if (m->GetSlot() > 0) firstOfClass.emplace(typeid(*m).name(), m->GetSlot());
        }
        stored.DeleteAll();
    }
    for (const auto& [modulClass, slot] : firstOfClass) {
        char name[24];
        std::snprintf(name, sizeof name, "M%02dDevice", slot);
        SCOPED_TRACE(name);
        const auto spec = std::find_if(demo.modules.begin(), demo.modules.end(), [slot = slot](const auto& m) { return m.slot == slot; });
        ASSERT_NE(spec, demo.modules.end());
        opened.clear();
        ASSERT_EQ(Start(FDT_CONFIGURATION, {name}), S_OK);
        EXPECT_TRUE(Frame()->IsWindowVisible());
        ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(ui.events);
        EXPECT_TRUE(Has(opened[0], std::to_string(spec->typeCode))) << opened[0];
        EXPECT_EQ(Exit(), S_OK);
    }
    EXPECT_FALSE(firstOfClass.empty());
}

// The other applications the frame starts on the demo station, one after the other on the
// uploaded instance; each is ended as the frame ends it before the next.
TEST_F(DemoFrameFlow, EveryOtherApplicationOnTheDemoStation) {
    ASSERT_EQ(Upload(id), S_OK);
    ASSERT_EQ(StoredModules(id), DemoLayout());
    std::vector<std::string> opened;
    ui.otherDialogs = [&](plat::DialogDriver& d) { opened.push_back(d.Caption().Str()); };

    // Parameterisation and force connect to the device over the frame's channel and open the
    // named module's dialog; observation and diagnosis connect, take the station online, poll
    // the device and open the named module's status display.
    const struct {
        const char* what;
        LONG application;
        size_t named;  // the named module, an index into the demo station's modules
        bool online;
    } connected[] = {
        {"parameterisation", FDT_PARAMETERIZE, 0, false},
        {"force", FDT_FORCE, demo.modules.size() - 1, false},
        {"observation", FDT_OBSERVE, demo.modules.size() / 2, true},
        {"diagnosis", FDT_DIAGNOSIS, 1, true},
    };
    for (const auto& c : connected) {
        SCOPED_TRACE(c.what);
        const auto& named = demo.modules[c.named];
        char name[24];
        std::snprintf(name, sizeof name, "M%02dDevice", named.slot);
        frame->channel->ClearJournal();
        opened.clear();
        ASSERT_EQ(Start(c.application, {name}), S_OK);
        Pump(6000);
        EXPECT_TRUE(frame->channel->IsConnected());
        EXPECT_FALSE(frame->channel->JournalLines("ConnectRequest").empty());
        CModulList* station = Project().GetNextStation(nullptr);
        ASSERT_NE(station, nullptr);
        if (c.online) {
            EXPECT_EQ(station->GetOnlineState(), 0) << "online";
            EXPECT_FALSE(frame->channel->JournalLines("ReadRequest").empty()) << "the device is polled";
            // The named module's status display opens (a binary module's caption is "Status"
            // and its tag).
            const CModul* modul = station->GetModulAtSlot(named.slot);
            ASSERT_NE(modul, nullptr);
            const std::string tag = modul->GetTagNo().Str();
            EXPECT_TRUE(opened == std::vector<std::string>{"Signal / Status of " + tag} ||
                        opened == std::vector<std::string>{"Status" + tag})
                << tag << ": " << ::testing::PrintToString(opened);
        } else {
            ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(ui.events);
            EXPECT_TRUE(Has(opened[0], std::to_string(named.typeCode))) << opened[0];
        }
        EXPECT_EQ(Exit(), S_OK);
        EXPECT_EQ(Store().LockCount(id.Utf8()), 0);
    }
    ui.unexpected.clear();

    // Documentation: the documentation dialog, then the preview of every page of the station.
    ui.OnDialog("Documentation", [](plat::DialogDriver& d) { d.Click(IDOK); });
    ASSERT_EQ(Start(FDT_DOCUMENTATION, {}), S_OK);
    Pump();
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    const int wiringPages = (station->GetSlotCount() + 7) / 8;
    EXPECT_GT(plat::PreviewPageCount(), wiringPages);
    // A wiring page and the first parameter page as pictures, for a person to look at.
    for (int page : {0, wiringPages}) {
        EXPECT_TRUE(plat::SavePreviewPage(page, OutputFile("demo-frame-preview-" + std::to_string(page + 1) + ".png")));
    }
    plat::ClosePreview();

    // The station's text file, imported into a new instance by the import application: the
    // frame's store then holds the demo station. (The file is written as the text export
    // writes it, with the frame's separator: the menu offers the export for comm units below
    // x05, and the demo station's is an x05.)
    Select(station->GetHead());
    EXPECT_FALSE(Enabled(ui::ID_FILE_EXPORT_STATION));
    model::ExportStationText(*station, Path("demo-frame.txt").c_str(), char(*Frame()->GetSeparator()), 0);
    EXPECT_EQ(Exit(), S_OK);
    ASSERT_TRUE(fs::exists(Path("demo-frame.txt")));
    const _bstr_t exported = id;
    id = NewInstance();
    ASSERT_EQ(dtm->raw_WriteDefaultParameter(Context(), id), S_OK);
    EXPECT_TRUE(StoredModules(id).empty());
    ASSERT_EQ(Start(app::kAppImportStation, {Path("demo-frame.txt")}), S_OK);
    EXPECT_EQ(StoredModules(id), DemoLayout());
    EXPECT_EQ(Exit(), S_OK);

    // The Runswap read: the station and its Runswap changes from the store, no window.
    id = exported;
    ASSERT_EQ(Start(app::kAppRunswapRead, {}), S_OK);
    EXPECT_FALSE(Frame()->IsWindowVisible());
    station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    std::vector<std::string> layout;
    for (const std::string& m : Layout(*station))
        if (m.rfind("0:", 0) != 0) layout.push_back(m);
    EXPECT_EQ(layout, DemoLayout());
    EXPECT_EQ(Exit(), S_OK);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
