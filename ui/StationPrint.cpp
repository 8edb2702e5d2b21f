// CStationPrint: the parts every page shares (header bar, page frame, title block with the logo),
// the page sequence and the settings of the printout.
#include "ui/StationPrint.h"

#include <filesystem>

#include "app/App.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "platform/base/Clock.h"
#include "ui/StationPrintDraw.h"

namespace {

constexpr const char* kPageKinds[] = {"Wiring Documentation", "Parameters", "Addresses for MODBUS"};

// The text is the same whatever the locale, with no grouping of thousands.
CString Decimal(int value) {
    CString s;
    s.Format("%d", value);
    return s;
}

// The date of printing, day.month.year without leading zeros.
CString PrintDate() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString s;
    s.Format("%u.%u.%u", unsigned(now.wDay), unsigned(now.wMonth), unsigned(now.wYear));
    return s;
}

}  // namespace

const std::array<CStationPrint::HeadingSetting, CStationPrint::kWiringHeadingCount>& CStationPrint::HeadingSettings() {
    static const std::array<HeadingSetting, kWiringHeadingCount> settings{{
        {"comment 1", "Remarks"},
        {"comment 2", ""},
        {"Connector 1", "Conn."},
        {"Connector 2", ""},
        {"cable data", "Cable Data"},
        {"cable data column 1", "from"},
        {"cable date column 2", "Name"},
        {"cable date column 3", "Wire"},
        {"description 1", "Connector"},
        {"description 2", "Description"},
    }};
    return settings;
}

CStationPrint::CStationPrint() {
    // One default entry per table keeps the tables non-empty before the first count, while
    // m_modbusCounts still says 0.
    for (auto& table : m_modbus) table.assign(1, CModbusMapEntry());
    // The logo lies in the program's directory.
    if (CQelRemoteDTMApp* app = GetApp()) SetLogoDir(app->GetProgramDir());
}

CStationPrint::~CStationPrint() = default;

void CStationPrint::SetLogoDir(const CString& dir) {
    m_strLogoDir = dir;
    // Clearing the old path first means a search that fails in the new directory does not leave
    // the previous logo in use.
    m_strLogoPath.Empty();
    LoadLogo();
}

void CStationPrint::LoadLogo() {
    if (m_strLogoDir.IsEmpty()) return;
    std::string dir(m_strLogoDir.GetString());
    // The check for an empty directory above makes back() valid here.
    if (dir.back() != '/') dir += '/';
    for (const char* name : kLogoFiles) {
        std::error_code ec;
        // With the error code argument a missing or unreadable path gives false instead of an
        // exception, and the search goes on to the next name.
        if (std::filesystem::is_regular_file(dir + name, ec)) {
            m_strLogoPath = (dir + name).c_str();
            return;
        }
    }
}

// ---- page sequence --------------------------------------------------------------------------

int CStationPrint::CountWiringPages(const CModulList* list) {
    // Adding 7 before the integer division rounds up: 8 slots give 1 page, 9 give 2, and 0 give 0.
    return list != nullptr ? (list->GetSlotCount() + 7) / 8 : 0;
}

void CStationPrint::TakeStation(const CModulList* list) {
    const CModul0* unit = list != nullptr ? list->GetCommUnit() : nullptr;
    // Without a comm unit the product line and redundancy set earlier stay as they are.
    if (unit == nullptr) return;
    SetZun(unit->IsZun());
    SetRedundancy(unit->GetRedundancy());
}

int CStationPrint::RedundancyOf(const CModulList* list) {
    const CModul0* unit = list != nullptr ? list->GetCommUnit() : nullptr;
    return unit != nullptr ? unit->GetRedundancy() : 0;
}

int CStationPrint::CountDocumentPages(CModulList* list) {
    // The pages are of this station, whatever file was loaded last.
    TakeStation(list);
    const int rows = CountWiringPages(list);
    CountParameterPages(list);
    // Resetting the count keeps a station without Modbus from inheriting the pages of an earlier
    // job, which would enter the total below.
    m_nModbusPages = 0;
    if (list != nullptr && list->IsModbusStation()) CountModbusPages(list);
    return rows + m_nParameterPages + m_nModbusPages;
}

