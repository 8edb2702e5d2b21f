#pragma once
// Printing a view: what a print job knows (CPrintInfo), the print dialog, the printer setup, the
// page loop onto a printer or a PDF file, and the preview window.
//
// CView::OnFilePrint asks the view's OnPreparePrinting (which calls DoPreparePrinting: the print
// dialog, where the user picks a printer, or "PDF file" with its path, and the pages), then runs
// OnBeginPrinting, for every page OnPrepareDC and OnPrint (by default OnDraw) between StartPage
// and EndPage on a printing device context, and OnEndPrinting. OnFilePrintPreview runs the same
// with m_bPreview set and no dialog, onto page pictures shown in a preview window, whose toolbar
// turns the pages, shows one or two, zooms, closes and prints (the view's ID_FILE_PRINT). The print
// dialog and the printer setup are dialogs of control ids (IDD_PRINT, IDD_PRINT_SETUP) that a
// test driver works like any other.

#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

class CWnd;
class CView;
class QWidget;

constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;

// The print dialog and the printer setup, and their controls.
constexpr UINT IDD_PRINT = 1538;
constexpr UINT IDD_PRINT_SETUP = 1539;
constexpr int IDC_PRINT_PRINTER = 1139;
constexpr int IDC_PRINT_FILE = 1153;
constexpr int IDC_PRINT_ALL = 1056;
constexpr int IDC_PRINT_RANGE = 1058;
constexpr int IDC_PRINT_FROM = 1154;
constexpr int IDC_PRINT_TO = 1155;

class CPrintInfo {
public:
    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The range the dialog chose (all pages: minimum to maximum).
    UINT GetFromPage() const { return m_nFromPage; }
    UINT GetToPage() const { return m_nToPage; }

    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;  // no dialog: the printer of the setup
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    CRect m_rectDraw;  // the page in logical units of the prepared context
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 1;
    UINT m_nToPage = 0xFFFF;
    CString m_strPrinter;  // a system printer, or plat::kPdfPrinter
    CString m_strFile;     // the PDF file of plat::kPdfPrinter
};

namespace plat {

inline constexpr const char* kPdfPrinter = "PDF file";
// "The document could not be printed: the printer or the file could not be opened."
constexpr UINT IDS_PRINT_FAILED = 61740;

// The printers the dialogs offer: the system's, then kPdfPrinter.
std::vector<std::string> AvailablePrinters();

// What the printer setup chose; the print dialog starts from it.
struct PrintSetup {
    std::string printer = kPdfPrinter;
    std::string file = "StationDtm.pdf";
};
PrintSetup& CurrentPrintSetup();

// Where a PDF file named without a folder goes: the user's documents folder, or the home folder
// when there is none (never the folder the program happened to be started in).
std::string PdfFolder();
// The file a PDF printout writes: the name as given when it names a folder from the root, else
// the name inside PdfFolder(); a name without an extension ("doc1") gets ".pdf".
std::string PdfPathOf(const std::string& file);

// The print dialog: TRUE with the choice in info, FALSE when it was cancelled.
BOOL RunPrintDialog(CWnd* parent, CPrintInfo& info);
// The printer setup dialog: TRUE when it changed CurrentPrintSetup.
BOOL RunPrintSetupDialog(CWnd* parent);

// Prints the view's pages from info's range onto its printer; false when the device could not
// be opened or a page failed. A PDF file is written whole or not at all, as plat::WriteFileAtomic
// writes (false with errno set when it could not be written, errno 0 when printing failed).
bool PrintView(CView& view, CPrintInfo& info);
// Whether the choice prints into a PDF file (info.m_strFile).
bool PrintsToFile(const CPrintInfo& info);
// "The document could not be written to the file %1: %2"
constexpr UINT IDS_PRINT_FILE_FAILED = 61741;
// Draws the view's pages into pictures and shows them in the preview window (a window of the
// view's main window, modal to it), replacing a preview shown before. Its toolbar: "Print..."
// ends the preview and sends ID_FILE_PRINT to the view; "Next Page", "Prev Page"; "Two Page" /
// "One Page"; "Zoom In", "Zoom Out" (two steps, the current page alone); "Close". Escape closes
// it, Page Down / Page Up turn the pages, a click on the page zooms in (at the largest, out).
bool PreviewView(CView& view, CPrintInfo& info);

// The pages the last preview window shows, one of them, and the window as it is on screen, as
// PNG files (for tests).
int PreviewPageCount();
bool SavePreviewPage(int page, const std::string& path);
bool SavePreviewWindow(const std::string& path);
// The preview window while it is shown, else nullptr.
QWidget* PreviewWindow();
// Closes the preview window.
void ClosePreview();

}  // namespace plat
