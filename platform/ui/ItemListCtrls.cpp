/*
 * Runs CListBox and CComboBox on Qt's list and combo widgets. The members both controls share pass
 * their window handle to the Item functions, which reach either widget through the ItemList
 * interface and check handle and index before calling it. Changes the program makes to items or
 * selection go under a NotifyLock, while the user's actions reach the parent from Qt signals and
 * from the key and wheel handlers. A list box paints through one of two delegates, chosen by its
 * style at creation, and the registration table ties the window class names to the functions that
 * create the widgets.
 */
#include "platform/ui/ItemListCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/Dc.h"
#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/Internal.h"

namespace plat {
namespace {

// Pixels are units * average character width / 4, so 32 units are eight average characters.
constexpr int kDefaultTabStop = 32;  // dialog units
constexpr int kErr = -1;             // LB_ERR and CB_ERR

// The items of a list box or a combo box: what the two widgets do differently. The members of
// CListBox and CComboBox are written once over it (the Item functions below); a control family
// with items of the same kind implements it too.
class ItemList {
public:
    virtual ~ItemList() = default;
    virtual int Count() const = 0;
    // The index must be valid here and in Data, SetData and Remove; the widgets do not check it,
    // their callers do.
    virtual QString Text(int index) const = 0;
    // Held as qulonglong, wide enough for a pointer. Both widgets insert items with 0, so data
    // never set reads as 0.
    virtual QVariant Data(int index) const = 0;
    virtual void SetData(int index, const QVariant& data) = 0;
    virtual void Insert(int index, const QString& text) = 0;  // 0 <= index <= Count()
    virtual void Remove(int index) = 0;
    virtual void Clear() = 0;
    virtual int Current() const = 0;      // -1: none
    virtual void Select(int index) = 0;   // -1 (or any index out of range): none
    virtual DWORD SortStyle() const = 0;  // the style bit that keeps the items sorted
};

// Draws the item text with its tabs expanded to the list box's tab stops.
class TabDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the background, selection and focus from opt; with the text left in, it
        // would be drawn a second time under the tabbed parts. The copy in text was taken before
        // this.
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const HWND h = HwndOf(widget);
        const std::vector<int> columns = ListBoxTabColumns(h, text.toUtf8().constData());
        const QStringList parts = text.split(QLatin1Char('\t'));
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        const QRect r = opt.rect.adjusted(2, 0, 0, 0);
        // There is one column for each part when the handle leads to a list box. Otherwise the
        // only column is 0, and the second bound stops after the first part.
        for (qsizetype i = 0; i < parts.size() && size_t(i) < columns.size(); ++i) {
            painter->drawText(QRect(r.left() + columns[size_t(i)], r.top(), r.width() - columns[size_t(i)], r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
        }
        painter->restore();
    }
};

// Items of an owner-drawn list box: the list box object draws them (CListBox::DrawItem) on a
// device context over the view's painter, and says how tall they are (MeasureItem).
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The delegate's parent is the list widget, which leads to the CListBox object whose
        // override does the drawing. If the object is of another class, nothing is drawn.
        auto* box = dynamic_cast<CListBox*>(CWnd::FromHandle(HwndOf(qobject_cast<const QWidget*>(parent()))));
        if (box == nullptr) return;
        painter->save();
        QPainterBackend backend(*painter, CapsOfDevice(*painter->device()));
        // The device context lives on the stack and draws with the view's painter, so DrawItem may
        // use hDC only during the call. The save and restore around it keep its pen, font or
        // clipping from reaching the next item.
        CDC dc(backend);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = UINT(box->GetDlgCtrlID());
        dis.itemID = UINT(index.row());
        dis.itemState = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        dis.hwndItem = box->m_hWnd;
        dis.hDC = dc.GetSafeHdc();
        const QRect r = option.rect;
        // The right and bottom edges of a RECT lie just outside it, while QRect::right() is the
        // last pixel inside. Adding the width gives 100 for a row from 0 that is 100 wide, where
        // right() would give 99.
        dis.rcItem = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        dis.itemData = ULONG_PTR(index.data(Qt::UserRole).toULongLong());
        CallGuarded(
            [&] {
                box->DrawItem(&dis);
                return true;
            },
            false, false);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto* box = dynamic_cast<CListBox*>(CWnd::FromHandle(HwndOf(qobject_cast<const QWidget*>(parent()))));
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTBOX;
        mis.itemID = UINT(index.row());
        // The height that holds when MeasureItem leaves it alone, as the base class does: a font
        // 16 pixels high gives rows of 18.
        mis.itemHeight = UINT(option.fontMetrics.height() + 2);
        if (box != nullptr) {
            CallGuarded(
                [&] {
                    box->MeasureItem(&mis);
                    return true;
                },
                false, false);
        }
        return QSize(int(mis.itemWidth), int(mis.itemHeight));
    }
};
// Translates Qt's editing and navigation keys to virtual key codes. Other keys give 0, which
// keyPressEvent takes as nothing to ask the parent about.
UINT VirtualKeyOf(int key) {
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}

