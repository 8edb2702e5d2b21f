#pragma once
// CLeftView: the tree view of the main window (left pane of the splitter). Four levels: the
// root (stand-alone the service-bus port "COM<n>", under a frame "PB-Master"), one item per
// station labelled by its comm unit ("<address>, <TAG>"), one item per I/O module ("<slot>,
// <TAG>") and one per channel ("Ch<n>, <TAG>"), siblings sorted by their texts. Every item
// carries its object (CModul0, CModul, CChannel) as item data; the tree never owns them and the
// rebuild never removes items: whoever deletes an object deletes its item first.
//
// The selection decides what the main window works on: its kind (ui::kSel...), the station of
// every command (GetActiveModulList) and the object of the signal/status display
// (GetSelectedObject). A change of the selection is sent synchronously to the list view as
// (ui::TreeSelection) and updates the other views.
//
// The module commands act on the selected item: Copy and Paste of modules and comm units
// (57634, 57637), Insert module (32915), Delete (32814, real or a Runswap delete mark), Edit module
// (32812), Open and Save module file (32810, 32811), New project (32916), and drag and drop
// inside the tree (copy with Ctrl, else move to another station). Every way a module enters a
// station uses the station's slot rule (CModulList::GetFreeSlots; paste and drop keep off a few
// more slots) and the station check: Insert takes a refused copy out again, paste and drop keep
// it, and a move deletes its source only when the copy is in place. Every change marks the
// station unsaved. The device and list commands that reach the tree are passed on to the main
// window or the list view.

#include <memory>
#include <vector>

#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "ui/FileCommandIds.h"
#include "ui/ListView.h"

class CChannel;
class CModul;
class CModulList;
class CQelRemoteDTMDoc;
class CQelRemoteDTMView;
class CStation;

class CLeftView : public CTreeView, public ITreeDropTarget {
    DECLARE_DYNCREATE(CLeftView)

public:
    CLeftView();
    ~CLeftView() override;

    CQelRemoteDTMDoc* GetDocument() const;
    // The station the user works on: under a frame always the project's first station;
    // stand-alone the station of the selected comm unit, module or channel (nullptr for
    // nothing or the root).
    CModulList* GetActiveModulList() const;
    // The selected comm unit, module or channel; nullptr for nothing or the root.
    CObject* GetSelectedObject() const;
    int GetSelKind() const { return m_nSelKind; }
    // Deletes the item that carries the object (found depth first below the root), with its
    // children; FALSE when there is none.
    BOOL DeleteItemOfObject(const CObject* object);
    HTREEITEM FindItemOfObject(const CObject* object) const;
    // Expands the root, selects the project's first station and expands that; FALSE without a
    // station.
    BOOL SelectFirstStation();
    CQelRemoteDTMView* GetListView() const;
    // Brings the items up to date with the project (never removes an item).
    void FillTree();
    // The pictures of the items and their states.
    CImageList& GetImageList() { return m_ImageList; }
    // What Copy put aside, and what is being dragged.
    const CModulList& GetClipboard() const { return *m_pClipboard; }
    const CModulList& GetDragList() const { return *m_pDragList; }

