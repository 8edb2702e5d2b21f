/*
 * Puts CTreeCtrl and CListCtrl on top of Qt: each method finds a QTreeWidget subclass through the
 * window handle and works on that. Calls from the program go down to the widget, while the user's
 * clicks, selections and drags come back as Qt signals and events that the widgets turn into
 * notifications for the parent window. A tree's items are named by handles kept in two maps, a
 * list's rows simply by index. What Qt has no field for is stored on the item under data roles,
 * and the pictures of the image lists are painted together into one icon per item.
 */
#include "platform/ui/TreeListCtrls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>

#include <set>
#include <unordered_map>

#include "platform/ui/ImageList.h"
#include "platform/ui/Internal.h"

namespace plat {
namespace {

// Kept in column 0 of each item: the caller's value, the picture index, the picture index while
// selected (trees only) and the state bits. A role that was never set reads as 0.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;
constexpr int kStateRole = Qt::UserRole + 3;
// The drags of a tree carry no data: the format only tells the tree's own drags from others.
constexpr const char* kTreeDragFormat = "application/x-qz-tree-drag";

// Rebuilds the MK_ flags that a drop target expects from Qt's modifiers and buttons. Only Ctrl,
// Shift and the left button are carried over.
DWORD KeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    DWORD state = 0;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    return state;
}

// Move wins when an effect holds both bits, since Qt takes a single action for a drop.
Qt::DropAction ActionOf(DWORD effect) {
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

// A tree whose items are reached through handles that stay checkable after deletion.
class TreeWidget : public QTreeWidget {
public:
    explicit TreeWidget(QWidget* parent) : QTreeWidget(parent) {
        setHeaderHidden(true);
        setColumnCount(1);
        // Qt's own item dragging stays off. A drag begins with TVN_BEGINDRAG from mouseMoveEvent
        // and runs in CTreeCtrl::DoDragDrop; SetDropTarget turns on the receiving side.
        setDragDropMode(QAbstractItemView::NoDragDrop);
        QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                         [this](QTreeWidgetItem* now, QTreeWidgetItem* before) { SelectionChanged(now, before); });
        QObject::connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { Notify(NM_DBLCLK); });
        QObject::connect(this, &QTreeWidget::itemPressed, this, [this] {
            // A right click the parent reports as handled ends there: the context-menu event
            // that follows the press asks for no second menu.
            if (QApplication::mouseButtons() & Qt::RightButton) rightClickHandled = Notify(NM_RCLICK) != 0;
        });
    }

    // Gives the item's handle and makes one the first time it is asked for, so even a plain query
    // may add to the maps. Numbers rise by 0x10 (the first is 0x1010) and are not used twice, so
    // an old handle can't come to mean a newer item. A null item gives a null handle.
    HTREEITEM Handle(QTreeWidgetItem* item) {
        if (item == nullptr) return nullptr;
        auto it = handles.find(item);
        if (it != handles.end()) return it->second;
        next += 0x10;
        const HTREEITEM h = reinterpret_cast<HTREEITEM>(next);
        handles[item] = h;
        items[h] = item;
        return h;
    }

    // The check behind every handle that a caller passes in: the handle is only a key and is never
    // used as a pointer, so an unknown one gives null.
    QTreeWidgetItem* Item(HTREEITEM h) const {
        auto it = items.find(h);
        return it == items.end() ? nullptr : it->second;
    }

    // Takes the item and everything below it out of both maps. It reads the children from the item
    // itself, so it has to run before the item is deleted.
    void Forget(QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
        auto it = handles.find(item);
        if (it != handles.end()) {
            items.erase(it->second);
            handles.erase(it);
        }
    }

    LRESULT Notify(UINT code) {
        NMHDR hdr;
        hdr.code = code;
        return NotifyParent(HwndOf(this), hdr);
    }

    // The state is the stored one, without TVIS_SELECTED and TVIS_EXPANDED, because SetItemState
    // keeps those two out of the role. With a null item just the handle is set, to null, and the
    // other fields stay as they were.
    void FillItem(TVITEM& tv, QTreeWidgetItem* item) {
        tv.hItem = Handle(item);
        if (item == nullptr) return;
        tv.lParam = LPARAM(item->data(0, kDataRole).toULongLong());
        tv.state = item->data(0, kStateRole).toUInt();
        tv.iImage = item->data(0, kImageRole).toInt();
        tv.iSelectedImage = item->data(0, kSelImageRole).toInt();
    }

