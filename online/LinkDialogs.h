#pragma once
// The two dialogs of "&Link Instrument"; their logic is in online/LinkDialogsLogic.h.
//
//   CSearchCommUnitDlg (IDD 186) "Searching for Comm Units": the range of service-bus addresses
//     the search walks through; OK checks the lower address (0 to 119) and the upper one (the
//     lower one to 120) and stays open with the range message while one is outside.
//   CVerbindDlgBlock (IDD 143) "Connection": the stations the search found, one line each; the
//     user selects those that join the project. OK returns the selected positions; taking the
//     stations over is the caller's work.

#include "dialogKit/DlgGuard.h"
#include "online/LinkDialogsLogic.h"
#include "platform/ui/Dialog.h"

class CStation;
class CStationList;

namespace app {
// The number edits of the program's small dialogs as the text is typed: only digits, at most
// three (a fourth is taken back with the error beep).
void FilterNumberEdit(CWnd* dialog, int id);
}  // namespace app

class CSearchCommUnitDlg : public CDialog, public CDlgGuard {
public:
    CSearchCommUnitDlg(CWnd* pParent, int lower, int upper);

    int m_nLowerAddress;
    int m_nUpperAddress;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnChangeLower();
    afx_msg void OnChangeUpper();
    DECLARE_MESSAGE_MAP()

private:
    void FilterEdit(int id);
};

class CVerbindDlgBlock : public CDialog, public CDlgGuard {
public:
    // The list of found stations stays the caller's.
    CVerbindDlgBlock(CWnd* pParent, CStationList* pDetectedList);
    ~CVerbindDlgBlock() override;

    // The positions selected when OK was pressed, ascending (nullptr before OK); their number
    // is GetSelCount.
    const int* GetSelItems() const { return m_pSelItems; }
    int GetSelCount() const { return m_nSelCount; }
    // The station at that position of the found list; nullptr when there is none.
    CStation* GetStationAt(int index) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelChangeVbindListe();
    afx_msg void OnHelpButton();
    DECLARE_MESSAGE_MAP()

private:
    CStationList* m_pDetectedList;
    int m_nSelCount = 0;
    int* m_pSelItems = nullptr;
};
