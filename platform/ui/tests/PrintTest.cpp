// Printing a view: the print dialog's printer, file and page range, the page loop onto a PDF
// file (read back with pdftotext), a cancelled dialog, the preview's pages, the printer setup
// and printing direct without the dialog.

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/ui/App.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Print.h"
#include "platform/ui/View.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/KeyboardInput.h"
#include "testing/platform/PointerInput.h"
#include "testing/platform/ScopedEnv.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

// Prints "Page n of N" on each of its pages and records the calls of the print job.
class PagesView : public CView {
    DECLARE_DYNCREATE(PagesView)
public:
    UINT pages = 4;
    std::vector<std::string> calls;

    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        pInfo->SetMaxPage(pages);
        calls.push_back("prepare");
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC*, CPrintInfo* pInfo) override {
        calls.push_back("begin " + std::to_string(pInfo->GetFromPage()) + "-" + std::to_string(pInfo->GetToPage()));
    }
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
        if (pDC->IsPrinting()) pDC->SetMapMode(MM_LOMETRIC);
        if (pInfo != nullptr) calls.push_back("page " + std::to_string(pInfo->m_nCurPage));
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        CString text;
        text.Format("Page %u of %u", pInfo->m_nCurPage, pages);
        pDC->TextOut(200, -200, text);
        pDC->Rectangle(100, -100, 1000, -400);
        // A mark whose place tells the page in a picture of it.
        pDC->Rectangle(200 * int(pInfo->m_nCurPage), -600, 200 * int(pInfo->m_nCurPage) + 150, -750);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PagesView, CView)

// The print commands as a program's view maps them.
BEGIN_MESSAGE_MAP(PagesView, CView)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrintDirect)
END_MESSAGE_MAP()

class PrintTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(PagesView);
        frame_ = new CFrameWnd;
        ASSERT_TRUE(frame_->Create(nullptr, "Pages", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0,
                                   &context));
        app_.m_pMainWnd = frame_;
        view_ = dynamic_cast<PagesView*>(frame_->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
        ASSERT_NE(view_, nullptr);
        pdf_ = (uitest::OutputDir() / "print-test.pdf").string();
        std::filesystem::remove(pdf_);
    }
    void TearDown() override {
        plat::ClosePreview();
        if (app_.m_pMainWnd != nullptr) frame_->DestroyWindow();
        UiTest::TearDown();
    }
    static std::string PdfText(const std::string& pdf) {
        return qz::testing::RunCommandLine("pdftotext -layout '" + pdf + "' - 2>/dev/null").text;
    }
    static int PageBreaks(const std::string& text) { return int(std::count(text.begin(), text.end(), '\f')); }

    CWinApp app_{"Station Tool"};
    CFrameWnd* frame_ = nullptr;
    PagesView* view_ = nullptr;
    std::string pdf_;
};

TEST_F(PrintTest, TheDialogsRangeGoesToAPdfFile) {
    plat::ScriptedUi ui;
    const std::string pdf = pdf_;
    ui.OnDialog([pdf](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Print");
        EXPECT_EQ(d.Text(IDC_PRINT_FROM), "1");
        EXPECT_EQ(d.Text(IDC_PRINT_TO), "4");
        EXPECT_TRUE(d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter));
        d.SetText(IDC_PRINT_FILE, pdf.c_str());
        d.Click(IDC_PRINT_RANGE);
        d.SetText(IDC_PRINT_FROM, "2");
        d.SetText(IDC_PRINT_TO, "9");  // kept inside the document
        d.Click(IDOK);
    });
    view_->OnFilePrint();
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    EXPECT_EQ(view_->calls, (std::vector<std::string>{"prepare", "begin 2-4", "page 2", "page 3", "page 4", "end"}));
    const std::string text = PdfText(pdf_);
    EXPECT_EQ(text.find("Page 1 of 4"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of 4"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 4 of 4"), std::string::npos) << text;
    EXPECT_EQ(PageBreaks(text), 3);
}

