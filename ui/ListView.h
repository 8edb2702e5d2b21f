#pragma once
// The list view of the main window (right pane): the modules of the station selected in the tree,
// one row per module (slot, type code, model, TAG), each row carrying its module. Its
// construction reads the view settings into the application
// (CQelRemoteDTMApp::ApplyViewSettings), its destruction writes them back.

#include "platform/ui/View.h"
#include "ui/StationPrint.h"

class CModul;
class CModulList;
class CQelRemoteDTMDoc;
class CStation;

class CQelRemoteDTMView : public CListView, public CStationPrint {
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