void CStationPrint::PrintPage(CDC* pDC, int page, CModulList* list) {
    // The ranges follow each other, so the counts must belong to this list. With 2 wiring and 3
    // parameter pages, pages 1 and 2 are wiring, 3 to 5 are parameters and from 6 on they are
    // Modbus pages. There is no upper check here.
    const int rows = CountWiringPages(list);
    if (page <= rows) {
        PrintWiringPage(pDC, rows, page, list);
    } else if (page <= rows + m_nParameterPages) {
        PrintParameterPage(pDC, rows, page, list);
    } else {
        PrintModbusPage(pDC, rows, page, list);
    }
}

// ---- header, frame, title block -------------------------------------------------------------

void CStationPrint::PrintPageHeader(CDC* pDC, int page, CModul* commUnit) {
    using namespace ui::print;
    // The saved state brings back the caller's background mode and text alignment at the end.
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextAlign(TA_LEFT | TA_TOP | TA_NOUPDATECP);
    {
        // The inner block ends the thick pen before the medium one is selected, so each pen puts
        // back the one that was active before it.
        ScopedPen thick(pDC, 5);
        Frame(pDC, kLeft, kHeaderTop, kRight, kBodyTop);
    }
    ScopedPen medium(pDC, 3);
    Line(pDC, kLeft, kBodyTop, kRight, kBodyTop);
    Line(pDC, 1040, kHeaderTop, 1040, kBodyTop);
    Line(pDC, 1540, kHeaderTop, 1540, kBodyTop);

    TEXTMETRIC tm30{}, tm34{}, tm69{};
    int labelWidth = 0;
    int pageLabelWidth = 0;
    {
        ScopedFont label(pDC, 30);
        pDC->GetTextMetrics(&tm30);
        const CString project("Project name:");
        pDC->TextOut(143, -150, project);
        // The width has to be measured while the label font is selected. The project name is
        // placed after the label later, when another font is active.
        labelWidth = pDC->GetTextExtent(project).cx;
        pDC->TextOut(1043, -150, "TAG-No. Comm Unit:");
        const CString pageLabel("Page:");
        pDC->TextOut(1543, -150, pageLabel);
        pageLabelWidth = pDC->GetTextExtent(pageLabel).cx;
    }
    {
        ScopedFont value(pDC, 34, FW_SEMIBOLD);
        pDC->GetTextMetrics(&tm34);
        // y grows upward, so going down means subtracting. If the label font is 34 high and the
        // value font 38, the top is -140 + (34 - 38 - 100) / 2 - 2 = -194, which puts the value in
        // the lower half of the bar.
        const int top = kHeaderTop + (tm30.tmHeight - tm34.tmHeight - 100) / 2 - 2;
        // Without a comm unit the two values stay blank, but the labels and the page number are
        // still printed.
        if (commUnit != nullptr) {
            pDC->TextOut(143 + labelWidth + 20, top, commUnit->GetProjectName());
            pDC->TextOut(1050, top, commUnit->GetTagNo());
        }
    }
    {
        ScopedFont number(pDC, 69, FW_SEMIBOLD);
        pDC->GetTextMetrics(&tm69);
        // This centres the ascent in the bar, which is 100 high. An ascent of 62 gives -140 + (62
        // - 100) / 2 = -159, leaving 19 units above and 19 below.
        pDC->TextOut(1643 + pageLabelWidth / 2, kHeaderTop + (tm69.tmAscent - 100) / 2, Decimal(page));
    }
    pDC->RestoreDC(saved);
}

void CStationPrint::PrintPageFrame(CDC* pDC) {
    using namespace ui::print;
    ScopedPen thick(pDC, 5);
    Frame(pDC, kLeft, kBodyTop, kRight, kBodyBottom);
}