// A PDF file named without a folder goes to the user's documents folder, or to the home folder
// when there is none: never to the folder the program was started in. The dialog shows where.
TEST_F(PrintTest, APdfNamedWithoutAFolderGoesToTheDocumentsOrTheHomeFolder) {
    const std::filesystem::path home = uitest::OutputDir() / "print-home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "config");
    qz::testing::ScopedEnv useHome("HOME", home.string());
    qz::testing::ScopedEnv useConfig("XDG_CONFIG_HOME", (home / "config").string());
    const std::string doc2 = (home / "Documents" / "doc2").string();
    const struct Case {
        const char* what;
        bool documentsFolder;
        const char* typed;  // nullptr: the name the dialog offers
        std::filesystem::path written;
    } cases[] = {
        {"offered name, documents folder", true, nullptr, home / "Documents" / "StationDtm.pdf"},
        {"offered name, no documents folder", false, nullptr, home / "StationDtm.pdf"},
        {"typed name", true, "plant.pdf", home / "Documents" / "plant.pdf"},
        // A name without an extension gets ".pdf", as a save dialog for PDF files gives it;
        // another extension stays.
        {"typed name without an extension", true, "doc1", home / "Documents" / "doc1.pdf"},
        {"typed name with another extension", true, "plant.v2", home / "Documents" / "plant.v2"},
        {"folder and name without an extension", true, doc2.c_str(), home / "Documents" / "doc2.pdf"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(home / "Documents");
        std::filesystem::remove(home / "StationDtm.pdf");
        if (c.documentsFolder) std::filesystem::create_directories(home / "Documents");
        plat::ScriptedUi ui;
        std::string offered;
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_TRUE(d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter));
            offered = d.Text(IDC_PRINT_FILE);
            if (c.typed != nullptr) d.SetText(IDC_PRINT_FILE, c.typed);
            d.Click(IDOK);
        });
        view_->OnFilePrint();
        if (c.typed == nullptr) {
            EXPECT_EQ(offered, c.written.string()) << c.what;
        }
        EXPECT_TRUE(std::filesystem::exists(c.written)) << c.what;
        EXPECT_FALSE(std::filesystem::exists("StationDtm.pdf")) << c.what;
        plat::CurrentPrintSetup() = plat::PrintSetup{};
    }
}

TEST_F(PrintTest, ACancelledDialogPrintsNothing) {
    plat::ScriptedUi ui;
    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    view_->OnFilePrint();
    EXPECT_EQ(view_->calls, std::vector<std::string>{"prepare"});
    EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(PrintTest, AFileThatCannotBeWrittenIsReported) {
    plat::ScriptedUi ui;
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter);
        d.SetText(IDC_PRINT_FILE, "/nonexistent-folder/out.pdf");
        d.Click(IDOK);
    });
    ui.AnswerMessageBox(IDOK);
    view_->OnFilePrint();
    ASSERT_EQ(ui.Events().size(), 2u);
    // The file and why it could not be written.
    EXPECT_EQ(ui.Events()[1], std::string("message box The document could not be written to the file "
                                          "/nonexistent-folder/out.pdf: ") +
                                  std::strerror(ENOENT));
}

TEST_F(PrintTest, PreviewDrawsEveryPageWithoutADialog) {
    plat::ScriptedUi ui;  // no dialog expected
    view_->pages = 3;
    view_->OnFilePrintPreview();
    EXPECT_EQ(plat::PreviewPageCount(), 3);
    EXPECT_EQ(view_->calls, (std::vector<std::string>{"prepare", "begin 1-3", "page 1", "page 2", "page 3", "end"}));
    const std::string png = (uitest::OutputDir() / "print-preview-page.png").string();
    ASSERT_TRUE(plat::SavePreviewPage(0, png));
    const QImage page(QString::fromStdString(png));
    EXPECT_EQ(page.size(), QSize(827, 1169)) << "A4 at 100 dots per inch";
    // The rectangle's top edge lies 10 mm below the top: 39 pixels.
    EXPECT_EQ(page.pixelColor(200, 39), QColor(0, 0, 0));

    // The window shows the first page at its top left.
    const std::string shot = (uitest::OutputDir() / "print-preview-window.png").string();
    ASSERT_TRUE(plat::SavePreviewWindow(shot));
    const QImage window(QString::fromStdString(shot));
    EXPECT_EQ(window.size(), QSize(880, 900));
    plat::ClosePreview();
    EXPECT_FALSE(plat::SavePreviewWindow(shot)) << "no preview window";
}

// The preview belongs to the view's main window: it goes with it, before the program ends Qt
// (a window left over until then was deleted after Qt had gone, a crash at the program's exit).
TEST_F(PrintTest, ThePreviewClosesWithItsMainWindow) {
    plat::ScriptedUi ui;
    view_->pages = 1;
    view_->OnFilePrintPreview();
    const std::string shot = (uitest::OutputDir() / "print-preview-closed.png").string();
    ASSERT_TRUE(plat::SavePreviewWindow(shot));
    frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    plat::FlushDestroyedWindows();
    EXPECT_FALSE(plat::SavePreviewWindow(shot)) << "the preview outlived its main window";
}

