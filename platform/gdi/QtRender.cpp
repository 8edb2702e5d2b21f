/*
 * Runs caller-supplied drawing functions on a CDC over a QPainterBackend and stores the result as
 * PNG or PDF. The inner blocks make the CDC and backend go away before the painter is ended or the
 * image saved.
 */
#include "platform/gdi/QtRender.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

#include "platform/gdi/Dc.h"
#include "platform/gdi/QPainterBackend.h"

namespace plat {

namespace {

// The cast also rejects a plain QCoreApplication, which cannot serve fonts.
bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

bool RenderToPng(int widthPx, int heightPx, int dpi, const DrawFunction& draw,
                 const std::string& path) {
    if (!HaveGuiApplication() || widthPx <= 0 || heightPx <= 0 || dpi <= 0) return false;
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    // An inch is 0.0254 m: 96 dpi gives 3779.5, stored as 3780.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&image);
        QPainterBackend backend(painter, DeviceCaps::Screen(widthPx, heightPx, dpi));
        CDC dc(backend);
        if (draw) draw(dc);
    }
    return image.save(QString::fromStdString(path), "PNG");
}

bool RenderToPdf(const std::string& path, PageSizeMm pageSize, int dpi,
                 const std::vector<DrawFunction>& pages, const std::string& title) {
    if (!HaveGuiApplication() || dpi <= 0 || pageSize.width <= 0 || pageSize.height <= 0) {
        return false;
    }
    QPdfWriter writer(QString::fromStdString(path));
    // Must precede CapsOfDevice below, which reads the resolution and the pixel size from the
    // writer.
    writer.setResolution(dpi);
    writer.setTitle(QString::fromStdString(title));
    const bool landscape = pageSize.width > pageSize.height;
    // QPageLayout wants the upright size plus an orientation: 297 x 210 is passed as 210 x 297,
    // landscape.
    const QSizeF portrait = landscape ? QSizeF(pageSize.height, pageSize.width)
                                      : QSizeF(pageSize.width, pageSize.height);
    writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    bool ok = true;
    {
        QPainterBackend backend(painter, CapsOfDevice(writer), &writer);
        CDC dc(backend);
        ok = dc.StartDoc(title.c_str()) > 0;
        for (const DrawFunction& page : pages) {
            if (!ok) break;
            ok = dc.StartPage() > 0;
            if (ok && page) page(dc);
            ok = ok && dc.EndPage() > 0;
        }
        // EndDoc stands first so that it runs even after a page has failed; the earlier failure
        // still decides the result.
        ok = dc.EndDoc() > 0 && ok;
    }
    // Ending the painter completes the PDF, so it too comes before the test of ok.
    return painter.end() && ok;
}

}  // namespace plat