class ListBoxWidget : public QListWidget, public ItemList {
public:
    explicit ListBoxWidget(QWidget* parent) : QListWidget(parent) {
        // The delegate for plain text lists; CreateListBox replaces it for owner-drawn ones.
        // Uniform sizes let the view measure one row for all, which fits rows of a single text
        // line.
        setItemDelegate(new TabDelegate(this));
        setUniformItemSizes(true);
    }
    std::vector<int> tabStops;  // dialog units; empty: every 32

    int Count() const override { return count(); }
    QString Text(int index) const override { return item(index)->text(); }
    QVariant Data(int index) const override { return item(index)->data(Qt::UserRole); }
    void SetData(int index, const QVariant& data) override { item(index)->setData(Qt::UserRole, data); }
    void Insert(int index, const QString& text) override {
        // Created without a parent, because an item constructed with the list as parent is
        // appended at once and could not go to index. The list owns it after insertItem.
        auto* added = new QListWidgetItem(text);
        added->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0));
        insertItem(index, added);
    }
    // As the system's list box: deleting the current item leaves no item current or selected (the
    // view would move both to a neighbour), so a click on any line is a selection change again.
    void Remove(int index) override {
        if (currentRow() == index) setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        // takeItem gives up ownership, so the item must be deleted here.
        delete takeItem(index);
    }
    void Clear() override { clear(); }
    // In a single-selection list a row can be current, with the keyboard focus on it, and yet not
    // selected; only a selected row counts as the answer. In the other modes the current row is
    // the caret.
    int Current() const override {
        if (selectionMode() == QAbstractItemView::SingleSelection) {
            const auto selected = selectedItems();
            return selected.isEmpty() ? -1 : row(selected.front());
        }
        return currentRow();
    }
    void Select(int index) override {
        if (index < 0 || index >= count()) {
            clearSelection();
            // The selection is already empty, so NoUpdate moves only the current row. Clearing
            // both keeps the next arrow key from starting at the old row.
            setCurrentRow(-1, QItemSelectionModel::NoUpdate);
            return;
        }
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(index));
    }
    DWORD SortStyle() const override { return LBS_SORT; }

    // With LBS_WANTKEYBOARDINPUT the parent sees every key first (WM_VKEYTOITEM); -2 means it
    // took the key.
    void keyPressEvent(QKeyEvent* event) override {
        const HWND h = HwndOf(this);
        WindowRec* rec = FindWindowRec(h);
        const UINT vk = VirtualKeyOf(event->key());
        if (rec != nullptr && (rec->style & LBS_WANTKEYBOARDINPUT) && vk != 0 && rec->parent != nullptr) {
            // The message carries the key in the low word and the caret row in the high word, so a
            // list with no current row reports 0 instead of -1.
            const int caret = currentRow() < 0 ? 0 : currentRow();
            const LRESULT answer = ::SendMessage(rec->parent, WM_VKEYTOITEM, MAKEWPARAM(vk, caret), LPARAM(h));
            // The parent may have destroyed the list while answering; then nothing of this object
            // may be used any more. Any answer but -2 leaves the key to the view.
            if (answer == -2 || !IsWindow(h)) {
                event->accept();
                return;
            }
        }
        QListWidget::keyPressEvent(event);
    }

    // A list box without a scroll bar of its own (no WS_VSCROLL) is scrolled by a bar of its
    // parent's, often together with other lists: the wheel turned over it scrolls the parent's
    // way, as line steps of that bar (WM_VSCROLL), not the one list alone.
    void wheelEvent(QWheelEvent* event) override {
        const HWND h = HwndOf(this);
        WindowRec* rec = FindWindowRec(h);
        if (rec == nullptr || (rec->style & WS_VSCROLL) || rec->parent == nullptr) {
            QListWidget::wheelEvent(event);
            return;
        }
        event->accept();
        // Touchpads and fine wheels send fractions of a notch, which add up here. With 120 to a
        // notch, three turns of 50 give 150: one notch is used and 30 stays for the next event.
        // Division truncates towards zero, so turning down works the same way with negative
        // numbers.
        m_wheel += event->angleDelta().y();
        const int notches = m_wheel / QWheelEvent::DefaultDeltasPerStep;
        if (notches == 0) return;
        m_wheel -= notches * QWheelEvent::DefaultDeltasPerStep;
        // Copied because the record may go with the list while the parent handles a message; the
        // loop below uses only locals.
        const HWND parent = rec->parent;
        const UINT code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
        // With three lines to a notch, one notch up sends SB_LINEUP three times and then one
        // SB_ENDSCROLL. A setting below one still scrolls one line.
        const int lines = std::abs(notches) * std::max(1, QApplication::wheelScrollLines());
        for (int i = 0; i < lines && IsWindow(parent); ++i) ::SendMessage(parent, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
        if (IsWindow(parent)) ::SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }

private:
    int m_wheel = 0;  // the wheel's turn not yet a whole notch
};

