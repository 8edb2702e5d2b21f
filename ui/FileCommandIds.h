#pragma once
// The commands of the "&File" menu that the tree and list views handle: one name for each, here,
// used by every view, the frame and the tests. The two that the DTM object sends to the list view
// as well are defined beside its window interface (dtm/DtmWindow.h) and named here under the same
// names.

#include "dtm/DtmWindow.h"
#include "platform/base/Types.h"

namespace ui {

constexpr UINT ID_FILE_NEW_STATION = 32800;
constexpr UINT ID_FILE_OPEN_STATION = 32801;
constexpr UINT ID_FILE_SAVE_STATION = 32802;
constexpr UINT ID_FILE_EDIT_STATION = 32808;
using app::ID_FILE_EDIT_COMM_UNIT;
constexpr UINT ID_FILE_OPEN_MODUL = 32810;
constexpr UINT ID_FILE_SAVE_MODUL = 32811;
using app::ID_FILE_EDIT_MODUL;
constexpr UINT ID_FILE_DELETE = 32814;
constexpr UINT ID_FILE_INSERT_MODUL = 32915;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_FILE_IMPORT_STATION = 32846;
constexpr UINT ID_FILE_EXPORT_STATION = 32847;
constexpr UINT ID_FILE_LOAD_ENGINEERING = 32861;
constexpr UINT ID_FILE_CREATE_GSD = 32862;
constexpr UINT ID_FILE_CREATE_FRAME_DESCRIPTION = 32875;
constexpr UINT ID_FILE_IMPORT_XPT = 32885;
constexpr UINT ID_FILE_NEW_PROJECT = 32916;
constexpr UINT ID_FILE_SAVE_PROJECT = 32919;
constexpr UINT ID_FILE_LOAD_PROJECT = 32921;
// The four entries of the recent-file list.
constexpr UINT ID_FILE_MRU_FIRST = 57616;
constexpr UINT ID_FILE_MRU_LAST = 57619;

}  // namespace ui
