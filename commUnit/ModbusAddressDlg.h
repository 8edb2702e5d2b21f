#pragma once
// CDlgModbusAdress (IDD 298) "MODBUS addresses": the Modbus map of a station in two grids, the
// inputs (input status bits or input registers) on the left and the outputs (coils or holding
// registers) on the right. Each module's block of rows starts at its "Map Offset In" or "Map
// Offset Out"; the user re-maps modules by dragging their blocks to free rows of the same grid,
// or lets auto marshalling give every module the lowest free ranges. The dialog works on a copy
// of the station; OK writes the offsets back to the station's modules by slot, Cancel drops them.
//
// Rows by area:
//   binary  rows 1..63, row r is process-image byte r (8 bits), a block is stored as offset r
//   analog  rows 1..223, row r is one register, a block is stored as offset 2r + 63
// A block whose offsets place it outside its grid or onto another block is left out of the grid
// and named in the warning line; its offsets stay as they were.

#include <array>
#include <vector>

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GridCtrl.h"

class CModul;
class CModulList;

namespace commUnit {

constexpr UINT IDD_MODBUS_ADDRESSES = 298;
constexpr int IDC_MB_GRID_IN = 1922;
constexpr int IDC_MB_GRID_OUT = 1927;
constexpr int IDC_MB_LABEL_IN = 1921;
constexpr int IDC_MB_LABEL_OUT = 1926;
constexpr int IDC_MB_DIRECT = 1923;
constexpr int IDC_MB_MODICON = 1924;
constexpr int IDC_MB_BINARY = 1080;
constexpr int IDC_MB_ANALOG = 1081;
constexpr int IDC_MB_AUTO = 1935;
constexpr int IDC_MB_WARNING = 1937;

constexpr int kBinaryRows = 64;
constexpr int kAnalogRows = 224;
constexpr int kMapCols = 5;

// Offset <-> first row of a block (0: no valid row).
int OffsetToRow(int offset, bool analog);
int RowToOffset(int row, bool analog);
// The address label of a row (column 0).
CString AddressLabel(int row, bool outputs, bool analog, bool modicon);

}  // namespace commUnit

class CDlgModbusAdress : public CDialog, public CDlgGuard {
public:
    // The station's modules are copied now; the module (may be null) is the one whose block is
    // selected at the start; the address mode (0 direct, 1 MODICON) is not handed back.
    CDlgModbusAdress(CWnd* pParent, CModulList* pModulList, CModul* pModul, const int* pAddressMode);
    ~CDlgModbusAdress() override;

    CModulList* GetWorkList() const { return m_pWorkList; }
    int GetArea() const { return m_nArea; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnDirect();
    afx_msg void OnModicon();
    afx_msg void OnBinary();
    afx_msg void OnAnalog();
    afx_msg void OnAutoMarshalling();
    afx_msg void OnMouseDownMsflexgridIn(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnMouseDownMsflexgridOut(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnMouseUpMsflexgrid(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnOLEDragOverMsflexgridIn(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnOLEDragOverMsflexgridOut(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnOLEDragDropMsflexgridIn(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnOLEDragDropMsflexgridOut(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnSelChangeMsflexgridIn(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnSelChangeMsflexgridOut(NMHDR* pNotify, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // What belongs to one grid: the grid, its dragging flag and auto-scroll counter.
    struct Side {
        CMSFlexGrid* grid;
        bool outputs;
        BOOL dragging = FALSE;
        int scrollCount = 0;
        const char* name;  // of the handler, for the trace
    };

    bool IsAnalog() const { return m_nArea == 1; }
    void FillGrids();
    void FillAddressColumn();
    void TakeGridAddresses(int area);
    void PressBlock(Side& side);
    void DragOver(Side& side, NMHDR* pNotify);
    void Drop(Side& side);
    void ReduceSelection(CMSFlexGrid& grid);
    void ClearRows(CMSFlexGrid& grid, int first, int last);
    // Rows of the grid shown at once, from its real row height.
    int VisibleRows(CMSFlexGrid& grid);

    CModulList* m_pWorkList;
    CModulList* m_pModulList;
    CModul* m_pModul;
    int m_nAddressMode;
    int m_nArea = 0;
    BOOL m_bInit = TRUE;
    int m_nAnchorRow = 0;
    int m_nEndRow = 0;
    int m_nPressRow = 0;
    CString m_strClip;
    int m_nLastOverRow = 0;
    CMSFlexGrid m_gridIn;
    CMSFlexGrid m_gridOut;
    Side m_in{&m_gridIn, false, FALSE, 0, "OnMouseDownMsflexgridIn"};
    Side m_out{&m_gridOut, true, FALSE, 0, "OnMouseDownMsflexgridOut"};
};