// A combo box: adding and removing items leaves "nothing selected" as it was.
class ComboBoxWidget : public QComboBox, public ItemList {
public:
    using QComboBox::QComboBox;

    int Count() const override { return count(); }
    QString Text(int index) const override { return itemText(index); }
    QVariant Data(int index) const override { return itemData(index); }
    void SetData(int index, const QVariant& data) override { setItemData(index, data); }
    void Insert(int index, const QString& text) override {
        // Qt makes the first item added to an empty combo box current and puts its text into the
        // edit field. The state before the insertion is kept so that it can be put back.
        const int current = currentIndex();
        const QString edit = isEditable() ? currentText() : QString();
        insertItem(index, text, QVariant::fromValue<qulonglong>(0));
        if (current < 0) {
            // Setting the index to -1 empties the edit field, so the typed text must be restored
            // after it, not before. With "abc" typed into an empty box, adding "first" leaves
            // "abc" standing and nothing selected.
            setCurrentIndex(-1);
            if (isEditable()) setEditText(edit);
        }
    }
    void Remove(int index) override {
        // Asked before the removal, after which Qt has already moved the current index to a
        // neighbour.
        const bool wasCurrent = currentIndex() == index;
        removeItem(index);
        if (wasCurrent) setCurrentIndex(-1);
    }
    void Clear() override {
        clear();
        if (isEditable()) setEditText(QString());
    }
    int Current() const override { return currentIndex(); }
    void Select(int index) override {
        // Selecting nothing also empties the edit field of an editable box.
        if (index < 0 || index >= count()) {
            setCurrentIndex(-1);
            if (isEditable()) setEditText(QString());
            return;
        }
        setCurrentIndex(index);
    }
    DWORD SortStyle() const override { return CBS_SORT; }
};

// ---- the members both controls share ----

ItemList* ItemsOf(HWND h) { return WidgetAs<ItemList>(h); }

// Covers a null list too, so callers need no check of their own before it.
bool InRange(const ItemList* items, int index) { return items != nullptr && index >= 0 && index < items->Count(); }

int ItemCount(HWND h) {
    const ItemList* items = ItemsOf(h);
    return items ? items->Count() : kErr;
}

int ItemCurSel(HWND h) {
    const ItemList* items = ItemsOf(h);
    return (items && items->Current() >= 0) ? items->Current() : kErr;
}

// An index out of range, -1 included, clears the selection and still returns kErr, so kErr here
// does not mean that nothing happened. The lock keeps the change from reaching the parent as if
// the user had made it.
int ItemSetCurSel(HWND h, int index) {
    ItemList* items = ItemsOf(h);
    if (items == nullptr) return kErr;
    NotifyLock lock(h);
    items->Select(index);
    return InRange(items, index) ? index : kErr;
}

// A negative index appends and an index equal to the count is allowed; anything above is an error.
// The sort style is not looked at, so the caller's position stands even in a sorted list.
int ItemInsert(HWND h, int index, LPCTSTR text) {
    ItemList* items = ItemsOf(h);
    if (items == nullptr || index > items->Count()) return kErr;
    if (index < 0) index = items->Count();
    NotifyLock lock(h);
    items->Insert(index, ToQ(text));
    return index;
}

