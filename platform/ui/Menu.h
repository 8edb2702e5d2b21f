#pragma once
// Menus. A menu is data (items with ids, texts, states and popups) behind an HMENU; the layer
// builds Qt menus from it when a frame shows it as its menu bar (SetMenu, DrawMenuBar) and each
// time a popup opens, after sending WM_INITMENUPOPUP (frames run the update handlers of the
// popup's commands then). Choosing an item sends WM_COMMAND to the frame.
//
// Menu resources are tables registered by id, in the order items appear:
//
//     const plat::MenuTemplate kMainMenu = {128, {
//         {"&File", 0, 0, {{"&Open...\tCtrl+O", ID_FILE_OPEN}, {nullptr, 0, MF_SEPARATOR},
//                           {"E&xit", ID_APP_EXIT}}},
//         {"&Help", 0, 0, {{"&About...", ID_APP_ABOUT}}}}};
//     static const plat::MenuTemplateRegistration kRegister(kMainMenu);
//
// A popup owned by a menu is destroyed with it (DestroyMenu, DeleteMenu); RemoveMenu detaches
// it without destroying it.

#include <string>
#include <vector>

#include "platform/ui/Wnd.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT MENU_ERROR = 0xFFFFFFFFu;

namespace plat {

struct MenuTemplateItem {
    const char* text = nullptr;
    UINT id = 0;
    UINT flags = 0;                       // MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    std::vector<MenuTemplateItem> popup;  // non-empty: a popup
};

struct MenuTemplate {
    UINT id = 0;
    std::vector<MenuTemplateItem> items;
};

void RegisterMenuTemplate(const MenuTemplate& tmpl);

struct MenuTemplateRegistration {
    explicit MenuTemplateRegistration(const MenuTemplate& tmpl) { RegisterMenuTemplate(tmpl); }
};

}  // namespace plat

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu();
    ~CMenu() override;  // destroys the menu it holds
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }  // NOLINT(google-explicit-constructor)
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    // nIDNewItem is the command id, or the HMENU of a popup with MF_POPUP.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    // Answer the previous state (MF_ flags), or MENU_ERROR when the item does not exist.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);

    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;  // 0 for a separator, -1 for a popup
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;

    // Shows the menu as a context menu at (x, y) in screen coordinates; the chosen command is
    // sent to pWnd as WM_COMMAND, or answered with TPM_RETURNCMD.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

namespace plat {

// The command user interface of a menu item: m_pMenu holds the item at m_nIndex.
class MenuCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;
};

}  // namespace plat

// The message map entry of WM_INITMENUPOPUP (see CmdTarget.h).
#define ON_WM_INITMENUPOPUP()                                                                         \
    { WM_INITMENUPOPUP, 0u, 0u, 0u,                                                                   \
      QZ_MAP_THUNK(qzThis->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(qzCall.wParam)), \
                                           UINT(LOWORD(DWORD_PTR(qzCall.lParam))),                    \
                                           BOOL(HIWORD(DWORD_PTR(qzCall.lParam))));                   \
                   return 0;),                                                                        \
      false }                                                                                         \
    ,
