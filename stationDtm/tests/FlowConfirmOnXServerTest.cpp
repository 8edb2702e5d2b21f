// Every way a person confirms a dialog, on a real X server (Xvfb, no window manager, keys and
// clicks through the server by xdotool): Return in the field, a click on OK, OK's letter (Alt+O),
// a click on a tab caption and a click on Save, each with a value the field's check refuses and
// with one it takes. A refusal shows one box and leaves the dialog open on the field; what was
// refused never reaches the station file, and what was taken does. The program is started as a
// user starts it, with a station file named on the command line.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "stationDtm/tests/FlowOnXServerSupport.h"
#include "testing/platform/SourceDir.h"

namespace {

namespace fs = std::filesystem;

using qz::testing::ShellQuoted;
using qz::testing::WholeFile;

// A point of a dialog in pixels from its dialog units (the program's font makes a unit 1.5
// pixels both ways); without a window manager the window has no frame.
std::string At(double dluX, double dluY) {
    return std::to_string(int(dluX * 1.5)) + " " + std::to_string(int(dluY * 1.5));
}

// The script's functions besides the waits of kWindowWaits (`tryshown`...), kFileWaits (`written`)
// and kStationWindows (`main`, `others`, `focus [ID]`, `dclick`):
// - `dialog TITLE`: the id of the window shown last with that title;
// - `click ID X Y`: a click into the window at that point; `retype TEXT`: the field's text
//   replaced by TEXT;
// - `seen TITLE`: `ready`, then a person's reaction time (the program lets a key or a click act
//   in a window only that long after the window came up or got the keyboard back);
// - `module TITLE`: the module's dialog opened with a double click on its row of the list (slot
//   2, the second row), the double click made again where the program took it for two clicks.
// The scripts wait for what they need (a window shown and given the keyboard, a menu open, a box
// gone); a `sleep` left in them is a person's: the reaction time counted from a window taking the
// keyboard, a pause between typing and Enter, or the time in which a box that must not come
// would have come.
const std::string kFunctions =
    "dialog() { window \"$1\"; }\n"
    "click() { xdotool mousemove --window $1 $2 $3 click 1; }\n"
    "retype() { xdotool key ctrl+a; xdotool type --delay 10 \"$1\"; }\n"
    "seen() { ready \"$@\"; sleep 0.4; }\n"
    "module() { local m; m=$(main) || exit 3; tryshown \"$1\" dclick $m 300 95; seen \"$1\"; }\n";

// The program on a server of the suite's own, with its folder (`files` for the station files);
// Run says what the script wrote, and "exit N" when it failed.
class ConfirmProgram : public qz::testing::StationDtmOnX {
public:
    ConfirmProgram() : StationDtmOnX("/tmp/qz-x11-confirm-XXXXXX", kFunctions) {
        if (!Dir().empty()) fs::create_directories(Dir() / "files");
    }
    std::string Run(const std::string& script) const {
        const qz::testing::CommandOutput out = StationDtmOnX::Run(script);
        return out.exitCode == 0 ? out.text : out.text + "exit " + std::to_string(out.exitCode) + "\n";
    }
};

class ConfirmOnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qz::testing::HaveXServerTools()) return;
        program_ = new ConfirmProgram;
        // A station whose slot 2 holds a thermocouple converter (5102), in firmware-6 mode (the
        // "App.-Modes" bit 0x200), where the extended parameters' limits may be changed.
        const fs::path station = program_->Dir() / "files" / "tt.rsx";
        std::string text = WholeFile(qz::testing::SourcePath("fuzz/seeds/station_file/family-5002.rsx"));
        const std::string modes = "App.-Modes=0\r\n";
        const size_t at = text.find(modes);
        if (at != std::string::npos) text.replace(at, modes.size(), "App.-Modes=512\r\n");
        std::ofstream(station, std::ios::binary) << text;
        startError_ = new std::string(at == std::string::npos ? "the station file has no \"App.-Modes=0\"" : program_->Start(station));
        if (startError_->empty()) {
            // The station (a click on its row in the tree), then the module-data window, whose list
            // has a row for each module. The pause is a person's reaction time from `focus`.
            const std::string switched =
                program_->Run("focus\nsleep 0.4\nclick $(main) 100 80\nxdotool key alt+m\nmenu\nxdotool key e\nnomenu\n");
            if (!switched.empty()) *startError_ = "the module-data window: " + switched;
        }
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
        delete startError_;
        startError_ = nullptr;
    }
    void SetUp() override {
        if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
        ASSERT_NE(program_, nullptr);
        ASSERT_TRUE(startError_->empty()) << *startError_;
        ASSERT_TRUE(program_->Running()) << program_->Log();
    }

    // The station saved (Save As, its whole path typed) into a new folder of that name, where no
    // completion list comes up: its text.
    static std::string Saved(const std::string& name) {
        const fs::path folder = program_->Dir() / "files" / name;
        fs::create_directories(folder);
        const fs::path file = folder / "station.rsx";
        // The program writes the file once the dialog has ended.
        const std::string said = program_->Run("focus\nxdotool key ctrl+s\nseen '^Save As$'\nxdotool type --delay 5 " +
                                               ShellQuoted(file.string()) + "\nsleep 0.3\nxdotool key Return\ngone '^Save As$'\nwritten " +
                                               ShellQuoted(file.string()) + "\n");
        EXPECT_EQ(said, "") << "saving " << name;
        return WholeFile(file);
    }
    // The value of the key in the module's section of the station file's text.
    static std::string Value(const std::string& text, const std::string& section, const std::string& key) {
        const size_t at = text.find("[" + section + "]");
        if (at == std::string::npos) return "<no section>";
        const size_t line = text.find("\n" + key + "=", at);
        const size_t next = text.find("\n[", at + 1);
        if (line == std::string::npos || (next != std::string::npos && line > next)) return "<no key>";
        const size_t start = line + key.size() + 2;
        return text.substr(start, text.find_first_of("\r\n", start) - start);
    }

    static ConfirmProgram* program_;
    static std::string* startError_;
};

