// Test support: the text of a PDF file as pdftotext (poppler) reads it, so that printouts are
// checked by a reader we did not write.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/platform/OutsideTools.h"

namespace modultest {

// Fails the test instead of skipping it under ./test (testing/platform/OutsideTools.h).
inline bool HavePdfToText() { return qz::testing::HavePdfToText(); }

// The text with its layout kept; empty when pdftotext fails.
inline std::string PdfText(const std::filesystem::path& pdf) {
    const std::filesystem::path txt = std::filesystem::path(pdf).replace_extension(".txt");
    std::filesystem::remove(txt);
    const std::string command = "/usr/bin/pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(txt);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace modultest
