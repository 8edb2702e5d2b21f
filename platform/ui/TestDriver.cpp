/*
 * Lets a test drive the program's windows, menus and dialogs from code and read back what a user
 * would see. Most calls turn a window handle or dialog control id into its window record and work
 * on the Qt widget held there, by a sent or posted event, a window message or a direct Qt call; a
 * control that is absent or of another kind usually gives an empty answer or no action. Sent input
 * runs the program's handlers before the call returns, so a handler may destroy the window
 * meanwhile, while posted clicks wait for the event loop. Images are painted from the widgets
 * themselves, with popups drawn in at their places.
 */
#include "platform/ui/TestDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolBar>
#include <QValidator>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/base/FileIo.h"
#include "platform/gdi/PngFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Internal.h"

namespace plat {
namespace {

// Null when the handle has no record, the widget is gone or it is of another class. Callers rely
// on this to try one class after another on the same handle.
template <class W>
W* DriverWidgetOf(HWND h) {
    WindowRec* rec = FindWindowRec(h);
    return rec ? qobject_cast<W*>(rec->widget.data()) : nullptr;
}

// What a top-level window last painted, taken from its backing store where that is the
// window's own memory (the offscreen platform's is): the same pixels as painting the window
// again into an image, without the cost of painting it. Null where that does not hold.
QImage PaintedImage(QWidget* widget) {
    if (!widget->isWindow() || !widget->isVisible() || QGuiApplication::platformName() != QLatin1String("offscreen")) return QImage();
    QBackingStore* store = widget->backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    // The device type is checked before the cast below, which is only valid for a QImage.
    if (device == nullptr || device->devType() != QInternal::Image) return QImage();
    const QImage& painted = *static_cast<QImage*>(device);
    // The store counts in device pixels: a 400 x 300 window at ratio 2 needs an 800 x 600 image.
    // Any other size means the store does not match the window's present size, and the caller
    // grabs the widget instead.
    if (painted.size() != widget->size() * painted.devicePixelRatio()) return QImage();
    return painted;
}

}  // namespace

// Constant initialisation makes the object ready before any static initialiser of another source
// file can reach it.
constinit Seam<IUiDriver> g_uiDriver;

// Returns false without touching errno when there is no window, so a caller that reads errno
// afterwards must clear it beforehand to tell that case from a failed write.
bool SaveWindowImage(HWND hwnd, const std::string& path) {
    WindowRec* rec = FindWindowRec(hwnd);
    if (rec == nullptr || !rec->widget) return false;
    // Pending updates are painted first.
    QCoreApplication::processEvents();
    QImage image = PaintedImage(rec->widget);
    if (image.isNull()) image = rec->widget->grab().toImage();
    errno = 0;  // what the write sets tells why it failed
    return SavePng(image, path);
}

// An error of 0 means the reason is unknown, and the text then ends after the path: "could not
// write a.png". Otherwise a colon and the system's reason follow.
std::string ScreenshotResult(bool saved, const std::string& path, int error) {
    if (saved) return "screenshot written to " + path;
    return "could not write " + path + (error != 0 ? ": " + FileErrorText(error) : std::string());
}

// Paints the whole widget to read one pixel, so each call costs a full grab. The answer is
// kNoPixel both for a missing window and for a point outside the image.
COLORREF WindowPixel(HWND hwnd, CPoint point) {
    WindowRec* rec = FindWindowRec(hwnd);
    if (rec == nullptr || !rec->widget) return kNoPixel;
    const QImage image = rec->widget->grab().toImage();
    if (!image.rect().contains(point.x, point.y)) return kNoPixel;
    const QColor c = image.pixelColor(point.x, point.y);
    return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
}

namespace {

// One popup of the menu bar's image and where it goes.
struct PlacedMenu {
    QPixmap image;
    QPoint at;
};

// Places the popup at x and its cascaded popups to its right, each as high as its item allows
// without covering the popup placed above it in the same column; answers the right edge used.
int PlaceCascade(QMenu* menu, QPoint at, std::vector<int>& columnBottom, size_t depth, std::vector<PlacedMenu>& out) {
    emit menu->aboutToShow();  // the window updates the popup, as when it opens
    menu->ensurePolished();
    // Sized only after aboutToShow, because a handler may have changed the items; the grab and the
    // item positions used below depend on this size.
    menu->adjustSize();
    if (columnBottom.size() <= depth) columnBottom.resize(depth + 1, 0);
    // columnBottom[depth] is the first free y in the column. If a cascade at y 20 is 100 high, the
    // column is free from 124; a later cascade whose item lies at y 60 is moved down to 124, while
    // one at y 150 stays there.
    at.setY(std::max(at.y(), columnBottom[depth]));
    out.push_back({menu->grab(), at});
    columnBottom[depth] = at.y() + menu->height() + 4;
    int right = at.x() + menu->width();
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            const QPoint subAt(at.x() + menu->width() + 4, at.y() + menu->actionGeometry(action).top());
            // A deep cascade can reach further right than this popup, so the furthest edge is
            // passed up and the caller starts the next menu beyond it.
            right = std::max(right, PlaceCascade(sub, subAt, columnBottom, depth + 1, out));
        }
    }
    return right;
}

}  // namespace