    // Qt reports a new current item after the change, but TVN_SELCHANGING has to be refusable. A
    // non-zero answer is therefore honoured by moving the current item back, with `reverting` up
    // so that this move sends no notifications of its own. The icons are still untouched at that
    // point, so the old item keeps its selected picture.
    void SelectionChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (reverting) return;
        const HWND h = HwndOf(this);
        NMTREEVIEW nm;
        // Only SelectItem raises byProgram; a change by keyboard is reported as TVC_BYMOUSE too.
        nm.action = byProgram ? TVC_UNKNOWN : TVC_BYMOUSE;
        FillItem(nm.itemOld, before);
        FillItem(nm.itemNew, now);
        nm.hdr.code = TVN_SELCHANGING;
        if (NotifyParent(h, nm.hdr) != 0) {
            reverting = true;
            setCurrentItem(before);
            reverting = false;
            return;
        }
        // The parent's handler may have destroyed the window, in which case nothing more is sent.
        if (!IsWindow(h)) return;
        // An item's picture depends on whether it is the current one, so both the item left and
        // the item entered are painted again.
        if (before != nullptr) UpdateIcon(before);
        if (now != nullptr) UpdateIcon(now);
        nm.hdr.code = TVN_SELCHANGED;
        NotifyParent(h, nm.hdr);
    }

    // The item's icon from its picture and its state picture.
    void UpdateIcon(QTreeWidgetItem* item) const {
        if (normal == nullptr && state == nullptr) return;
        // One icon holds both pictures side by side, state picture first. With lists 16 pixels
        // wide the icon is 32 wide: the state picture starts at x 0, the item's own at x 16.
        QImage icon(IconWidth(), IconHeight(), QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        int x = 0;
        const auto draw = [&](const CImageList* list, int index) {
            const auto& pixels = list->Pixels(index);
            if (!pixels.empty()) {
                // The QImage wraps the list's pixels without copying them, so it is drawn at once
                // and not kept.
                const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), list->Width(), list->Height(),
                                     list->Width() * 4, QImage::Format_ARGB32);
                painter.drawImage(x, 0, picture);
            }
            // The place is used up even when the list has no pixels for the index, so the next
            // picture keeps its position.
            x += list->Width();
        };
        // The state picture of index s (bits 12-15 of the state); 0 shows none.
        if (state != nullptr) draw(state, int((item->data(0, kStateRole).toUInt() & TVIS_STATEIMAGEMASK) >> 12));
        if (normal != nullptr) draw(normal, item->data(0, currentItem() == item ? kSelImageRole : kImageRole).toInt());
        painter.end();
        item->setIcon(0, QIcon(QPixmap::fromImage(icon)));
    }
    int IconWidth() const { return (normal ? normal->Width() : 0) + (state ? state->Width() : 0); }
    int IconHeight() const { return std::max(normal ? normal->Height() : 0, state ? state->Height() : 0); }
    void UpdateIcons() {
        // Qt draws icons at the view's icon size, so that has to follow the sizes of the lists
        // before the items are redrawn.
        setIconSize(QSize(IconWidth(), IconHeight()));
        for (QTreeWidgetItemIterator it(this); *it; ++it) UpdateIcon(*it);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Cleared before the base call, because itemPressed is emitted inside that call and may
        // set it again for this very press.
        rightClickHandled = false;
        QTreeWidget::mousePressEvent(event);
        // A drag can start only from a left press on an item; a press on the empty area leaves
        // `pressed` down.
        if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr) {
            pressPos = event->position().toPoint();
            pressed = true;
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (event->reason() == QContextMenuEvent::Mouse && rightClickHandled) {
            rightClickHandled = false;
            event->accept();  // the window's WM_CONTEXTMENU is not sent
            return;
        }
        QTreeWidget::contextMenuEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        pressed = false;
        QTreeWidget::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The distance counts both directions together: with a start distance of 10, a move from
        // (50, 40) to (56, 44) is 6 + 4 = 10 and starts the drag.
        if (pressed && (event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Lowered before the parent is told, so one press gives one TVN_BEGINDRAG, even when
            // the handler runs a whole drag inside the notification.
            pressed = false;
            NMTREEVIEW nm;
            nm.hdr.code = TVN_BEGINDRAG;
            FillItem(nm.itemNew, currentItem());
            // The point where the button went down, not the one the pointer has reached since.
            nm.ptDrag = POINT{pressPos.x(), pressPos.y()};
            NotifyParent(HwndOf(this), nm.hdr);
            // The move is not passed on to Qt, and no member is touched after the notification.
            return;
        }
        QTreeWidget::mouseMoveEvent(event);
    }
    // Also guarantees the callers a target that is not null. The check is by format, so it does
    // not tell which tree the drag began in.
    bool OwnDrag(const QDropEvent* event) const {
        return target != nullptr && event->mimeData() != nullptr && event->mimeData()->hasFormat(kTreeDragFormat);
    }
    // Qt gives drag positions relative to the viewport, while the drop target gets them relative
    // to the whole control, as HitTest takes them.
    CPoint ClientPoint(const QDropEvent* event) const {
        const QPoint p = viewport()->mapTo(this, event->position().toPoint());
        return CPoint(p.x(), p.y());
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!OwnDrag(event)) {
            event->ignore();
            return;
        }
        // Accepted without asking the target, because Qt sends move events only after an accepted
        // enter. Whether a drop is possible is decided for each position in dragMoveEvent.
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!OwnDrag(event)) {
            event->ignore();
            return;
        }
        // The answer is remembered, since dropEvent takes the effect from the last move and does
        // not ask again.
        lastEffect = CallGuarded(
            [&] { return target->OnDragOver(ClientPoint(event), KeyStateOf(event->modifiers(), event->buttons())); },
            DWORD(DROPEFFECT_NONE), false);
        if (lastEffect == DROPEFFECT_NONE) {
            event->ignore();
            return;
        }
        event->setDropAction(ActionOf(lastEffect));
        event->accept();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        // A leave event carries no mime data, so OwnDrag can't be asked here; the target alone is
        // checked.
        if (target == nullptr) return;
        CallGuarded(
            [&] {
                target->OnDragLeave();
                return true;
            },
            false, false);
    }
    void dropEvent(QDropEvent* event) override {
        // A drop where the last OnDragOver answered DROPEFFECT_NONE never reaches the target.
        if (!OwnDrag(event) || lastEffect == DROPEFFECT_NONE) {
            event->ignore();
            return;
        }
        const DWORD effect = lastEffect;
        // A target that answers FALSE leaves the event ignored, so the source of the drag does not
        // take it for a finished move or copy.
        if (CallGuarded([&] { return target->OnDrop(effect, ClientPoint(event)) != FALSE; }, false, true)) {
            event->setDropAction(ActionOf(effect));
            event->accept();
        } else {
            event->ignore();
        }
    }

    // The two maps mirror each other: an entry is added to both by Handle and removed from both by
    // Forget and DeleteAllItems.
    std::unordered_map<HTREEITEM, QTreeWidgetItem*> items;
    std::unordered_map<QTreeWidgetItem*, HTREEITEM> handles;
    uintptr_t next = 0x1000;
    // True while SelectionChanged puts the old current item back after a refusal.
    bool reverting = false;
    // True while SelectItem changes the current item; it decides the action reported to the
    // parent.
    bool byProgram = false;
    // The image lists and the drop target belong to the caller. Nothing here deletes them, so they
    // have to outlive their use by the tree.
    CImageList* normal = nullptr;
    CImageList* state = nullptr;
    ITreeDropTarget* target = nullptr;
    DWORD lastEffect = DROPEFFECT_NONE;
    QPoint pressPos;
    bool pressed = false;
    bool rightClickHandled = false;  // NM_RCLICK of the last press answered non-zero
};