// Adds at the end, or where a sorted list takes the text (case-insensitive order, as the
// platform sorts).
int ItemAdd(HWND h, LPCTSTR text) {
    WindowRec* rec = FindWindowRec(h);
    const ItemList* items = WidgetAs<ItemList>(rec);
    if (items == nullptr) return kErr;
    int index = items->Count();
    if (rec->style & items->SortStyle()) {
        const QString t = ToQ(text);
        // Stops at the first item greater than the text, so equal texts keep the order in which
        // they were added. With "apple" and "Pear" present, "banana" goes to 1 and "pear" to 2.
        // The scan expects the items to be in order already, which ItemInsert at a chosen index
        // can upset.
        index = 0;
        while (index < items->Count() && QString::compare(items->Text(index), t, Qt::CaseInsensitive) <= 0) ++index;
    }
    return ItemInsert(h, index, text);
}

int ItemDelete(HWND h, UINT index) {
    ItemList* items = ItemsOf(h);
    if (items == nullptr || int(index) >= items->Count()) return kErr;
    NotifyLock lock(h);
    items->Remove(int(index));
    // The number of items left; 0 after the only item goes is success, not an error.
    return items->Count();
}

void ItemReset(HWND h) {
    if (ItemList* items = ItemsOf(h)) {
        NotifyLock lock(h);
        items->Clear();
    }
}

// A bad index and an item without text both give an empty string; ItemTextLen tells them apart
// with kErr and 0.
CString ItemText(HWND h, int index) {
    const ItemList* items = ItemsOf(h);
    return InRange(items, index) ? FromQ(items->Text(index)) : CString();
}

int ItemTextLen(HWND h, int index) { return InRange(ItemsOf(h), index) ? ItemText(h, index).GetLength() : kErr; }

// No buffer size is passed: the caller must provide room for ItemTextLen plus one, as the
// terminating null is copied too. On failure the buffer is left as it was.
int ItemTextInto(HWND h, int index, LPTSTR buffer) {
    if (buffer == nullptr || !InRange(ItemsOf(h), index)) return kErr;
    const CString s = ItemText(h, index);
    std::memcpy(buffer, s.GetString(), size_t(s.GetLength()) + 1);
    return s.GetLength();
}

// A case-insensitive search after startAfter (-1: from the start), wrapping round: of a prefix,
// or of the whole text.
int ItemFind(HWND h, int startAfter, LPCTSTR text, bool exact) {
    const ItemList* items = ItemsOf(h);
    if (items == nullptr) return kErr;
    const QString t = ToQ(text);
    const int n = items->Count();
    if (n == 0) return -1;
    // The search begins behind startAfter and comes to that item last: with five items and
    // startAfter 3 the order is 4, 0, 1, 2, 3. When startAfter is the last item, start equals n
    // and the remainder below brings it to 0. An empty prefix matches the first item looked at.
    const int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const bool match = exact ? QString::compare(items->Text(i), t, Qt::CaseInsensitive) == 0
                                 : items->Text(i).startsWith(t, Qt::CaseInsensitive);
        if (match) return i;
    }
    return -1;
}

int ItemSelectString(HWND h, int startAfter, LPCTSTR text) {
    const int i = ItemFind(h, startAfter, text, false);
    // Without a match the selection stays as it was.
    return i < 0 ? kErr : ItemSetCurSel(h, i);
}

