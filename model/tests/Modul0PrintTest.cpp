// CModul0: the comm unit's block of the station printout on the recording device (cells, heights,
// the DP block) and on a PDF page read back by pdftotext.
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "model/Modul0.h"
#include "model/tests/ModulTestSupport.h"
#include "model/tests/PdfText.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/platform/QtTestEnvironment.h"

namespace modultest {
namespace {

namespace fs = std::filesystem;

const testing::Environment* const kGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

constexpr int kTop = -240;  // the top of the block, as the first block of a page has it

// A comm unit of a type code with coupler 1 set up for its bus.
std::unique_ptr<CModul0> Unit(WORD typ, BOOL zun = FALSE) {
    auto unit = std::make_unique<CModul0>(zun);
    unit->SetTyp(typ);
    unit->SetTagNo("STATION-7");
    return unit;
}

void SetConfigBytes(CModul0& unit, int count) {
    BYTE* p = unit.GetBkParameter1()->SetBufferSize(count);
    for (int i = 0; i < count; ++i) p[i] = BYTE(0x10 + i);
}

// The block printed as the station printout prints it: titles, then the rows of each unit
// below them.
class Modul0PrintTest : public ModulTest {
protected:
    void SetUp() override {
        ModulTest::SetUp();
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(1, -1);
        dc.SelectObject(&font);
    }
    void Print(CModul0& unit, CModul0* redundant = nullptr, int flags = 0) {
        const int y = kTop - unit.PrintParameters(&dc, kTop, flags);
        valuesHeight = unit.PrintValues(&dc, y, flags);
        if (redundant != nullptr) redundant->PrintValues(&dc, y, flags);
    }
    std::vector<plat::DrawOp> Texts() const {
        std::vector<plat::DrawOp> texts;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind == plat::DrawKind::Text) texts.push_back(op);
        }
        return texts;
    }
    bool HasText(const std::string& text) const {
        for (const plat::DrawOp& op : Texts()) {
            if (op.text == text) return true;
        }
        return false;
    }
    // The cell (clip rectangle, logical units) of the first text that reads `text`.
    CRect CellOf(const std::string& text) const {
        for (const plat::DrawOp& op : Texts()) {
            if (op.text == text && op.clip) return CRect(op.clip->left, -op.clip->top, op.clip->right, -op.clip->bottom);
        }
        ADD_FAILURE() << "no text " << text;
        return CRect();
    }
    // The lowest logical y anything reaches (texts by their cells).
    int Lowest() const {
        int lowest = kTop;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind == plat::DrawKind::Text) {
                if (op.clip) lowest = std::min(lowest, int(-op.clip->bottom));
            } else if (op.kind == plat::DrawKind::Polyline) {
                for (const POINT& p : op.points) lowest = std::min(lowest, int(-p.y));
            } else {
                lowest = std::min(lowest, int(-op.rect.bottom) + 1);
            }
        }
        return lowest;
    }
    int Highest() const {
        int highest = -100000;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind == plat::DrawKind::Polyline) {
                for (const POINT& p : op.points) highest = std::max(highest, int(-p.y));
            } else if (op.kind != plat::DrawKind::Text) {
                highest = std::max(highest, int(-op.rect.top));
            }
        }
        return highest;
    }

    plat::RecordingBackend device{plat::DeviceCaps::Screen(2000, 3000)};
    CDC dc{device};
    CFont font{};
    int valuesHeight = 0;
};

