#pragma once
// The commands of the "&File" menu that the list view handles, and the station editor the view
// opens for "&Edit station".

#include "platform/base/Types.h"

class CModulList;
class CWnd;

namespace ui {

constexpr UINT ID_FILE_NEW_STATION = 32800;
constexpr UINT ID_FILE_OPEN_STATION = 32801;
constexpr UINT ID_FILE_SAVE_STATION = 32802;
constexpr UINT ID_FILE_EDIT_STATION = 32808;
constexpr UINT ID_FILE_EDIT_COMM_UNIT = 32809;
constexpr UINT ID_FILE_OPEN_MODUL = 32810;
constexpr UINT ID_FILE_SAVE_MODUL = 32811;
constexpr UINT ID_FILE_EDIT_MODUL = 32812;
constexpr UINT ID_FILE_DELETE = 32814;
constexpr UINT ID_FILE_IMPORT_STATION = 32846;
constexpr UINT ID_FILE_EXPORT_STATION = 32847;
constexpr UINT ID_FILE_LOAD_ENGINEERING = 32861;
constexpr UINT ID_FILE_CREATE_GSD = 32862;
constexpr UINT ID_FILE_CREATE_FRAME_DESCRIPTION = 32875;
constexpr UINT ID_FILE_IMPORT_XPT = 32885;
constexpr UINT ID_FILE_SAVE_PROJECT = 32919;
constexpr UINT ID_FILE_LOAD_PROJECT = 32921;
// The main frame's switch to the module-data menu.
constexpr UINT ID_MODUL_DATA_WINDOW = 32891;
// The four entries of the recent-file list.
constexpr UINT ID_FILE_MRU_FIRST = 57616;
constexpr UINT ID_FILE_MRU_LAST = 57619;

}  // namespace ui