bool SaveMenuBarImage(HWND frame, const std::string& path) {
    WindowRec* rec = FindWindowRec(frame);
    auto* window = rec != nullptr ? qobject_cast<QMainWindow*>(rec->widget.data()) : nullptr;
    QMenuBar* bar = window != nullptr ? window->menuBar() : nullptr;
    if (bar == nullptr) return false;
    QCoreApplication::processEvents();
    bar->ensurePolished();
    // A bar narrower or lower than its captions need is enlarged first, so that the grab and the
    // caption positions below cover the captions.
    if (bar->width() < bar->sizeHint().width() || bar->height() < bar->sizeHint().height()) bar->resize(bar->sizeHint());
    const QPixmap barImage = bar->grab();
    std::vector<PlacedMenu> placed;
    int cursor = 0;
    for (QAction* action : bar->actions()) {
        QMenu* popup = action->menu();
        if (popup == nullptr) continue;
        // Each top-level menu starts with empty columns: its popups stand to the right of those of
        // the menu before, so they cannot collide with them.
        std::vector<int> columnBottom;
        // A popup goes under its own caption unless earlier popups reach that far. If the first
        // menu with its cascades ends at x 300, cursor is 312, and a caption at 60 gets its popup
        // at 312.
        const int x = std::max(cursor, bar->actionGeometry(action).left());
        cursor = PlaceCascade(popup, QPoint(x, barImage.height()), columnBottom, 0, placed) + 12;
    }
    int width = barImage.width();
    int height = barImage.height();
    for (const PlacedMenu& m : placed) {
        width = std::max(width, m.at.x() + m.image.width());
        height = std::max(height, m.at.y() + m.image.height());
    }
    // The size is the furthest right and bottom edge of the bar and its popups plus a margin of 8;
    // the white fill shows wherever nothing is drawn.
    QImage image(width + 8, height + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, barImage);
    for (const PlacedMenu& m : placed) painter.drawPixmap(m.at, m.image);
    painter.end();
    return image.save(ToQ(path.c_str()), "PNG");
}

namespace {

QMenuBar* MenuBarOf(HWND frame) {
    WindowRec* rec = FindWindowRec(frame);
    auto* window = rec != nullptr ? qobject_cast<QMainWindow*>(rec->widget.data()) : nullptr;
    return window != nullptr ? window->menuBar() : nullptr;
}

}  // namespace

// In screen coordinates, with right and bottom just past the bar: a bar at x 10 and 200 wide gives
// right 210. The rectangle is empty when there is no visible bar.
CRect MenuBarRect(HWND frame) {
    QMenuBar* bar = MenuBarOf(frame);
    if (bar == nullptr || !bar->isVisible()) return CRect();
    const QPoint at = bar->mapToGlobal(QPoint(0, 0));
    return CRect(at.x(), at.y(), at.x() + bar->width(), at.y() + bar->height());
}

