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
// The grid sends no events yet; the mouse position is kept for MouseRow and MouseCol.

#include "platform/ui/Wnd.h"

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
    long GetRowHeight(long nIndex) const;           // twips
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

    CString GetClip() const;
    void SetClip(LPCTSTR lpszNewValue);
};
