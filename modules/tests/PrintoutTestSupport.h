// Shared pieces of the module printout tests: the parameter and value blocks of a few modules on
// a PDF page as pdftotext reads it, and the texts a module drew on a recording device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace printtest