namespace {

// The item of the command in the popup or its cascades, each opened on the way.
QAction* OpenTo(QMenu* menu, UINT id) {
    // Sent before the items are read, since the handler may fill the popup or enable and disable
    // its commands. Popups searched in vain receive it too.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = OpenTo(sub, id)) return found;
        } else if (!action->isSeparator() && action->data().toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

// Popups searched on the way have been told that they open but not that they close; CloseMenus
// sends that part, so call it once the hover has been looked at.
bool HoverMenuCommand(HWND frame, UINT id) {
    QMenuBar* bar = MenuBarOf(frame);
    if (bar == nullptr) return false;
    for (QAction* top : bar->actions()) {
        QMenu* popup = top->menu();
        QAction* action = popup != nullptr ? OpenTo(popup, id) : nullptr;
        if (action == nullptr) continue;
        action->hover();
        return true;
    }
    return false;
}

// Answers 1 for an enabled command, 0 for a disabled one and -1 when no menu has it. The enabled
// state is read before CloseMenus runs, because the aboutToHide handlers may change it.
int MenuCommandShown(HWND frame, UINT id) {
    QMenuBar* bar = MenuBarOf(frame);
    if (bar == nullptr) return -1;
    int shown = -1;
    for (QAction* top : bar->actions()) {
        QMenu* popup = top->menu();
        if (QAction* action = popup != nullptr ? OpenTo(popup, id) : nullptr) {
            shown = action->isEnabled() ? 1 : 0;
            break;
        }
    }
    CloseMenus(frame);
    return shown;
}

// Sends aboutToHide to every popup directly on the bar, opened before or not; cascades inside them
// do not get it.
void CloseMenus(HWND frame) {
    QMenuBar* bar = MenuBarOf(frame);
    if (bar == nullptr) return;
    for (QAction* top : bar->actions()) {
        if (QMenu* popup = top->menu()) emit popup->aboutToHide();
    }
}

void PressKey(HWND window, UINT vk, BYTE modifiers) {
    WindowRec* rec = FindWindowRec(window);
    if (rec == nullptr || !rec->widget) return;
    int key = 0;
    // Letters and digits have the same codes in both key sets, so 'A' (0x41) passes unchanged; the
    // other supported keys go through the table. A key found in neither leaves 0 and nothing is
    // sent.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) key = int(vk);
    static const std::pair<UINT, int> kKeys[] = {{VK_DELETE, Qt::Key_Delete}, {VK_INSERT, Qt::Key_Insert},
                                                 {VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape},
                                                 {VK_UP, Qt::Key_Up},         {VK_DOWN, Qt::Key_Down},
                                                 {VK_F1, Qt::Key_F1},         {VK_F10, Qt::Key_F10}};
    for (const auto& [code, qtKey] : kKeys) {
        if (code == vk) key = qtKey;
    }
    if (key == 0) return;
    Qt::KeyboardModifiers held;
    if (modifiers & FSHIFT) held |= Qt::ShiftModifier;
    if (modifiers & FCONTROL) held |= Qt::ControlModifier;
    if (modifiers & FALT) held |= Qt::AltModifier;
    // The key press may destroy the widget. The QPointer then turns null and the release is
    // skipped. Both events carry a key code but no text, so a letter sent here works as a command
    // key and types nothing into an edit.
    const QPointer<QWidget> widget = rec->widget;
    widget->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, key, held);
    QCoreApplication::sendEvent(widget.data(), &press);
    if (widget) {
        QKeyEvent release(QEvent::KeyRelease, key, held);
        QCoreApplication::sendEvent(widget.data(), &release);
    }
}

// Sends the context menu request with the Keyboard reason and the widget's top left corner as its
// position. The event is handled before the call returns, so a handler that waits for its menu
// keeps this call waiting as well.
void PressMenuKey(HWND window) {
    WindowRec* rec = FindWindowRec(window);
    if (rec == nullptr || !rec->widget) return;
    QWidget* widget = rec->widget.data();
    widget->setFocus(Qt::OtherFocusReason);
    // Where the pointer happens to be does not matter for the menu key.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), widget->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(widget, &event);
}

bool HoverToolBarButton(HWND toolBar, UINT id) {
    WindowRec* rec = FindWindowRec(toolBar);
    auto* bar = rec != nullptr ? qobject_cast<QToolBar*>(rec->widget.data()) : nullptr;
    if (bar == nullptr) return false;
    for (QAction* action : bar->actions()) {
        // Separators are skipped because an action without data reads as id 0 and could be taken
        // for a command.
        if (!action->isSeparator() && action->data().toUInt() == id) {
            action->hover();
            return true;
        }
    }
    return false;
}

// The counterpart of HoverToolBarButton: hovering there moves no pointer, so the bar gets no leave
// event unless it is sent here.
void LeaveToolBar(HWND toolBar) {
    WindowRec* rec = FindWindowRec(toolBar);
    if (rec == nullptr || rec->widget == nullptr) return;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rec->widget.data(), &leave);
}

