#pragma once
// Two small modal dialogs of the comm unit's side of the program:
//
//   CPollingTimeDlg (IDD 297) "Online polling time set": the two online polling intervals,
//     chosen from two presets (which depend on stand-alone or frame operation) or typed in
//     seconds (1 to 60); OK writes them back in milliseconds.
//   CSlotSelectDlg (IDD 295) "Selection": a choice from a list of texts (the free slots a module
//     can go to); with an empty list it says so in red and offers only Cancel.

#include <vector>

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace commUnit {

constexpr UINT IDD_POLLING_TIME = 297;
constexpr int IDC_POLL_OBSERVATION = 1916;
constexpr int IDC_POLL_ONLINE = 1917;
constexpr int IDC_POLL_USER = 1918;
constexpr int IDC_POLL_CHANNELS = 1632;
constexpr int IDC_POLL_MODULE = 1919;

constexpr UINT IDD_SLOT_SELECT = 295;
constexpr int IDC_SELECT_LABEL = 1324;
constexpr int IDC_SELECT_NOTE = 1915;
constexpr int IDC_SELECT_COMBO = 1914;

// The presets of the polling dialog ("Channels:" / "Module:" in seconds) by operation.
struct PollingPreset {
    unsigned channelsSec;
    unsigned moduleSec;
};
// Preset 0 (observation) and 1 (online parametrization).
PollingPreset GetPollingPreset(int mode, BOOL standalone);

}  // namespace commUnit

class CPollingTimeDlg : public CDialog, public CDlgGuard {
public:
    // The intervals in ms stay the caller's; OK writes them.
    CPollingTimeDlg(CWnd* pParent, unsigned* pValuesMs, unsigned* pStatusMs);

    int m_nMode = 2;
    unsigned* m_pValuesMs;
    unsigned* m_pStatusMs;
    unsigned m_nChannelsSec;
    unsigned m_nModuleSec;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnObservation();
    afx_msg void OnOnline();
    afx_msg void OnUserDefined();
    afx_msg void OnChangeChannels();
    afx_msg void OnChangeModule();
    afx_msg void OnKillFocusChannels();
    afx_msg void OnKillFocusModule();
    DECLARE_MESSAGE_MAP()

private:
    void Preset(int mode);
    void CheckRange(int id, UINT lowest);
};

class CSlotSelectDlg : public CDialog, public CDlgGuard {
public:
    // The choices stay the caller's; an empty caption keeps the template's.
    CSlotSelectDlg(CWnd* pParent, const std::vector<CString>* pChoices, const CString& caption, const CString& label);

    void GetSelection(CString& selection) const { selection = m_strSelection; }
    // The colour the note (1915) is shown in: red while the list is empty, else black.
    COLORREF GetNoteColor() const;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSelChangeCombo();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    bool IsEmpty() const { return m_pChoices == nullptr || m_pChoices->empty(); }

    CString m_strCaption;
    CString m_strLabel;
    const std::vector<CString>* m_pChoices;
    CString m_strSelection;
};
