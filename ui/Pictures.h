#pragma once
// The pictures of the main window, painted here in code: the 29 pictures of the tree's and the
// list's image lists (state pictures first, then the item pictures) and the 12 pictures of the
// toolbar buttons. Every picture is 16 x 16 pixels, 0xAARRGGBB row by row (alpha 0 transparent).

#include <cstdint>

#include "platform/base/Types.h"

class CChannel;
class CImageList;
class CModul;
class CModulList;
class CObject;

namespace ui {

// Indices of the image list. 0 to 15 can be state pictures.
enum Picture : int {
    kPicNone = 0,
    kPicFault = 1,
    kPicOk = 2,
    kPicFrozen = 3,
    kPicNoData = 4,
    kPicInsertMark = 5,
    kPicDeleteMark = 6,
    kPicChanged = 7,
    kPicInactive = 8,
    kPicLocked = 9,
    kPicRunswapOn = 10,
    kPicRunswapOff = 11,
    kPicPort = 16,
    kPicQelCommUnit = 17,  // + 1: a redundant pair
    kPicZunCommUnit = 19,  // + 1: a redundant pair
    kPicQelModul = 21,
    kPicZunModul = 22,
    kPicBinaryIn = 23,
    kPicBinaryOut = 24,
    kPicAnalogIn = 25,
    kPicAnalogOut = 26,
    kPicQelWideModul = 27,
    kPicZunWideModul = 28,
    kPictureCount = 29
};

// The pixels of picture index (nullptr for the empty ones and out of range).
const std::uint32_t* PicturePixels(int index);

// Creates the image list (16 x 16, 8-bit colour with mask) and fills it with the 29 pictures in
// their order; with emptyRunswap (the list view's) the two Runswap pictures stay empty.
void FillImageList(CImageList& images, bool emptyRunswap);

// The pixels of toolbar picture index 0 to 11, in the order of the toolbar's buttons.
const std::uint32_t* ToolbarPicture(int index);
constexpr int kToolbarPictureCount = 12;

// The picture of an object's row or item: a comm unit by line and redundancy, a module by line
// and width, a channel by kind and direction; kPicNone for anything else.
int ObjectPicture(const CModulList* station, const CObject* object);

// The state picture of an object (comm unit, module or channel) of the station by its online
// state, as the tree shows it; -1 for any other object (its state stays as it is). listRow:
// an offline comm unit shows the changed picture whenever the station has Runswap marks.
int StatePicture(const CModulList& station, const CObject* object, BOOL runswapEnabled, bool listRow);

}  // namespace ui
