#pragma once
// The two views of the main window.
//
// CLeftView (tree): the service-bus port ("COM<n>") as the root, the stations of the project
// below it and the modules of each station below that; each item carries its object (CStation
// or CModul) as item data. Selecting an item updates the other views.
//
// CQelRemoteDTMView (list): the modules of the station selected in the tree, one row per
// module (slot, type code, model, TAG), each row carrying its module. Its construction reads
// the view settings into the application (CQelRemoteDTMApp::ApplyViewSettings), its
// destruction writes them back.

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

class CQelRemoteDTMView : public CListView {
    DECLARE_DYNCREATE(CQelRemoteDTMView)

public:
    enum Column { kColSlot,
                  kColType,
                  kColModel,
                  kColTag,
                  kColumnCount };

    CQelRemoteDTMView();
    ~CQelRemoteDTMView() override;

    CQelRemoteDTMDoc* GetDocument() const;
    // The station selected in the tree view; nullptr when none is selected.
    CModulList* GetActiveModulList() const;
    // The module of the selected row; nullptr when none is selected.
    CModul* GetSelectedObject() const;
    // Deletes the row of the module; TRUE when found.
    BOOL DeleteItemOfObject(const CObject* object);

protected:
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

private:
    void FillRows();
};