// The page layout reserves GetPrintHeight + 300 (the block head) for the comm unit's group: every
// kind of unit must draw within it.
TEST_F(Modul0PrintTest, EverythingLiesWithinThePrintHeightAndTheBlockHead) {
    struct Case {
        const char* name;
        WORD typ;
        BOOL zun;
        int pbMode;
        int cfgBytes;
        int redundancy;
        int height;  // GetPrintHeight(0)
    };
    const Case cases[] = {
        {"Modbus RTU", 8107, FALSE, 0, 1, 0, 500},
        {"Modbus TCP, Zun", 8211, TRUE, 0, 1, 0, 500},
        {"PROFIBUS DP, 32 bytes", 8105, FALSE, 0, 32, 0, 1000},
        {"PROFIBUS DP, 33 bytes", 8105, FALSE, 0, 33, 0, 1050},
        {"PROFIBUS DP, 96 bytes", 8105, FALSE, 0, 96, 0, 1100},
        {"PROFIBUS FMS", 8105, FALSE, 1, 10, 0, 500},
        {"PROFIBUS PA", 8205, TRUE, 3, 10, 0, 500},
        {"redundant Modbus", 8107, FALSE, 0, 1, 1, 700},
        // 1200 without the gap would leave the DP block of a redundant station outside.
        {"redundant PROFIBUS DP", 8103, FALSE, 0, 20, 1, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.Clear();
        auto unit = Unit(c.typ, c.zun);
        unit->GetBkParameter1()->SetPbMode(c.pbMode);
        if (c.typ % 100 == 3) unit->GetBkParameter1()->SetBus(2);
        SetConfigBytes(*unit, c.cfgBytes);
        unit->SetRedundant(c.redundancy);
        std::unique_ptr<CModul0> second;
        if (c.redundancy != 0) {
            second = std::make_unique<CModul0>(*unit);
            second->SetIsRedundant(TRUE);
            EXPECT_EQ(second->GetPrintHeight(nullptr), 0);
        }
        int extra = 0;
        EXPECT_EQ(unit->GetPrintHeight(&extra), c.height);
        Print(*unit, second.get());
        EXPECT_LE(Highest(), kTop);
        EXPECT_GE(Lowest(), kTop - (c.height + 300));
        EXPECT_EQ(kTop - (c.redundancy ? 900 : 750) - valuesHeight, kTop - (c.height + 300))
            << "the height PrintValues answers ends where the block ends";
    }
}

TEST_F(Modul0PrintTest, ExtraHeightCountsForAProfibusUnitOnly) {
    int extra = 40;
    EXPECT_EQ(Unit(8105)->GetPrintHeight(&extra), 1040);
    EXPECT_EQ(Unit(8107)->GetPrintHeight(&extra), 500);
}

TEST_F(Modul0PrintTest, InterfaceAndBackplaneCellsOfAModbusTcpUnit) {
    auto unit = Unit(8111);
    CBkParameter& fbc = *unit->GetBkParameter1();
    fbc.SetIpAddress(0xC0A8010A);  // high byte 192, low byte 10
    unit->SetPcBusAddress(5);
    unit->SetPcBaud(5);
    unit->SetPcParity(2);
    unit->SetPowerCode(11);
    unit->SetPowerSupplyType(1);
    unit->SetBackplaneType(3);
    unit->SetBusTimeOut(1500);
    Print(*unit);
    EXPECT_TRUE(HasText("8111"));
    EXPECT_TRUE(HasText("Slot"));
    EXPECT_TRUE(HasText("Bus Address")) << "the title without its last character";
    EXPECT_EQ(CellOf("Bus Address").Width(), 250);
    EXPECT_TRUE(HasText("192.168.1.10"));
    EXPECT_EQ(CellOf("192.168.1.10").Width(), 250);
    EXPECT_TRUE(HasText("ModBus-TCP"));
    EXPECT_TRUE(HasText("5"));
    EXPECT_TRUE(HasText("19200"));
    EXPECT_FALSE(HasText("even")) << "parity index 2 prints an empty cell";
    EXPECT_TRUE(HasText("N1,N2,--,N4,--,--,"));
    EXPECT_TRUE(HasText("Qel 7583"));
    EXPECT_TRUE(HasText("Qel 7337/39"));
    EXPECT_TRUE(HasText("1500"));
    EXPECT_TRUE(HasText("s.b."));
    EXPECT_TRUE(HasText("STATION-7"));
    EXPECT_FALSE(HasText("Profibus-DP"));
    EXPECT_FALSE(HasText("Temperature class")) << "a Qel unit";
}

// The redundant unit's two rows lie below the primary's and above the backplane's title frame
// (the rows of a unit without redundancy): whether its copy carries the station's redundancy
// (read from the station) or not (the pair made in the comm unit dialog).
TEST_F(Modul0PrintTest, RedundantPairOfEachLine) {
    struct Case {
        BOOL zun;
        int secondRedundancy;
        const char* slot;
        const char* backplane;
    };
    for (const Case& c : {Case{FALSE, 1, "1-red", "Qel 7333/35"}, Case{FALSE, 0, "1-red", "Qel 7333/35"},
                          Case{TRUE, 1, "0-red", "Zun 7775"}, Case{TRUE, 0, "0-red", "Zun 7775"}}) {
        SCOPED_TRACE(std::string(c.slot) + " R=" + std::to_string(c.secondRedundancy));
        device.Clear();
        auto unit = Unit(c.zun ? 8207 : 8107, c.zun);
        unit->SetTClass(1);
        unit->SetPcBusAddress(3);
        CModul0 second(*unit);
        second.SetIsRedundant(TRUE);
        second.SetRedundant(c.secondRedundancy);
        unit->SetRedundant(1);
        Print(*unit, &second);
        EXPECT_TRUE(HasText(c.slot));
        EXPECT_TRUE(HasText("like primary"));
        EXPECT_EQ(CellOf("like primary").Width(), 820);
        EXPECT_TRUE(HasText("131")) << "the secondary's service-bus address has bit 7";
        EXPECT_TRUE(HasText(c.backplane));
        EXPECT_TRUE(HasText("Applicat."));
        EXPECT_EQ(HasText("T6"), bool(c.zun)) << "the T-class of the primary unit";
        // y below the titles (R = 1: 900); the interface frame ends 600 above it, the primary's
        // rows 500 above it, the backplane's title frame begins 300 above it.
        const int y = kTop - 900;
        EXPECT_EQ(CellOf("3").top, y + 600) << "the primary's service-bus row";
        const CRect slot = CellOf(c.slot);  // both interface rows of the redundant unit
        EXPECT_EQ(slot.top, y + 450);
        EXPECT_EQ(slot.bottom, y + 350);
        EXPECT_EQ(CellOf("131").top, y + 450);
        EXPECT_EQ(CellOf("131").bottom, y + 400);
        EXPECT_EQ(CellOf("like primary").top, y - 50) << "its backplane row, 50 below the primary's";
    }
}

TEST_F(Modul0PrintTest, DpBlockRowConfigurationStringAndLegend) {
    auto unit = Unit(8105);
    CBkParameter& fbc = *unit->GetBkParameter1();
    fbc.SetDpMode(0x2B);  // module status, command+status, suppress CLEAR, by module
    fbc.SetAddBusCheck(1);
    fbc.SetExtDiag(1);
    fbc.SetDiagModulOffset(1);
    fbc.SetLastSlot(9);
    SetConfigBytes(*unit, 5);
    Print(*unit);
    EXPECT_TRUE(HasText("Profi/DP"));
    EXPECT_TRUE(HasText("Profibus-DP"));
    EXPECT_TRUE(HasText("command \"CLEAR\""));
    EXPECT_TRUE(HasText("Additional module "));
    EXPECT_TRUE(HasText("DP-Paramter"));
    EXPECT_TRUE(HasText("mod"));
    EXPECT_TRUE(HasText("2B"));
    // The DP row: bits 0, 1, 3 yes, bit 4 no; bus check yes; offset 1; additional diagnosis no.
    std::vector<std::string> row;
    const int rowTop = CellOf("DP-Paramter").top;
    for (const plat::DrawOp& op : Texts()) {
        if (op.clip && -op.clip->top == rowTop && op.clip->left >= 560) row.push_back(op.text);
    }
    EXPECT_EQ(row, (std::vector<std::string>{"yes", "yes", "yes", "no", "mod", "2B", "yes", "1", "no"}));
    EXPECT_TRUE(HasText("1011 1213 1400 ")) << "an odd last byte paired with 0x00";
    EXPECT_TRUE(HasText("byte 1 = module status byte      byte 2 = global status byte"));
    EXPECT_TRUE(HasText("             BIT 3-0 = Length+1, BIT 4 = input, BIT 5 = output, BIT 6 = word(1)/byte(0), BIT 7 = 0"));
    EXPECT_TRUE(HasText("byte 3 - 5 = data description of module at slot (n-2). (s. status)"));
}

// Every configuration byte is printed, 32 a row: up to 96 within the DP limits.
TEST_F(Modul0PrintTest, ConfigurationStringOnAsManyRowsAsItNeeds) {
    const struct {
        int count;
        int rows;
        const char* last;  // the last group of the string
    } cases[] = {{32, 1, "2e2f "}, {33, 2, "3000 "}, {64, 2, "4e4f "}, {65, 3, "5000 "}, {96, 3, "6e6f "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        device.Clear();
        auto unit = Unit(8105);
        unit->GetBkParameter1()->SetDpMode(0);
        SetConfigBytes(*unit, c.count);
        Print(*unit);
        const CRect title = CellOf("configuration string");
        EXPECT_EQ(-title.Height(), c.rows * 50);
        std::string printed;
        for (int row = 0; row < c.rows; ++row) {
            CString text;
            for (int i = row * 32; i < std::min(c.count, (row + 1) * 32); i += 2) {
                text.AppendFormat("%02x%02x ", 0x10 + i, i + 1 < c.count ? 0x11 + i : 0);
            }
            EXPECT_TRUE(HasText(text.Str())) << "row " << row;
            printed = text.Str();
        }
        EXPECT_EQ(printed.substr(printed.size() - 5), c.last);
        EXPECT_TRUE(HasText("byte 1 - 0 = data description of module at slot (n-0).")) << "no status bytes";
    }
}

TEST_F(Modul0PrintTest, InterfaceTableOnlyAndNothingWithFlag0x10) {
    auto unit = Unit(8105);
    Print(*unit, nullptr, 0x01);
    EXPECT_FALSE(HasText("kind of backplane"));
    EXPECT_FALSE(HasText("Profibus-DP"));
    EXPECT_TRUE(HasText("Connector"));
    device.Clear();
    EXPECT_EQ(unit->PrintValues(&dc, kTop, 0x10), 0);
    EXPECT_TRUE(device.Ops().empty());
}

TEST_F(Modul0PrintTest, PenFontAndBrushAreRestored) {
    auto unit = Unit(8205, TRUE);
    unit->GetBkParameter1()->SetDpMode(0x03);  // with the DP block and its grey title
    CPen pen(PS_SOLID, 7, RGB(1, 2, 3));
    CBrush brush(RGB(4, 5, 6));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    CFont* before = dc.GetCurrentFont();
    CPen* penBefore = dc.GetCurrentPen();
    Print(*unit);
    EXPECT_EQ(dc.GetCurrentFont(), before);
    EXPECT_EQ(dc.GetCurrentPen(), penBefore);
    EXPECT_EQ(dc.GetCurrentBrush(), &brush) << "the blocks' grey brushes end with the calls";
}

TEST_F(Modul0PrintTest, ProfibusBlockOnAPdfPage) {
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    auto unit = Unit(8205, TRUE);
    unit->GetBkParameter1()->SetDpMode(0x03);
    unit->GetBkParameter1()->SetLastSlot(4);
    SetConfigBytes(*unit, 6);
    unit->SetPowerCode(5);
    const fs::path path = qz::testing::TestOutputDir("model") / "comm-unit-printout.pdf";
    fs::remove(path);
    const bool ok = plat::RenderToPdf(path.string(), plat::PageSizeMm{}, 300, {[&](CDC& pdc) {
                                          pdc.SetMapMode(MM_LOMETRIC);
                                          const int y = kTop - unit->PrintParameters(&pdc, kTop, 0);
                                          unit->PrintValues(&pdc, y, 0);
                                      }},
                                      "Comm unit");
    ASSERT_TRUE(ok);
    const std::string text = PdfText(path);
    for (const char* expected : {"8205", "STATION-7", "Profi/DP", "FBC 1", "Zun 7773", "N1,--,N3,--,--,--,", "T4",
                                 "DP-Paramter", "configuration string", "1011 1213 1415", "Remarks:",
                                 "byte 1 = module status byte", "global status byte"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n"
                                                          << text;
    }
}

}  // namespace
}  // namespace modultest