ConfirmProgram* ConfirmOnXServer::program_ = nullptr;
std::string* ConfirmOnXServer::startError_ = nullptr;

// A way of confirming: the keys or clicks in the dialog `$d`, the focus in the field just typed.
struct Way {
    const char* what;
    std::string keys;
    bool closes;       // a value taken ends the dialog
    bool asksWhere;    // a value taken asks for the destination first (Save)
};

// A field of the thermocouple converter's dialog, with a value its check refuses and one it takes.
struct Field {
    const char* what;
    const char* at;  // where to click into it
    const char* refused;
    const char* taken;
    const char* key;  // its key in the station file
};

// The thermocouple converter's dialog (slot 2, the second row of the module list): its full
// scale and its LFD delay, each confirmed in every way with a refused value and with one taken.
// A refusal: one box, then the dialog open on the field (the text typed there replaces the
// refused one), and the station file keeps the value before. A value taken: the dialog ends (or,
// for Save, asks for the destination and stays), no box, and the station file holds it.
TEST_F(ConfirmOnXServer, EveryWayOfConfirmingTheModuleDialogChecksTheFieldOnce) {
    const std::string dialog = "^Module Data: Thermocouple Transmitter Qel-5102$";
    const Field fields[] = {
        {"full scale", "162 229", "70000", "60000", "Upper Scale Limit"},
        {"LFD delay", "351 204", "0", "12", "LFD Delay"},
    };
    const Way ways[] = {
        {"Return in the field", "xdotool key Return\n", true, false},
        {"a click on OK", "click $d " + At(371, 14) + "\n", true, false},
        // The LFD's "&on" shares the letter with "&OK": Alt+O moves the focus between the two and
        // presses neither, as with every letter two controls share. The field is left all the same.
        {"Alt+O", "xdotool key alt+o\n", false, false},
        {"a click on the channel's tab", "click $d " + At(30, 56) + "\n", false, false},
        {"a click on Save", "click $d " + At(371, 68) + "\n", false, true},
    };
    int row = 0;
    for (const Field& f : fields) {
        for (const Way& w : ways) {
            for (const bool refused : {true, false}) {
                SCOPED_TRACE(std::string(f.what) + ", " + w.what + (refused ? ", refused" : ", taken"));
                // A row that failed leaves no window for the next one.
                const qz::testing::AtEnd tidy([] { program_->Tidy(); });
                const std::string before = Value(Saved("before" + std::to_string(++row)), "MODUL3", f.key);
                const std::string value = refused ? f.refused : f.taken;
                std::string script = "focus\nmodule '" + dialog +
                                     "'\nd=$(dialog '" + dialog + "')\nclick $d " + f.at + "\nretype " + value + "\n" + w.keys;
                std::string expected;
                if (refused) {
                    // The box, answered; then the dialog has the keyboard again, on the field: what
                    // is typed next replaces the refused text. No second box comes.
                    script += "seen '^! Attention !$'\nothers\nxdotool key Return\ngone '^! Attention !$'\nfocus $d\nsleep 0.5\nothers\nxdotool key Escape\ngone '" + dialog + "'\n";
                    expected = std::string("Module Data: Thermocouple Transmitter Qel-5102\n! Attention !\n") +
                               "Module Data: Thermocouple Transmitter Qel-5102\n";
                } else if (w.asksWhere) {
                    script += "seen '^Data Destination$'\nothers\nxdotool key Escape\ngone '^Data Destination$'\nfocus $d\nsleep 0.4\nothers\nxdotool key Escape\ngone '" + dialog + "'\n";
                    expected = std::string("Module Data: Thermocouple Transmitter Qel-5102\nData Destination\n") +
                               "Module Data: Thermocouple Transmitter Qel-5102\n";
                } else if (w.closes) {
                    script += "gone '" + dialog + "'\nsleep 0.3\nothers\n";
                } else {
                    script += "active '" + dialog + "'\nsleep 0.5\nothers\nxdotool key Escape\ngone '" + dialog + "'\n";
                    expected = "Module Data: Thermocouple Transmitter Qel-5102\n";
                }
                EXPECT_EQ(program_->Run(script), expected);
                const std::string after = Value(Saved("after" + std::to_string(row)), "MODUL3", f.key);
                EXPECT_EQ(after, !refused && w.closes ? value : before);
                if (!refused && w.closes) {
                    // The value before, back for the next row (OK on the field with it typed).
                    EXPECT_EQ(program_->Run("focus\nmodule '" + dialog +
                                            "'\nd=$(dialog '" + dialog + "')\nclick $d " + f.at + "\nretype " + before +
                                            "\nxdotool key Return\ngone '" + dialog + "'\n"),
                              "");
                }
            }
        }
    }
}