// Objects given to deleteLater are normally destroyed only when control returns to the event loop.
// This destroys them at once, so pointers to such widgets must not be used afterwards.
void FlushDestroyedWindows() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- PopupMenuDriver ----

struct PopupMenuDriver::Shown {
    QMenu menu;
    // The cascade opened last by OpenPopup, null before that. It is only borrowed, and is kept so
    // that Screenshot can draw it and the destructor can hide it.
    QMenu* openPopup = nullptr;
};

PopupMenuDriver::PopupMenuDriver(HMENU menu, HWND owner, CPoint screenPoint)
    : m_menu(menu), m_owner(owner), m_point(screenPoint), m_shown(std::make_unique<Shown>()) {
    // The callback writes to this object, so the driver must stay at its address for as long as
    // the menu can report a choice.
    FillMenuForTrack(&m_shown->menu, menu, owner, [this](UINT id) { m_chosen = id; });
    // popup returns at once, where exec would wait for a choice; the test can therefore go on and
    // inspect the open menu.
    m_shown->menu.popup(QPoint(screenPoint.x, screenPoint.y));
    QCoreApplication::processEvents();
}

PopupMenuDriver::~PopupMenuDriver() {
    if (m_shown->openPopup != nullptr) m_shown->openPopup->hide();
    m_shown->menu.hide();
}

namespace {

void CollectItems(const QMenu* menu, const QString& prefix, std::vector<CString>& out) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // Entries carry the path of their popups, and a popup is listed itself before its items:
        // an "Edit" popup holding "Copy" gives "Edit" and then "Edit/Copy".
        out.push_back(FromQ(prefix + action->text()));
        if (QMenu* sub = action->menu()) {
            // A popup fills itself when it opens: fill it now to list it.
            emit sub->aboutToShow();
            CollectItems(sub, prefix + action->text() + "/", out);
        }
    }
}

// Searches depth first and never returns an item that opens a popup. The outermost menu is not
// told to open here, since the constructor has already shown it; the cascades are, so that they
// are filled before the search.
QAction* FindAction(const QMenu* menu, UINT id) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* sub = action->menu()) {
            emit sub->aboutToShow();
            if (QAction* found = FindAction(sub, id)) return found;
        } else if (action->data().toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<CString> PopupMenuDriver::Items() const {
    std::vector<CString> items;
    CollectItems(&m_shown->menu, QString(), items);
    return items;
}

bool PopupMenuDriver::IsEnabled(UINT id) const {
    QAction* action = FindAction(&m_shown->menu, id);
    return action != nullptr && action->isEnabled();
}

// An absent or disabled command triggers nothing and leaves the menu open, as a click on a greyed
// item would.
void PopupMenuDriver::Choose(UINT id) {
    QAction* action = FindAction(&m_shown->menu, id);
    if (action == nullptr || !action->isEnabled()) return;
    action->trigger();
    m_shown->menu.hide();
}

// The position counts separators as well, since it indexes the menu's full action list. An item
// that opens no popup is ignored.
void PopupMenuDriver::OpenPopup(int position) {
    const QList<QAction*> actions = m_shown->menu.actions();
    if (position < 0 || position >= actions.size() || actions[position]->menu() == nullptr) return;
    QMenu* sub = actions[position]->menu();
    const QRect r = m_shown->menu.actionGeometry(actions[position]);
    m_shown->menu.setActiveAction(actions[position]);
    sub->popup(m_shown->menu.mapToGlobal(QPoint(r.right(), r.top())));
    m_shown->openPopup = sub;
    QCoreApplication::processEvents();
}

bool PopupMenuDriver::Screenshot(const std::string& path, HWND background) const {
    WindowRec* rec = FindWindowRec(background);
    if (rec == nullptr || !rec->widget) return false;
    QCoreApplication::processEvents();
    QWidget* window = rec->widget->window();
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    // Popups are windows of their own and so are not in the grab of the background window. Each
    // visible one is drawn at its screen position converted to that window's coordinates; parts
    // beyond the window's edge are cut off.
    const auto paintMenu = [&](QMenu* menu) {
        if (menu == nullptr || !menu->isVisible()) return;
        const QPoint at = window->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, menu->grab());
    };
    paintMenu(&m_shown->menu);
    paintMenu(m_shown->openPopup);
    painter.end();
    return image.save(ToQ(path.c_str()), "PNG");
}

