/*
 * Builds a complete PNG in memory and hands it to WriteFileAtomic in a single call. SavePng
 * settles the pixel layout, Deflated packs the rows into one zlib stream, and PutChunk frames the
 * header, the data and the end marker. The choice between three and four channels is made once and
 * has to reach both Deflated and the IHDR colour type, because a reader works out the row length
 * from the header.
 */
#include "platform/gdi/PngFile.h"

#include <zlib.h>

#include <QImage>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/FileIo.h"

namespace plat {

namespace {

// Most significant byte first, as PNG stores its integers: 258 goes out as 00 00 01 02.
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::vector<unsigned char>& out, const char (&type)[5], const unsigned char* data, size_t size) {
    PutU32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    // type + 4 leaves out the literal's closing NUL; start lies after the length field, which the
    // CRC must not cover.
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}

// Reads rows as QRgb, so the image must already be in a 32-bit format.
bool OpaqueEverywhere(const QImage& argb) {
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) != 255) return false;
        }
    }
    return true;
}

// The zlib stream of the rows, each led by filter type 0 (none). Empty on failure.
std::vector<unsigned char> Deflated(const QImage& argb, bool alpha) {
    const int channels = alpha ? 4 : 3;
    // One filter byte plus the pixels: 100 pixels of RGB make 301 bytes.
    const size_t rowBytes = 1 + size_t(argb.width()) * size_t(channels);
    std::vector<unsigned char> row(rowBytes);
    std::vector<unsigned char> out;
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return out;
    // The output grows by what comes out: a window's image packs into a few dozen kilobytes,
    // and a buffer for the worst case would be as large as the pixels.
    unsigned char chunk[16384];
    bool ok = true;
    for (int y = 0; y < argb.height() && ok; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        unsigned char* p = row.data();
        *p++ = 0;
        for (int x = 0; x < argb.width(); ++x) {
            *p++ = static_cast<unsigned char>(qRed(pixels[x]));
            *p++ = static_cast<unsigned char>(qGreen(pixels[x]));
            *p++ = static_cast<unsigned char>(qBlue(pixels[x]));
            if (alpha) *p++ = static_cast<unsigned char>(qAlpha(pixels[x]));
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        // Only the last row finishes the stream; earlier rows may stay buffered inside zlib.
        const int flush = y + 1 == argb.height() ? Z_FINISH : Z_NO_FLUSH;
        int r = Z_OK;
        // A full chunk can mean that more output is waiting, so deflate runs again until it leaves
        // room.
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            r = deflate(&z, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        } while (r == Z_OK && z.avail_out == 0);
        // Z_BUF_ERROR is no failure before the last row: it comes when the previous call filled
        // the chunk exactly and the extra call finds nothing to do.
        ok = flush == Z_FINISH ? r == Z_STREAM_END : (r == Z_OK || r == Z_BUF_ERROR) && z.avail_in == 0;
    }
    deflateEnd(&z);
    if (!ok) out.clear();
    return out;
}

}  // namespace

bool SavePng(const QImage& image, const std::string& path) {
    if (image.isNull()) return false;
    // Rows of 32-bit pixels, colours not premultiplied; the usual window images need no copy.
    const bool maybeAlpha = image.hasAlphaChannel();
    const QImage::Format format = maybeAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage argb = image.format() == format ? image : image.convertToFormat(format);
    // An alpha channel that is 255 throughout is dropped, saving a byte per pixel.
    const bool alpha = maybeAlpha && !OpaqueEverywhere(argb);

    const std::vector<unsigned char> data = Deflated(argb, alpha);
    if (data.empty()) return false;
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutU32(header, static_cast<uint32_t>(argb.width()));
    PutU32(header, static_cast<uint32_t>(argb.height()));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace
    // methods, all 0.
    header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});
    PutChunk(file, "IHDR", header.data(), header.size());
    PutChunk(file, "IDAT", data.data(), data.size());
    PutChunk(file, "IEND", nullptr, 0);

    return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

}  // namespace plat