int ItemSetData(HWND h, int index, DWORD_PTR data) {
    ItemList* items = ItemsOf(h);
    if (!InRange(items, index)) return kErr;
    items->SetData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR ItemData(HWND h, int index) {
    const ItemList* items = ItemsOf(h);
    // The error value is -1 cast to DWORD_PTR, all bits set, so an item that stores this same
    // value cannot be told from a failure.
    return InRange(items, index) ? DWORD_PTR(items->Data(index).toULongLong()) : DWORD_PTR(kErr);
}

// ---- window classes ----

QWidget* CreateComboBox(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = DWORD(cs.style);
    auto* c = new ComboBoxWidget(parent);
    // The low two bits hold the kind of combo box as a number, not as separate flags, so they are
    // compared whole. A drop-down list has both bits set and gets no edit field.
    const DWORD type = style & 0x3;
    c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    // By default Qt adds the typed text as a new item when Enter is pressed; here only the program
    // adds items.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFocusPolicy(ControlFocusPolicy(style));
    // activated comes only from a choice the user makes, even of the item already selected.
    // currentIndexChanged would also fire for changes by the program.
    QObject::connect(c, &QComboBox::activated, c, [c](int) { NotifyParent(HwndOf(c), CBN_SELCHANGE); });
    if (QLineEdit* e = c->lineEdit()) {
        e->setMaxLength(kEditLimit);
        QObject::connect(e, &QLineEdit::textEdited, c, [c] { NotifyParent(HwndOf(c), CBN_EDITCHANGE); });
    }
    return c;
}

// The template's height is that of the dropped list; the box is one line high.
void ComboBoxCreated(WindowRec& rec) {
    if (rec.widget) rec.widget->resize(rec.widget->width(), rec.widget->sizeHint().height());
}

// An editable box gives what stands in its edit field, whether or not an item matches; a drop-down
// list gives the selected item's text or nothing.
bool ComboBoxText(const WindowRec& rec, CString& out) {
    auto* c = qobject_cast<QComboBox*>(rec.widget.data());
    if (c == nullptr) return false;
    if (c->isEditable()) out = FromQ(c->currentText());
    else out = c->currentIndex() >= 0 ? FromQ(c->itemText(c->currentIndex())) : CString();
    return true;
}

bool SetComboBoxText(WindowRec& rec, const QString& text) {
    if (auto* c = qobject_cast<QComboBox*>(rec.widget.data()); c != nullptr && c->isEditable()) {
        NotifyLock lock(rec.hwnd);
        c->setEditText(text);
    }
    // A box without an edit field ignores the text and still reports the call as handled.
    return true;
}

QWidget* CreateListBox(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = DWORD(cs.style);
    auto* l = new ListBoxWidget(parent);
    // Replaces the delegate the constructor set. Uniform sizes go off because MeasureItem may give
    // each row its own height, and the view would otherwise apply the first one to all.
    if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        l->setItemDelegate(new OwnerDrawDelegate(l));
        l->setUniformItemSizes(false);
    }
    if (style & LBS_DISABLENOSCROLL) l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // When both styles are set, extended selection wins.
    if (style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
    else l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setFocusPolicy(ControlFocusPolicy(style));
    // As a list box of the system: a vertical scroll bar only with WS_VSCROLL (a dialog may
    // scroll several lists with one bar of its own).
    if (!(style & WS_VSCROLL)) l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Unlike the combo box's signal, this one fires for the program's changes as well. The
    // functions that change items or selection therefore hold a NotifyLock, without which they
    // would send LBN_SELCHANGE.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { NotifyParent(HwndOf(l), LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { NotifyParent(HwndOf(l), LBN_DBLCLK); });
    return l;
}

// Only the combo box has functions for its window text and a step after creation; the list box
// entry names none.
const ControlClassRegistration kItemListCtrlsClasses{
    {.kind = WindowKind::ComboBox,
     .className = "COMBOBOX",
     .create = CreateComboBox,
     .newWrapper = []() -> CWnd* { return new CComboBox; },
     .created = ComboBoxCreated,
     .text = ComboBoxText,
     .setText = SetComboBoxText,
     .setFocusCode = CBN_SETFOCUS,
     .killFocusCode = CBN_KILLFOCUS},
    {.kind = WindowKind::ListBox,
     .className = "LISTBOX",
     .create = CreateListBox,
     .newWrapper = []() -> CWnd* { return new CListBox; },
     .setFocusCode = LBN_SETFOCUS,
     .killFocusCode = LBN_KILLFOCUS},
};

}  // namespace

