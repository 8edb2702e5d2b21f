#pragma once
// Message maps and command routing.
//
// A class that handles messages writes DECLARE_MESSAGE_MAP() in its declaration and a table in
// its source file:
//
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_WM_TIMER()
//         ON_BN_CLICKED(IDC_START, OnStart)
//         ON_EN_CHANGE(IDC_VALUE, OnChangeValue)
//         ON_COMMAND(ID_FILE_SAVE, OnFileSave)
//         ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
//         ON_MESSAGE(WM_USER + 9, OnRefresh)
//     END_MESSAGE_MAP()
//
// Handlers are named without the class (OnStart, not &CMyDlg::OnStart); each macro checks the
// handler's signature at compile time. A message is looked up in the class's table, then in
// the base class's, up to CCmdTarget. The handler signatures:
//   ON_COMMAND, ON_CONTROL and the ON_BN_/ON_EN_/ON_CBN_/ON_LBN_ forms   void f()
//   ON_COMMAND_RANGE, ON_CONTROL_RANGE                                    void f(UINT id)
//   ON_COMMAND_EX                      BOOL f(UINT id)  (FALSE: routing goes on)
//   ON_UPDATE_COMMAND_UI(_RANGE)       void f(CCmdUI*)
//   ON_NOTIFY, ON_NOTIFY_REFLECT       void f(NMHDR*, LRESULT*)
//   ON_NOTIFY_RANGE                    void f(UINT id, NMHDR*, LRESULT*)
//   ON_CONTROL_REFLECT                 void f()
//   ON_MESSAGE                         LRESULT f(WPARAM, LPARAM)
//   ON_WM_xxx                          the handler named in the macro (Wnd.h; ON_WM_INITMENUPOPUP
//                                      in Menu.h)
//
// Command routing: a WM_COMMAND without a control (menu, toolbar, SendMessage/PostMessage of
// WM_COMMAND with lParam 0) first asks the update handlers of the command; when one disables
// it, the command is dropped. Then it goes through OnCmdMsg, which frames pass on (active view,
// its document, the frame, the application) and dialogs to the application.

#include "platform/base/CString.h"
#include "platform/base/RuntimeClass.h"
#include "platform/ui/UiTypes.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CScrollBar;

// Marks message handlers in class declarations.
#define afx_msg

// Notification codes that OnCmdMsg takes besides the control codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

namespace plat {

// One call of a handler.
struct MsgCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0;                // command or control id
    void* extra = nullptr;      // CCmdUI* of an update, NMHDR* of a notification
    LRESULT* result = nullptr;  // result slot of a notification
};

using MsgThunk = LRESULT (*)(CCmdTarget* target, const MsgCall& call);

// Entry kinds besides window messages (which use the message number).
constexpr UINT kMapCommand = WM_COMMAND;  // code: CN_COMMAND, CN_UPDATE_COMMAND_UI or a control code
constexpr UINT kMapNotify = WM_NOTIFY;    // code: the notification code
constexpr UINT kMapReflectCommand = 0xBC00 + WM_COMMAND;
constexpr UINT kMapReflectNotify = 0xBC00 + WM_NOTIFY;

struct MessageMapEntry {
    UINT message;  // 0 ends the table
    UINT code;
    UINT firstId;
    UINT lastId;
    MsgThunk thunk;
    bool commandEx;  // ON_COMMAND_EX: the handler's answer decides whether routing goes on
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

// The first entry of the map chain for the message (and code and id where they apply).
const MessageMapEntry* FindMapEntry(const MessageMap* map, UINT message, UINT code, UINT id);

}  // namespace plat

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command (nCode CN_COMMAND or a control code) or an update (CN_UPDATE_COMMAND_UI,
    // pExtra the CCmdUI) to this object's map. With pHandlerInfo it only answers whether a
    // handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    // Whether a command that no update handler enables and no command handler carries shows
    // disabled when this target is asked for it (a frame's m_bAutoMenuEnable).
    virtual BOOL DisablesUnhandledCommands() const { return TRUE; }

    // The wait cursor, counted over the whole program.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const plat::MessageMap* GetThisMessageMap();
    virtual const plat::MessageMap* GetMessageMap() const;
    // Calls the entry's handler for a window message; used by CWnd.
    LRESULT CallEntry(const plat::MessageMapEntry& entry, const plat::MsgCall& call) {
        return entry.thunk(this, call);
    }
    friend class CWnd;
};

// The state of one command in the user interface (a menu item, a toolbar button, a status-bar
// pane), handed to update handlers. This class only notes that the handler decided on the
// enabled state; what shows the command derives from it and applies the calls: the menu item
// (plat::MenuCmdUI, Menu.h), the toolbar button and the status-bar pane (Frame.cpp).
class CCmdUI {
public:
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;     // menu item: the menu holding it
    CMenu* m_pSubMenu = nullptr;  // menu item that opens a popup
    CWnd* m_pOther = nullptr;     // a window standing for the command (toolbar, status bar, control)
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks the target's update handlers; with bDisableIfNoHndler a command that has neither an
    // update handler that enabled it nor a command handler is disabled. TRUE when an update
    // handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    // The update as the target's menus show the command: the one rule that the menus and
    // plat::QueryCommandState share.
    BOOL DoUpdateAsShown(CCmdTarget* pTarget) {
        return DoUpdate(pTarget, pTarget != nullptr && pTarget->DisablesUnhandledCommands());
    }
};

