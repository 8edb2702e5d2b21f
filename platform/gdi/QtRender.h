// One drawing path for every output: a function that draws on a CDC renders to a PNG file or to
// the pages of a PDF file (print, preview and tests use the same functions). Both need a
// QGuiApplication and answer false without one or when the file cannot be written.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CDC;

namespace plat {

struct PageSizeMm {
    double width = 210.0;  // A4 portrait
    double height = 297.0;
};

using DrawFunction = std::function<void(CDC&)>;

// An image of widthPx x heightPx pixels on white, at dpi dots per inch (stored in the PNG). The
// context is a screen context (IsPrinting false; the function may change that for a preview).
bool RenderToPng(int widthPx, int heightPx, int dpi, const DrawFunction& draw,
                 const std::string& path);

// A PDF with one page of that size per function, at dpi device units per inch, printable to
// the edges; each function draws its page on a printing context between StartPage and EndPage.
bool RenderToPdf(const std::string& path, PageSizeMm pageSize, int dpi,
                 const std::vector<DrawFunction>& pages, const std::string& title = {});

}  // namespace plat
