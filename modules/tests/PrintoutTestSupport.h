// Shared pieces of the module printout tests: the parameter and value blocks of a few modules on
// a PDF page as pdftotext reads it, and the texts a module drew on a recording device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/Modul.h"
#include "model/tests/PdfText.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/platform/QtTestEnvironment.h"

namespace printtest {

// Each module's parameter block and then its value block, one below the other, printed with the
// options into the test output folder's `file` (kept for a person to look at): the page's text.
inline std::string PrintedText(const std::string& file, const std::string& title, const std::vector<CModul*>& modules,
                               int options) {
    const std::filesystem::path path = qz::testing::TestOutputDir("modules") / file;
    std::filesystem::remove(path);
    const bool rendered = plat::RenderToPdf(path.string(), plat::PageSizeMm{}, 300, {[&](CDC& pdc) {
                                                pdc.SetMapMode(MM_LOMETRIC);
                                                int y = -240;
                                                for (CModul* m : modules) {
                                                    y -= m->PrintParameters(&pdc, y, options);
                                                    y -= m->PrintValues(&pdc, y, options) + 50;
                                                }
                                            }},
                                            title);
    if (!rendered) {
        ADD_FAILURE() << "no PDF written: " << path;
        return {};
    }
    return modultest::PdfText(path);
}

// The texts drawn on the device, in drawing order.
inline std::vector<std::string> DrawnTexts(const plat::RecordingBackend& device) {
    std::vector<std::string> texts;
    for (const plat::DrawOp& op : device.Ops())
        if (op.kind == plat::DrawKind::Text) texts.push_back(op.text);
    return texts;
}

// The compact blocks (print option 0x20) of an analog module on a page: the parameter block of
// the one-channel module `one` (300 high) and the value blocks of `one` (a row, 50 high) and of
// the four-channel module `four` (200 high). How often each drawn text stands there.
inline std::map<std::string, int> CompactBlockTexts(CModul& one, CModul& four) {
    plat::RecordingBackend device{plat::DeviceCaps::Page(210, 297, 254)};
    CDC dc{device};
    dc.SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(one.PrintParameters(&dc, -240, 0x20), 300);
    EXPECT_EQ(one.PrintValues(&dc, -540, 0x20), 50);
    EXPECT_EQ(four.PrintValues(&dc, -590, 0x20), 200);
    std::map<std::string, int> counts;
    for (const std::string& text : DrawnTexts(device)) ++counts[text];
    return counts;
}

}  // namespace printtest