// ---- DialogDriver ----

DialogDriver::DialogDriver(CWnd* dialog) : m_dialog(dialog) {}

// Looked up afresh on each call; the driver keeps no control handles that could outlive their
// controls.
HWND DialogDriver::Item(int id) const { return ::GetDlgItem(m_dialog ? m_dialog->m_hWnd : nullptr, id); }

bool DialogDriver::IsOpen() const { return m_dialog != nullptr && IsWindow(m_dialog->m_hWnd) && m_dialog->IsWindowVisible(); }

CString DialogDriver::Caption() const {
    CString text;
    if (m_dialog != nullptr) m_dialog->GetWindowText(text);
    return text;
}

bool DialogDriver::Exists(int id) const { return Item(id) != nullptr; }
// The dialog's own state counts too, so no control is reported as enabled while the dialog is
// disabled, for instance by a modal window above it.
bool DialogDriver::IsEnabled(int id) const { return IsWindowEnabled(Item(id)) && IsWindowEnabled(m_dialog->m_hWnd); }

bool DialogDriver::IsVisible(int id) const {
    WindowRec* rec = FindWindowRec(Item(id));
    // Asks for the control's own hidden state, not whether it can be seen on screen: a control
    // that was not hidden itself still counts as visible while its dialog is hidden.
    return rec && rec->widget && !rec->widget->isHidden();
}

bool DialogDriver::DrawnOver(int id) const {
    WindowRec* rec = FindWindowRec(Item(id));
    if (rec == nullptr || !rec->overlayImage) return false;
    const QImage& image = *rec->overlayImage;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel that is not fully transparent is enough; an overlay that exists but is
            // entirely transparent counts as not drawn.
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

bool DialogDriver::IsReadOnly(int id) const {
    const HWND h = Item(id);
    QLineEdit* line = DriverWidgetOf<QLineEdit>(h);
    // A combo box without an edit field has no line edit, which gives false, like any control that
    // is not a line edit or an editable combo box.
    if (auto* combo = DriverWidgetOf<QComboBox>(h)) line = combo->lineEdit();
    return line != nullptr && line->isReadOnly();
}

CString DialogDriver::Text(int id) const {
    WindowRec* rec = FindWindowRec(Item(id));
    return rec ? WindowText(*rec) : CString();
}

void DialogDriver::SetText(int id, const char* text) {
    const HWND h = Item(id);
    if (!IsWindowEnabled(h)) return;
    if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->kind == WindowKind::IpAddress) {
        IpTypeAddress(h, text);
        return;
    }
    QLineEdit* line = DriverWidgetOf<QLineEdit>(h);
    if (auto* combo = DriverWidgetOf<QComboBox>(h)) line = combo->lineEdit();
    if (line != nullptr) {
        if (line->isReadOnly()) return;
        // A person's typing stops where the edit refuses more (its limit, ES_NUMBER).
        QString typed = ToQ(text);
        if (const QValidator* v = line->validator()) {
            // insert rejects the text as a whole when the validator finds the result invalid, so
            // the text is first cut from the end until it is acceptable. With a validator for
            // digits, "12a4" becomes "12a" and then "12". The validator may alter its argument,
            // hence the copy.
            for (;;) {
                int pos = 0;
                QString probe = typed;
                if (typed.isEmpty() || v->validate(probe, pos) != QValidator::Invalid) break;
                typed.chop(1);
            }
        }
        // Selecting everything makes the insert replace the old text; an empty string thus clears
        // the field.
        line->selectAll();
        line->insert(typed);
        return;
    }
    if (auto* multi = DriverWidgetOf<QPlainTextEdit>(h); multi != nullptr && !multi->isReadOnly()) {
        multi->selectAll();
        QString t = ToQ(text);
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        multi->insertPlainText(t);
    }
}

