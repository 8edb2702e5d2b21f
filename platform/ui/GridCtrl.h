#pragma once
// The grid: a table of text cells addressed by row and column from 0, with one fixed (heading)
// row and one fixed column, shown grey. Sizes and positions are in twips (1/1440 inch; 15 per
// pixel on a 96 dpi screen), relative to the grid's client area.
//
// The current cell is (Row, Col); the selection runs from it to (RowSel, ColSel) in either
// direction. Setting Row or Col makes the current cell the whole selection, so a block is
// selected by setting Row and Col first, then RowSel and ColSel. Values outside the grid are
// ignored. The user selects with the mouse: a press makes the cell under it current, dragging
// extends the selection; the fixed row and column cannot be picked. Cells are not editable.
//
// Clip is the text of the selected cells: the cells of a row joined by tabs, the rows by CRs.
// Setting it fills the selected cells from such a text, row by row and cell by cell; cells the
// text does not reach keep their text, text beyond the selection is dropped (a CR LF counts as
// one row end).
//
// Events go to the parent as WM_NOTIFY (idFrom the grid's id, code one of the GN_ codes):
//   GN_MOUSEDOWN, GN_MOUSEMOVE, GN_MOUSEUP, GN_CLICK, GN_DBLCLICK  NMGRIDMOUSE, after the grid
//       took the press (the cell under it is current) and the mouse position (MouseRow);
//   GN_SELCHANGE  NMHDR, when the user changed the selection with the mouse;
//   GN_SCROLL  NMHDR, when the grid scrolled (by the user or by TopRow);
//   GN_OLEDRAGOVER, GN_OLEDRAGDROP  NMGRIDDRAG, to the parent of the grid under a drag that a
//       grid's DoDragDrop started: the parent sets `effect` of a drag-over (DROPEFFECT_NONE
//       refuses the drop there); the drop comes only where the last drag-over allowed it.
// The mouse position is kept for MouseRow and MouseCol, during a drag for the grid under it.

#include "platform/ui/Wnd.h"

namespace plat {

constexpr UINT GN_FIRST = 0U - 1800U;
constexpr UINT GN_MOUSEDOWN = GN_FIRST;
constexpr UINT GN_MOUSEMOVE = GN_FIRST - 1;
constexpr UINT GN_MOUSEUP = GN_FIRST - 2;
constexpr UINT GN_CLICK = GN_FIRST - 3;
constexpr UINT GN_DBLCLICK = GN_FIRST - 4;
constexpr UINT GN_SELCHANGE = GN_FIRST - 5;
constexpr UINT GN_OLEDRAGOVER = GN_FIRST - 6;
constexpr UINT GN_OLEDRAGDROP = GN_FIRST - 7;
constexpr UINT GN_SCROLL = GN_FIRST - 8;  // NMHDR: the rows or columns on screen moved

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_MOVE = 2;

// Mouse events: button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in
// twips of the grid's client area.
struct NMGRIDMOUSE {
    NMHDR hdr;
    short button;
    short shift;
    long x;
    long y;
};

// Drag events: the effect the source allows (in) and the parent's answer (out of a drag-over);
// state 0 enter, 1 leave, 2 over.
struct NMGRIDDRAG {
    NMHDR hdr;
    DWORD effect;
    short button;
    short shift;
    long x;
    long y;
    short state;
};

}  // namespace plat

class CMSFlexGrid : public CWnd {
    DECLARE_DYNAMIC(CMSFlexGrid)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    long GetRows() const;  // the fixed row included; at least 1
    void SetRows(long nNewValue);
    long GetCols() const;  // the fixed column included; at least 1
    void SetCols(long nNewValue);
    long GetFixedRows() const { return 1; }
    long GetFixedCols() const { return 1; }
    long GetColWidth(long nIndex) const;            // twips
    void SetColWidth(long nIndex, long nNewValue);  // twips; -1 restores the default width
    long GetRowHeight(long nIndex) const;           // twips, its grid line included
    long GetGridLineWidth() const { return 1; }     // pixels: the grid draws lines one pixel wide
    CString GetTextMatrix(long nRow, long nCol) const;
    void SetTextMatrix(long nRow, long nCol, LPCTSTR lpszNewValue);

    long GetRow() const;
    void SetRow(long nNewValue);
    long GetCol() const;
    void SetCol(long nNewValue);
    long GetRowSel() const;
    void SetRowSel(long nNewValue);
    long GetColSel() const;
    void SetColSel(long nNewValue);
    // The first row shown below the fixed row; setting it scrolls (as far as the grid can).
    long GetTopRow() const;
    void SetTopRow(long nNewValue);
    // The cell under the mouse at its last move over the grid (row 0 is the heading), -1 when
    // there was none.
    long GetMouseRow() const;
    long GetMouseCol() const;

    // The current cell's rectangle, in twips.
    long GetCellLeft() const;
    long GetCellTop() const;
    long GetCellWidth() const;
    long GetCellHeight() const;

    // Whether any part of the row is on screen (the fixed row always is).
    BOOL RowIsVisible(long nRow) const;
    // 0: the selection is not shown; 1 (the default): it is.
    long GetHighLight() const;
    void SetHighLight(long nNewValue);
    // FALSE: the grid is not drawn until it is set TRUE again.
    void SetRedraw(BOOL bRedraw);
    // The width of the cells' area in twips: inside the frame, without the vertical scroll bar
    // when the rows need one.
    long GetClientWidth() const;

    CString GetClip() const;
    void SetClip(LPCTSTR lpszNewValue);

    // Drags the selection with the mouse, this grid being the source: returns when the user drops
    // or cancels, with DROPEFFECT_MOVE when a grid took the drop, else DROPEFFECT_NONE. The data
    // travel with the caller, not with the drag. While a test driver is installed the drag runs
    // the driver's script (DialogDriver::DragRows), or ends at once without one.
    DWORD DoDragDrop(DWORD allowedEffects);
};
