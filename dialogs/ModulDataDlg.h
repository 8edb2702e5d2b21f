#pragma once
// The frame every module data dialog shares: the working copies of the module's common data and
// channels, the header controls (type labels, Active, Slot, TAG, Remarks), the button row (OK,
// Cancel, Load, Save, Reset, MODBUS addr., Help, Reactivate) and the steps that write the data
// back into the module, the frame's store and the comm unit.
//
// CModulDataDlg holds everything that does not depend on the channel class; a family's dialog
// derives from CModulDataDlgOf<its channel class>, which keeps the channel copies, and adds its
// channel controls through the hooks (UpdateChannelControls, TakeChannelControls, OnExtended).
// The module changes only through ApplyData (OK, Save), Load, Reactivate and the edit handlers
// of TAG and Slot, which mark it modified as the text changes. The rules without windows are in
// ModulDataRules.h.
//
// Messages to the main window (lParam the module): WM_USER+4 (wParam 102, read the status),
// WM_USER+7 (the prototype of the class takes the saved default data), WM_USER+9 (posted after
// a TAG change: refresh the views), WM_USER+15 (download), WM_USER+20 (upload) and
// WM_COMMANDHELP (wParam the type code).

#include <vector>

#include "dialogKit/DialogLogic.h"
#include "dialogKit/DlgGuard.h"
#include "model/MirexFileKinds.h"
#include "model/Modul.h"
#include "platform/ui/Dialog.h"

class CChannel;
class CModulList;

namespace dialogs {

// Controls every module data dialog has at these ids.
enum ModulDataControl : int {
    IDC_MD_DEVICE = 1200,       // the type number text
    IDC_MD_DESCRIPTION = 1187,  // the device description
    IDC_MD_ACTIVE = 1720,
    IDC_MD_SLOT = 1021,
    IDC_MD_TAG = 1020,
    IDC_MD_REMARK = 1022,
    IDC_MD_LOAD = 802,
    IDC_MD_SAVE = 801,
    IDC_MD_RESET = 1012,
    IDC_MD_MODBUS = 1016,
    IDC_MD_HELP = 57670,
    IDC_MD_REACTIVATE = 1866,
    // Row dialogs, channel i: LFD check box, channel TAG edit, "Extended..." button.
    IDC_MD_LFD = 1048,
    IDC_MD_CHANNEL_TAG = 1024,
    IDC_MD_EXTENDED = 1544,
};
constexpr int kMaxRows = 8;
constexpr int kMaxTagLength = 32;

constexpr UINT IDS_RESET_QUESTION = 62123;
constexpr UINT IDS_STORE_QUESTION = 62179;
constexpr UINT IDS_DOWNLOAD_FAILED = 62613;
constexpr UINT IDS_MODUL_NOT_STORED = 64960;  // the frame refused the module's parameters
constexpr UINT IDS_DEFAULT_DATA_FILE = 62003;
// The message boxes' captions are the dialogs' own.
using app::IDS_CAPTION_ATTENTION;
using app::IDS_CAPTION_ERROR;
using app::IDS_CAPTION_INFORMATION;
// The status section the dialogs ask for after a transfer.
constexpr WPARAM kStatusSection = 102;

}  // namespace dialogs

