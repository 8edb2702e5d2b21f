// The device under a CDC for real output: a QPainter on any QPaintDevice (QImage for PNG,
// QPdfWriter for PDF, a widget, a printer). The painter's coordinates must be the device's pixels
// (no transform set by the caller); fonts are sized in those pixels, so a device's resolution is
// never applied twice.
//
// Font families: "Arial", "Helvetica", "MS Sans Serif" and "MS Shell Dlg" are drawn with
// "Liberation Sans", "Times New Roman" and "Times" with "Liberation Serif", "Courier New" and
// "Courier" with "Liberation Mono" (the metric-compatible families); other families are used when
// installed, else the default family. A QGuiApplication must exist while fonts are used.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/DrawBackend.h"

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

namespace plat {

// The family a face name is drawn with (before the installed-family check).
std::string MapFontFamily(std::string_view face);

// Capabilities of a paint device: its size in pixels and its resolution; printer is true for
// paged devices (PDF, printer).
DeviceCaps CapsOfDevice(const QPaintDevice& device);

class QPainterBackend : public IDrawBackend {
public:
    // painter must be active on its device. pager, when given, is the paged device behind the
    // painter: StartPage after the first page asks it for a new page.
    QPainterBackend(QPainter& painter, const DeviceCaps& caps, QPagedPaintDevice* pager = nullptr);
    ~QPainterBackend() override;

    DeviceCaps Caps() const override { return caps_; }
    void Draw(const DrawOp& op) override;
    FontMetrics Metrics(const FontSpec& font) override;
    int TextWidth(const FontSpec& font, std::string_view text) override;
    bool StartDoc(std::string_view docName) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    void AbortDoc() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DeviceCaps caps_;
};

}  // namespace plat
