#pragma once
// String ids of the tree view and the system configuration dialog (TreeStrings.txt).

#include "dialogKit/DialogLogic.h"
#include "platform/base/Types.h"

namespace ui::ids {

constexpr UINT IDS_TREE_SLOT_LABEL = 63530;
constexpr UINT IDS_TREE_ADDRESS_CAPTION = 63531;
constexpr UINT IDS_TREE_ADDRESS_LABEL = 63532;
constexpr UINT IDS_TREE_DELETE_QUESTION = 62184;
constexpr UINT IDS_TREE_SAVE_PROJECT_QUESTION = 62610;
constexpr UINT IDS_SAVE_STATION_QUESTION = 62132;
constexpr UINT IDS_TREE_STORE_DELETE_FAILED = 64780;

constexpr UINT IDS_VB_REDUNDANT_SLOTS = 62060;
constexpr UINT IDS_VB_SECONDARY_COMM_UNIT = 62062;
constexpr UINT IDS_VB_NEEDS_MORE_SPACE = 62066;
constexpr UINT IDS_VB_COPYING_ON = 62090;
constexpr UINT IDS_VB_COPYING_OFF = 62091;
constexpr UINT IDS_VB_ENGINEERING_ONLY = 62600;
constexpr UINT IDS_VB_ACCESS_DENIED = 62601;
constexpr UINT IDS_VB_WRITE_PROTECTED = 64701;
constexpr UINT IDS_VB_RESERVED = 63336;
// The message boxes' captions are the dialogs' own.
using app::IDS_CAPTION_ATTENTION;
using app::IDS_CAPTION_ERROR;
using app::IDS_CAPTION_INFORMATION;

}  // namespace ui::ids
