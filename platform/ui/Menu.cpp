/*
 * Keeps menus as plain data in one registry keyed by generated handles, and shows them through Qt.
 * CMenu methods look the data up by handle and edit its item records. Qt objects are derived
 * copies: a frame's bar is built when the menu is set or redrawn, and a popup is refilled whenever
 * it opens, once the target window has handled WM_INITMENUPOPUP. A choice reaches the window as
 * WM_COMMAND, or the caller of TrackPopupMenu as its return value.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/ui/Internal.h"
#include "platform/ui/TestDriver.h"

namespace plat {
namespace {

// A popup item is recognised by a non-null popup handle, and the menu holding the item owns that
// popup: destroying the menu destroys it too.
struct MenuItemData {
    UINT flags = 0;
    UINT id = 0;
    CString text;
    HMENU popup = nullptr;
};

struct MenuData {
    HMENU handle = nullptr;
    std::vector<MenuItemData> items;
    CMenu* attached = nullptr;       // the CMenu holding the handle
    std::unique_ptr<CMenu> wrapper;  // FromHandle's object when none is attached
};

// The data sits behind unique_ptr so that a MenuData pointer stays valid when adding menus
// rehashes the map. Pointers to items are weaker: inserting into or erasing from the same menu can
// invalidate them.
struct MenuRegistry {
    std::unordered_map<HMENU, std::unique_ptr<MenuData>> menus;
    uintptr_t next = 0x20000;
    TemplateRegistry<MenuTemplate> templates;
};

MenuRegistry& Menus() {
    static MenuRegistry registry;
    return registry;
}

MenuData* Find(HMENU h) {
    auto it = Menus().menus.find(h);
    return it == Menus().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu() {
    MenuRegistry& r = Menus();
    // Handles only count up (0x20010, 0x20020, ...), so that of a destroyed menu is not given to a
    // later one and lookups with it fail.
    r.next += 0x10;
    const HMENU h = reinterpret_cast<HMENU>(r.next);
    auto data = std::make_unique<MenuData>();
    data->handle = h;
    r.menus.emplace(h, std::move(data));
    return h;
}

void DestroyMenuData(HMENU h) {
    MenuData* data = Find(h);
    if (data == nullptr) return;
    // Popups go first, while this menu's item list still exists.
    for (const MenuItemData& item : data->items) {
        if (item.popup != nullptr) DestroyMenuData(item.popup);
    }
    // Taken out of the map before the CMenu objects are cleared, so the handle can no longer be
    // found. The wrapper's handle must be null before the wrapper dies with the data here, or its
    // destructor would call DestroyMenu again.
    auto node = Menus().menus.extract(h);
    std::unique_ptr<MenuData> owned = std::move(node.mapped());
    if (owned->attached != nullptr) owned->attached->m_hMenu = nullptr;
    if (owned->wrapper) owned->wrapper->m_hMenu = nullptr;
}

// The item at nPosition (MF_BYPOSITION) or with command id nPosition, searching popups; the
// menu holding it is returned too.
MenuItemData* Locate(HMENU h, UINT nPosition, UINT nFlags, MenuData** holder = nullptr, size_t* index = nullptr) {
    MenuData* data = Find(h);
    if (data == nullptr) return nullptr;
    if (nFlags & MF_BYPOSITION) {
        if (nPosition >= data->items.size()) return nullptr;
        if (holder) *holder = data;
        if (index) *index = nPosition;
        return &data->items[nPosition];
    }
    // Depth-first search in item order; the first match wins when an id occurs twice. Popup items
    // and separators never match by id, so they can be reached by position only. holder and index
    // are written only on success, which InsertMenu relies on.
    for (size_t i = 0; i < data->items.size(); ++i) {
        MenuItemData& item = data->items[i];
        if (item.popup == nullptr && !(item.flags & MF_SEPARATOR) && item.id == nPosition) {
            if (holder) *holder = data;
            if (index) *index = i;
            return &item;
        }
        if (item.popup != nullptr) {
            if (MenuItemData* found = Locate(item.popup, nPosition, nFlags, holder, index)) return found;
        }
    }
    return nullptr;
}

MenuItemData MakeItem(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    MenuItemData item;
    // MF_BYPOSITION says how the caller names a position and is no property of the item, so it is
    // not stored.
    item.flags = nFlags & ~MF_BYPOSITION;
    if (nFlags & MF_POPUP) {
        item.popup = reinterpret_cast<HMENU>(nIDNewItem);
    } else {
        item.id = UINT(nIDNewItem);
    }
    item.text = lpszNewItem;
    return item;
}

void BuildFromTemplate(HMENU h, const std::vector<MenuTemplateItem>& items) {
    for (const MenuTemplateItem& t : items) {
        MenuItemData item;
        item.flags = t.flags;
        item.id = t.id;
        item.text = t.text;
        if (!t.popup.empty()) {
            item.popup = NewMenu();
            // Set here so that the flag agrees with the handle whatever the template's flags say.
            item.flags |= MF_POPUP;
            BuildFromTemplate(item.popup, t.popup);
        }
        if (MenuData* data = Find(h)) data->items.push_back(item);
    }
}

using ChooseFunction = std::function<void(UINT id)>;

// WM_MENUSELECT to the menu's window: the item pointed at, or (flags 0xFFFF) the menu closed.
void SendMenuSelect(HWND target, UINT id, UINT flags) {
    // The target may be gone by the time a menu closes. The id travels in the low word and the
    // flags in the high word, so closing sends 0xFFFF0000.
    if (IsWindow(target)) ::SendMessage(target, WM_MENUSELECT, MAKEWPARAM(WORD(id), WORD(flags)), 0);
}

// Fills a Qt menu from the data of h, after the target has updated it.
void FillPopup(QMenu* menu, HMENU h, HWND target, const ChooseFunction& choose) {
    menu->clear();
    if (Find(h) == nullptr) return;
    ::SendMessage(target, WM_INITMENUPOPUP, WPARAM(h), 0);
    // Looked up again because the message handler may have changed or destroyed the menu.
    MenuData* data = Find(h);
    if (data == nullptr) return;
    for (const MenuItemData& item : data->items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        if (item.popup != nullptr) {
            QMenu* sub = menu->addMenu(ToQ(item.text));
            const HMENU popup = item.popup;
            // A submenu stays empty until it is about to show, so its own WM_INITMENUPOPUP is sent
            // only when it is opened.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, popup, target, choose] { FillPopup(sub, popup, target, choose); });
            QObject::connect(sub->menuAction(), &QAction::hovered, sub, [target] { SendMenuSelect(target, 0, MF_POPUP); });
            continue;
        }
        QAction* action = menu->addAction(ToQ(item.text));
        action->setData(item.id);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        // Only a checked item is made checkable, so that a click on an unchecked one does not
        // toggle a mark in Qt; the mark follows the menu data alone.
        action->setCheckable((item.flags & MF_CHECKED) != 0);
        action->setChecked((item.flags & MF_CHECKED) != 0);
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, action, [choose, id] { choose(id); });
        QObject::connect(action, &QAction::hovered, action, [target, id] { SendMenuSelect(target, id, 0); });
    }
}

// The frame's menu bar built from the menu (an empty bar for none).
void SetWindowMenu(WindowRec& rec, CMenu* menu) {
    // Recorded even when the widget is no main window, so GetMenu still returns the menu.
    rec.menu = menu;
    auto* window = qobject_cast<QMainWindow*>(rec.widget.data());
    if (window == nullptr) return;
    auto* bar = new QMenuBar;
    // The handlers capture the window handle, not the record, so they do not depend on the
    // record's lifetime.
    const HWND target = rec.hwnd;
    const ChooseFunction send = [target](UINT id) { ::SendMessage(target, WM_COMMAND, id, 0); };
    if (MenuData* data = menu ? Find(menu->m_hMenu) : nullptr) {
        for (const MenuItemData& item : data->items) {
            if (item.flags & MF_SEPARATOR) continue;
            if (item.popup != nullptr) {
                QMenu* popup = bar->addMenu(ToQ(item.text));
                const HMENU h = item.popup;
                QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, h, target, send] { FillPopup(popup, h, target, send); });
                QObject::connect(popup, &QMenu::aboutToHide, popup, [target] { SendMenuSelect(target, 0, 0xFFFF); });
            } else {
                QAction* action = bar->addAction(ToQ(item.text));
                action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
                const UINT id = item.id;
                QObject::connect(action, &QAction::triggered, action, [send, id] { send(id); });
            }
        }
    }
    // The main window takes ownership of the new bar and disposes of the one it replaces.
    window->setMenuBar(bar);
}

}  // namespace

void RegisterMenuTemplate(const MenuTemplate& tmpl) { Menus().templates.Add(tmpl.id, tmpl); }

}  // namespace plat

using plat::Menus;

// ---- the menu bar of a window ----

CMenu* CWnd::GetMenu() const {
    plat::WindowRec* rec = plat::FindWindowRec(m_hWnd);
    return rec ? rec->menu : nullptr;
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
    plat::WindowRec* rec = plat::FindWindowRec(m_hWnd);
    if (rec == nullptr) return FALSE;
    plat::SetWindowMenu(*rec, pMenu);
    return TRUE;
}

void CWnd::DrawMenuBar() {
    plat::WindowRec* rec = plat::FindWindowRec(m_hWnd);
    // Entries on the bar itself are a snapshot, so changes to them show only after this rebuild.
    // Changes inside a popup show at its next opening without it.
    if (rec != nullptr) plat::SetWindowMenu(*rec, rec->menu);
}

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::CMenu() = default;

CMenu::~CMenu() {
    if (m_hMenu != nullptr) DestroyMenu();
}

// An attached CMenu takes precedence. Otherwise one wrapper is made and kept with the menu data,
// so repeated calls give the same object; the caller must not delete it, and it dies with the
// menu.
CMenu* CMenu::FromHandle(HMENU hMenu) {
    plat::MenuData* data = plat::Find(hMenu);
    if (data == nullptr) return nullptr;
    if (data->attached != nullptr) return data->attached;
    if (!data->wrapper) {
        data->wrapper = std::make_unique<CMenu>();
        data->wrapper->m_hMenu = hMenu;
    }
    return data->wrapper.get();
}

BOOL CMenu::CreateMenu() {
    if (m_hMenu != nullptr) return FALSE;
    return Attach(plat::NewMenu());
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT nIDResource) {
    const plat::MenuTemplate* tmpl = Menus().templates.Find(nIDResource);
    // The template is looked up first, so an unknown id leaves the object without a menu. An
    // object that already holds one fails in CreateMenu and keeps it.
    if (tmpl == nullptr || !CreateMenu()) return FALSE;
    plat::BuildFromTemplate(m_hMenu, tmpl->items);
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    const HMENU h = m_hMenu;
    plat::DestroyMenuData(h);
    m_hMenu = nullptr;
    return TRUE;
}

BOOL CMenu::Attach(HMENU hMenu) {
    plat::MenuData* data = plat::Find(hMenu);
    if (data == nullptr || m_hMenu != nullptr) return FALSE;
    m_hMenu = hMenu;
    data->attached = this;
    return TRUE;
}

// Gives up the handle without destroying the menu; the caller, or the menu it is appended to, must
// take care of it from here.
HMENU CMenu::Detach() {
    const HMENU h = m_hMenu;
    if (plat::MenuData* data = plat::Find(h); data != nullptr && data->attached == this) data->attached = nullptr;
    m_hMenu = nullptr;
    return h;
}

// With MF_POPUP, nIDNewItem is a menu handle that this menu now owns. A CMenu still attached to
// that popup should be detached, or its destructor will destroy the popup while the item still
// refers to it.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    plat::MenuData* data = plat::Find(m_hMenu);
    if (data == nullptr) return FALSE;
    data->items.push_back(plat::MakeItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    plat::MenuData* holder = plat::Find(m_hMenu);
    if (holder == nullptr) return FALSE;
    size_t index = holder->items.size();
    // A position past the end appends. By id, the new item goes in front of the match, in
    // whichever submenu holds it; without a match it is appended to this menu.
    if (nFlags & MF_BYPOSITION) {
        if (nPosition < holder->items.size()) index = nPosition;
    } else if (!plat::Locate(m_hMenu, nPosition, nFlags, &holder, &index)) {
        index = holder->items.size();
    }
    holder->items.insert(holder->items.begin() + long(index), plat::MakeItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    plat::MenuItemData* item = plat::Locate(m_hMenu, nPosition, nFlags);
    if (item == nullptr) return FALSE;
    const HMENU oldPopup = item->popup;
    plat::MenuItemData replacement = plat::MakeItem(nFlags, nIDNewItem, lpszNewItem);
    if (lpszNewItem == nullptr) replacement.text = item->text;
    // Grayed, disabled and checked states carry over to the replacement, so a checked item given a
    // new text stays checked. This call can add such states but not clear them.
    replacement.flags |= item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED) & ~nFlags;
    *item = replacement;
    // A replaced popup has no owner left and is destroyed, unless the new item uses the same
    // handle.
    if (oldPopup != nullptr && oldPopup != item->popup) plat::DestroyMenuData(oldPopup);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    plat::MenuData* holder = nullptr;
    size_t index = 0;
    if (!plat::Locate(m_hMenu, nPosition, nFlags, &holder, &index)) return FALSE;
    // Only the item goes; unlike with DeleteMenu, its popup lives on and belongs to whoever has
    // the handle.
    holder->items.erase(holder->items.begin() + long(index));
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    plat::MenuData* holder = nullptr;
    size_t index = 0;
    plat::MenuItemData* item = plat::Locate(m_hMenu, nPosition, nFlags, &holder, &index);
    if (item == nullptr) return FALSE;
    // Copied before the erase, which invalidates item.
    const HMENU popup = item->popup;
    holder->items.erase(holder->items.begin() + long(index));
    if (popup != nullptr) plat::DestroyMenuData(popup);
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    plat::MenuItemData* item = plat::Locate(m_hMenu, nIDEnableItem, nEnable);
    if (item == nullptr) return MENU_ERROR;
    const UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED has no bits of its own, so passing it clears both flags. The old bits are
    // returned, 0 meaning the item was enabled.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    plat::MenuItemData* item = plat::Locate(m_hMenu, nIDCheckItem, nCheck);
    if (item == nullptr) return MENU_ERROR;
    const UINT old = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
    return old;
}

UINT CMenu::GetMenuItemCount() const {
    plat::MenuData* data = plat::Find(m_hMenu);
    return data ? UINT(data->items.size()) : MENU_ERROR;
}

UINT CMenu::GetMenuItemID(int nPos) const {
    // A negative position becomes a huge unsigned one and fails the range check. So 0 stands for a
    // separator or a bad position, and UINT(-1) for a popup.
    plat::MenuItemData* item = plat::Locate(m_hMenu, UINT(nPos), MF_BYPOSITION);
    if (item == nullptr) return 0;
    if (item->popup != nullptr) return UINT(-1);
    return (item->flags & MF_SEPARATOR) ? 0 : item->id;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    plat::MenuItemData* item = plat::Locate(m_hMenu, nID, nFlags);
    // A popup reports its flags only; no item count is packed into the result.
    return item ? (item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) : MENU_ERROR;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    plat::MenuItemData* item = plat::Locate(m_hMenu, nIDItem, nFlags);
    // A missing item gives an empty string and length 0, just like an item without text.
    rString = item ? item->text : CString();
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    plat::MenuItemData* item = plat::Locate(m_hMenu, UINT(nPos), MF_BYPOSITION);
    return item && item->popup ? FromHandle(item->popup) : nullptr;
}

// FillPopup is local to this source; this is the way in for others.
void plat::FillMenuForTrack(QMenu* menu, HMENU h, HWND target, const std::function<void(UINT)>& choose) {
    FillPopup(menu, h, target, choose);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT) {
    if (plat::Find(m_hMenu) == nullptr || pWnd == nullptr) return FALSE;
    UINT chosen = 0;
    const HWND target = pWnd->m_hWnd;
    if (plat::IUiDriver* driver = plat::g_uiDriver.Installed()) {
        // A test works the menu; no choice when it leaves it.
        plat::PopupMenuDriver shown(m_hMenu, target, CPoint(x, y));
        driver->PopupMenuOpened(shown);
        chosen = shown.Chosen();
    } else if (QGuiApplication::platformName() != "offscreen") {
        QMenu menu;
        // The choice is only noted here and acted on below, after exec has returned and the menu
        // is closed.
        plat::FillPopup(&menu, m_hMenu, target, [&chosen](UINT id) { chosen = id; });
        menu.exec(QPoint(x, y));
    }
    // With TPM_RETURNCMD the caller gets the id, 0 for no choice, and no WM_COMMAND is sent.
    // Without it the result is TRUE even when nothing was chosen.
    if (nFlags & TPM_RETURNCMD) return BOOL(chosen);
    if (chosen != 0) ::SendMessage(target, WM_COMMAND, chosen, 0);
    return TRUE;
}

// ---- the command user interface of a menu item ----

void plat::MenuCmdUI::Enable(BOOL bOn) {
    // Addressed by position, so the right item changes even if another one shares its id.
    if (m_pMenu != nullptr) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    m_bEnableChanged = TRUE;
}

void plat::MenuCmdUI::SetCheck(int nCheck) {
    if (m_pMenu != nullptr) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void plat::MenuCmdUI::SetText(LPCTSTR lpszText) {
    // ModifyMenu carries the check and gray states over, so the order of SetText, SetCheck and
    // Enable does not matter.
    if (m_pMenu != nullptr) m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, lpszText);
}
