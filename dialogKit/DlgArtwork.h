#pragma once
// The pictures of the start-up and program-info dialogs, drawn in code: the program's icon (a
// station of a comm unit and modules on a rail) and the start-up picture.

#include "platform/base/Geometry.h"

class CDC;

namespace app {

// The start-up picture's size in pixels.
constexpr int kStartupPictureWidth = 500;
constexpr int kStartupPictureHeight = 254;

// The icon, scaled into the rectangle (square rectangles look best).
void DrawProgramIcon(CDC& dc, const CRect& rect);
// The start-up picture with its top left corner at `origin`, kStartupPictureWidth x
// kStartupPictureHeight pixels.
void DrawStartupPicture(CDC& dc, const CPoint& origin);

}  // namespace app