// Gives the pixel column at which each tab-separated part of the text starts, counted from the
// item's text edge. The first is always 0, and without a list box or text it is the only one. Each
// further column is the first stop beyond the end of the part before it.
std::vector<int> ListBoxTabColumns(HWND listBox, const char* text) {
    std::vector<int> columns{0};
    auto* l = WidgetAs<ListBoxWidget>(listBox);
    if (l == nullptr || text == nullptr) return columns;
    const QFontMetrics m(l->font());
    const int avg = AverageCharWidth(l->font());
    std::vector<int> stops;
    // Stops are kept in dialog units and converted on each call, so they follow a change of the
    // list's font. With an average width of 8, a stop at 40 units lies at 80 pixels.
    for (int dlu : l->tabStops) stops.push_back(dlu * avg / 4);
    // The spacing used past the last stop: the gap between the last two, the single stop itself,
    // or the default.
    const int interval = stops.size() >= 2   ? stops.back() - stops[stops.size() - 2]
                         : stops.size() == 1 ? stops.front()
                                             : kDefaultTabStop * avg / 4;
    const QStringList parts = ToQ(text).split(QLatin1Char('\t'));
    int x = 0;
    // The last part has no tab after it, so its width does not matter.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        x += m.horizontalAdvance(parts[i]);
        int next = -1;
        for (int s : stops) {
            // A part that ends exactly on a stop goes on to the next one, so neighbouring parts
            // never touch.
            if (s > x) {
                next = s;
                break;
            }
        }
        if (next < 0) {
            const int base = stops.size() >= 2 ? stops.back() : 0;
            // Past the last stop the columns go on at the interval. With stops at 80 and 160 and
            // text ending at 170, the base is 160 and (10 / 80 + 1) * 80 adds 80, giving 240. With
            // no stops and an interval of 64, text ending at 20 goes to 64. The lower limit of 1
            // prevents a division by zero when the last two stops are equal.
            next = base + ((x - base) / std::max(interval, 1) + 1) * std::max(interval, 1);
        }
        x = next;
        columns.push_back(x);
    }
    return columns;
}

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowRec;

IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

// ---- CComboBox ----

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CComboBox::GetCount() const { return plat::ItemCount(m_hWnd); }
int CComboBox::GetCurSel() const { return plat::ItemCurSel(m_hWnd); }
int CComboBox::SetCurSel(int nSelect) { return plat::ItemSetCurSel(m_hWnd, nSelect); }
int CComboBox::AddString(LPCTSTR lpszString) { return plat::ItemAdd(m_hWnd, lpszString); }
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) { return plat::ItemInsert(m_hWnd, nIndex, lpszString); }
int CComboBox::DeleteString(UINT nIndex) { return plat::ItemDelete(m_hWnd, nIndex); }
void CComboBox::ResetContent() { plat::ItemReset(m_hWnd); }
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const { return plat::ItemTextInto(m_hWnd, nIndex, lpszText); }
// This form has no return value for a bad index; the string is then empty.
void CComboBox::GetLBText(int nIndex, CString& rString) const { rString = plat::ItemText(m_hWnd, nIndex); }
int CComboBox::GetLBTextLen(int nIndex) const { return plat::ItemTextLen(m_hWnd, nIndex); }
// The last argument chooses the match: false accepts an item that begins with the text, true needs
// the whole text. Both ignore case.
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const { return plat::ItemFind(m_hWnd, nStartAfter, lpszString, false); }
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const { return plat::ItemFind(m_hWnd, nIndexStart, lpszFind, true); }
int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) { return plat::ItemSelectString(m_hWnd, nStartAfter, lpszString); }
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) { return plat::ItemSetData(m_hWnd, nIndex, dwItemData); }
DWORD_PTR CComboBox::GetItemData(int nIndex) const { return plat::ItemData(m_hWnd, nIndex); }

BOOL CComboBox::LimitText(int nMaxChars) {
    auto* c = plat::WidgetAs<QComboBox>(m_hWnd);
    if (c == nullptr || c->lineEdit() == nullptr) return FALSE;
    // Zero or a negative number brings back the limit set at creation. A box without an edit field
    // has returned FALSE above.
    c->lineEdit()->setMaxLength(nMaxChars <= 0 ? plat::kEditLimit : nMaxChars);
    return TRUE;
}

void CComboBox::ShowDropDown(BOOL bShowIt) {
    auto* c = plat::WidgetAs<QComboBox>(m_hWnd);
    if (c == nullptr) return;
    if (bShowIt) c->showPopup();
    else c->hidePopup();
}

