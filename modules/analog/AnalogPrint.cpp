// The printed blocks of the analog modules (see AnalogPrint.h).
#include "modules/analog/AnalogPrint.h"

#include "model/AnalogChannel.h"

namespace modules::analog {

int PrintAnalogHeadings(CModul& modul, CDC* pDC, int y, int flags, const CString& title, const CString& modelLine,
                        std::span<const detail::HeadingCell> headings) {
    if (pDC == nullptr) return 0;
    if ((flags & kPrintCompact) != 0) return detail::PrintParameterFrame(modul, pDC, y, title, modelLine, headings);
    return detail::PrintAnalogParameterFrame(modul, pDC, y, title, modelLine);
}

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
            for (size_t i = 0; i < headings.size() && i < cells.size(); ++i) {
                detail::PrintRowCell(modul, pDC, x, x + headings[i].width, top, bottom, cells[i]);
                x += headings[i].width;
            }
        });
}

}  // namespace modules::analog
