#pragma once
// The tree view of the main window (left pane): the service-bus port ("COM<n>") as the root, the
// stations of the project below it and the modules of each station below that; each item
// carries its object (CStation or CModul) as item data. Selecting an item updates the other
// views.

#include "platform/ui/View.h"

class CModul;
class CModulList;
class CQelRemoteDTMDoc;
class CStation;

class CLeftView : public CTreeView {
    DECLARE_DYNCREATE(CLeftView)

public:
    CQelRemoteDTMDoc* GetDocument() const;
    // The object of the selected item (a CStation or a CModul); nullptr when none is selected.
    CObject* GetSelectedObject() const;
    // The station of the selected item; nullptr when none is selected.
    CModulList* GetActiveModulList() const;
    // Deletes the item that carries the object, with the items below it; TRUE when found.
    BOOL DeleteItemOfObject(const CObject* object);
    // The item that carries the object; nullptr when none does.
    HTREEITEM FindItemOfObject(const CObject* object) const;
    // Expands the root, selects its first station and expands that; FALSE without a station.
    BOOL SelectFirstStation();

protected:
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    afx_msg void OnSelChanged(NMHDR* pNotifyStruct, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // Rebuilds the items from the project, keeping the selected object selected.
    void Rebuild();
    HTREEITEM FindBelow(HTREEITEM item, const CObject* object) const;
    BOOL m_bRebuilding = FALSE;
};
