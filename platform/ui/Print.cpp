#include "platform/ui/Print.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/FileIo.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Internal.h"
#include "platform/ui/ItemListCtrls.h"
#include "platform/ui/View.h"

namespace plat {
namespace {

const DialogTemplate kPrintTemplate = {IDD_PRINT,
                                       "Print",
                                       {0, 0, 220, 120},
                                       "MS Sans Serif",
                                       8,
                                       0,
                                       {{Ctl::Static, IDC_STATIC, "&Printer:", {7, 9, 40, 8}},
                                        {Ctl::ComboBox, IDC_PRINT_PRINTER, "", {50, 7, 163, 80}},
                                        {Ctl::Static, IDC_STATIC, "&File:", {7, 27, 40, 8}},
                                        {Ctl::Edit, IDC_PRINT_FILE, "", {50, 25, 163, 12}},
                                        {Ctl::GroupBox, IDC_STATIC, "Pages", {7, 44, 206, 46}},
                                        {Ctl::RadioButton, IDC_PRINT_ALL, "&All", {14, 56, 60, 10}, WS_GROUP},
                                        {Ctl::RadioButton, IDC_PRINT_RANGE, "Pa&ges", {14, 72, 40, 10}},
                                        {Ctl::Static, IDC_STATIC, "from:", {60, 73, 20, 8}},
                                        {Ctl::Edit, IDC_PRINT_FROM, "", {82, 71, 30, 12}},
                                        {Ctl::Static, IDC_STATIC, "to:", {118, 73, 14, 8}},
                                        {Ctl::Edit, IDC_PRINT_TO, "", {134, 71, 30, 12}},
                                        {Ctl::DefPushButton, IDOK, "OK", {106, 98, 50, 14}},
                                        {Ctl::PushButton, IDCANCEL, "Cancel", {163, 98, 50, 14}}}};
const DialogTemplateRegistration kRegisterPrint(kPrintTemplate);

const DialogTemplate kSetupTemplate = {IDD_PRINT_SETUP,
                                       "Print Setup",
                                       {0, 0, 220, 70},
                                       "MS Sans Serif",
                                       8,
                                       0,
                                       {{Ctl::Static, IDC_STATIC, "&Printer:", {7, 9, 40, 8}},
                                        {Ctl::ComboBox, IDC_PRINT_PRINTER, "", {50, 7, 163, 80}},
                                        {Ctl::Static, IDC_STATIC, "&File:", {7, 27, 40, 8}},
                                        {Ctl::Edit, IDC_PRINT_FILE, "", {50, 25, 163, 12}},
                                        {Ctl::DefPushButton, IDOK, "OK", {106, 48, 50, 14}},
                                        {Ctl::PushButton, IDCANCEL, "Cancel", {163, 48, 50, 14}}}};
const DialogTemplateRegistration kRegisterSetup(kSetupTemplate);

// The print dialog and the printer setup: a printer and its file, and with a range the pages.
class PrintDlg : public CDialog {
public:
    PrintDlg(UINT id, CWnd* parent, CPrintInfo& info) : CDialog(id, parent), info_(info) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* printers = static_cast<CComboBox*>(GetDlgItem(IDC_PRINT_PRINTER));
        for (const std::string& name : AvailablePrinters()) printers->AddString(name.c_str());
        if (printers->SelectString(-1, info_.m_strPrinter) < 0) printers->SetCurSel(printers->GetCount() - 1);
        SetDlgItemText(IDC_PRINT_FILE, info_.m_strFile);
        if (GetDlgItem(IDC_PRINT_ALL) != nullptr) {
            CheckRadioButton(IDC_PRINT_ALL, IDC_PRINT_RANGE, IDC_PRINT_ALL);
            SetDlgItemInt(IDC_PRINT_FROM, info_.GetMinPage());
            SetDlgItemInt(IDC_PRINT_TO, info_.GetMaxPage());
        }
        return TRUE;
    }
    void OnOK() override {
        auto* printers = static_cast<CComboBox*>(GetDlgItem(IDC_PRINT_PRINTER));
        if (printers->GetCurSel() >= 0) printers->GetLBText(printers->GetCurSel(), info_.m_strPrinter);
        GetDlgItemText(IDC_PRINT_FILE, info_.m_strFile);
        info_.m_nFromPage = info_.GetMinPage();
        info_.m_nToPage = info_.GetMaxPage();
        if (GetDlgItem(IDC_PRINT_RANGE) != nullptr && IsDlgButtonChecked(IDC_PRINT_RANGE) == BST_CHECKED) {
            // A range is kept inside the document's pages.
            const UINT from = GetDlgItemInt(IDC_PRINT_FROM, nullptr, FALSE);
            const UINT to = GetDlgItemInt(IDC_PRINT_TO, nullptr, FALSE);
            info_.m_nFromPage = std::clamp(from, info_.GetMinPage(), info_.GetMaxPage());
            info_.m_nToPage = std::clamp(to, info_.m_nFromPage, info_.GetMaxPage());
        }
        EndDialog(IDOK);
    }

private:
    CPrintInfo& info_;
};

// The page loop on a device: OnBeginPrinting, the pages of the range, OnEndPrinting.
bool PrintPages(CView& view, CPrintInfo& info, CDC& dc, const std::function<QPainter*(UINT page)>& beginPage,
                const std::function<void()>& endPage) {
    dc.SetPrinting(true);
    view.OnBeginPrinting(&dc, &info);
    bool ok = true;
    for (UINT page = info.GetFromPage(); page <= info.GetToPage() && info.m_bContinuePrinting; ++page) {
        info.m_nCurPage = page;
        if (beginPage(page) == nullptr) {
            ok = false;
            break;
        }
        dc.SetPrinting(true);
        view.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) {
            endPage();
            break;
        }
        CRect drawRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.DPtoLP(&drawRect);
        info.m_rectDraw = drawRect;
        view.OnPrint(&dc, &info);
        endPage();
    }
    view.OnEndPrinting(&dc, &info);
    return ok;
}

