#pragma once
// The printed blocks of the analog modules: the heading block and one row per channel, with
// print option 0x20 the family's own columns after the Device cell, else the common analog table
// of CModul there.

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "modules/analog/AnalogHartModul.h"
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

// ---- the analog HART families ----

// The mark after the Device text by the stored type code: (S,X) for a variant with HART and Ex,
// (X) for Ex only, (S) for HART only; none for a code outside the family's `line` (its first
// digit) or its variants x1 to x5 of the cabinet lines 0 to 3.
const char* HartDeviceMark(int code, int line, HartDigits hart);

// The columns of an analog HART family with option 0x20: its own `before` line-fault detection,
// its own `between` that and the filter, then the filter and HART on.
std::vector<detail::HeadingCell> HartHeadings(std::initializer_list<detail::HeadingCell> before,
                                              std::initializer_list<detail::HeadingCell> between);
// The cells of a channel under those columns: the HART cell only for a HART variant.
std::vector<CString> HartCells(const CAnalogHartChannel& c, bool hartVariant, bool hartOn,
                               std::initializer_list<CString> before, std::initializer_list<CString> between);

}  // namespace modules::analog
