// A PNG file of an image, written for speed: every row unfiltered and the data deflated at zlib's
// fastest level. The general image writer tries every row filter on every row, which makes the
// program's screenshot of its main window cost more than drawing it; screens of flat areas and
// text compress well enough without filters.
#pragma once

#include <string>

class QImage;

namespace plat {

// 8-bit RGB, or RGBA when the image has an alpha channel that is not opaque everywhere (colours
// not premultiplied). False (errno set) when the image is empty or the file cannot be written;
// the file is written as plat::WriteFileAtomic writes, which leaves the old one whole on failure
// and refuses a target that is no regular file.
bool SavePng(const QImage& image, const std::string& path);

}  // namespace plat