// The preview window: a toolbar (Print..., Next Page, Prev Page, Two Page / One Page, Zoom In,
// Zoom Out, Close) over the pages. Without zoom the current page, or it and the next side by side,
// fill the window; Zoom In shows the current page larger in two steps (scrolled when it does not
// fit), Zoom Out goes back. A click on the page zooms in, and at the largest zoom back out.
// Escape closes the window, Page Down and Page Up turn the pages (zoomed they scroll).
//
// It is one window of the view's main window, modal to it as the preview takes the main window's
// place while it is shown, and goes with it; Qt deletes it then, and the pointer forgets it.
class PreviewPages : public QWidget {
public:
    explicit PreviewPages(const std::vector<QImage>& pages) : pages_(pages) { setAutoFillBackground(false); }

    int first = 0;  // the page shown first (0-based)
    int shown = 1;  // one page, or two side by side
    int zoom = 0;   // 0: fitted into the window; 1 and 2: larger
    std::function<void()> clicked;

    // The size the zoomed page needs; nothing without zoom (the pages fit the window).
    QSize ZoomedSize() const {
        if (zoom == 0 || pages_.empty()) return QSize(0, 0);
        const QSize page = pages_.front().size() * ZoomScale();
        return page + QSize(2 * kGap, 2 * kGap);
    }
    int ShownCount() const { return zoom == 0 ? shown : 1; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        if (pages_.empty()) return;
        const int count = std::min(ShownCount(), int(pages_.size()) - first);
        const QSizeF page = pages_.front().size();
        qreal scale = ZoomScale();
        if (zoom == 0) {
            scale = std::min((width() - (count + 1) * kGap) / (count * page.width()), (height() - 2 * kGap) / page.height());
            scale = std::max(scale, 0.05);
        }
        const QSizeF drawn = page * scale;
        const qreal total = count * drawn.width() + (count - 1) * kGap;
        qreal x = std::max<qreal>(kGap, (width() - total) / 2);
        const qreal y = std::max<qreal>(kGap, (height() - drawn.height()) / 2);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < count; ++i) {
            const QRectF target(QPointF(x, y), drawn);
            painter.fillRect(target.translated(3, 3), Qt::black);  // the sheet's shadow
            painter.drawImage(target, pages_[size_t(first + i)]);
            x += drawn.width() + kGap;
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && clicked) clicked();
    }

