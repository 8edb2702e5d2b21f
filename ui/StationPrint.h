#pragma once
// CStationPrint: the printed documentation of one station (wiring pages, then the modules'
// parameter pages, then for a Modbus comm unit the Modbus address pages), on A4 portrait in
// MM_LOMETRIC. It is the list view's second base class: the view counts the pages before a print
// job and hands each page to it.
//
// Pages are drawn in 0.1 mm units with y growing upward and the origin at the top left of the
// printable page; the drawn area runs from x 140 to 1840, the header bar from y -140 to -240,
// the body down to -2340 and the title block down to -2690.
//
// A print job: CountDocumentPages (or the three counts one by one) once, then for every page
// SetUserName and PrintPage (or the page kind's own operation). CountDocumentPages takes the
// product line and redundancy of the station it counts, so the pages are that station's.

#include <array>
#include <vector>

#include "model/ModulListModbus.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CDC;
class CModul;
class CModulList;
class CView;

class CStationPrint {
public:
    // The ten column headings of the wiring table, settings of section "Documentation".
    enum WiringHeading {
        kHeadingA1,      // terminal designation column, line 1
        kHeadingA2,      // line 2
        kHeadingB1,      // terminal number column, line 1
        kHeadingB2,      // line 2
        kHeadingCable,   // heading spanning the three cable columns
        kHeadingCable1,  // cable from
        kHeadingCable2,  // cable name
        kHeadingCable3,  // wire number
        kHeadingC1,      // description column, line 1
        kHeadingC2,      // line 2
        kWiringHeadingCount
    };
    struct HeadingSetting {
        const char* key;
        const char* defaultText;
    };
    // Profile key and default of every heading, in the order of WiringHeading.
    static const std::array<HeadingSetting, kWiringHeadingCount>& HeadingSettings();
    static constexpr const char* kDocumentationSection = "Documentation";
    // The logo files looked for in the program directory, in this order (the first the device
    // can read: a picture device reads PNG; an SVG needs the device's SVG support).
    static constexpr const char* kLogoFiles[] = {"mirex_sw.png", "mirex_sw.svg"};

    // Print flags handed to the modules' print operations.
    static constexpr int kFlagContinued = 0x10;    // the block's head is not printed again
    static constexpr int kFlagSecondTable = 0x20;  // the second table of a two-table kind

    // The Modbus tables, in their order: Ain, Aout, Din, Dout.
    static constexpr int kModbusTableCount = 4;

    CStationPrint();
    virtual ~CStationPrint();
    CStationPrint(const CStationPrint&) = delete;
    CStationPrint& operator=(const CStationPrint&) = delete;

    // The product line of the printed station: module designations begin "Zun-", else "Qel-".
    virtual void SetZun(BOOL zun) { m_bZun = zun; }
    BOOL IsZun() const { return m_bZun; }
    // Whether the station has a redundant comm unit.
    void SetRedundancy(int redundancy) { m_nRedundancy = redundancy; }
    int GetRedundancy() const { return m_nRedundancy; }
    // Takes the product line and the redundancy of the station's comm unit (nothing without
    // one); every print job does so before it counts its pages (CountDocumentPages).
    void TakeStation(const CModulList* list);
    // The redundancy of the station's comm unit, 0 without one.
    static int RedundancyOf(const CModulList* list);
    // The logged-in user's name, set before every page.
    void SetUserName(const CString& name) { m_strUserName = name; }
    const CString& GetUserName() const { return m_strUserName; }
    int GetParameterPageCount() const { return m_nParameterPages; }
    // Whether the print job the pages go to is a preview (told before the pages are counted).
    void SetPreview(BOOL preview) { m_bPreview = preview; }
    BOOL IsPreview() const { return m_bPreview; }
    int GetModbusPageCount() const { return m_nModbusPages; }