class ListWidget : public QTreeWidget {
public:
    explicit ListWidget(DWORD style, QWidget* parent) : QTreeWidget(parent) {
        setRootIsDecorated(false);
        setUniformRowHeights(true);
        // The scroll bar then counts rows instead of pixels, which GetTopIndex relies on.
        setVerticalScrollMode(ScrollPerItem);
        // A list starts without columns; InsertColumn adds them and counts on columnCount being
        // the true number.
        setColumnCount(0);
        setSelectionMode((style & LVS_SINGLESEL) ? SingleSelection : ExtendedSelection);
        header()->setSectionsClickable(true);
        // Otherwise Qt would widen the last column to fill the view, whatever width the program
        // has set.
        header()->setStretchLastSection(false);
        QObject::connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
        QObject::connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
            NMLISTVIEW nm;
            nm.hdr.code = LVN_COLUMNCLICK;
            nm.iSubItem = section;
            NotifyParent(HwndOf(this), nm.hdr);
        });
        QObject::connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
            Activate(QApplication::mouseButtons() & Qt::RightButton ? NM_RCLICK : NM_CLICK, item, column);
        });
        // The view reports a double click of any button: the right one is NM_RDBLCLK.
        QObject::connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
            Activate(doubleClickButton == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK, item, column);
        });
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // Qt's itemDoubleClicked does not say which button it was. The signal is emitted inside
        // the base call, so the button is noted just for that time and then goes back to the left
        // one.
        doubleClickButton = event->button();
        QTreeWidget::mouseDoubleClickEvent(event);
        doubleClickButton = Qt::LeftButton;
    }

    void Activate(UINT code, QTreeWidgetItem* item, int column) {
        NMITEMACTIVATE nm;
        nm.hdr.code = code;
        // The parent gets the row's index; -1 stands for no row.
        nm.iItem = item ? indexOfTopLevelItem(item) : -1;
        nm.iSubItem = column;
        NotifyParent(HwndOf(this), nm.hdr);
    }

    // Qt says only that the selection changed, not where. The rows are found by comparing the
    // present selection with `selected`, the one last seen here.
    void SelectionChanged() {
        std::set<QTreeWidgetItem*> now;
        for (QTreeWidgetItem* item : selectedItems()) now.insert(item);
        const HWND h = HwndOf(this);
        // The window is checked on each round because the parent's handler may destroy it.
        for (int i = 0; i < topLevelItemCount() && IsWindow(h); ++i) {
            QTreeWidgetItem* item = topLevelItem(i);
            const bool was = selected.count(item) != 0;
            const bool is = now.count(item) != 0;
            if (was == is) continue;
            NMLISTVIEW nm;
            nm.hdr.code = LVN_ITEMCHANGED;
            nm.iItem = i;
            nm.uChanged = LVIF_STATE;
            nm.uOldState = was ? LVIS_SELECTED : 0;
            nm.uNewState = is ? LVIS_SELECTED : 0;
            nm.lParam = LPARAM(item->data(0, kDataRole).toULongLong());
            selected = now;
            NotifyParent(h, nm.hdr);
        }
        selected = now;
    }

    // Draws the row's pictures again: the state picture, then the small list's picture.
    void RefreshIcon(QTreeWidgetItem* item) {
        const CImageList* small = images[LVSIL_SMALL];
        const CImageList* state = images[LVSIL_STATE];
        const int stateIndex = int(item->data(0, kStateRole).toUInt() >> 12);
        const int image = item->data(0, kImageRole).toInt();
        const int w = (small ? small->Width() : 0) + (state ? state->Width() : 0);
        const int h = std::max(small ? small->Height() : 0, state ? state->Height() : 0);
        // Without any list there is nothing to paint on, so an icon from an earlier list is taken
        // away.
        if (w == 0 || h == 0) {
            item->setIcon(0, QIcon());
            return;
        }
        QPixmap pixmap(w, h);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        int x = 0;
        const auto draw = [&](const CImageList* list, int index) {
            if (list == nullptr) return;
            const auto& pixels = list->Pixels(index);
            if (!pixels.empty()) {
                const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), list->Width(), list->Height(),
                                     list->Width() * 4, QImage::Format_ARGB32);
                painter.drawImage(x, 0, picture);
            }
            x += list->Width();
        };
        // State numbers start at 1: a stored state of 0x2000 is number 2 and draws picture 1 of
        // the state list. Number 0 draws nothing but still takes up the width, so that the small
        // pictures of all rows stay in line.
        if (stateIndex > 0) draw(state, stateIndex - 1);
        else if (state != nullptr) x += state->Width();
        draw(small, image);
        painter.end();
        item->setIcon(0, QIcon(pixmap));
        setIconSize(QSize(w, h));
    }
    void RefreshIcons() {
        for (int i = 0; i < topLevelItemCount(); ++i) RefreshIcon(topLevelItem(i));
    }

    // Bare pointers to the rows selected when last looked at. A row has to leave this set before
    // it is deleted, as a new row could get the same address.
    std::set<QTreeWidgetItem*> selected;
    DWORD extendedStyle = 0;
    // Indexed by the LVSIL_ value. The lists belong to the caller; only the small and the state
    // list are painted.
    CImageList* images[3] = {nullptr, nullptr, nullptr};
    Qt::MouseButton doubleClickButton = Qt::LeftButton;  // of the double click being reported
};

}  // namespace