private:
    static constexpr int kGap = 10;
    qreal ZoomScale() const { return zoom == 2 ? 1.5 : 1.0; }
    const std::vector<QImage>& pages_;
};

class PagePreview : public QWidget {
public:
    PagePreview(QWidget* owner, const std::vector<QImage>& pages, HWND view)
        : QWidget(owner, Qt::Window), pages_(new PreviewPages(pages)), count_(int(pages.size())), view_(view) {
        setAttribute(Qt::WA_DeleteOnClose);
        if (owner != nullptr) setWindowModality(Qt::WindowModal);
        setWindowTitle(QStringLiteral("Print Preview"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(4, 4, 4, 4);
        auto button = [&](const char* text, void (PagePreview::*action)()) {
            auto* b = new QPushButton(QString::fromUtf8(text));
            b->setAutoDefault(false);
            PressAtOnceOnShortcut(b);  // Alt and the letter press it at once, as a click
            connect(b, &QPushButton::clicked, this, action);
            bar->addWidget(b);
            return b;
        };
        button("&Print...", &PagePreview::Print);
        next_ = button("&Next Page", &PagePreview::NextPage);
        prev_ = button("Pre&v Page", &PagePreview::PrevPage);
        pages2_ = button("&Two Page", &PagePreview::ToggleTwoPages);
        zoomIn_ = button("Zoom &In", &PagePreview::ZoomIn);
        zoomOut_ = button("Zoom &Out", &PagePreview::ZoomOut);
        button("&Close", &PagePreview::CloseWindow);
        page_ = new QLabel;
        bar->addSpacing(12);
        bar->addWidget(page_);
        bar->addStretch(1);
        layout->addLayout(bar);
        scroll_ = new QScrollArea;
        scroll_->setWidgetResizable(true);
        scroll_->setWidget(pages_);
        scroll_->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(scroll_, 1);
        pages_->clicked = [this] {
            if (pages_->zoom < 2) {
                ZoomIn();
            } else {
                pages_->zoom = 0;
                Show();
            }
        };
        auto key = [&](QKeySequence sequence, void (PagePreview::*action)()) {
            auto* shortcut = new QShortcut(sequence, this);
            connect(shortcut, &QShortcut::activated, this, action);
        };
        key(QKeySequence(Qt::Key_Escape), &PagePreview::CloseWindow);
        key(QKeySequence(Qt::Key_PageDown), &PagePreview::PageDown);
        key(QKeySequence(Qt::Key_PageUp), &PagePreview::PageUp);
        Show();
    }

    void CloseWindow() { close(); }

private:
    void Print() {
        // The preview ends, then the view's print command runs as if chosen from the menu: the
        // print dialog, the printer or PDF file, and the command's rule decides whether it may.
        const HWND view = view_;
        close();
        if (view != nullptr) ::SendMessage(view, WM_COMMAND, ID_FILE_PRINT, 0);
    }
    void NextPage() {
        if (pages_->first + pages_->ShownCount() < count_) ++pages_->first;
        scroll_->verticalScrollBar()->setValue(0);
        Show();
    }
    void PrevPage() {
        if (pages_->first > 0) --pages_->first;
        scroll_->verticalScrollBar()->setValue(0);
        Show();
    }
    void ToggleTwoPages() {
        if (pages_->zoom == 0 && count_ > 1) pages_->shown = pages_->shown == 1 ? 2 : 1;
        Show();
    }
    void ZoomIn() {
        if (pages_->zoom < 2) ++pages_->zoom;
        Show();
    }
    void ZoomOut() {
        if (pages_->zoom > 0) --pages_->zoom;
        Show();
    }
    // Page Down and Page Up turn the pages; while zoomed they scroll the page.
    void PageDown() { Turn(QAbstractSlider::SliderPageStepAdd, &PagePreview::NextPage); }
    void PageUp() { Turn(QAbstractSlider::SliderPageStepSub, &PagePreview::PrevPage); }
    void Turn(QAbstractSlider::SliderAction scroll, void (PagePreview::*turn)()) {
        if (pages_->zoom == 0) {
            (this->*turn)();
        } else {
            scroll_->verticalScrollBar()->triggerAction(scroll);
        }
    }
    // The buttons as the pages shown allow them, the page number, and the pages.
    void Show() {
        const int first = pages_->first;
        const int shown = std::min(pages_->ShownCount(), std::max(0, count_ - first));
        next_->setEnabled(first + pages_->ShownCount() < count_);
        prev_->setEnabled(first > 0);
        pages2_->setText(pages_->shown == 2 ? QStringLiteral("&One Page") : QStringLiteral("&Two Page"));
        pages2_->setEnabled(pages_->zoom == 0 && count_ > 1);
        zoomIn_->setEnabled(pages_->zoom < 2 && count_ > 0);
        zoomOut_->setEnabled(pages_->zoom > 0);
        if (count_ == 0) {
            page_->clear();
        } else if (shown == 2) {
            page_->setText(QStringLiteral("Pages %1-%2 of %3").arg(first + 1).arg(first + 2).arg(count_));
        } else {
            page_->setText(QStringLiteral("Page %1 of %2").arg(first + 1).arg(count_));
        }
        pages_->setMinimumSize(pages_->ZoomedSize());
        pages_->update();
    }

    PreviewPages* pages_;
    QScrollArea* scroll_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* pages2_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    QLabel* page_ = nullptr;
    const int count_;
    const HWND view_;
};

struct Preview {
    std::vector<QImage> pages;
    QPointer<PagePreview> window;
};

Preview& ThePreview() {
    static Preview preview;
    return preview;
}

QPageLayout A4() { return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)); }

}  // namespace