    const CString& GetWiringHeading(int index) const { return m_strHeadings[size_t(index)]; }
    void SetWiringHeading(int index, const CString& text) { m_strHeadings[size_t(index)] = text; }
    // The directory in which the logo is looked for (with or without a closing '/'); at first
    // the application's program directory.
    void SetLogoDir(const CString& dir);
    // The logo file found, empty when there is none.
    const CString& GetLogoPath() const { return m_strLogoPath; }

    // ---- page counts ----
    // R = ceil(slot count / 8): the number of wiring pages.
    static int CountWiringPages(const CModulList* list);
    // Builds the parameter page table; the number of parameter pages (0 for an empty list).
    int CountParameterPages(CModulList* list);
    // Builds the four Modbus tables; the number of Modbus pages.
    int CountModbusPages(CModulList* list);
    // All three counts for one print job: wiring pages, parameter pages and, for a Modbus comm
    // unit only, Modbus pages; the total page count.
    int CountDocumentPages(CModulList* list);

    // ---- pages (page numbers from 1; rows = the number of wiring pages) ----
    // Page `page` of the document, of the kind its number gives (after CountDocumentPages).
    void PrintPage(CDC* pDC, int page, CModulList* list);
    void PrintWiringPage(CDC* pDC, int rows, int page, CModulList* list);
    void PrintParameterPage(CDC* pDC, int rows, int page, CModulList* list);
    void PrintModbusPage(CDC* pDC, int rows, int page, CModulList* list);
    // The parts every page shares.
    void PrintPageHeader(CDC* pDC, int page, CModul* commUnit);
    void PrintPageFrame(CDC* pDC);
    void PrintTitleBlock(CDC* pDC, int page, int rows, CModulList* list);

    // ---- what the counts built ----
    struct ParameterPageStart {
        POSITION position = nullptr;  // the first module printed on the page
        int flags = 0;                // the print flags the page starts with
    };
    const std::vector<ParameterPageStart>& GetParameterPageTable() const { return m_pageStarts; }
    // Table 0..3 (Ain, Aout, Din, Dout), sorted by address and sub address; one free entry
    // (slot 0) when the table is empty.
    const std::vector<CModbusMapEntry>& GetModbusTable(int table) const { return m_modbus[size_t(table)]; }
    // The number of real entries of the table (0 when it holds only the free entry).
    int GetModbusEntryCount(int table) const { return m_modbusCounts[size_t(table)]; }

    // The segment text of a wiring page ("1of1", "1/2of2"), by the comm unit's product line.
    static CString SegmentText(const CModulList* list, int page);
    // Column A's text for terminal j of a module of that type code.
    static CString TerminalDesignation(CModul* modul, int j);

protected:
    // The slot band of wiring position 1..8 with the module (or none); the module's channel and
    // terminal halves are chosen by the position.
    void PrintModulWiring(CDC* pDC, int position, CModul* modul);
    // The group after the current one (m_nGroupKind, m_nFlags); its first module becomes the
    // current one. FALSE when no group is left.
    BOOL NextPrintGroup(CModulList* list);

    int m_nParameterPages = 0;
    int m_nModbusPages = 0;
    BOOL m_bPreview = FALSE;

private:
    void LoadLogo();
    void PrintColumnHead(CDC* pDC);

    BOOL m_bZun = FALSE;
    int m_nRedundancy = 0;
    CString m_strUserName;
    std::array<CString, kWiringHeadingCount> m_strHeadings;
    CString m_strLogoDir;
    CString m_strLogoPath;

    // Parameter pages.
    std::vector<ParameterPageStart> m_pageStarts;
    POSITION m_posCurrent = nullptr;
    CModul* m_pCurrent = nullptr;
    int m_nGroupKind = 0;  // index of the current kind in the group order
    int m_nFlags = 0;

    // Modbus tables.
    std::array<std::vector<CModbusMapEntry>, kModbusTableCount> m_modbus;
    std::array<int, kModbusTableCount> m_modbusCounts{};
};
