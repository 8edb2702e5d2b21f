// A device that draws nothing and records every primitive, for tests: the records hold the shape
// in device units with the pen, brush, font, colours, alignment and clip in effect, and Dump()
// writes them as text lines for comparison with an expected drawing.
//
// Fixed font metrics, so that measuring is the same on every machine. With h the font height in
// device units (its magnitude; a negative and a positive height give the same font here, there is
// no internal leading):
//   ascent  = h * 8 / 10 rounded to the nearest unit (halves up), descent = h - ascent,
//   height  = h, external leading = 0,
//   every character (UTF-8 code point) is one cell wide: ceil(h / 2), or ceil(h * 6 / 10) for a
//   weight of FW_SEMIBOLD (600) or more; average and maximum character width are the cell width,
//   text width = number of characters * cell width.
// Example: Arial -30 normal: ascent 24, descent 6, cell 15, "Slot" is 60 wide.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/DrawBackend.h"

namespace plat {

// A primitive or a print-job step as recorded.
struct RecordedOp {
    enum class Kind {
        Draw,  // op holds the primitive
        StartDoc,
        StartPage,
        EndPage,
        EndDoc,
        AbortDoc,
    };
    Kind kind = Kind::Draw;
    DrawOp op;         // for Draw
    std::string name;  // for StartDoc
};

class RecordingBackend : public IDrawBackend {
public:
    // A screen of 1000 x 1000 pixels at 96 dots per inch unless told otherwise.
    RecordingBackend();
    explicit RecordingBackend(const DeviceCaps& caps);

    const std::vector<RecordedOp>& Records() const { return records_; }
    // The recorded primitives only (print-job steps left out).
    std::vector<DrawOp> Ops() const;
    void Clear() { records_.clear(); }

    // One line per record; see the implementation for the exact form, e.g.
    //   Rectangle (140,140)-(1840,240) pen=solid,5,#000000 brush=solid,#E0E0E0
    //   Text "Slot" at=(180,270) align=baseline|center origin=(150,270) width=60 angle=0
    //        font="Arial",-30,400 color=#000000 bk=transparent clip=(140,240)-(220,290)
    std::vector<std::string> DumpLines() const;
    std::string Dump() const;  // the lines, each ended by '\n'
    static std::string DumpOp(const DrawOp& op);

    // Fixed metrics (see above), usable without a device context.
    static FontMetrics FixedMetrics(const FontSpec& font);
    static int FixedTextWidth(const FontSpec& font, std::string_view text);

    DeviceCaps Caps() const override { return caps_; }
    void Draw(const DrawOp& op) override;
    FontMetrics Metrics(const FontSpec& font) override { return FixedMetrics(font); }
    int TextWidth(const FontSpec& font, std::string_view text) override {
        return FixedTextWidth(font, text);
    }
    bool StartDoc(std::string_view docName) override {
        return Step(RecordedOp::Kind::StartDoc, docName);
    }
    bool StartPage() override { return Step(RecordedOp::Kind::StartPage); }
    bool EndPage() override { return Step(RecordedOp::Kind::EndPage); }
    bool EndDoc() override { return Step(RecordedOp::Kind::EndDoc); }
    void AbortDoc() override { Step(RecordedOp::Kind::AbortDoc); }

private:
    bool Step(RecordedOp::Kind kind, std::string_view name = {});

    DeviceCaps caps_;
    std::vector<RecordedOp> records_;
};

}  // namespace plat
