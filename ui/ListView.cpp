#include "ui/ListView.h"

#include "app/App.h"
#include "app/Document.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "ui/MainFrame.h"
#include "ui/ViewTexts.h"

using ui::SlotText;

namespace {

constexpr UINT IDS_COL_SLOT = 700;
constexpr UINT IDS_COL_TYPE = 701;
constexpr UINT IDS_COL_MODEL = 702;
constexpr UINT IDS_COL_TAG = 703;

struct ColumnInfo {
    UINT textId;
    int width;
};
constexpr ColumnInfo kColumns[CQelRemoteDTMView::kColumnCount] = {
    {IDS_COL_SLOT, 60}, {IDS_COL_TYPE, 70}, {IDS_COL_MODEL, 180}, {IDS_COL_TAG, 200}};

}  // namespace

IMPLEMENT_DYNCREATE(CQelRemoteDTMView, CListView)

CQelRemoteDTMView::CQelRemoteDTMView() {
    if (CQelRemoteDTMApp* app = GetApp()) app->ApplyViewSettings();
}

CQelRemoteDTMView::~CQelRemoteDTMView() {
    if (CQelRemoteDTMApp* app = GetApp()) app->WriteBackViewSettings();
}

CQelRemoteDTMDoc* CQelRemoteDTMView::GetDocument() const {
    return dynamic_cast<CQelRemoteDTMDoc*>(CListView::GetDocument());
}

CModulList* CQelRemoteDTMView::GetActiveModulList() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(GetParentFrame());
    return frame != nullptr ? frame->GetActiveModulList() : nullptr;
}

CModul* CQelRemoteDTMView::GetSelectedObject() const {
    const CListCtrl& list = GetListCtrl();
    const int row = list.GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 ? reinterpret_cast<CModul*>(list.GetItemData(row)) : nullptr;
}

BOOL CQelRemoteDTMView::DeleteItemOfObject(const CObject* object) {
    CListCtrl& list = GetListCtrl();
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(object);
    const int row = list.FindItem(&find);
    return row >= 0 ? list.DeleteItem(row) : FALSE;
}

void CQelRemoteDTMView::OnInitialUpdate() {
    CListCtrl& list = GetListCtrl();
    for (int col = 0; col < kColumnCount; ++col) {
        CString heading;
        heading.LoadString(kColumns[col].textId);
        list.InsertColumn(col, heading, LVCFMT_LEFT, kColumns[col].width);
    }
    FillRows();
}

void CQelRemoteDTMView::OnUpdate(CView*, LPARAM, CObject*) { FillRows(); }

void CQelRemoteDTMView::FillRows() {
    CListCtrl& list = GetListCtrl();
    list.DeleteAllItems();
    CModulList* modules = GetActiveModulList();
    if (modules == nullptr) return;
    int row = 0;
    for (POSITION pos = modules->GetHeadPosition(); pos != nullptr; ++row) {
        CModul* modul = modules->GetNext(pos);
        list.InsertItem(row, SlotText(*modul));
        CString type;
        type.Format("%u", unsigned(modul->GetTyp()));
        list.SetItemText(row, kColType, type);
        list.SetItemText(row, kColModel, modul->GetModelName());
        list.SetItemText(row, kColTag, modul->GetTagNo());
        list.SetItemData(row, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(modul)));
    }
}