// ---- CListBox ----

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::GetCount() const { return plat::ItemCount(m_hWnd); }
int CListBox::GetCurSel() const { return plat::ItemCurSel(m_hWnd); }
int CListBox::SetCurSel(int nSelect) { return plat::ItemSetCurSel(m_hWnd, nSelect); }
int CListBox::AddString(LPCTSTR lpszItem) { return plat::ItemAdd(m_hWnd, lpszItem); }
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) { return plat::ItemInsert(m_hWnd, nIndex, lpszItem); }
int CListBox::DeleteString(UINT nIndex) { return plat::ItemDelete(m_hWnd, nIndex); }
void CListBox::ResetContent() { plat::ItemReset(m_hWnd); }
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const { return plat::ItemTextInto(m_hWnd, nIndex, lpszBuffer); }
void CListBox::GetText(int nIndex, CString& rString) const { rString = plat::ItemText(m_hWnd, nIndex); }
int CListBox::GetTextLen(int nIndex) const { return plat::ItemTextLen(m_hWnd, nIndex); }
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const { return plat::ItemFind(m_hWnd, nStartAfter, lpszItem, false); }
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const { return plat::ItemFind(m_hWnd, nIndexStart, lpszFind, true); }
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) { return plat::ItemSelectString(m_hWnd, nStartAfter, lpszItem); }
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) { return plat::ItemSetData(m_hWnd, nIndex, dwItemData); }
DWORD_PTR CListBox::GetItemData(int nIndex) const { return plat::ItemData(m_hWnd, nIndex); }

// An empty list of stops brings back the default spacing.
void CListBox::SetTabStops() { SetTabStops(0, nullptr); }

// A single stop repeats: 40 puts columns at 40, 80, 120 and so on, in dialog units.
BOOL CListBox::SetTabStops(const int& cxEachStop) { return SetTabStops(1, &cxEachStop); }

BOOL CListBox::SetTabStops(int nTabStops, const int* rgTabStops) {
    auto* l = plat::WidgetAs<plat::ListBoxWidget>(m_hWnd);
    if (l == nullptr || nTabStops < 0 || (nTabStops > 0 && rgTabStops == nullptr)) return FALSE;
    l->tabStops.assign(rgTabStops, rgTabStops + nTabStops);
    // The stops are not part of the list's model, so the view does not notice the change and has
    // to be told to repaint.
    l->viewport()->update();
    return TRUE;
}

int CListBox::GetSelCount() const {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    // A single-selection list gives an error instead of 0 or 1; GetCurSel is the call for it.
    if (l == nullptr || l->selectionMode() == QAbstractItemView::SingleSelection) return LB_ERR;
    return int(l->selectedItems().size());
}

int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    if (l == nullptr || rgIndex == nullptr || l->selectionMode() == QAbstractItemView::SingleSelection) return LB_ERR;
    int n = 0;
    // Indexes are written in ascending order until the array is full. With rows 1, 4 and 6
    // selected and room for two, it holds 1 and 4 and the result is 2.
    for (int i = 0; i < l->count() && n < nMaxItems; ++i) {
        if (l->item(i)->isSelected()) rgIndex[n++] = i;
    }
    return n;
}

int CListBox::SetSel(int nIndex, BOOL bSelect) {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    if (l == nullptr || l->selectionMode() == QAbstractItemView::SingleSelection || nIndex >= l->count()) return LB_ERR;
    plat::NotifyLock lock(m_hWnd);
    // A negative index means every item, so it selects or clears the whole list in one call.
    if (nIndex < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(bSelect != FALSE);
    } else {
        l->item(nIndex)->setSelected(bSelect != FALSE);
    }
    return 0;
}

// Unlike SetSel, this also works for a single-selection list.
int CListBox::GetSel(int nIndex) const {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
    return l->item(nIndex)->isSelected() ? 1 : 0;
}

int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    QListWidgetItem* item = l != nullptr && nIndex >= 0 && nIndex < l->count() ? l->item(nIndex) : nullptr;
    if (item == nullptr || lpRect == nullptr) return LB_ERR;
    *lpRect = plat::ItemRectInView(l->visualItemRect(item), l->viewport());
    return 0;
}

int CListBox::GetTopIndex() const {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    if (l == nullptr) return LB_ERR;
    // Takes the row under a point just inside the top left corner, so a partly scrolled row still
    // counts as the top one. An empty list gives 0, the same as a list at its start.
    const QModelIndex top = l->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int nIndex) {
    auto* l = plat::WidgetAs<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
    // The view does not scroll past its end: with ten rows and four visible, asking for row 8
    // leaves row 6 on top, and GetTopIndex then returns 6.
    l->scrollToItem(l->item(nIndex), QAbstractItemView::PositionAtTop);
    return 0;
}

// Called by OwnerDrawDelegate for each row it paints. A derived class must override it, or the
// rows of an owner-drawn list stay empty.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

// Leaving the structure untouched keeps the height that sizeHint filled in from the font.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