// The style is not used for a tree. For a list, LVS_SINGLESEL decides between one selected row and
// several.
QWidget* NewTreeWidget(DWORD, QWidget* parent) { return new TreeWidget(parent); }
QWidget* NewListWidget(DWORD style, QWidget* parent) { return new ListWidget(style, parent); }

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

// ---- CTreeCtrl ----

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// The result can be null; the methods below answer that with their failure value instead of
// touching the tree.
plat::TreeWidget* TreeOf(HWND h) { return plat::WidgetAs<plat::TreeWidget>(h); }

}  // namespace

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID);
}

QWidget* CTreeCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    return plat::NewTreeWidget(DWORD(cs.style), parentWidget);
}

WindowKind CTreeCtrl::KindOfWindow() const { return WindowKind::Tree; }

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(lpszItem, 0, 0, hParent, hInsertAfter);
}

// Both TVI_ROOT and null mean the top level, while an unknown parent handle makes the call fail.
// An unknown hInsertAfter, or one that sits under another parent, does not: the item then goes to
// the end.
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return nullptr;
    QTreeWidgetItem* parent = (hParent == TVI_ROOT || hParent == nullptr) ? tree->invisibleRootItem() : tree->Item(hParent);
    if (parent == nullptr) return nullptr;
    auto* item = new QTreeWidgetItem(QStringList(plat::ToQ(lpszItem)));
    item->setData(0, plat::kDataRole, QVariant::fromValue<qulonglong>(0));
    item->setData(0, plat::kImageRole, nImage);
    item->setData(0, plat::kSelImageRole, nSelectedImage);
    item->setData(0, plat::kStateRole, 0u);
    int index = parent->childCount();
    if (hInsertAfter == TVI_FIRST) {
        index = 0;
    } else if (hInsertAfter == TVI_SORT) {
        // Finds the place among siblings that are taken to be sorted already. Inserting "Banana"
        // into "Apple", "cherry" passes "Apple" and stops at "cherry", so the index is 1. Case is
        // ignored, and an equal text goes after those already there.
        index = 0;
        while (index < parent->childCount() &&
               QString::compare(parent->child(index)->text(0), item->text(0), Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    } else if (hInsertAfter != TVI_LAST) {
        QTreeWidgetItem* after = tree->Item(hInsertAfter);
        // For a top-level item Qt's parent() is null, not the invisible root, so the root is
        // turned into null before comparing.
        if (after != nullptr && after->parent() == (parent == tree->invisibleRootItem() ? nullptr : parent)) {
            index = parent->indexOfChild(after) + 1;
        }
    }
    parent->insertChild(index, item);
    tree->UpdateIcon(item);
    return tree->Handle(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return FALSE;
    if (hItem == TVI_ROOT) return DeleteAllItems();
    QTreeWidgetItem* item = tree->Item(hItem);
    if (item == nullptr) return FALSE;
    // Forget reads the children, so it comes first: deleting a QTreeWidgetItem deletes its whole
    // subtree with it and takes it out of the tree.
    tree->Forget(item);
    delete item;
    return TRUE;
}

// The handle counter is not set back, so handles given out before are not handed to the items
// added later.
BOOL CTreeCtrl::DeleteAllItems() {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return FALSE;
    tree->items.clear();
    tree->handles.clear();
    tree->clear();
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    return item ? plat::FromQ(item->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    item->setText(0, plat::ToQ(lpszItem));
    return TRUE;
}

// An unknown handle gives 0, the same as an item whose data was never set.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    return item ? DWORD_PTR(item->data(0, plat::kDataRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    item->setData(0, plat::kDataRole, QVariant::fromValue<qulonglong>(dwData));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    nImage = item->data(0, plat::kImageRole).toInt();
    nSelectedImage = item->data(0, plat::kSelImageRole).toInt();
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    item->setData(0, plat::kImageRole, nImage);
    item->setData(0, plat::kSelImageRole, nSelectedImage);
    tree->UpdateIcon(item);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return 0;
    // Expansion and selection are read from the widget itself, because the user changes them
    // without any call to SetItemState.
    UINT state = item->data(0, plat::kStateRole).toUInt() & ~(TVIS_SELECTED | TVIS_EXPANDED);
    if (item->isExpanded()) state |= TVIS_EXPANDED;
    if (tree->currentItem() == item) state |= TVIS_SELECTED;
    return state & nStateMask;
}

// Changes only the bits in the mask. With a stored state of 0x1010 (state picture 1, bold),
// setting 0x2000 under TVIS_STATEIMAGEMASK gives 0x2010: the picture changes and the item stays
// bold.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    // The two bits that Qt keeps itself are left out of the stored state and applied to the widget
    // further down.
    const UINT kept = nStateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    const UINT state = (item->data(0, plat::kStateRole).toUInt() & ~kept) | (nState & kept);
    item->setData(0, plat::kStateRole, state);
    if (kept & TVIS_STATEIMAGEMASK) tree->UpdateIcon(item);
    QFont font = item->font(0);
    font.setBold((state & TVIS_BOLD) != 0);
    item->setFont(0, font);
    if (nStateMask & TVIS_EXPANDED) item->setExpanded((nState & TVIS_EXPANDED) != 0);
    // Comes last because it can run the parent's selection handlers. Clearing TVIS_SELECTED has no
    // effect; SelectItem with null is the way to select nothing.
    if ((nStateMask & TVIS_SELECTED) && (nState & TVIS_SELECTED)) SelectItem(hItem);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    return (tree && tree->topLevelItemCount() > 0) ? tree->Handle(tree->topLevelItem(0)) : nullptr;
}

// Null and TVI_ROOT both ask for the first top-level item, so a walk over the tree can start with
// either.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return nullptr;
    QTreeWidgetItem* item = (hItem == TVI_ROOT || hItem == nullptr) ? tree->invisibleRootItem() : tree->Item(hItem);
    return (item && item->childCount() > 0) ? tree->Handle(item->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return nullptr;
    // Top-level items have no parent() in Qt; their siblings are found through the invisible root.
    QTreeWidgetItem* parent = item->parent() ? item->parent() : tree->invisibleRootItem();
    const int i = parent->indexOfChild(item);
    return i + 1 < parent->childCount() ? tree->Handle(parent->child(i + 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return nullptr;
    QTreeWidgetItem* parent = item->parent() ? item->parent() : tree->invisibleRootItem();
    const int i = parent->indexOfChild(item);
    return i > 0 ? tree->Handle(parent->child(i - 1)) : nullptr;
}

// Null for a top-level item as well as for an unknown handle; the invisible root never gets out.
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    return (item && item->parent()) ? tree->Handle(item->parent()) : nullptr;
}

// TVGN_ROOT and TVGN_CARET disregard hItem; a code not listed gives null.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    switch (nCode) {
        case TVGN_ROOT: return GetRootItem();
        case TVGN_NEXT: return GetNextSiblingItem(hItem);
        case TVGN_PREVIOUS: return GetPrevSiblingItem(hItem);
        case TVGN_PARENT: return GetParentItem(hItem);
        case TVGN_CHILD: return GetChildItem(hItem);
        case TVGN_CARET: return GetSelectedItem();
        default: return nullptr;
    }
}