    // Drag and drop inside the tree (points in the tree's client coordinates). StartDrag fills
    // the drag list from the selection (FALSE when nothing may be dragged); EndDrag finishes a
    // drag with the effect the drop had (the source is removed after a move) and empties the
    // drag list.
    BOOL StartDrag();
    void EndDrag(DWORD effect);
    DWORD OnDragOver(CPoint point, DWORD keyState) override;
    BOOL OnDrop(DWORD effect, CPoint point) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSelChanging(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnSelChanged(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnRClick(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnBeginDrag(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnEditCopy();
    afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
    afx_msg void OnEditPaste();
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
    afx_msg void OnModulInsert();
    afx_msg void OnModulDelete();
    afx_msg void OnUpdateModulDelete(CCmdUI* pCmdUI);
    afx_msg void OnModulEdit();
    afx_msg void OnUpdateModulEdit(CCmdUI* pCmdUI);
    afx_msg void OnModulOpenFile();
    afx_msg void OnModulSaveFile();
    afx_msg void OnUpdateModulFile(CCmdUI* pCmdUI);
    afx_msg void OnNewProject();
    afx_msg void OnUpdateOpenStation(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSaveStation(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditCommUnit(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDpConfigString(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEngineeringParameters(CCmdUI* pCmdUI);
    afx_msg void OnUpdateRecalculate(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    struct Placement;

    // The station that holds the object of the item (a channel's: its module's station).
    CModulList* StationOfItem(HTREEITEM item) const;
    CModul* SelectedModul() const;  // the selected module, or a selected channel's module
    HTREEITEM RootItem();
    HTREEITEM FindBelow(HTREEITEM item, const CObject* object) const;
    // The item of a comm unit, a module and a channel, updated or inserted.
    HTREEITEM UpdateCommUnitItem(HTREEITEM root, CModulList& station);
    HTREEITEM UpdateModulItem(HTREEITEM unitItem, CModulList& station, CModul& modul);
    void UpdateChannelItems(HTREEITEM modulItem, CModulList& station, CModul& modul);
    // The state picture of the item by its object and station's state (SetItemStateImage).
    void SetItemStateImage(HTREEITEM item, const CModulList& station, const CObject* object);
    void SetRootText();
    // The comm unit item under the point, with its station; nullptr when there is none.
    HTREEITEM CommUnitItemAt(CPoint point, CModulList** station) const;

    // Copies of the object (and of a redundant station's twin comm unit) with the source
    // station's flags into the list.
    void FillCopyList(CModulList& list, CModul& object, const CModulList& source);
    // The module may go into the station (paste, drop).
    static BOOL ModulRuleHolds(const CModulList& station, const CModul& modul);
    // The station may take the copy list's module now: offline, same line, not locked, module rule.
    static BOOL CanTakeModul(const CModulList& station, const CModulList& copies);
    // The slot dialog for the source's width (paste: the slots paste and drop may use); FALSE
    // on Cancel or with no choice.
    BOOL ChooseSlot(const CModulList& station, const CModul& source, BOOL paste, int& slot);
    // A copy of the source into the station at the slot, checked: TRUE when it stays, and the
    // station is then marked unsaved. A copy the station check refuses is taken out again
    // (Insert), or with keepRefused stays while the check runs once more without it (paste,
    // drop).
    BOOL PlaceModulCopy(CModulList& station, const CModul& source, int slot, BOOL keepRefused);
    // Paste of the copy list's module onto the station (slot dialog first).
    BOOL PasteModul(CModulList& station, const CModulList& copies);
    // Paste of the copy list's comm unit as a new station (address dialog first).
    BOOL PasteStation(const CModulList& copies, BOOL switchWindow);
    // Removes the item; a selection inside it moves to its parent first.
    void RemoveItem(HTREEITEM item);
    // After a filling: selects the item of the station whose selection went with a replaced
    // object, when the station is still in the project.
    void SelectStationAgain();
    BOOL IsWithin(HTREEITEM item, HTREEITEM outer) const;
    // Removes the item and selects the item that was visible first before.
    void DeleteItemKeepView(HTREEITEM item);
    // The main window's module-data menu: its first popup (and stand-alone its second) is the
    // tree's context menu.
    CMenu* GetModulDataMenu() const;
    void UpdateOtherViews();
    void MarkSelectedModul();

    CImageList m_ImageList;
    std::unique_ptr<CMenu> m_pContextMenu;
    std::unique_ptr<CModulList> m_pClipboard;
    std::unique_ptr<CModulList> m_pDragList;
    HTREEITEM m_hSelItem = nullptr;
    int m_nSelKind = ui::kSelNone;
    // The station of the selected item, and the station whose selected item went with an object
    // the program replaced (Load all builds a new comm unit): the next filling selects its item
    // again. Compared by address only; a station that goes is forgotten first.
    const CModulList* m_pSelStation = nullptr;
    const CModulList* m_pReselectStation = nullptr;
};