// The extended analog parameter dialog from the thermocouple converter's "Extended...": a
// maximum below the minimum, confirmed by Return in the maximum or by a click on OK, is refused
// with one box and the dialog stays open on the maximum; the module dialog's OK then stores the
// limits as they were. A pair in order closes the dialog, and the module dialog's OK stores it.
TEST_F(ConfirmOnXServer, TheExtendedParametersMinimumAndMaximumAreCheckedByEveryWayOfConfirming) {
    const std::string dialog = "^Module Data: Thermocouple Transmitter Qel-5102$";
    const std::string extended = "^Extended Parameter Set for Analog Channels$";
    const std::string box = "^! Attention !$";
    const struct {
        const char* what;
        std::string keys;
    } ways[] = {
        {"Return in the maximum", "xdotool key Return\n"},
        {"a click on OK", "click $e " + At(290, 119) + "\n"},
    };
    const struct {
        const char* minimum;
        const char* maximum;
        bool refused;
    } pairs[] = {{"200", "100", true}, {"50000", "40000", true}, {"100", "200", false}};
    int row = 0;
    for (const auto& w : ways) {
        for (const auto& p : pairs) {
            SCOPED_TRACE(std::string(w.what) + ", min " + p.minimum + ", max " + p.maximum);
            const qz::testing::AtEnd tidy([] { program_->Tidy(); });
            const std::string before = Saved("ext-before" + std::to_string(++row));
            std::string script = "focus\nmodule '" + dialog +
                                 "'\nd=$(dialog '" + dialog + "')\nclick $d " + At(207, 159) + "\nseen '" + extended +
                                 "'\ne=$(dialog '" + extended + "')\nclick $e " + At(125, 134) + "\nretype " + p.minimum +
                                 "\nclick $e " + At(125, 150) + "\nretype " + p.maximum + "\n" + w.keys;
            std::string expected;
            if (p.refused) {
                script += "seen '" + box + "'\nothers\nxdotool key Return\ngone '" + box +
                          "'\nfocus $e\nsleep 0.5\nothers\nxdotool key Escape\ngone '" + extended + "'\n";
                expected = "Module Data: Thermocouple Transmitter Qel-5102\nExtended Parameter Set for Analog Channels\n! Attention !\n"
                           "Module Data: Thermocouple Transmitter Qel-5102\nExtended Parameter Set for Analog Channels\n";
            } else {
                script += "gone '" + extended + "'\nsleep 0.3\nothers\n";
                expected = "Module Data: Thermocouple Transmitter Qel-5102\n";
            }
            // The module dialog's OK stores what the extended dialog took.
            script += "focus $d\nsleep 0.4\nclick $d " + At(371, 14) + "\ngone '" + dialog + "'\n";
            EXPECT_EQ(program_->Run(script), expected);
            const std::string after = Saved("ext-after" + std::to_string(row));
            for (const auto& [key, taken] : {std::pair{"Lower Value Limit", p.minimum}, std::pair{"Upper Value Limit", p.maximum}}) {
                EXPECT_EQ(Value(after, "MODUL3", key), p.refused ? Value(before, "MODUL3", key) : std::string(taken)) << key;
            }
            if (!p.refused) {
                // The limits before, back for the next row.
                EXPECT_EQ(program_->Run("focus\nmodule '" + dialog +
                                        "'\nd=$(dialog '" + dialog + "')\nclick $d " + At(207, 159) + "\nseen '" + extended +
                                        "'\ne=$(dialog '" + extended + "')\nclick $e " + At(125, 150) + "\nretype " +
                                        Value(before, "MODUL3", "Upper Value Limit") + "\nclick $e " + At(125, 134) + "\nretype " +
                                        Value(before, "MODUL3", "Lower Value Limit") + "\nxdotool key Return\ngone '" + extended +
                                        "'\nfocus $d\nsleep 0.4\nclick $d " + At(371, 14) + "\ngone '" + dialog + "'\n"),
                          "");
            }
        }
    }
}

}  // namespace