// The selected item of the tree is Qt's current item, the same one that UpdateIcon and
// GetItemState go by.
HTREEITEM CTreeCtrl::GetSelectedItem() const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    return tree ? tree->Handle(tree->currentItem()) : nullptr;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    return item && item->childCount() > 0;
}

// Counts by walking the whole tree, collapsed branches included, so the cost grows with the number
// of items.
UINT CTreeCtrl::GetCount() const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return 0;
    UINT n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) ++n;
    return n;
}

// Null takes the selection away, while an unknown handle fails and changes nothing. TRUE does not
// mean that the item is now selected: the parent may have refused in TVN_SELCHANGING, and the old
// item is then current again on return.
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return FALSE;
    QTreeWidgetItem* item = hItem ? tree->Item(hItem) : nullptr;
    if (hItem != nullptr && item == nullptr) return FALSE;
    // Qt emits currentItemChanged inside setCurrentItem, so the flag is needed just around that
    // call.
    tree->byProgram = true;
    tree->setCurrentItem(item);
    tree->byProgram = false;
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    // The low two bits hold the action; further flags above them are dropped. A code with neither
    // bit set fails.
    switch (nCode & 0x3) {
        case TVE_EXPAND: item->setExpanded(true); break;
        case TVE_COLLAPSE: item->setExpanded(false); break;
        case TVE_TOGGLE: item->setExpanded(!item->isExpanded()); break;
        default: return FALSE;
    }
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr) return FALSE;
    tree->scrollToItem(item);
    return TRUE;
}