void DialogDriver::Type(int id, const char* chars) {
    const HWND h = Item(id);
    if (chars == nullptr || !IsWindowEnabled(h)) return;
    if (auto* line = DriverWidgetOf<QLineEdit>(h); line != nullptr && line->isReadOnly()) return;
    const QString text = ToQ(chars);
    // Each UTF-16 unit goes as its own WM_CHAR with a repeat count of 1, so the control's
    // character handling sees every keystroke. Unlike SetText, this does not select the existing
    // text first.
    for (QChar c : text) ::SendMessage(h, WM_CHAR, WPARAM(c.unicode()), 1);
}

void DialogDriver::Focus(int id) {
    if (const HWND h = Item(id)) ::SetFocus(h);
}

void DialogDriver::Click(int id) {
    const HWND h = Item(id);
    auto* button = DriverWidgetOf<QAbstractButton>(h);
    if (button == nullptr || !IsWindowEnabled(h) || button->isHidden()) return;
    // The focus moves before the click, so the field left behind runs its kill-focus check first,
    // as with a mouse click. That handler may close the dialog, which is why the window is checked
    // again before the click.
    if (button->focusPolicy() != Qt::NoFocus) ::SetFocus(h);
    if (!IsWindow(h)) return;
    button->click();
}

namespace {
// A left click at the point of the widget that waits in the input queue.
void PostLeftClick(QWidget* widget, const QPointF& at) {
    const QPointF global = widget->mapToGlobal(at);
    // The event queue owns posted events and deletes them, so they are allocated with new. The
    // press reports the left button as held and the release reports none.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}
}  // namespace

// Returns before the click happens. Whether the button is enabled is not checked here; its state
// at delivery decides.
void DialogDriver::PostClick(int id) {
    auto* button = DriverWidgetOf<QAbstractButton>(Item(id));
    if (button == nullptr) return;
    PostLeftClick(button, QPointF(button->width() / 2.0, button->height() / 2.0));
}

void DialogDriver::PostSelect(int id, int index) {
    QWidget* control = DriverWidgetOf<QWidget>(Item(id));
    auto* bar = control != nullptr ? control->findChild<QTabBar*>() : nullptr;
    if (bar == nullptr || index < 0 || bar->count() == 0) return;
    // An index past the end means the last caption: with 3 captions, 9 becomes 2. A negative index
    // was already turned away.
    index = std::min(index, bar->count() - 1);
    PostLeftClick(bar, QPointF(bar->tabRect(index).center()));
}

// The BM_GETCHECK value itself: 0 unchecked, 1 checked, 2 indeterminate.
int DialogDriver::Checked(int id) const { return int(::SendMessage(Item(id), BM_GETCHECK, 0, 0)); }

void DialogDriver::Select(int id, int index) {
    const HWND h = Item(id);
    if (!IsWindowEnabled(h)) return;
    if (auto* combo = DriverWidgetOf<QComboBox>(h)) {
        if (index < 0 || index >= combo->count()) return;
        combo->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, so it is sent by hand; it goes
        // out even when the index was already current.
        emit combo->activated(index);
    } else if (auto* list = DriverWidgetOf<QListWidget>(h)) {
        if (index < 0 || index >= list->count()) return;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->kind == WindowKind::Tab) {
        TabClick(h, index);
    }
}

void DialogDriver::Toggle(int id, int index) {
    const HWND h = Item(id);
    if (!IsWindowEnabled(h)) return;
    if (auto* list = DriverWidgetOf<QListWidget>(h)) {
        if (index < 0 || index >= list->count()) return;
        // Flips the selection of this row and makes it current without clearing the other rows,
        // where Select would leave only the one row selected.
        list->setCurrentRow(index, QItemSelectionModel::Toggle);
    }
}

// Needs an exact match and takes the first of equal texts. True means the text was found, even if
// the control is disabled and Select therefore did nothing.
bool DialogDriver::Select(int id, const char* text) {
    const std::vector<CString> items = Items(id);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            Select(id, int(i));
            return true;
        }
    }
    return false;
}

