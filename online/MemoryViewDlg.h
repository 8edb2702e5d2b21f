#pragma once
// CMemoryViewDlg (IDD 149) "DP-RAM- / Flash-Viewer": reads 32 bytes of a comm unit's dual-port
// RAM or flash, addressed by slot, sector and block, through the main window's transfer, and
// shows them in four lines of eight bytes; a read that fails shows nothing. The logic is
// comm::CMemoryViewLogic.

#include "dialogKit/DlgGuard.h"
#include "comm/MemoryView.h"
#include "platform/ui/Dialog.h"

namespace comm {
class CMainFrameComm;
}

namespace app {
constexpr UINT IDD_MEMORY_VIEW = 149;
constexpr int IDC_MEM_RAM = 1058;
constexpr int IDC_MEM_PRIMARY = 1160;
constexpr int IDC_MEM_SECONDARY = 1161;
constexpr int IDC_MEM_SLOT = 1038;
constexpr int IDC_MEM_SECTOR = 1040;
constexpr int IDC_MEM_BLOCK = 1039;
constexpr int IDC_MEM_SLOT_RANGE = 1193;
constexpr int IDC_MEM_SECTOR_RANGE = 1296;
constexpr int IDC_MEM_PASSIVE = 1745;
constexpr int IDC_MEM_READ_SLOT = 1188;
constexpr int IDC_MEM_READ_SECTOR = 1189;
constexpr int IDC_MEM_READ_BLOCK = 1190;
constexpr int IDC_MEM_LINE0 = 1041;  // to 1044
constexpr int IDC_MEM_READ = 1013;
// The command that opens it.
constexpr UINT ID_MEMORY_VIEWER = 32888;
}  // namespace app

class CMemoryViewDlg : public CDialog, public CDlgGuard {
public:
    CMemoryViewDlg(CWnd* pParent, comm::CMainFrameComm& comm, BOOL standalone, int address, BOOL redundant,
                   int presence);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnRam();
    afx_msg void OnPrimary();
    afx_msg void OnSecondary();
    afx_msg void OnRead();
    afx_msg void OnChangeSlot();
    afx_msg void OnChangeSector();
    afx_msg void OnChangeBlock();
    afx_msg void OnKillFocusSlot();
    afx_msg void OnKillFocusSector();
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    // The value of an edit within its range; a message and FALSE outside it.
    BOOL TakeValue(int id, int low, int high, int& value);
    void ShowResult();
    // The sector range text for the slot now typed.
    void ShowSectorRange();
    // Digits only (the block edit: 0 to 3), at most three, as the person types.
    void FilterEdit(int id);
    // TRUE while the viewer is being closed: the fields left then are not checked.
    BOOL IsLeaving() const;

    comm::CMainFrameComm& m_comm;
    BOOL m_bStandalone;
    // A range message is up or the focus is being taken back to its field: the focus changes
    // this brings check nothing.
    BOOL m_bRangeMessage = FALSE;
    comm::CMemoryViewLogic m_logic;
};