class CModulDataDlg : public CDialog, public CDlgGuard {
public:
    // The module is edited in place; the station is the one that holds it. pOpener is passed
    // to the module's store write. focusId: the control that has the focus at the start.
    CModulDataDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, int focusId,
                  int rowCount);

    CModul* GetModul() const { return m_pModul; }
    // Times the dialog sounded its error beep.
    int GetBeepCount() const { return m_nBeeps; }

    // Take-over step of OK and Save: 0 when the data exchange refused a field (nothing written).
    int ApplyData();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // OK and Save leave the field being edited first (CDlgGuard::LeaveFieldFor): FALSE when its
    // check refused it (and has told the user), the dialog then stays as it is.
    virtual BOOL LeaveFieldFor(int buttonId);

    // The dialog's size on a screen of that size: the screen's width (height) up to 640 x 480,
    // beyond that its own width and the height of the dialog with its Remarks edit.
    static constexpr int kSmallScreenWidth = 640;
    static constexpr int kSmallScreenHeight = 480;
    CSize SizeOnScreen(int screenWidth, int screenHeight) const;
    // Controls from the working copies: the common part, then UpdateChannelControls.
    void UpdateControls();
    // Working copies from the module again (after Load).
    void RefreshFromModul();

    // ---- the channel part (CModulDataDlgOf) ----
    virtual int ChannelCount() const = 0;
    virtual CChannel& ChannelCopy(int index) = 0;
    virtual void CopyChannelsFromModul() = 0;
    // Each copy equals its module channel by the channel class's IsEqual.
    virtual bool ChannelsEqualModul() const = 0;
    virtual void AssignChannelsToModul() = 0;
    virtual void ResetChannelCopies() = 0;
    // The LFD flags and channel TAGs of the copies into the dialog's own working copies.
    void TakeChannelFlags();

    // ---- the dialog's own part ----
    // The TAG edit, LFD check box and "Extended..." button of row i (1024 + i, 1048 + i,
    // 1544 + i unless the dialog's template says otherwise).
    struct RowIds {
        int tag;
        int lfd;
        int extended;
    };
    virtual RowIds GetRowIds(int row) const;
    virtual void UpdateChannelControls() {}
    // The dialogs that show one channel at a time (on tabs) store the shown channel into its
    // copy here, first of all in OK and Save (its field checks before any data exchange); FALSE
    // when a check refused it (nothing written).
    virtual BOOL StoreShownChannel() { return TRUE; }
    virtual void TakeChannelControls() {}
    virtual void OnExtended(int /*channel*/) {}
    // The text of label 1187 (the module's device description).
    virtual CString GetDescriptionText() const;
    // Values of the dialog's own beside the channels: whether they differ from the module (a
    // change of the take-over) and writing them into it.
    virtual bool OwnValuesDiffer() const { return false; }
    virtual void ApplyOwnValues() {}
    // Reactivate has cleared the module's delete mark; the dialog's own copies follow.
    virtual void OnReactivated() {}
    // The module file of Save and Load: extension, proposed name, filter and section (by
    // default the kind's of the module's type code).
    virtual CModulFileInfo GetModulFileInfo() const;

    afx_msg void OnLoad();
    afx_msg void OnSave();
    afx_msg void OnReset();
    afx_msg void OnReactivate();
    afx_msg void OnModbusAddress();
    afx_msg void OnHelp();
    afx_msg void OnPaint();
    afx_msg void OnChangeTagNo();
    afx_msg void OnChangeSlot();
    afx_msg void OnChangeChannelTagNo(UINT id);
    afx_msg void OnKillFocusSlot();
    afx_msg void OnExtendedButton(UINT id);
    DECLARE_MESSAGE_MAP()

    BOOL IsFrameOperation() const;
    CWnd* MainWindow() const;
    // Reset's question; TRUE when the user goes on.
    BOOL ConfirmReset();
    // Removes the character before the caret while the edit holds more than maxLength
    // characters, with the error beep.
    void LimitEdit(int id, int maxLength);
    void Beep();
    // A message to the main window with the module as lParam; its result.
    LRESULT Transfer(UINT message, WPARAM wParam);
    void ShowControl(int id, BOOL show);
    void EnableControl(int id, BOOL enable);
    // The field that lost the focus is not checked: the focus went to otherField (its partner),
    // or as dialogs::SkipFieldCheck says.
    BOOL IsFieldCheckSkipped(int otherField = 0) const;
    // A refused field: the error beep, the message with the two bounds (integers or numbers)
    // under "! Attention !", the focus back on the field. FALSE.
    BOOL RefuseField(int id, UINT textId, double low, double high, bool integers);

    CModul* m_pModul;
    CModulList* m_pModulList;
    CWnd* m_pOpener;
    int m_nFocusId;
    int m_nRows;
    // Typing into the TAG or Slot edit marks the module modified (the dialogs of the valve
    // drivers and binary outputs leave that to the take-over).
    bool m_bTypingMarksModul = true;
    // Save to the comm unit ends by taking the working copies from the module again (without
    // refilling the controls).
    bool m_bRefreshAfterDownload = false;
    CString m_strRemark;
    int m_nSlot;
    CString m_strTagNo;
    int m_bActive;
    std::vector<int> m_abLfdOn;
    std::vector<CString> m_astrChannelTagNo;

private:
    void DrawTypeLabels();
    // The module's parameters into the frame's store, and in an online frame application the
    // download; FALSE when the store refused them (the user was told).
    BOOL WriteToStore();
    void SaveToModulFile();
    void SaveDefaultData();
    void LoadFromModulFile();
    void LoadFromCommUnit();

    int m_nBeeps = 0;
    bool m_bLimiting = false;
    // OK's store into the comm unit failed: the module holds values the device has not, and the
    // next OK offers the store again even when nothing changed since.
    bool m_bStoreOwed = false;
};

// The frame with the working copies of the module's channels, of the module's channel class.
// TBase is the frame or a family's dialog built on it (with the frame's constructor).
template <class TChannel, class TBase = CModulDataDlg>
class CModulDataDlgOf : public TBase {
public:
    CModulDataDlgOf(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, int focusId,
                    int rowCount)
        : TBase(idd, pParent, pOpener, pModulList, pModul, focusId, rowCount) {
        CopyChannelsFromModul();
        this->TakeChannelFlags();
    }

protected:
    TChannel* ModulChannel(int index) const { return dynamic_cast<TChannel*>(this->m_pModul->GetChannel(index)); }

    int ChannelCount() const override { return int(m_aChannel.size()); }
    CChannel& ChannelCopy(int index) override { return m_aChannel.at(size_t(index)); }
    void CopyChannelsFromModul() override {
        m_aChannel.clear();
        for (int i = 0; i < this->m_pModul->GetChannelCount(); ++i) {
            const TChannel* channel = ModulChannel(i);
            if (channel == nullptr) break;
            m_aChannel.push_back(*channel);
        }
    }
    bool ChannelsEqualModul() const override {
        for (size_t i = 0; i < m_aChannel.size(); ++i) {
            const TChannel* channel = ModulChannel(int(i));
            if (channel == nullptr || !channel->IsEqual(m_aChannel[i])) return false;
            if (channel->IsActive() != m_aChannel[i].IsActive()) return false;
        }
        return true;
    }
    void AssignChannelsToModul() override {
        for (size_t i = 0; i < m_aChannel.size(); ++i) {
            if (TChannel* channel = ModulChannel(int(i))) *channel = m_aChannel[i];
        }
    }
    void ResetChannelCopies() override {
        for (TChannel& copy : m_aChannel) copy.SetDefaults();
    }

    std::vector<TChannel> m_aChannel;
};