void DialogDriver::Key(int id, UINT vk) {
    const HWND h = Item(id);
    WindowRec* rec = FindWindowRec(h);
    if (rec == nullptr || !rec->widget || !IsWindowEnabled(h)) return;
    static const std::pair<UINT, int> kKeys[] = {
        {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab}, {VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape}, {VK_SPACE, Qt::Key_Space}, {VK_PRIOR, Qt::Key_PageUp}, {VK_NEXT, Qt::Key_PageDown}, {VK_END, Qt::Key_End}, {VK_HOME, Qt::Key_Home}, {VK_LEFT, Qt::Key_Left}, {VK_UP, Qt::Key_Up}, {VK_RIGHT, Qt::Key_Right}, {VK_DOWN, Qt::Key_Down}, {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete}};
    int key = 0;
    for (const auto& [code, qtKey] : kKeys) {
        if (code == vk) key = qtKey;
    }
    if (key == 0) return;
    Focus(id);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(rec->widget.data(), &press);
    // The press may have destroyed the window, as Escape in a dialog can, and its record with it.
    // The handle must be tested before rec is touched.
    if (IsWindow(h) && rec->widget) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(rec->widget.data(), &release);
    }
}

void DialogDriver::Wheel(int id, int notches) {
    const HWND h = Item(id);
    WindowRec* rec = FindWindowRec(h);
    if (rec == nullptr || !rec->widget || !IsWindowEnabled(h)) return;
    QWidget* target = rec->widget;
    // A scroll area handles the wheel through its viewport, so the event goes there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // One notch is 120 units, so -2 notches give -240, which scrolls towards the end.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

void DialogDriver::DoubleClick(int id, int index) {
    const HWND h = Item(id);
    auto* list = DriverWidgetOf<QListWidget>(h);
    if (list == nullptr || index < 0 || index >= list->count() || !IsWindowEnabled(h)) return;
    Select(id, index);
    // The item is fetched again because handlers run by Select may have changed the list; if the
    // row is gone, no double click is sent.
    if (QListWidgetItem* item = list->item(index)) emit list->itemDoubleClicked(item);
}

int DialogDriver::Selection(int id) const {
    const HWND h = Item(id);
    WindowRec* rec = FindWindowRec(h);
    if (rec == nullptr) return -1;
    // The record's kind decides which class the window object is cast to, so a kind must be paired
    // with its own control class. The selection is thus read through the same GetCurSel the
    // program uses.
    if (rec->kind == WindowKind::ComboBox) return static_cast<CComboBox*>(CWnd::FromHandle(h))->GetCurSel();
    if (rec->kind == WindowKind::ListBox) return static_cast<CListBox*>(CWnd::FromHandle(h))->GetCurSel();
    if (rec->kind == WindowKind::Tab) return static_cast<CTabCtrl*>(CWnd::FromHandle(h))->GetCurSel();
    return -1;
}

std::vector<CString> DialogDriver::Items(int id) const {
    std::vector<CString> items;
    const HWND h = Item(id);
    if (auto* combo = DriverWidgetOf<QComboBox>(h)) {
        for (int i = 0; i < combo->count(); ++i) items.push_back(FromQ(combo->itemText(i)));
    } else if (auto* list = DriverWidgetOf<QListWidget>(h)) {
        for (int i = 0; i < list->count(); ++i) items.push_back(FromQ(list->item(i)->text()));
    } else if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->kind == WindowKind::Tab) {
        auto* tab = static_cast<CTabCtrl*>(CWnd::FromHandle(h));
        for (int i = 0; i < tab->GetItemCount(); ++i) items.push_back(tab->GetItemText(i));
    }
    return items;
}

bool DialogDriver::ItemShownWhole(int id, int index) const {
    auto* list = DriverWidgetOf<QListWidget>(Item(id));
    if (list == nullptr || !list->isVisible() || index < 0 || index >= list->count()) return false;
    list->doItemsLayout();  // the scroll bars as the next paint would have them
    const QRect item = list->visualItemRect(list->item(index));
    const QRect view = list->viewport()->rect();
    // Only the height is compared. With a view from 0 to 99 and rows 16 high, row 5 (80 to 95) is
    // shown whole and row 6 (96 to 111) is not.
    return !item.isEmpty() && item.top() >= view.top() && item.bottom() <= view.bottom();
}

void DialogDriver::Spin(int id, int steps) {
    const HWND h = Item(id);
    // Steps go one at a time, so -3 makes three separate steps down, and the loop ends early if a
    // handler destroys the control.
    for (int i = 0; i < std::abs(steps) && IsWindow(h); ++i) SpinStep(h, steps > 0 ? 1 : -1);
}

void DialogDriver::Scroll(int id, UINT code, int position) { ScrollBarAction(Item(id), code, position); }

