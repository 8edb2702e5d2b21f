#pragma once
// The print engine of the module families: the parameter block (the head of a module table: title,
// Slot/TAG/Device, the column headings) and the value block (one row per channel, object order)
// of the station printout, from the kind's print table. Positions are logical units (0.1 mm on
// paper) with y growing upward; a block spans x = 140 to 1840 and is drawn down from the y it is
// given. The page flags change nothing but the columns of a kind that has compact ones (0x20).

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "model/Modul.h"
#include "modules/family/KindDescriptor.h"
#include "platform/gdi/Dc.h"

namespace modules {

constexpr int kPrintParameterHeight = 300;
constexpr int kPrintRowHeight = 50;

// The model line "designation / number" of the product line's pair of texts.
CString JoinedModelLine(UINT designationId, UINT numberId);

// Where a block's module columns end and its channel columns begin: after the Device column
// (x = 700), or, for a family without one, after the TAG column (x = 560).
constexpr int kPrintDeviceRight = 700;
constexpr int kPrintTagRight = 560;

// The frame of a family's blocks: where the channel columns begin, where the grey of the headings
// ends (0: where the headings end), and whether the last row gets its line too.
struct PrintFrameLayout {
    int moduleRight = kPrintDeviceRight;
    int fillRight = 0;
    bool lineUnderLastRow = false;
    // The grey of the headings fills only the height of the header strip under the title.
    bool fillLow = false;
};

namespace detail {

struct HeadingCell {
    int width;
    CString line1;
    CString line2;
    CString line3;
};

// The parameter block with the title lines and the channel headings; answers its height.
int PrintParameterFrame(CModul& modul, CDC* pDC, int y, const CString& title, const CString& modelLine,
                        std::span<const HeadingCell> headings, bool fillLow = false);
// The same for any layout: `printHeadings` prints the channel headings from the layout's module
// edge across the block (the rotated heading font selected) and answers where they end.
int PrintParameterFrame(CModul& modul, CDC* pDC, int y, const CString& title, const CString& modelLine,
                        const PrintFrameLayout& layout, const std::function<int(int left, int top, int bottom)>& printHeadings);
// Headings as cells from x = left, each with its width; answers where they end.
int PrintHeadingCells(CModul& modul, CDC* pDC, int left, int top, int bottom, std::span<const HeadingCell> headings);
// The parameter block of a module with the common analog table after its Device column.
int PrintAnalogParameterFrame(CModul& modul, CDC* pDC, int y, const CString& title, const CString& modelLine);

// The value block's frame and module cells (slot, the TAG of every row, device); answers the
// height of `rows` rows and leaves the pen and font it selected to `draw`, which draws the rows.
int PrintValueFrame(CModul& modul, CDC* pDC, int y, int rows, const CString& device,
                    const std::function<CString(int row)>& tagOf,
                    const std::function<void(int row, int top, int bottom)>& drawRow,
                    const PrintFrameLayout& layout = {});

void PrintRowCell(CModul& modul, CDC* pDC, int left, int right, int top, int bottom, const CString& text);

}  // namespace detail

// The columns the print flags select: the compact ones with kPrintCompact where the kind has them.
template <class Ch>
std::span<const PrintColumn<Ch>> PrintColumnsOf(const PrintSpec<Ch>& spec, int flags) {
    return (flags & kPrintCompact) != 0 && !spec.compactColumns.empty() ? spec.compactColumns : spec.columns;
}

template <class Ch>
int PrintParameterBlock(CModul& modul, const PrintSpec<Ch>& spec, CDC* pDC, int y, int flags = 0) {
    if (pDC == nullptr) return 0;
    std::vector<detail::HeadingCell> headings;
    for (const PrintColumn<Ch>& c : PrintColumnsOf(spec, flags)) {
        CString line1 = LoadText(c.head1);
        if (c.head1Suffix != nullptr) line1 += c.head1Suffix;
        headings.push_back({c.width, line1, c.head2 != 0 ? LoadText(c.head2) : CString(), CString()});
    }
    const CString modelLine =
        spec.modelLineOf != nullptr ? spec.modelLineOf(modul) : spec.modelLine(modul.IsZun() != FALSE);
    return detail::PrintParameterFrame(modul, pDC, y, LoadText(spec.titleId), modelLine, headings, spec.headingFillLow);
}

// The device cell: the model number, " (X)" after the numbers from exFrom to exTo.
template <class Ch>
CString PrintedDevice(const CModul& modul, const PrintSpec<Ch>& spec) {
    CString device = modul.GetDevice();
    const int number = atoi(device);
    if (number >= spec.exFrom && number <= spec.exTo) device += " (X)";
    return device;
}

template <class Ch>
int PrintValueBlock(CModul& modul, std::span<const Ch> channels, const PrintSpec<Ch>& spec, CDC* pDC, int y,
                    int flags = 0) {
    if (pDC == nullptr) return 0;
    const std::span<const PrintColumn<Ch>> columns = PrintColumnsOf(spec, flags);
    // Never more rows than the module has channels, whatever its channel count says.
    int rows = spec.fixedRows != 0 ? spec.fixedRows : modul.GetBinChannelCount();
    rows = std::clamp(rows, 0, int(channels.size()));
    return detail::PrintValueFrame(
        modul, pDC, y, rows, PrintedDevice(modul, spec),
        [&](int r) { return spec.modulTag ? modul.GetTagNo() : channels[size_t(r)].GetTagNo(); },
        [&](int r, int top, int bottom) {
            int x = 700;
            for (size_t i = 0; i < columns.size(); ++i) {
                const PrintColumn<Ch>& c = columns[i];
                CString text = c.modulText != nullptr ? c.modulText(modul, channels[size_t(r)], r)
                                                      : c.text(channels[size_t(r)], r);
                if (i == 0 && r == 0 && spec.firstRowSuffix != nullptr) text += spec.firstRowSuffix;
                detail::PrintRowCell(modul, pDC, x, x + c.width, top, bottom, text);
                x += c.width;
            }
        });
}

}  // namespace modules