std::vector<std::string> AvailablePrinters() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    names.emplace_back(kPdfPrinter);
    return names;
}

PrintSetup& CurrentPrintSetup() {
    static PrintSetup setup;
    return setup;
}

std::string PdfFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
    return QDir::homePath().toStdString();
}

std::string PdfPathOf(const std::string& file) {
    if (file.empty()) return file;
    // A name without an extension gets ".pdf", as a save dialog for PDF files gives it.
    const size_t name = file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1;
    std::string path = file;
    if (name < file.size() && file.find('.', name) == std::string::npos) path += ".pdf";
    if (path.front() == '/') return path;
    return PdfFolder() + "/" + path;
}

BOOL RunPrintDialog(CWnd* parent, CPrintInfo& info) {
    if (info.m_strPrinter.IsEmpty()) info.m_strPrinter = CurrentPrintSetup().printer.c_str();
    if (info.m_strFile.IsEmpty()) info.m_strFile = CurrentPrintSetup().file.c_str();
    // The dialog shows where the file will be written.
    info.m_strFile = PdfPathOf(info.m_strFile.Str()).c_str();
    PrintDlg dialog(IDD_PRINT, parent, info);
    return dialog.DoModal() == IDOK ? TRUE : FALSE;
}

BOOL RunPrintSetupDialog(CWnd* parent) {
    CPrintInfo info;
    info.m_strPrinter = CurrentPrintSetup().printer.c_str();
    info.m_strFile = PdfPathOf(CurrentPrintSetup().file).c_str();
    PrintDlg dialog(IDD_PRINT_SETUP, parent, info);
    if (dialog.DoModal() != IDOK) return FALSE;
    CurrentPrintSetup().printer = info.m_strPrinter.Str();
    CurrentPrintSetup().file = info.m_strFile.Str();
    return TRUE;
}

