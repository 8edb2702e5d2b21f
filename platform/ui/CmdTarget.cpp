/*
 * Finds the message map entry for a message and runs the handler it names. OnCmdMsg searches the
 * target's own table, then those of its base classes, and calls the thunk of the first match.
 * CCmdUI::DoUpdate goes through OnCmdMsg up to twice: once to run the update handler and, if
 * nothing set the enabled state, once more to ask whether a command handler exists.
 */
#include "platform/ui/CmdTarget.h"

#include "platform/ui/WaitCursor.h"

namespace plat {

const MessageMapEntry* FindMapEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    // These kinds also compare code and id range; a window message matches on its number alone.
    const bool command = message == kMapCommand || message == kMapNotify ||
                         message == kMapReflectCommand || message == kMapReflectNotify;
    for (; map != nullptr; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e != nullptr && e->message != 0; ++e) {
            if (e->message != message) continue;
            if (command && (e->code != code || id < e->firstId || id > e->lastId)) continue;
            return e;
        }
    }
    return nullptr;
}

CmdUIState QueryCommandState(CCmdTarget* target, UINT id) {
    CmdUIState state;
    state.m_nID = id;
    state.DoUpdateAsShown(target);
    return state;
}

}  // namespace plat

// ---- CCmdTarget ----

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const plat::MessageMap* CCmdTarget::GetThisMessageMap() {
    // The root of the chain: an empty table without a base, where every search ends.
    static const plat::MessageMapEntry kEntries[] = {{0, 0, 0, 0, nullptr, false}};
    static const plat::MessageMap kMap = {nullptr, kEntries};
    return &kMap;
}

const plat::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const plat::MessageMapEntry* entry = plat::FindMapEntry(GetMessageMap(), plat::kMapCommand, UINT(nCode), nID);
    if (entry == nullptr) return FALSE;
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    plat::MsgCall call;
    call.message = WM_COMMAND;
    call.id = nID;
    call.extra = pExtra;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call, so that just a ContinueRouting() made by this handler makes the
        // answer FALSE and lets routing go on.
        if (ui != nullptr) ui->m_bContinueRouting = FALSE;
        entry->thunk(this, call);
        return ui == nullptr || !ui->m_bContinueRouting;
    }
    const LRESULT r = entry->thunk(this, call);
    return entry->commandEx ? (r != 0) : TRUE;
}

void CCmdTarget::BeginWaitCursor() { plat::BeginWaitCursor(); }
void CCmdTarget::EndWaitCursor() { plat::EndWaitCursor(); }
void CCmdTarget::RestoreWaitCursor() { plat::RestoreWaitCursor(); }

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL) { m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }
void CCmdUI::SetText(LPCTSTR) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (pTarget == nullptr) return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that called Enable has decided. Otherwise passing info makes OnCmdMsg answer
    // without running the command, and that answer becomes the enabled state.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