namespace plat {

// What the update handlers say of a command: a CCmdUI that only records.
class CmdUIState : public CCmdUI {
public:
    BOOL enabled = TRUE;
    int checked = 0;
    bool textSet = false;
    CString text;
    void Enable(BOOL bOn = TRUE) override {
        enabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck = 1) override { checked = nCheck; }
    void SetRadio(BOOL bOn = TRUE) override { checked = bOn ? 1 : 0; }
    void SetText(LPCTSTR lpszText) override {
        textSet = true;
        text = lpszText;
    }
};

// The update state of command id as the target's routing answers it and its menu shows it: a
// command that no handler on the route carries is disabled.
CmdUIState QueryCommandState(CCmdTarget* target, UINT id);

}  // namespace plat

// ---- message map macros ----

#define DECLARE_MESSAGE_MAP()                           \
protected:                                              \
    static const plat::MessageMap* GetThisMessageMap(); \
    const plat::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const plat::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const plat::MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass = theClass;                                                         \
        using TheBaseClass = baseClass;                                                     \
        static_assert(sizeof(ThisClass) > 0, "complete class");                             \
        static const plat::MessageMapEntry kEntries[] = {
#define END_MESSAGE_MAP()                                                              \
    { 0, 0, 0, 0, nullptr, false }                                                     \
    }                                                                                  \
    ;                                                                                  \
    static const plat::MessageMap kMap = {&TheBaseClass::GetThisMessageMap, kEntries}; \
    return &kMap;                                                                      \
    }

#define QZ_MAP_THUNK(body)                                             \
    [](CCmdTarget* qzTarget, const plat::MsgCall& qzCall) -> LRESULT { \
        (void)qzCall;                                                  \
        ThisClass* qzThis = static_cast<ThisClass*>(qzTarget);         \
        body                                                           \
    }

// Commands and updates.
#define ON_COMMAND(id, memberFxn)                                                                                    \
    { plat::kMapCommand, UINT(CN_COMMAND), UINT(id), UINT(id), QZ_MAP_THUNK(qzThis->memberFxn(); return 1;), false } \
    ,
#define ON_COMMAND_RANGE(idFirst, idLast, memberFxn)                       \
    { plat::kMapCommand, UINT(CN_COMMAND), UINT(idFirst), UINT(idLast),    \
      QZ_MAP_THUNK(qzThis->memberFxn(UINT(qzCall.id)); return 1;), false } \
    ,
#define ON_COMMAND_EX(id, memberFxn)                                           \
    { plat::kMapCommand, UINT(CN_COMMAND), UINT(id), UINT(id),                 \
      QZ_MAP_THUNK(return qzThis->memberFxn(UINT(qzCall.id)) ? 1 : 0;), true } \
    ,
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                   \
    { plat::kMapCommand, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(id),                      \
      QZ_MAP_THUNK(qzThis->memberFxn(static_cast<CCmdUI*>(qzCall.extra)); return 1;), false } \
    ,
#define ON_UPDATE_COMMAND_UI_RANGE(idFirst, idLast, memberFxn)                                \
    { plat::kMapCommand, UINT(CN_UPDATE_COMMAND_UI), UINT(idFirst), UINT(idLast),             \
      QZ_MAP_THUNK(qzThis->memberFxn(static_cast<CCmdUI*>(qzCall.extra)); return 1;), false } \
    ,

// Control notifications sent to the parent as WM_COMMAND.
#define ON_CONTROL(code, id, memberFxn)                                                                        \
    { plat::kMapCommand, UINT(code), UINT(id), UINT(id), QZ_MAP_THUNK(qzThis->memberFxn(); return 1;), false } \
    ,
#define ON_CONTROL_RANGE(code, idFirst, idLast, memberFxn)                 \
    { plat::kMapCommand, UINT(code), UINT(idFirst), UINT(idLast),          \
      QZ_MAP_THUNK(qzThis->memberFxn(UINT(qzCall.id)); return 1;), false } \
    ,
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)

// Notifications sent as WM_NOTIFY.
#define ON_NOTIFY(code, id, memberFxn)                                                                      \
    { plat::kMapNotify, UINT(code), UINT(id), UINT(id),                                                     \
      QZ_MAP_THUNK(qzThis->memberFxn(static_cast<NMHDR*>(qzCall.extra), qzCall.result); return 1;), false } \
    ,
#define ON_NOTIFY_RANGE(code, idFirst, idLast, memberFxn)                                \
    { plat::kMapNotify, UINT(code), UINT(idFirst), UINT(idLast),                         \
      QZ_MAP_THUNK(qzThis->memberFxn(UINT(qzCall.id), static_cast<NMHDR*>(qzCall.extra), \
                                     qzCall.result);                                     \
                   return 1;),                                                           \
      false }                                                                            \
    ,
// Reflected to the control that sent them, before the parent sees them.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                  \
    { plat::kMapReflectNotify, UINT(code), 0u, 0xFFFFFFFFu,                                                 \
      QZ_MAP_THUNK(qzThis->memberFxn(static_cast<NMHDR*>(qzCall.extra), qzCall.result); return 1;), false } \
    ,
#define ON_CONTROL_REFLECT(code, memberFxn)                                                                        \
    { plat::kMapReflectCommand, UINT(code), 0u, 0xFFFFFFFFu, QZ_MAP_THUNK(qzThis->memberFxn(); return 1;), false } \
    ,