// The preview's window and its toolbar, driven as a person does: real clicks on its buttons and
// real keys.
class PreviewTest : public PrintTest {
protected:
    static QWidget* Window() { return plat::PreviewWindow(); }
    static QPushButton* Button(const char* text) {
        if (Window() == nullptr) return nullptr;
        for (QPushButton* b : Window()->findChildren<QPushButton*>()) {
            if (b->text().remove('&') == QString::fromUtf8(text)) return b;
        }
        return nullptr;
    }
    static bool Enabled(const char* text) { return Button(text) != nullptr && Button(text)->isEnabled(); }
    static bool Click(const char* text) {
        QPushButton* b = Button(text);
        return b != nullptr && plat::ClickWithPointer(b, CPoint(b->width() / 2, b->height() / 2), plat::PointerButton::Left);
    }
    static bool Type(UINT vk, BYTE modifiers = 0) { return plat::TypeOnKeyboard(Window(), vk, modifiers); }
    // The page number the toolbar shows.
    static std::string PageText() {
        if (Window() == nullptr) return "";
        for (QLabel* label : Window()->findChildren<QLabel*>()) {
            if (label->text().startsWith("Page")) return label->text().toStdString();
        }
        return "";
    }
    static QScrollArea* Pages() { return Window() != nullptr ? Window()->findChild<QScrollArea*>() : nullptr; }
    // What the pages area shows.
    static QImage Shown() {
        QCoreApplication::processEvents();
        return Pages() != nullptr ? Pages()->viewport()->grab().toImage() : QImage();
    }
    static bool Closed() {
        plat::FlushDestroyedWindows();
        return Window() == nullptr;
    }
    void Open(UINT pages) {
        view_->pages = pages;
        view_->OnFilePrintPreview();
        ASSERT_NE(Window(), nullptr);
        Window()->activateWindow();
        QCoreApplication::processEvents();
    }
};

