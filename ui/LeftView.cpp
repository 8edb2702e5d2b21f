#include "ui/LeftView.h"

#include "app/App.h"
#include "app/Document.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/ViewTexts.h"

using ui::SlotText;

namespace {

// The tree's text of a module: its slot name and model.
CString ModulItemText(const CModul& modul) {
    CString text = SlotText(modul);
    text += ' ';
    text += modul.GetDevice().IsEmpty() ? modul.GetModelName() : modul.GetDevice();
    return text;
}

// The tree's text of a station: its comm unit's TAG, else its model.
CString StationItemText(const CStation& station) {
    const CModul0* unit = station.GetModulList()->GetCommUnit();
    if (unit == nullptr) return "Station";
    if (!unit->GetTagNo().IsEmpty()) return unit->GetTagNo();
    return unit->GetDevice().IsEmpty() ? CString("Station") : unit->GetDevice();
}

CObject* ObjectOf(DWORD_PTR data) { return reinterpret_cast<CObject*>(data); }

}  // namespace

IMPLEMENT_DYNCREATE(CLeftView, CTreeView)

BEGIN_MESSAGE_MAP(CLeftView, CTreeView)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
END_MESSAGE_MAP()

CQelRemoteDTMDoc* CLeftView::GetDocument() const { return dynamic_cast<CQelRemoteDTMDoc*>(CTreeView::GetDocument()); }

CObject* CLeftView::GetSelectedObject() const {
    const HTREEITEM item = GetTreeCtrl().GetSelectedItem();
    return item != nullptr ? ObjectOf(GetTreeCtrl().GetItemData(item)) : nullptr;
}

CModulList* CLeftView::GetActiveModulList() const {
    CObject* object = GetSelectedObject();
    if (object == nullptr) return nullptr;
    if (object->IsKindOf(RUNTIME_CLASS(CStation))) return static_cast<CStation*>(object)->GetModulList();
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc != nullptr && object->IsKindOf(RUNTIME_CLASS(CModul))) {
        return doc->GetStationList()->FindModulListOfModul(static_cast<CModul*>(object));
    }
    return nullptr;
}

HTREEITEM CLeftView::FindBelow(HTREEITEM item, const CObject* object) const {
    const CTreeCtrl& tree = GetTreeCtrl();
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (ObjectOf(tree.GetItemData(item)) == object) return item;
        if (const HTREEITEM found = FindBelow(tree.GetChildItem(item), object)) return found;
    }
    return nullptr;
}

HTREEITEM CLeftView::FindItemOfObject(const CObject* object) const {
    if (object == nullptr) return nullptr;
    return FindBelow(GetTreeCtrl().GetRootItem(), object);
}

BOOL CLeftView::DeleteItemOfObject(const CObject* object) {
    const HTREEITEM item = FindItemOfObject(object);
    if (item == nullptr) return FALSE;
    return GetTreeCtrl().DeleteItem(item);
}

BOOL CLeftView::SelectFirstStation() {
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr) return FALSE;
    tree.Expand(root, TVE_EXPAND);
    const HTREEITEM first = tree.GetChildItem(root);
    if (first == nullptr) return FALSE;
    tree.SelectItem(first);
    tree.Expand(first, TVE_EXPAND);
    return TRUE;
}

void CLeftView::OnInitialUpdate() { Rebuild(); }

void CLeftView::OnUpdate(CView*, LPARAM, CObject*) { Rebuild(); }

void CLeftView::Rebuild() {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CTreeCtrl& tree = GetTreeCtrl();
    const CObject* selected = GetSelectedObject();

    m_bRebuilding = TRUE;
    tree.DeleteAllItems();
    CString port;
    const CQelRemoteDTMApp* app = GetApp();
    port.Format("COM%d", (app != nullptr ? app->GetComParam()->m_nPort : 0) + 1);
    const HTREEITEM root = tree.InsertItem(port);
    CStationList* stations = doc->GetStationList();
    for (POSITION pos = stations->GetHeadPosition(); pos != nullptr;) {
        CStation* station = stations->GetNextStationObject(pos);
        const HTREEITEM stationItem = tree.InsertItem(StationItemText(*station), root);
        tree.SetItemData(stationItem, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(station)));
        CModulList* modules = station->GetModulList();
        for (POSITION mp = modules->GetHeadPosition(); mp != nullptr;) {
            CModul* modul = modules->GetNext(mp);
            const HTREEITEM modulItem = tree.InsertItem(ModulItemText(*modul), stationItem);
            tree.SetItemData(modulItem, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(modul)));
        }
    }
    tree.Expand(root, TVE_EXPAND);
    if (const HTREEITEM again = FindItemOfObject(selected)) tree.SelectItem(again);
    m_bRebuilding = FALSE;
    doc->UpdateAllViews(this);
}

void CLeftView::OnSelChanged(NMHDR*, LRESULT* pResult) {
    if (pResult != nullptr) *pResult = 0;
    if (m_bRebuilding) return;
    // The list view follows the selection: a station or its comm unit lists the station's
    // modules, a module its channels.
    ui::TreeSelection selection;
    selection.hdr.hwndFrom = m_hWnd;
    selection.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    selection.hdr.code = TVN_SELCHANGED;
    CObject* object = GetSelectedObject();
    if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CStation))) {
        object = static_cast<CStation*>(object)->GetModulList()->GetCommUnit();
    }
    selection.object = object;
    if (object == nullptr) {
        selection.kind = ui::kSelNone;
    } else if (object->IsKindOf(RUNTIME_CLASS(CModul0))) {
        selection.kind = ui::kSelCommUnit;
    } else if (object->IsKindOf(RUNTIME_CLASS(CModul))) {
        selection.kind = ui::kSelModul;
    } else if (object->IsKindOf(RUNTIME_CLASS(CChannel))) {
        selection.kind = ui::kSelChannel;
    }
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) {
        if (CQelRemoteDTMView* list = frame->GetListView()) {
            list->SendMessage(WM_NOTIFY, WPARAM(selection.hdr.idFrom), reinterpret_cast<LPARAM>(&selection));
        }
    }
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(this);
}