// The point is relative to the control, but Qt looks items up relative to the viewport, hence the
// mapping. The flags tell only hit or no hit, not which part of the item, and are written even
// when there is no tree.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->itemAt(tree->viewport()->mapFrom(tree, QPoint(pt.x, pt.y))) : nullptr;
    if (pFlags != nullptr) *pFlags = item ? TVHT_ONITEM : TVHT_NOWHERE;
    return tree ? tree->Handle(item) : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    QTreeWidgetItem* item = tree ? tree->Item(hItem) : nullptr;
    if (item == nullptr || lpRect == nullptr) return FALSE;
    // The rectangle covers the item as the view lays it out; the last parameter is not used. An
    // item inside a collapsed branch has an empty rectangle, which gives FALSE although lpRect is
    // written.
    const QRect r = tree->visualItemRect(item);
    *lpRect = plat::ItemRectInView(r, tree->viewport());
    return !r.isEmpty();
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    // Asks for the item just inside the top left corner of the viewport; an empty tree gives null.
    return tree ? tree->Handle(tree->itemAt(QPoint(1, 1))) : nullptr;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return nullptr;
    // Any type other than TVSIL_STATE sets the normal list. The previous list is handed back,
    // still the caller's to delete.
    CImageList*& slot = nImageListType == TVSIL_STATE ? tree->state : tree->normal;
    CImageList* previous = std::exchange(slot, pImageList);
    tree->UpdateIcons();
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return nullptr;
    return nImageListType == TVSIL_STATE ? tree->state : tree->normal;
}

// The background is the Base colour of the widget's palette. The old colour is read before the
// change and returned; COLORREF(-1) means that there is no tree.
COLORREF CTreeCtrl::SetBkColor(COLORREF color) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return COLORREF(-1);
    const QColor old = tree->palette().color(QPalette::Base);
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    tree->setPalette(palette);
    return RGB(old.red(), old.green(), old.blue());
}

void CTreeCtrl::SetDropTarget(ITreeDropTarget* target) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return;
    tree->target = target;
    // The viewport covers the area where items are drawn, so it has to take drops as well as the
    // widget. A null target turns both off.
    tree->setAcceptDrops(target != nullptr);
    tree->viewport()->setAcceptDrops(target != nullptr);
}

// Runs the drag to its end before returning. The drag events of the tree arrive meanwhile, so the
// target's OnDragOver and OnDrop are called from within this call. The result is the action of the
// drop, or DROPEFFECT_NONE when it was refused or given up.
DWORD CTreeCtrl::DoDragDrop(DWORD allowedEffects) {
    plat::TreeWidget* tree = TreeOf(m_hWnd);
    if (tree == nullptr) return DROPEFFECT_NONE;
    auto* data = new QMimeData;
    data->setData(plat::kTreeDragFormat, QByteArray());
    QDrag drag(tree);
    // The QDrag takes over the mime data and deletes it.
    drag.setMimeData(data);
    Qt::DropActions actions;
    if (allowedEffects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (allowedEffects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    const Qt::DropAction result = drag.exec(actions, Qt::MoveAction);
    if (result == Qt::MoveAction) return DROPEFFECT_MOVE;
    if (result == Qt::CopyAction) return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

// ---- CListCtrl ----

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

plat::ListWidget* ListOf(HWND h) { return plat::WidgetAs<plat::ListWidget>(h); }

// The range check for the row methods below: a negative index, one past the end or a missing list
// all give null.
QTreeWidgetItem* Row(HWND h, int nItem) {
    plat::ListWidget* list = ListOf(h);
    return (list && nItem >= 0 && nItem < list->topLevelItemCount()) ? list->topLevelItem(nItem) : nullptr;
}

}  // namespace

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID);
}

QWidget* CListCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    return plat::NewListWidget(DWORD(cs.style), parentWidget);
}

WindowKind CListCtrl::KindOfWindow() const { return WindowKind::List; }