int DialogDriver::Position(int id) const {
    const HWND h = Item(id);
    WindowRec* rec = FindWindowRec(h);
    if (rec == nullptr) return 0;
    if (rec->kind == WindowKind::Spin) return static_cast<CSpinButtonCtrl*>(CWnd::FromHandle(h))->GetPos();
    if (rec->kind == WindowKind::Progress) return static_cast<CProgressCtrl*>(CWnd::FromHandle(h))->GetPos();
    if (rec->kind == WindowKind::ScrollBar) return static_cast<CScrollBar*>(CWnd::FromHandle(h))->GetScrollPos();
    return 0;
}

CString DialogDriver::Cell(int id, int row, int col) const {
    WindowRec* rec = FindWindowRec(Item(id));
    if (rec == nullptr || rec->kind != WindowKind::Grid) return CString();
    return static_cast<CMSFlexGrid*>(CWnd::FromHandle(rec->hwnd))->GetTextMatrix(row, col);
}

void DialogDriver::SelectCells(int id, int row, int col, int rowSel, int colSel) {
    GridDrag(Item(id), row, col, rowSel, colSel);
}

void DialogDriver::DragRows(int id, int row, const std::vector<DragStep>& steps, bool drop) {
    std::vector<std::pair<HWND, int>> over;
    // The steps keep their order, and their control ids are resolved to windows before the drag
    // starts, so a control created during the drag is not found.
    for (const DragStep& step : steps) over.emplace_back(Item(step.id), step.row);
    GridScriptedDrag(Item(id), row, over, drop);
}

void DialogDriver::Close() {
    // WM_CLOSE takes the dialog's own closing path, so the dialog may refuse; check IsOpen
    // afterwards.
    if (m_dialog != nullptr && IsWindow(m_dialog->m_hWnd)) ::SendMessage(m_dialog->m_hWnd, WM_CLOSE, 0, 0);
}

bool DialogDriver::Screenshot(const std::string& path) const {
    return m_dialog != nullptr && SaveWindowImage(m_dialog->m_hWnd, path);
}

// ---- MessageBoxDriver ----

MessageBoxDriver::MessageBoxDriver(HWND box, const MessageBoxRequest& request) : m_box(box), m_request(request) {}

bool MessageBoxDriver::IsOpen() const { return IsWindowVisible(m_box); }

CString MessageBoxDriver::Text() const {
    auto* box = DriverWidgetOf<QMessageBox>(m_box);
    return box ? FromQ(box->text()) : CString();
}

CString MessageBoxDriver::Caption() const {
    auto* box = DriverWidgetOf<QMessageBox>(m_box);
    return box ? FromQ(box->windowTitle()) : CString();
}

std::vector<int> MessageBoxDriver::Buttons() const { return MessageBoxButtons(m_request.type); }
int MessageBoxDriver::DefaultButton() const { return MessageBoxDefaultAnswer(m_request.type); }

void MessageBoxDriver::Press(int answer) {
    // The answer is not compared with the buttons of the box; callers should pass one that Buttons
    // lists.
    if (IsWindow(m_box)) ::SendMessage(m_box, WM_COMMAND, WPARAM(answer), 0);
}

void MessageBoxDriver::Decline() {
    const std::vector<int> buttons = Buttons();
    // Cancel is preferred to No: a Yes/No/Cancel box gets IDCANCEL and a Yes/No box gets IDNO. A
    // box with neither, such as one with only OK, gets its default button.
    for (int answer : {IDCANCEL, IDNO}) {
        if (std::find(buttons.begin(), buttons.end(), answer) != buttons.end()) {
            Press(answer);
            return;
        }
    }
    Press(DefaultButton());
}

bool MessageBoxDriver::Screenshot(const std::string& path) const { return SaveWindowImage(m_box, path); }

// ---- FileDialogDriver ----

void FileDialogDriver::Answer(const char* path, int filterIndex) {
    // Only records the answer for later reading; no dialog is touched. A later Answer or Cancel
    // replaces the earlier decision.
    m_answered = true;
    m_cancelled = false;
    m_path = path;
    m_filterIndex = filterIndex;
}

void FileDialogDriver::Cancel() {
    // The path and filter of an earlier Answer stay in place, so m_cancelled must be looked at
    // before they are used.
    m_answered = true;
    m_cancelled = true;
}

}  // namespace plat
