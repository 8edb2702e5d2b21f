#pragma once
// The printed blocks of the analog modules: the heading block and one row per channel, with
// print option 0x20 the family's own columns after the Device cell, else the common analog table
// of CModul there.

#include <functional>
#include <span>
#include <vector>

#include "modules/family/PrintBlocks.h"

namespace modules::analog {

// The heading block: title and model line, and the family's column headings with option 0x20.
int PrintAnalogHeadings(CModul& modul, CDC* pDC, int y, int flags, const CString& title, const CString& modelLine,
                        std::span<const detail::HeadingCell> headings);

// The value block, a row per analog channel: the channel's TAG (a one-channel module whose
// channel TAG is empty shows its own); with option 0x20 the cells `cellsOf` gives for the row, in
// the headings' widths, else the common analog table of the row's channel.
int PrintAnalogRows(CModul& modul, CDC* pDC, int y, int flags, const CString& device,
                    std::span<const detail::HeadingCell> headings,
                    const std::function<std::vector<CString>(int row)>& cellsOf);

}  // namespace modules::analog