void CStationPrint::PrintTitleBlock(CDC* pDC, int page, int rows, CModulList* list) {
    using namespace ui::print;
    // Positions in the block are written as T minus the distance below the body's lower edge.
    constexpr int T = kBodyBottom;
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    // The head of the list is taken as the comm unit, and the check for an empty list comes before
    // GetHead is called.
    CModul* commUnit = list != nullptr && !list->IsEmpty() ? list->GetHead() : nullptr;
    {
        ScopedPen thin(pDC, 1);
        // The grey cells come first because their fill would cover lines and text already drawn
        // there.
        GreyCell(pDC, 140, T, 390, T - 250);
        GreyCell(pDC, 140, T - 250, 710, T - 300);
        GreyCell(pDC, 710, T - 50, 910, T - 150);
        GreyCell(pDC, 910, T, 1310, T - 50);
        for (int dy : {50, 100, 150}) Line(pDC, 140, T - dy, 1310, T - dy);
        Line(pDC, 140, T - 200, 710, T - 200);
        for (int x : {290, 460, 590}) Line(pDC, x, T - 250, x, T - 350);
        Line(pDC, 1110, T, 1110, T - 150);
    }
    {
        ScopedFont font(pDC, 23);
        struct Label {
            int left, top, right, bottom;
            const char* text;
        };
        // The top and bottom values are distances down from T and are subtracted from it when
        // drawn, so a larger number lies lower on the page.
        static constexpr Label kLabels[] = {
            {140, 0, 390, 50, "Segments:"},
            {140, 50, 390, 100, "TAG-No. Comm Unit:"},
            {140, 100, 390, 150, "Device"},
            {140, 150, 390, 200, "Bus Address:"},
            {140, 200, 390, 250, "Field Cable - Type:"},
            {140, 250, 290, 300, "Original"},
            {290, 250, 460, 300, "Version"},
            {460, 250, 590, 300, "Date"},
            {590, 250, 710, 300, "Name"},
            {710, 50, 910, 100, "by"},
            {710, 100, 910, 150, "checked"},
            {910, 0, 1110, 50, "Date"},
            {1110, 0, 1310, 50, "Name"},
        };
        for (const Label& l : kLabels) {
            CentredText(pDC, CRect(l.left, T - l.top, l.right, T - l.bottom), l.text);
        }
        // The order matches the first five labels, since the index alone picks the row. Segments
        // exist only for wiring pages, so the other kinds leave that cell blank.
        const CString values[] = {
            page <= rows ? SegmentText(list, page) : CString(),
            commUnit != nullptr ? commUnit->GetTagNo() : CString(),
            commUnit != nullptr ? CString(m_bZun ? "Zun-" : "Qel-") + commUnit->GetDevice() : CString(),
            list != nullptr ? Decimal(list->GetServiceBusAddress()) : CString(),
            commUnit != nullptr ? commUnit->GetCable() : CString(),
        };
        // Rows are 50 units high: i = 3, the bus address, runs from T - 150 to T - 200.
        for (int i = 0; i < 5; ++i) CentredText(pDC, CRect(390, T - 50 * i, 710, T - 50 * (i + 1)), values[i]);
        const CString date = PrintDate();
        CentredText(pDC, CRect(460, T - 300, 580, T - 350), date);
        CentredText(pDC, CRect(910, T - 50, 1110, T - 100), date);
        CentredText(pDC, CRect(1110, T - 50, 1310, T - 100), m_strUserName);
    }
    {
        ScopedFont font(pDC, 34);
        // The split must stay the same as in PrintPage, or the title would name another kind than
        // the page shows. The result indexes kPageKinds.
        const int kind = page <= rows ? 0 : page <= rows + m_nParameterPages ? 1
                                                                             : 2;
        CentredText(pDC, CRect(710, T - 150, 1310, T - 350), kPageKinds[kind]);
    }
    // While no logo has been found, the search is repeated for each title block, so a file added
    // later is still picked up.
    if (m_strLogoPath.IsEmpty()) LoadLogo();
    if (!m_strLogoPath.IsEmpty()) {
        const int logoSaved = pDC->SaveDC();
        // The box is 378 by 95 units, which is 37.8 by 9.5 mm.
        const CRect logo(1380, T - 140, 1758, T - 235);
        pDC->DrawImageFile(&logo, m_strLogoPath);
        pDC->RestoreDC(logoSaved);
    }
    {
        // The heavier lines are drawn after the cells because they share edges with them, such as
        // the one at T - 250, and must lie over the thin borders.
        ScopedPen medium(pDC, 3);
        Line(pDC, 140, T - 250, 710, T - 250);
        Line(pDC, 710, T, 710, T - 350);
        Line(pDC, 710, T - 150, 1310, T - 150);
        Line(pDC, 1310, T, 1310, T - 350);
    }
    {
        ScopedPen thick(pDC, 5);
        // The outer frame comes last, so its thick line covers the ends of the inner lines that
        // meet it.
        Frame(pDC, 140, T, 1840, T - 350);
    }
    pDC->RestoreDC(saved);
}