// An index past the end adds the column at the end, and the return value tells where it went. A
// negative index fails with -1.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int) {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr || nCol < 0) return -1;
    const int count = list->columnCount();
    if (nCol > count) nCol = count;
    QTreeWidgetItem* header = list->headerItem();
    QStringList labels;
    for (int i = 0; i < count; ++i) labels << header->text(i);
    labels.insert(nCol, plat::ToQ(lpszColumnHeading));
    list->setColumnCount(count + 1);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        // Moves texts from the right end, so none is overwritten before it has been copied. With
        // three columns and a new one at 1, column 3 takes the text of 2, column 2 that of 1, and
        // column 1 is emptied. Data and icon stay in column 0.
        for (int c = count; c > nCol; --c) item->setText(c, item->text(c - 1));
        item->setText(nCol, QString());
    }
    list->setHeaderLabels(labels);
    // The low two bits of the format hold the alignment; other format flags are ignored.
    const Qt::Alignment align = (nFormat & 0x3) == LVCFMT_RIGHT    ? Qt::AlignRight
                                : (nFormat & 0x3) == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
    header->setTextAlignment(nCol, align | Qt::AlignVCenter);
    // A negative width leaves the column at Qt's default.
    if (nWidth >= 0) list->setColumnWidth(nCol, nWidth);
    return nCol;
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr || nCol < 0 || nCol >= list->columnCount()) return FALSE;
    const int count = list->columnCount();
    QStringList labels;
    for (int i = 0; i < count; ++i) {
        if (i != nCol) labels << list->headerItem()->text(i);
    }
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        // Closes the gap from the left: deleting column 1 of four copies 2 into 1 and 3 into 2.
        // The last column is then a leftover, which the smaller column count drops.
        for (int c = nCol; c + 1 < count; ++c) item->setText(c, item->text(c + 1));
    }
    list->setColumnCount(count - 1);
    list->setHeaderLabels(labels);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return list ? list->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr || nCol < 0 || nCol >= list->columnCount()) return FALSE;
    list->setColumnWidth(nCol, cx);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return (list && nCol >= 0 && nCol < list->columnCount()) ? list->columnWidth(nCol) : 0;
}

// The bare width of the text in the header's font, without any margin around it.
int CListCtrl::GetStringWidth(LPCTSTR lpsz) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return list != nullptr && lpsz != nullptr ? list->header()->fontMetrics().horizontalAdvance(plat::ToQ(lpsz)) : 0;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(nItem, lpszItem, 0); }

// An index past the end appends the row, so callers should go by the returned index. The state
// role stays unset, which reads as state 0.
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr || nItem < 0) return -1;
    if (nItem > list->topLevelItemCount()) nItem = list->topLevelItemCount();
    auto* item = new QTreeWidgetItem;
    item->setText(0, plat::ToQ(lpszItem));
    item->setData(0, plat::kDataRole, QVariant::fromValue<qulonglong>(0));
    item->setData(0, plat::kImageRole, nImage);
    list->insertTopLevelItem(nItem, item);
    list->RefreshIcon(item);
    return nItem;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    // A QTreeWidgetItem takes text for any column number, so the range has to be checked here.
    if (item == nullptr || nSubItem < 0 || nSubItem >= GetColumnCount()) return FALSE;
    item->setText(nSubItem, plat::ToQ(lpszText));
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    return item ? plat::FromQ(item->text(nSubItem)) : CString();
}

BOOL CListCtrl::DeleteItem(int nItem) {
    plat::ListWidget* list = ListOf(m_hWnd);
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr) return FALSE;
    // The row leaves the remembered selection first: taking it out of the view can emit a
    // selection change, and its pointer is of no use afterwards.
    list->selected.erase(item);
    // takeTopLevelItem hands the row over to the caller, so it has to be deleted here.
    delete list->takeTopLevelItem(nItem);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr) return FALSE;
    list->selected.clear();
    list->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return list ? list->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr) return FALSE;
    item->setData(0, plat::kDataRole, QVariant::fromValue<qulonglong>(dwData));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    return item ? DWORD_PTR(item->data(0, plat::kDataRole).toULongLong()) : 0;
}

