/*
 * Keeps each drawing operation and document step as a record in call order and renders the records
 * as text, one line each. Font measurements come from plain arithmetic on the font spec, so
 * layouts and dumps do not depend on installed fonts. The text helpers define the dump format;
 * changing one changes every dump that is compared with stored text.
 */
#include "platform/gdi/RecordingBackend.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

std::string Hex(COLORREF c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

std::string Pt(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string Rc(const RECT& r) {
    return Pt(POINT{r.left, r.top}) + "-" + Pt(POINT{r.right, r.bottom});
}

// Escapes quotes, backslashes and control characters so that a record stays on one line. Bytes
// from 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        // char may be signed; without the conversion, bytes of 0x80 and above would compare as
        // below 0x20 and be escaped.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string PenText(const PenSpec& p) {
    static const char* const kStyles[] = {"solid", "dash", "dot", "dashdot",
                                          "dashdotdot", "null", "insideframe"};
    if (p.style == PS_NULL) return "pen=null";
    // The range check guards the table index; an unknown style prints as "?".
    const char* style = p.style >= 0 && p.style <= PS_INSIDEFRAME ? kStyles[p.style] : "?";
    return std::string("pen=") + style + "," + std::to_string(p.width) + "," + Hex(p.color);
}

std::string BrushText(const BrushSpec& b) {
    if (b.style == BS_NULL) return "brush=null";
    return "brush=solid," + Hex(b.color);
}

// The flags overlap: TA_BASELINE (24) contains the bit of TA_BOTTOM (8), and TA_CENTER (6) that of
// TA_RIGHT (2). The wider value is therefore tested first and for all its bits; 30 gives
// "baseline|center".
std::string AlignText(UINT a) {
    std::string v = (a & TA_BASELINE) == TA_BASELINE ? "baseline"
                    : (a & TA_BOTTOM)                ? "bottom"
                                                     : "top";
    std::string h = (a & TA_CENTER) == TA_CENTER ? "center" : (a & TA_RIGHT) ? "right"
                                                                             : "left";
    return v + "|" + h + ((a & TA_UPDATECP) ? "|updatecp" : "");
}

std::string FontText(const FontSpec& f) {
    std::string s =
        "font=" + Quoted(f.face) + "," + std::to_string(f.height) + "," + std::to_string(f.weight);
    // Width and style flags appear only when set, which keeps the usual line short.
    if (f.width) s += ",width=" + std::to_string(f.width);
    if (f.italic) s += ",italic";
    if (f.underline) s += ",underline";
    if (f.strikeOut) s += ",strikeout";
    return s;
}

// Number of UTF-8 code points (continuation bytes are not counted).
int CodePoints(std::string_view text) {
    int n = 0;
    for (const char ch : text) {
        // Continuation bytes have the form 10xxxxxx, so the two bytes C3 A9 count as one
        // character.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    }
    return n;
}

}  // namespace

RecordingBackend::RecordingBackend() : caps_(DeviceCaps::Screen(1000, 1000, 96)) {}

RecordingBackend::RecordingBackend(const DeviceCaps& caps) : caps_(caps) {}

// Derives all sizes from the absolute height in integers. Height 12 gives ascent (96 + 5) / 10 =
// 10 and descent 2; the width is 13 / 2 = 6, or (72 + 9) / 10 = 8 from semibold up. Taking descent
// as the remainder makes the parts add up to the height at any size.
FontMetrics RecordingBackend::FixedMetrics(const FontSpec& font) {
    const int h = std::abs(font.height);
    FontMetrics m;
    m.height = h;
    m.ascent = (h * 8 + 5) / 10;
    m.descent = h - m.ascent;
    m.aveCharWidth = m.maxCharWidth = font.weight >= FW_SEMIBOLD ? (h * 6 + 9) / 10 : (h + 1) / 2;
    return m;
}

// Each code point has the same width, so widths of pieces add up exactly: three characters at
// height 12 and normal weight give 18.
int RecordingBackend::FixedTextWidth(const FontSpec& font, std::string_view text) {
    return CodePoints(text) * FixedMetrics(font).aveCharWidth;
}

void RecordingBackend::Draw(const DrawOp& op) {
    RecordedOp r;
    // The operation is copied whole, so the record does not depend on the caller's object. The
    // kind keeps its default, which has to be Kind::Draw for Ops and DumpLines to find the
    // operation.
    r.op = op;
    records_.push_back(std::move(r));
}

// Records a document or page step between the drawing operations and reports success, so a print
// sequence runs on as if a device had accepted it.
bool RecordingBackend::Step(RecordedOp::Kind kind, std::string_view name) {
    RecordedOp r;
    r.kind = kind;
    r.name = std::string(name);
    records_.push_back(std::move(r));
    return true;
}

// Copies of the drawing operations alone; document and page steps are skipped, so page boundaries
// are lost here and show only in DumpLines.
std::vector<DrawOp> RecordingBackend::Ops() const {
    std::vector<DrawOp> ops;
    for (const auto& r : records_) {
        if (r.kind == RecordedOp::Kind::Draw) ops.push_back(r.op);
    }
    return ops;
}

std::string RecordingBackend::DumpOp(const DrawOp& op) {
    std::string s;
    // Appends to s, so each case sets the shape's name before calling it.
    auto points = [&] {
        for (const POINT& p : op.points) s += " " + Pt(p);
    };
    switch (op.kind) {
        case DrawKind::Polyline:
            s = "Polyline";
            points();
            s += " " + PenText(op.pen);
            break;
        case DrawKind::Polygon:
            s = "Polygon";
            points();
            s += " " + PenText(op.pen) + " " + BrushText(op.brush);
            break;
        case DrawKind::Rectangle:
            s = "Rectangle " + Rc(op.rect) + " " + PenText(op.pen) + " " + BrushText(op.brush);
            break;
        case DrawKind::RoundRect:
            s = "RoundRect " + Rc(op.rect) + " corner=" + std::to_string(op.corner.cx) + "x" +
                std::to_string(op.corner.cy) + " " + PenText(op.pen) + " " + BrushText(op.brush);
            break;
        case DrawKind::Ellipse:
            s = "Ellipse " + Rc(op.rect) + " " + PenText(op.pen) + " " + BrushText(op.brush);
            break;
        case DrawKind::FillRect: s = "FillRect " + Rc(op.rect) + " " + BrushText(op.brush); break;
        case DrawKind::Text:
            // Prints both the reference point the caller gave and the origin where the baseline
            // starts, so a dump shows how alignment moved the text.
            s = "Text " + Quoted(op.text) + " at=" + Pt(op.ref) + " align=" + AlignText(op.align) +
                " origin=" + Pt(op.origin) + " width=" + std::to_string(op.width) +
                " angle=" + std::to_string(op.font.escapement) + " " + FontText(op.font) +
                " color=" + Hex(op.textColor) +
                (op.bkMode == OPAQUE ? " bk=opaque," + Hex(op.bkColor)
                                     : std::string(" bk=transparent"));
            break;
        case DrawKind::Image: s = "Image " + Quoted(op.text) + " " + Rc(op.rect); break;
    }
    // Added after the switch so that it applies to each kind; no clip prints nothing.
    if (op.clip) s += " clip=" + Rc(*op.clip);
    return s;
}

std::vector<std::string> RecordingBackend::DumpLines() const {
    std::vector<std::string> lines;
    for (const auto& r : records_) {
        switch (r.kind) {
            case RecordedOp::Kind::Draw: lines.push_back(DumpOp(r.op)); break;
            case RecordedOp::Kind::StartDoc: lines.push_back("StartDoc " + Quoted(r.name)); break;
            case RecordedOp::Kind::StartPage: lines.push_back("StartPage"); break;
            case RecordedOp::Kind::EndPage: lines.push_back("EndPage"); break;
            case RecordedOp::Kind::EndDoc: lines.push_back("EndDoc"); break;
            case RecordedOp::Kind::AbortDoc: lines.push_back("AbortDoc"); break;
        }
    }
    return lines;
}

// Each line ends with a newline, the last one too; without records the result is an empty string.
std::string RecordingBackend::Dump() const {
    std::string out;
    for (const auto& line : DumpLines()) out += line + "\n";
    return out;
}

}  // namespace plat