TEST_F(PreviewTest, TheToolbarTurnsThePagesShowsTwoAndZooms) {
    plat::ScriptedUi ui(Fail());
    Open(4);
    EXPECT_EQ(PageText(), "Page 1 of 4");
    EXPECT_FALSE(Enabled("Prev Page"));
    EXPECT_FALSE(Enabled("Zoom Out"));
    const QImage first = Shown();

    ASSERT_TRUE(Click("Next Page"));
    EXPECT_EQ(PageText(), "Page 2 of 4");
    EXPECT_TRUE(Enabled("Prev Page"));
    EXPECT_NE(Shown(), first) << "the second page is shown";
    ASSERT_TRUE(Type(VK_NEXT));
    EXPECT_EQ(PageText(), "Page 3 of 4");
    ASSERT_TRUE(Type(VK_PRIOR));
    ASSERT_TRUE(Click("Prev Page"));
    EXPECT_EQ(PageText(), "Page 1 of 4");
    EXPECT_EQ(Shown(), first);

    // Two pages side by side; Next turns by one page, and stops at the last pair.
    ASSERT_TRUE(Click("Two Page"));
    EXPECT_EQ(PageText(), "Pages 1-2 of 4");
    EXPECT_NE(Button("One Page"), nullptr) << "the button switches back";
    for (int i = 0; i < 3; ++i) Click("Next Page");
    EXPECT_EQ(PageText(), "Pages 3-4 of 4");
    EXPECT_FALSE(Enabled("Next Page"));

    // Zoomed, the current page alone, larger than the window: it scrolls.
    EXPECT_EQ(Pages()->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(Click("Zoom In"));
    EXPECT_EQ(PageText(), "Page 3 of 4");
    EXPECT_FALSE(Enabled("One Page")) << "one page while zoomed";
    EXPECT_TRUE(Enabled("Next Page"));
    QCoreApplication::processEvents();
    EXPECT_GT(Pages()->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(Type(VK_NEXT));
    EXPECT_EQ(PageText(), "Page 3 of 4") << "Page Down scrolls the zoomed page";
    EXPECT_GT(Pages()->verticalScrollBar()->value(), 0);
    ASSERT_TRUE(Click("Zoom In"));
    EXPECT_FALSE(Enabled("Zoom In"));
    ASSERT_TRUE(Click("Zoom Out"));
    ASSERT_TRUE(Click("Zoom Out"));
    EXPECT_FALSE(Enabled("Zoom Out"));
    EXPECT_EQ(PageText(), "Pages 3-4 of 4") << "back to the two pages";
    EXPECT_EQ(view_->calls.back(), "end") << "the pages were drawn once";
    EXPECT_EQ(std::count(view_->calls.begin(), view_->calls.end(), "prepare"), 1);
}

// A click on the page zooms in; at the largest zoom the next click shows the whole page again.
TEST_F(PreviewTest, AClickOnThePageZooms) {
    plat::ScriptedUi ui(Fail());
    Open(2);
    QWidget* pages = Pages()->widget();
    const CPoint middle(pages->width() / 2, pages->height() / 2);
    ASSERT_TRUE(plat::ClickWithPointer(pages, middle, plat::PointerButton::Left));
    EXPECT_TRUE(Enabled("Zoom Out"));
    ASSERT_TRUE(plat::ClickWithPointer(pages, CPoint(20, 20), plat::PointerButton::Left));
    EXPECT_FALSE(Enabled("Zoom In"));
    ASSERT_TRUE(plat::ClickWithPointer(pages, CPoint(20, 20), plat::PointerButton::Left));
    EXPECT_FALSE(Enabled("Zoom Out"));
    EXPECT_TRUE(Enabled("Zoom In"));
}

// Escape and Close end the preview, and the pages with it; keys typed in the preview do not reach
// the main window's accelerators (Delete there deletes the selected module).
TEST_F(PreviewTest, EscapeAndCloseEndThePreview) {
    plat::ScriptedUi ui(Fail());
    frame_->LoadAccelTable({{FVIRTKEY, WORD(VK_DELETE), WORD(ID_FILE_PRINT_DIRECT)}});
    frame_->SetActiveView(view_);
    const struct Case {
        const char* what;
        std::function<bool()> close;
    } cases[] = {
        {"Escape", [] { return Type(VK_ESCAPE); }},
        {"Close", [] { return Click("Close"); }},
        {"Alt+C", [] { return Type('C', FALT); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(3);
        ASSERT_TRUE(Type(VK_DELETE));
        EXPECT_EQ(view_->calls.front(), "prepare");
        ASSERT_TRUE(c.close());
        EXPECT_TRUE(Closed());
        EXPECT_EQ(plat::PreviewPageCount(), 0);
        EXPECT_EQ(std::count(view_->calls.begin(), view_->calls.end(), "prepare"), 1) << "Delete printed nothing";
        view_->calls.clear();
    }
}

// Print... ends the preview and prints through the view's print command: the print dialog, then
// the PDF file, named without an extension and written with ".pdf".
TEST_F(PreviewTest, PrintEndsThePreviewAndPrintsThroughThePrintDialog) {
    const std::filesystem::path pdf = uitest::OutputDir() / "print-preview-doc1.pdf";
    std::filesystem::remove(pdf);
    const std::string typed = (uitest::OutputDir() / "print-preview-doc1").string();
    std::filesystem::remove(typed);
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Print");
        EXPECT_EQ(Window(), nullptr) << "the preview ended first";
        EXPECT_TRUE(d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter));
        d.SetText(IDC_PRINT_FILE, typed.c_str());
        d.Click(IDOK);
    });
    Open(3);
    view_->calls.clear();
    ASSERT_TRUE(Click("Print..."));
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(view_->calls, (std::vector<std::string>{"prepare", "begin 1-3", "page 1", "page 2", "page 3", "end"}));
    EXPECT_FALSE(std::filesystem::exists(typed));
    const std::string text = PdfText(pdf.string());
    EXPECT_NE(text.find("Page 3 of 3"), std::string::npos) << text;
    EXPECT_EQ(PageBreaks(text), 3);
}

TEST_F(PrintTest, PrinterSetupChoosesWhereTheNextJobGoes) {
    plat::ScriptedUi ui;
    const std::string pdf = pdf_;
    ui.OnDialog([pdf](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Print Setup");
        d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter);
        d.SetText(IDC_PRINT_FILE, pdf.c_str());
        d.Click(IDOK);
    });
    ui.OnDialog([pdf](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_PRINT_FILE), pdf) << "the print dialog starts from the setup";
        d.Click(IDOK);
    });
    view_->OnFilePrintSetup();
    EXPECT_EQ(plat::CurrentPrintSetup().file, pdf_);
    view_->OnFilePrint();
    EXPECT_EQ(PageBreaks(PdfText(pdf_)), 4);

    // Printing direct asks nothing: every page goes where the setup points.
    std::filesystem::remove(pdf_);
    view_->calls.clear();
    view_->OnFilePrintDirect();
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    EXPECT_EQ(view_->calls.front(), "prepare");
    EXPECT_EQ(view_->calls[1], "begin 1-4");
    EXPECT_EQ(PageBreaks(PdfText(pdf_)), 4);
    plat::CurrentPrintSetup() = plat::PrintSetup();
}

}  // namespace