// nStart is the row before the first one looked at, so -1 searches from row 0. With both flags
// set, a match of either the data or the text is enough. The text has to match in full, apart from
// case.
int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr || pFindInfo == nullptr) return -1;
    for (int i = nStart + 1; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if ((pFindInfo->flags & LVFI_PARAM) && LPARAM(item->data(0, plat::kDataRole).toULongLong()) == pFindInfo->lParam) {
            return i;
        }
        if ((pFindInfo->flags & LVFI_STRING) && pFindInfo->psz != nullptr &&
            QString::compare(item->text(0), plat::ToQ(pFindInfo->psz), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Looks downwards from the row after nItem. With both flags a row has to be selected and focused;
// with neither, simply the next row is returned. -1 when there is none.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr) return -1;
    for (int i = nItem + 1; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if ((UINT(nFlags) & LVNI_SELECTED) && !item->isSelected()) continue;
        if ((UINT(nFlags) & LVNI_FOCUSED) && list->currentItem() != item) continue;
        return i;
    }
    return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int first = GetNextItem(-1, LVNI_SELECTED);
    // A position is the row index plus 1, as row 0 would otherwise look like the null that ends
    // the loop.
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(intptr_t(first) + 1);
}

// Returns the row that pos stands for and moves pos on to the next selected one. With rows 0 and 3
// selected, pos starts at 1; the first call returns 0 and sets pos to 4, the second returns 3 and
// sets it to null. The next row is looked up before returning, so the caller may deselect the
// returned one.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int index = int(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(index, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(intptr_t(next) + 1);
    return index;
}

UINT CListCtrl::GetSelectedCount() const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return list ? UINT(list->selectedItems().size()) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    plat::ListWidget* list = ListOf(m_hWnd);
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr) return FALSE;
    if (nMask & LVIS_SELECTED) item->setSelected((nState & LVIS_SELECTED) != 0);
    // NoUpdate moves the focus without touching the selection. The focus can only be given to a
    // row; clearing LVIS_FOCUSED does nothing.
    if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED)) list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    if (nMask & LVIS_STATEIMAGEMASK) {
        // The state picture bits are all that the role ever holds for a row; selection and focus
        // are read from the widget in GetItemState.
        item->setData(0, plat::kStateRole, nState & LVIS_STATEIMAGEMASK);
        list->RefreshIcon(item);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr) return 0;
    UINT state = item->data(0, plat::kStateRole).toUInt();
    if (item->isSelected()) state |= LVIS_SELECTED;
    if (list->currentItem() == item) state |= LVIS_FOCUSED;
    return state & nMask;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    plat::ListWidget* list = ListOf(m_hWnd);
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr) return FALSE;
    list->scrollToItem(item);
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr || lpRect == nullptr) return FALSE;
    const QRect r = list->visualItemRect(item);
    *lpRect = plat::ItemRectInView(r, list->viewport());
    return !r.isEmpty();
}

// The style is only stored and handed back by GetExtendedStyle; the widget's behaviour does not
// change with it.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    plat::ListWidget* list = ListOf(m_hWnd);
    return list ? std::exchange(list->extendedStyle, dwNewStyle) : 0;
}

DWORD CListCtrl::GetExtendedStyle() const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return list ? list->extendedStyle : 0;
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    plat::ListWidget* list = ListOf(m_hWnd);
    // The type is an index into the array of three lists, so it is checked before use.
    if (list == nullptr || nImageListType < 0 || nImageListType > LVSIL_STATE) return nullptr;
    CImageList* old = std::exchange(list->images[nImageListType], pImageList);
    list->RefreshIcons();
    return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
    plat::ListWidget* list = ListOf(m_hWnd);
    return (list && nImageListType >= 0 && nImageListType <= LVSIL_STATE) ? list->images[nImageListType] : nullptr;
}

// Fills the image, state and data fields that the mask asks for and leaves the other fields as the
// caller had them. The state is cut down to the bits in stateMask.
BOOL CListCtrl::GetItem(LVITEM* pItem) const {
    QTreeWidgetItem* item = pItem ? Row(m_hWnd, pItem->iItem) : nullptr;
    if (item == nullptr) return FALSE;
    if (pItem->mask & LVIF_IMAGE) pItem->iImage = item->data(0, plat::kImageRole).toInt();
    if (pItem->mask & LVIF_STATE) pItem->state = GetItemState(pItem->iItem, pItem->stateMask);
    if (pItem->mask & LVIF_PARAM) pItem->lParam = LPARAM(item->data(0, plat::kDataRole).toULongLong());
    return TRUE;
}

// -1 marks a missing row, as 0 is a valid picture index.
int CListCtrl::GetItemImage(int nItem) const {
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    return item ? item->data(0, plat::kImageRole).toInt() : -1;
}

BOOL CListCtrl::SetItemImage(int nItem, int nImage) {
    QTreeWidgetItem* item = Row(m_hWnd, nItem);
    if (item == nullptr) return FALSE;
    item->setData(0, plat::kImageRole, nImage);
    // A row was found, so the list exists and needs no check of its own.
    ListOf(m_hWnd)->RefreshIcon(item);
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    plat::ListWidget* list = ListOf(m_hWnd);
    // The scroll bar's value is the index of the top row because the view scrolls by whole rows
    // and the list has no nested items.
    return list ? list->verticalScrollBar()->value() : 0;
}

int CListCtrl::GetCountPerPage() const {
    plat::ListWidget* list = ListOf(m_hWnd);
    if (list == nullptr) return 1;
    // The first row stands for all, as the list uses uniform row heights. An empty list has
    // nothing to measure, so the height is estimated from the font.
    const int row = list->topLevelItemCount() > 0 ? list->visualItemRect(list->topLevelItem(0)).height() : 0;
    const int rowHeight = row > 0 ? row : list->fontMetrics().height() + 4;
    // Counts whole rows only: a viewport 200 pixels high with rows of 18 gives 11. The result is
    // never below 1, so callers can divide by it.
    return std::max(1, list->viewport()->height() / rowHeight);
}