bool PrintView(CView& view, CPrintInfo& info) {
    // A PDF is made in memory and written as every file is (plat::WriteFileAtomic). The buffer
    // outlives the writer that draws into it.
    QBuffer pdfBytes;
    std::unique_ptr<QPagedPaintDevice> device;
    const bool toFile = PrintsToFile(info);
    if (toFile) {
        // A name without a folder is the documents folder's file; the messages name that path.
        info.m_strFile = PdfPathOf(info.m_strFile.Str()).c_str();
        if (info.m_strFile.IsEmpty() || !pdfBytes.open(QIODevice::WriteOnly)) {
            errno = 0;
            return false;
        }
        auto pdf = std::make_unique<QPdfWriter>(&pdfBytes);
        pdf->setResolution(600);
        device = std::move(pdf);
    } else {
        auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(ToQ(info.m_strPrinter)),
                                                  QPrinter::HighResolution);
        printer->setFullPage(true);
        device = std::move(printer);
    }
    device->setPageLayout(A4());
    QPainter painter;
    if (!painter.begin(device.get())) {
        errno = 0;
        return false;
    }
    QPainterBackend backend(painter, CapsOfDevice(*device), device.get());
    CDC dc(backend);
    bool ok = dc.StartDoc("StationDtm") > 0;
    ok = ok && PrintPages(
                   view, info, dc, [&](UINT) { return dc.StartPage() > 0 ? &painter : nullptr; },
                   [&] { dc.EndPage(); });
    dc.EndDoc();
    ok = painter.end() && ok;
    if (!toFile) return ok;
    if (!ok) {
        errno = 0;  // nothing was written: no file to blame
        return false;
    }
    const QByteArray& bytes = pdfBytes.data();
    return WriteFileAtomic(info.m_strFile.Str(), std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool PrintsToFile(const CPrintInfo& info) { return info.m_strPrinter.IsEmpty() || info.m_strPrinter == kPdfPrinter; }

bool PreviewView(CView& view, CPrintInfo& info) {
    // A preview shown already ends first: its window shows the pages about to be replaced.
    ClosePreview();
    Preview& preview = ThePreview();
    // Pages at 100 dots per inch: A4 is 827 x 1169 pixels.
    constexpr int kDpi = 100;
    const QSize size(827, 1169);
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<QPainterBackend> backend;
    CDC dc;
    const bool ok = PrintPages(
        view, info, dc,
        [&](UINT) {
            QImage page(size, QImage::Format_RGB32);
            page.setDotsPerMeterX(int(kDpi / 0.0254 + 0.5));
            page.setDotsPerMeterY(int(kDpi / 0.0254 + 0.5));
            page.fill(Qt::white);
            preview.pages.push_back(page);
            painter = std::make_unique<QPainter>(&preview.pages.back());
            backend = std::make_unique<QPainterBackend>(*painter, CapsOfDevice(preview.pages.back()));
            dc.SetBackend(backend.get());
            return painter.get();
        },
        [&] {
            dc.SetBackend(nullptr);
            backend.reset();
            painter.reset();
        });
    QWidget* owner = nullptr;
    if (CWnd* main = view.GetTopLevelParent()) {
        if (WindowRec* rec = FindWindowRec(main->m_hWnd)) owner = rec->widget;
    }
    auto* window = new PagePreview(owner, preview.pages, view.m_hWnd);
    // The pages go with the window, however it ends.
    QObject::connect(window, &QObject::destroyed, [] { ThePreview().pages.clear(); });
    window->resize(880, 900);
    window->show();
    preview.window = window;
    return ok;
}

int PreviewPageCount() { return int(ThePreview().pages.size()); }

bool SavePreviewPage(int page, const std::string& path) {
    const Preview& preview = ThePreview();
    return page >= 0 && page < int(preview.pages.size()) && preview.pages[size_t(page)].save(QString::fromStdString(path));
}

bool SavePreviewWindow(const std::string& path) {
    const Preview& preview = ThePreview();
    if (!preview.window) return false;
    QCoreApplication::processEvents();
    const QPixmap image = preview.window->grab();
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

QWidget* PreviewWindow() {
    QWidget* window = ThePreview().window.data();
    return window != nullptr && window->isVisible() ? window : nullptr;
}

void ClosePreview() {
    delete ThePreview().window.data();
    ThePreview().pages.clear();
}

}  // namespace plat
