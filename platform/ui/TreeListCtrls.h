#pragma once
// The tree control and the list control (report view): items reached through handles (tree) or
// row numbers (list), each with a number of the caller's.
//
// Both notify their parent with WM_NOTIFY (TVN_SELCHANGING, TVN_SELCHANGED, NM_DBLCLK,
// NM_RCLICK, TVN_BEGINDRAG; LVN_ITEMCHANGED, LVN_COLUMNCLICK, NM_CLICK, NM_DBLCLK, NM_RCLICK).
// Selecting a tree item by program (SelectItem) notifies as a selection by the user does. Item
// images are kept as numbers; a tree with an image list (SetImageList) draws them: the state
// picture (bits 12-15 of the item state) left of the item's picture.
//
// Drag and drop inside a tree: the tree notifies TVN_BEGINDRAG when the left button is pressed
// on an item and the mouse moves beyond the drag distance; the handler may start a drag with
// DoDragDrop, which runs until the button is released and answers the effect the drop target
// gave. A tree given a drop target (SetDropTarget) asks it for the effect at every move (with
// the key state, MK_CONTROL while Ctrl is held) and hands it the drop.

#include "platform/ui/Wnd.h"

class CImageList;

constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

// ---- drag and drop ----

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;

// Where a tree hands the drags over it (points in the tree's client coordinates).
class ITreeDropTarget {
public:
    virtual ~ITreeDropTarget() = default;
    // The effect a drop at the point would have.
    virtual DWORD OnDragOver(CPoint point, DWORD keyState) = 0;
    // The drop, with the effect the last OnDragOver answered; TRUE when it was taken.
    virtual BOOL OnDrop(DWORD effect, CPoint point) = 0;
    virtual void OnDragLeave() {}
};

// ---- tree control ----

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD)))

constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVS_HASBUTTONS = 0x1;
constexpr UINT TVS_HASLINES = 0x2;
constexpr UINT TVS_LINESATROOT = 0x4;
constexpr UINT TVS_SHOWSELALWAYS = 0x20;
constexpr UINT TVS_INFOTIP = 0x800;
constexpr UINT TVN_SELCHANGING = UINT(-401);
constexpr UINT TVN_SELCHANGED = UINT(-402);
constexpr UINT TVN_BEGINDRAG = UINT(-407);
constexpr UINT TVHT_ONITEM = 0x46;
constexpr UINT TVHT_NOWHERE = 0x1;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag{0, 0};
};
typedef NMTREEVIEW* LPNMTREEVIEW;

class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    HTREEITEM GetSelectedItem() const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;
    UINT GetCount() const;
    BOOL SelectItem(HTREEITEM hItem);  // nullptr clears the selection
    BOOL Expand(HTREEITEM hItem, UINT nCode);
    BOOL EnsureVisible(HTREEITEM hItem);
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
    HTREEITEM GetFirstVisibleItem() const;

    // The pictures of the items (TVSIL_NORMAL) or of their state bits (TVSIL_STATE); the tree
    // does not own the list, which must live as long as the tree uses it. Answers the previous.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    COLORREF SetBkColor(COLORREF color);

    // Drops over the tree go to the target (nullptr: the tree takes no drops).
    void SetDropTarget(ITreeDropTarget* target);
    // Runs a drag with the allowed effects from the tree; answers the effect of the drop
    // (DROPEFFECT_NONE when it was cancelled or refused).
    DWORD DoDragDrop(DWORD allowedEffects);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;
};

// ---- list control (report view) ----

constexpr int LVCFMT_LEFT = 0x0;
constexpr int LVCFMT_RIGHT = 0x1;
constexpr int LVCFMT_CENTER = 0x2;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_FOCUSED = 0x1;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVIF_STATE = 0x8;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x2;
constexpr DWORD LVS_EX_INFOTIP = 0x400;
constexpr UINT LVFI_PARAM = 0x1;
constexpr UINT LVFI_STRING = 0x2;
constexpr UINT LVS_REPORT = 0x1;
constexpr UINT LVS_SINGLESEL = 0x4;
constexpr UINT LVS_SHOWSELALWAYS = 0x8;
constexpr UINT LVN_ITEMCHANGED = UINT(-101);
constexpr UINT LVN_COLUMNCLICK = UINT(-108);

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{0, 0};
    LPARAM lParam = 0;
};
typedef NMLISTVIEW* LPNMLISTVIEW;

struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{0, 0};
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct LVFINDINFO {
    UINT flags = 0;
    LPCTSTR psz = nullptr;
    LPARAM lParam = 0;
};

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int nCol, int cx);
    int GetColumnWidth(int nCol) const;
    // The width of the text in the column headings' font, without the heading's margins.
    int GetStringWidth(LPCTSTR lpsz) const;
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
    int GetNextItem(int nItem, int nFlags) const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    UINT GetSelectedCount() const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    // The row's rectangle in client coordinates (LVIR_BOUNDS: the whole row).
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    DWORD GetExtendedStyle() const;

    // Pictures: a row shows the state list's picture (state image index v shows picture v - 1;
    // 0 none) and then the small list's picture of its image index. The lists stay the
    // caller's. Answers the list set before.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    // LVIF_IMAGE, LVIF_STATE and LVIF_PARAM of pItem->iItem.
    BOOL GetItem(LVITEM* pItem) const;
    // The row's image index; -1 for a row that does not exist.
    int GetItemImage(int nItem) const;
    BOOL SetItemImage(int nItem, int nImage);
    // The row at the top of the list (the vertical scroll position in rows).
    int GetTopIndex() const;
    // How many rows the list shows at once (at least 1).
    int GetCountPerPage() const;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;
};
