// The printed blocks of the analog modules (see AnalogPrint.h).
#include "modules/analog/AnalogPrint.h"

#include "model/AnalogChannel.h"
#include "modules/family/FamilyStringIds.h"

namespace modules::analog {

// The headings matter only with kPrintCompact set; the other frame gets just the title and model
// line. Without a device context nothing is drawn and the result is 0.
int PrintAnalogHeadings(CModul& modul, CDC* pDC, int y, int flags, const CString& title, const CString& modelLine,
                        std::span<const detail::HeadingCell> headings) {
    if (pDC == nullptr) return 0;
    if ((flags & kPrintCompact) != 0) return detail::PrintParameterFrame(modul, pDC, y, title, modelLine, headings);
    return detail::PrintAnalogParameterFrame(modul, pDC, y, title, modelLine);
}

// The value frame takes two callbacks, one giving a row's TAG and one drawing what stands right of
// the Device cell. cellsOf is called only in the compact layout.
int PrintAnalogRows(CModul& modul, CDC* pDC, int y, int flags, const CString& device,
                    std::span<const detail::HeadingCell> headings,
                    const std::function<std::vector<CString>(int row)>& cellsOf) {
    if (pDC == nullptr) return 0;
    const bool compact = (flags & kPrintCompact) != 0;
    const int rows = modul.GetNumOfAnaChannel();
    return detail::PrintValueFrame(
        modul, pDC, y, rows, device,
        [&](int r) {
            CChannel* c = modul.GetChannel(r);
            const CString tag = c != nullptr ? c->GetTagNo() : CString();
            return rows == 1 && tag.IsEmpty() ? modul.GetTagNo() : tag;
        },
        [&](int r, int top, int bottom) {
            if (!compact) {
                CRect cursor(kPrintDeviceRight, top, kPrintDeviceRight, bottom);
                modul.PrintAnalogTableRows(pDC, cursor, dynamic_cast<CAnalogChannel*>(modul.GetChannel(r)));
                return;
            }
            const std::vector<CString> cells = cellsOf(r);
            int x = kPrintDeviceRight;
            // Cells pair with headings by index and the shorter list ends the row. With widths 70,
            // 100, 100 the cells start 0, 70 and 170 right of the Device cell.
            for (size_t i = 0; i < headings.size() && i < cells.size(); ++i) {
                detail::PrintRowCell(modul, pDC, x, x + headings[i].width, top, bottom, cells[i]);
                x += headings[i].width;
            }
        });
}

// ---- the analog HART families ----

namespace {

constexpr UINT kHartOnHead = 61467;
constexpr UINT kYes = 61468;
constexpr UINT kNo = 61469;

}  // namespace

const char* HartDeviceMark(int code, int line, HartDigits hart) {
    const int variant = code % 100;
    const int cabinetLine = code / 100 % 10;
    if (code / 1000 != line || cabinetLine > 3 || variant < 1 || variant > 5) return "";
    const bool withHart = hart.HaveHart(char('0' + code % 10));
    const bool ex = cabinetLine != 0;
    return withHart ? (ex ? "(S,X)" : "(S)") : (ex ? "(X)" : "");
}

// The column order here must stay that of HartCells, since the row printing matches the two by
// position only.
std::vector<detail::HeadingCell> HartHeadings(std::initializer_list<detail::HeadingCell> before,
                                              std::initializer_list<detail::HeadingCell> between) {
    std::vector<detail::HeadingCell> cells(before);
    cells.push_back({70, LoadText(modules::ids::kPrintLfd), CString(), CString()});
    cells.insert(cells.end(), between);
    cells.push_back({100, LoadText(modules::ids::kPrintInputFilter), LoadText(modules::ids::kPrintMs), CString()});
    cells.push_back({100, LoadText(kHartOnHead), CString(), CString()});
    return cells;
}

// `before` and `between` need as many entries as the lists given to HartHeadings, or later values
// land under the wrong heading.
std::vector<CString> HartCells(const CAnalogHartChannel& c, bool hartVariant, bool hartOn,
                               std::initializer_list<CString> before, std::initializer_list<CString> between) {
    std::vector<CString> cells(before);
    cells.push_back(LoadText(c.GetLfdOn() != 0 ? modules::ids::kPrintOn : modules::ids::kPrintOff));
    cells.insert(cells.end(), between);
    CString filter;
    filter.Format("%u", unsigned(c.GetFilter()));
    cells.push_back(filter);
    // A variant without HART still gets an entry, left blank instead of kNo, so the row keeps its
    // full number of cells.
    cells.push_back(hartVariant ? LoadText(hartOn ? kYes : kNo) : CString());
    return cells;
}

}  // namespace modules::analog
