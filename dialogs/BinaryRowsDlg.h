#pragma once
// The module data dialogs with one row per binary channel (switch amplifiers, valve drivers,
// binary outputs): each row has the channel TAG, optionally the contact mode, the input logic as
// a radio pair ("1" gives 0, " 0" gives 1), the operating mode, the error mode, line fault
// detection and "Extended...", which opens the digital channel dialog on the row's working copy.
//
// A dialog names its rows and groups in a BinaryRowsLayout, from which its template is built;
// CBinaryRowsDlgOf fills and reads the rows and leaves the enabling and visibility rules of a
// family to UpdateRowRules. A value without a list item (an A-Mode 2, a contact mode above 2, an
// input logic above 1) shows no selection and goes back into the module as it came.

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "dialogs/ModulDataDlg.h"
#include "dialogs/ModulDataRules.h"
#include "model/Channel.h"
#include "platform/ui/Dialog.h"

namespace dialogs {

enum BinaryRowControl : int {
    IDC_BR_LABEL = 1371,           // + i: "Input 1 (K0):" ...
    IDC_BR_LOGIC_1 = 1132,         // + 2i: input logic 0 (a closed contact reads 1)
    IDC_BR_LOGIC_0 = 1133,         // + 2i: input logic 1
    IDC_BR_OPERATING_MODE = 1801,  // + i
    IDC_BR_ERROR_MODE = 1810,      // + i
    IDC_BR_CONTACT_MODE = 1839,    // + i
};

// The controls of one row.
struct BinaryRow {
    int label;
    int tag;
    int logic1;  // the radio under "1"
    int logic0;  // the radio under " 0"
    int aMode;
    int fMode;
    int lfd;
    int extended;
    int contactMode;  // 0: the row has none
};
// Row i at the ids every row dialog uses (with or without a contact mode list).
BinaryRow StandardRow(int i, bool contactMode = false);

// A group box of rows with its column heads.
struct BinaryRowsGroup {
    const char* title;      // "Input"
    const char* tagHead;    // "TAG-No. Ch."
    const char* logicHead;  // "closed contact ="
    int firstRow;
    int rowCount;
};

struct BinaryRowsLayout {
    UINT idd;
    const char* caption;
    std::vector<BinaryRowsGroup> groups;
    std::vector<BinaryRow> rows;
    std::vector<std::string> labels;  // row i's label
    bool contactMode = false;
    // Controls beyond the rows (hidden marks, ...).
    std::vector<plat::DialogControl> extra = {};
    // The header (Active, Slot, TAG) in a group box of this title; none: without a frame.
    const char* deviceGroup = nullptr;
    // The LFD column's heading; the rows' LFD boxes then have no text of their own. None: each
    // box says "line fault detection (LFD)".
    const char* lfdHead = nullptr;
    // The width of the channel TAG edits and of the template (0: as wide as the columns need).
    int tagWidth = 86;
    int width = 0;
};

// A layout of one group whose rows stand at the usual ids, row i labelled "<noun> <i + 1> (K<i>):".
BinaryRowsLayout UniformRowsLayout(UINT idd, const char* caption, const BinaryRowsGroup& group, const char* noun,
                                   bool contactMode = false);

// The template: header, the groups of rows, remarks and the button row of every module data
// dialog.
plat::DialogTemplate BinaryRowsTemplate(const BinaryRowsLayout& layout);

// The lists of a row get their items.
void FillRowLists(CWnd& dialog, const BinaryRow& row);
// Row controls from the working copy, and back (a control without a selection leaves its
// value as it is).
void ShowBinaryRow(CWnd& dialog, const BinaryRow& row, const CBinChannel& copy);
void TakeBinaryRow(CWnd& dialog, const BinaryRow& row, CBinChannel& copy);
// Every control of the row shown or hidden.
void ShowWholeRow(CWnd& dialog, const BinaryRow& row, bool show);
// The digital channel dialog on the working copy with the option bits; limits: the copy's
// line-fault limits shown (bit 0x8000), nullptr without. Nothing changes on Cancel.
void EditExtended(CWnd* parent, CBinChannel& copy, unsigned options, CAdvBinChannel* limits);

}  // namespace dialogs

template <class TChannel>
class CBinaryRowsDlgOf : public CModulDataDlgOf<TChannel> {
    using Base = CModulDataDlgOf<TChannel>;

public:
    CBinaryRowsDlgOf(const dialogs::BinaryRowsLayout& layout, CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                     CModul* pModul, int focusId)
        : Base(layout.idd, pParent, pOpener, pModulList, pModul, focusId, int(layout.rows.size())), m_layout(layout) {}

protected:
    using RowIds = typename Base::RowIds;

    // Rows with a channel.
    int Rows() const { return std::min(this->m_nRows, this->ChannelCount()); }
    const dialogs::BinaryRow& Row(int i) const { return m_layout.rows.at(size_t(i)); }

    RowIds GetRowIds(int row) const override { return {Row(row).tag, Row(row).lfd, Row(row).extended}; }

    BOOL OnInitDialog() override {
        for (const dialogs::BinaryRow& row : m_layout.rows) dialogs::FillRowLists(*this, row);
        const BOOL result = Base::OnInitDialog();
        for (int i = Rows(); i < this->m_nRows; ++i) dialogs::ShowWholeRow(*this, Row(i), false);
        return result;
    }
    void UpdateChannelControls() override {
        for (int i = 0; i < Rows(); ++i) dialogs::ShowBinaryRow(*this, Row(i), this->m_aChannel[size_t(i)]);
        UpdateRowRules();
    }
    void TakeChannelControls() override {
        for (int i = 0; i < Rows(); ++i) dialogs::TakeBinaryRow(*this, Row(i), this->m_aChannel[size_t(i)]);
    }
    void OnExtended(int row) override {
        TChannel& copy = this->m_aChannel.at(size_t(row));
        if constexpr (std::is_base_of_v<CAdvBinChannel, TChannel>) {
            dialogs::EditExtended(this, copy, GetExtendedOptions(row) | dialogs::kShowLfdLimits, &copy);
        } else {
            dialogs::EditExtended(this, copy, GetExtendedOptions(row), nullptr);
        }
    }

    // Enabling and visibility of the rows by the family's rules (after the rows are filled).
    virtual void UpdateRowRules() {}
    // The option bits of the digital channel dialog for the row.
    virtual unsigned GetExtendedOptions(int row) const = 0;

    const dialogs::BinaryRowsLayout& m_layout;
};
