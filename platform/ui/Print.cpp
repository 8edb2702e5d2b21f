#include "platform/ui/Print.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>
#include <QScrollArea>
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

// The preview window: the pages one below the other. It is a window of the view's main window
// and goes with it; Qt deletes it then, and the pointer forgets it.
struct Preview {
    std::vector<QImage> pages;
    QPointer<QScrollArea> window;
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
    if (file.empty() || file.front() == '/') return file;
    return PdfFolder() + "/" + file;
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
    Preview& preview = ThePreview();
    preview.pages.clear();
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
    delete preview.window.data();
    auto* window = new QScrollArea(owner);
    window->setWindowFlags(Qt::Window);
    window->setWindowTitle(QStringLiteral("Print Preview"));
    auto* pagesWidget = new QWidget;
    auto* layout = new QVBoxLayout(pagesWidget);
    for (const QImage& page : preview.pages) {
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(page));
        layout->addWidget(label);
    }
    window->setWidget(pagesWidget);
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

void ClosePreview() {
    delete ThePreview().window.data();
    ThePreview().pages.clear();
}

}  // namespace plat
