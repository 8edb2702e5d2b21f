/*
 * Holds the dialog's whole state in memory and answers the window's events on it. Opening fills
 * the module rows and shows the module with the lowest slot. That module's terminal texts are
 * copied into five parallel columns, and the edits hold one row of them. Edited text travels from
 * the edits to the columns to the module, so a change of row stores the first step and a change of
 * module or closing with OK stores both. Any step that leaves a row first checks whether the
 * station file can hold its edits.
 */
#include "ui/DocumentationDlgLogic.h"

#include <cctype>
#include <cstdlib>

#include "model/Modul.h"
#include "model/ModulList.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTypes.h"

namespace ui {

// In the order of the caption controls, which count up from IDC_DOC_CAPTION_FIRST. This is not the
// order of the Column enum: here the wire number comes before the description.
const std::array<const char*, 5> kDocumentationCaptionKeys = {
    "Dialogue Field Connector", "Dialogue Field Cable From", "Dialogue Field Cable Name", "Dialogue Field Wire No",
    "Dialogue Field Description"};
const std::array<const char*, 5> kDocumentationCaptionDefaults = {"&Connector:", "C&able from:", "Cable &Name:",
                                                                  "&Wire-No.:", "De&scription:"};
const std::array<const char*, 10> kFieldCableTypes = {
    "LiYY 50x0,34", "LiYY 32x0,5", "LiYY 40x0,5", "LiYY 32x0,75", "LiYCY 50x0,34",
    "LiYCY 32x0,5", "LiYCY 65x0,5", "LiYCY 32x0,75", "JE-LiYCY 24x2x0,5", "AWG20 24x2 (0,56) "};

namespace {

using Logic = CDocumentationDlgLogic;

// The row edits: their column and their length limit.
struct RowEdit {
    int id;
    Logic::Column column;
    int limit;
};
// The entries stand in another order than the columns, so the column is named in each entry and
// must not be taken from the position. The connector has no edit and its texts stay as loaded.
constexpr RowEdit kRowEdits[] = {
    {IDC_DOC_EDIT_CABLE_FROM, Logic::kCableFrom, 15},
    {IDC_DOC_EDIT_CABLE_NAME, Logic::kCableName, 14},
    {IDC_DOC_EDIT_DESCRIPTION, Logic::kDescription, 20},
    {IDC_DOC_EDIT_WIRE_NO, Logic::kWireNo, 5},
};
// Indexed by Column, so the order here must follow that enum.
constexpr int kListIds[Logic::kColumnCount] = {IDC_DOC_CONNECTOR, IDC_DOC_CABLE_FROM, IDC_DOC_CABLE_NAME,
                                               IDC_DOC_DESCRIPTION, IDC_DOC_WIRE_NO};
constexpr int kProjectLimit = 20;
constexpr int kCableTypeLimit = 22;
constexpr int kMaxWireNoLength = 5;

const RowEdit* RowEditOf(int id) {
    for (const RowEdit& e : kRowEdits) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// The module's five text arrays, in column order.
std::array<CStringArray*, Logic::kColumnCount> ArraysOf(CModul* modul) {
    return {&modul->GetTerminalTexts(), &modul->GetCableFrom(), &modul->GetCableName(),
            &modul->GetCableDescription(), &modul->GetWireNo()};
}

// An empty text gives false, so an empty wire number clears the column instead of numbering it.
// The cast is needed because isdigit is undefined for negative char values.
bool AllDigits(const CString& text) {
    if (text.IsEmpty()) return false;
    for (char ch : text.View()) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    }
    return true;
}

}  // namespace

int Logic::ListIdOf(int column) { return kListIds[column]; }

Logic::CDocumentationDlgLogic(CModulList& station, const std::array<CString, 5>& captions)
    : m_station(station), m_captions(captions) {
    for (int id : {IDC_DOC_LOGO_OPTION, IDC_DOC_LOGO_FILE, IDC_DOC_LOGO_SEARCH}) Show(id, FALSE);
}

CModul* Logic::ModulAtSlot(int slot) const {
    for (POSITION pos = m_station.GetHeadPosition(); pos != nullptr;) {
        CModul* modul = m_station.GetNext(pos);
        if (!CModulList::IsCommUnit(modul) && modul->GetSlot() == slot) return modul;
    }
    return nullptr;
}

void Logic::OnInitDialog() {
    for (int i = 0; i < 5; ++i) SetText(IDC_DOC_CAPTION_FIRST + i, m_captions[size_t(i)]);
    // A station with fewer than two entries has no module to document. The captions are already
    // set, but no row is built and the dialog ends at once.
    if (m_station.GetCount() < 2) {
        EndDialog(IDCANCEL);
        return;
    }
    // One row per slot of the station.
    const int slots = m_station.GetSlotCount();
    m_moduleRows.clear();
    for (int slot = 1; slot <= slots; ++slot) {
        CString row;
        row.Format("%2d:", slot);
        m_moduleRows.push_back(row);
    }
    CModul* lowest = nullptr;
    for (POSITION pos = m_station.GetHeadPosition(); pos != nullptr;) {
        CModul* modul = m_station.GetNext(pos);
        if (CModulList::IsCommUnit(modul)) continue;
        const int slot = modul->GetSlot();
        // A module whose slot lies outside the station's range gets no row, which also keeps the
        // index below within the vector.
        if (slot >= 1 && slot <= slots) {
            m_moduleRows[size_t(slot - 1)].Format("%2d:\t%s\t%s", slot, modul->GetTagNo().GetString(),
                                                  modul->GetDevice().GetString());
        }
        if (lowest == nullptr || slot < lowest->GetSlot()) lowest = modul;
    }
    CModul* unit = m_station.GetHead();
    const CString project = unit->GetProjectName();
    // Without a project name, or with a single blank, the comm unit's TAG is offered instead. OnOK
    // compares the field with the stored name, so a TAG left standing is then stored as the
    // project name.
    SetText(IDC_DOC_PROJECT, project.IsEmpty() || project == " " ? unit->GetTagNo() : project);
    SetText(IDC_DOC_CABLE_TYPE, unit->GetCable());
    m_pCurrent = lowest;
    m_moduleRow = lowest != nullptr ? lowest->GetSlot() - 1 : -1;
    if (lowest != nullptr) {
        ShowTerminals(lowest);
    } else {
        ClearTerminals();
    }
}

void Logic::ShowTerminals(CModul* modul) {
    const auto arrays = ArraysOf(modul);
    // The connector array sets the number of rows. Shorter arrays are filled up with empty texts
    // and longer ones are shown up to that count, so all five columns have equal length.
    const int rows = int(arrays[kConnector]->GetSize());
    for (int c = 0; c < kColumnCount; ++c) {
        std::vector<CString>& column = m_columns[size_t(c)];
        column.assign(size_t(rows), CString());
        for (int i = 0; i < rows && i < arrays[size_t(c)]->GetSize(); ++i) column[size_t(i)] = (*arrays[size_t(c)])[i];
    }
    m_currentRow = 0;
    m_topRow = 0;
    SetTerminalControlsEnabled(true);
    ShowRowInEdits();
    SetScrollBar();
}

void Logic::ClearTerminals() {
    for (auto& column : m_columns) column.clear();
    m_currentRow = 0;
    m_topRow = 0;
    SetTerminalControlsEnabled(false);
    for (const RowEdit& e : kRowEdits) SetText(e.id, CString());
    Show(IDC_DOC_SCROLL, FALSE);
}

void Logic::SetTerminalControlsEnabled(bool on) {
    for (int id : kListIds) Enable(id, on);
    for (const RowEdit& e : kRowEdits) Enable(e.id, on);
    Enable(IDC_DOC_UPDATE_ROW, on);
}

void Logic::SetScrollBar() { Show(IDC_DOC_SCROLL, RowCount() > kVisibleRows); }

void Logic::ShowRowInEdits() {
    for (const RowEdit& e : kRowEdits) {
        const auto& column = m_columns[size_t(e.column)];
        SetText(e.id, m_currentRow < int(column.size()) ? column[size_t(m_currentRow)] : CString());
    }
}

bool Logic::RefuseUnwritable(int id) {
    const CString refusal = plat::FileTextRefusal(FieldText(id));
    if (refusal.IsEmpty()) return false;
    Box(refusal, app::IDS_CAPTION_ATTENTION, MB_ICONEXCLAMATION);
    RequestFocus(id);
    return true;
}

bool Logic::StoreEditsIntoRow() {
    if (m_currentRow >= RowCount()) return true;
    // All edits are checked before the first one is stored, so a refused text leaves the whole row
    // as it was.
    for (const RowEdit& e : kRowEdits) {
        if (RefuseUnwritable(e.id)) return false;
    }
    for (const RowEdit& e : kRowEdits) m_columns[size_t(e.column)][size_t(m_currentRow)] = FieldText(e.id);
    return true;
}

void Logic::StoreListsIntoModul() {
    if (m_pCurrent == nullptr) return;
    bool changed = false;
    const auto arrays = ArraysOf(m_pCurrent);
    for (int c = 0; c < kColumnCount; ++c) {
        CStringArray& array = *arrays[size_t(c)];
        const auto& column = m_columns[size_t(c)];
        // Arrays grow to the column's length but are not cut, so entries beyond the shown rows
        // survive. Only a text that differs marks the module as modified.
        if (array.GetSize() < INT_PTR(column.size())) array.SetSize(INT_PTR(column.size()));
        for (size_t i = 0; i < column.size(); ++i) {
            if (array[INT_PTR(i)] != column[i]) {
                array[INT_PTR(i)] = column[i];
                changed = true;
            }
        }
    }
    if (changed) m_pCurrent->SetModified();
}

void Logic::OnSelectModuleRow(int index) {
    if (m_pCurrent != nullptr) {
        // A row edit the file cannot hold keeps the module shown.
        if (!StoreEditsIntoRow()) return;
        StoreListsIntoModul();
    }
    m_moduleRow = index;
    const CString row = index >= 0 && index < int(m_moduleRows.size()) ? m_moduleRows[size_t(index)] : CString();
    // The row text tells whether the slot is taken: an empty slot gives " 3:", three characters,
    // while a module adds two tabs and its texts. For " 3:\tA\tB" the length is 7 and the first
    // two characters read as slot 3.
    CModul* modul = row.GetLength() >= 6 ? ModulAtSlot(std::atoi(row.Left(2).GetString())) : nullptr;
    m_pCurrent = modul;
    if (modul == nullptr) {
        ClearTerminals();
    } else {
        ShowTerminals(modul);
    }
}

void Logic::OnSelectTerminalRow(int listId, int index, int topRow) {
    if (!StoreEditsIntoRow() || index < 0 || index >= RowCount()) return;
    // From here the edits belong to the new row; the old one was stored above. Example with 20
    // rows: choosing row 8 while the list reports top row 0 gives top row 3, so that rows 3 to 8
    // show.
    m_currentRow = index;
    // The list scrolls the chosen row into view, also when it tells of the choice first.
    m_topRow = std::clamp(std::clamp(topRow, index - kVisibleRows + 1, index), 0, std::max(0, RowCount() - kVisibleRows));
    ShowRowInEdits();
    for (const RowEdit& e : kRowEdits) {
        if (ListIdOf(e.column) == listId) RequestFocus(e.id);
    }
}

// Moves the top row and leaves the current row and its edits alone. With 20 rows the last top row
// is 14: a line down from 13 gives 14 and from 14 stays there, and a page down from 9 stops at 14
// instead of 15.
void Logic::OnScroll(UINT code, int position) {
    const int c = m_topRow, n = RowCount();
    int t = c;
    switch (code) {
        case SB_LINEUP: t = c > 0 ? c - 1 : 0; break;
        case SB_LINEDOWN: t = c + 2 <= n - 5 ? c + 1 : n - 6; break;
        case SB_PAGEUP: t = c >= 6 ? c - 6 : 0; break;
        case SB_PAGEDOWN: t = c + 7 > n - 5 ? n - 6 : c + 6; break;
        case SB_TOP: t = 0; break;
        case SB_BOTTOM: t = n - 6; break;
        // The bar counts from 1 and the rows from 0, as in ScrollPos.
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: t = position - 1; break;
        default: return;  // end of scrolling
    }
    // With fewer than six rows the formulas above give negative values; this brings them back to
    // 0.
    m_topRow = std::clamp(t, 0, std::max(0, n - kVisibleRows));
}

CString Logic::OnEditChange(int id, const CString& text) {
    int limit = 0;
    if (const RowEdit* e = RowEditOf(id)) {
        limit = e->limit;
    } else if (id == IDC_DOC_PROJECT) {
        limit = kProjectLimit;
    } else if (id == IDC_DOC_CABLE_TYPE) {
        limit = kCableTypeLimit;
    }
    CString kept = text;
    if (limit > 0 && app::FieldLength(text) > limit) {
        kept = FieldText(id);  // the text before the surplus character
        // The earlier text can itself be too long when it was set by the program and not typed;
        // then the new text is cut.
        if (app::FieldLength(kept) > limit) kept = text.Left(limit);
        app::PlayErrorBeep();
    }
    SetText(id, kept);
    return kept;
}

void Logic::OnEditKillFocus(int id) {
    // The button takes the focus from the edit before it is clicked, so OnUpdateActualRow needs
    // this note to know which column is meant.
    if (RowEditOf(id) != nullptr) m_lastEdited = id;
}

void Logic::OnUpdateActualRow() {
    const RowEdit* e = RowEditOf(m_lastEdited);
    if (e == nullptr || RowCount() == 0 || RefuseUnwritable(e->id)) return;
    const CString text = FieldText(e->id);
    std::vector<CString>& column = m_columns[size_t(e->column)];
    if (e->column == kWireNo && AllDigits(text)) {
        // The column numbered from the current row; a number below 1 or longer than the field
        // leaves its row as it was.
        const long long n = std::atoll(text.GetString());
        bool refused = false;
        for (int r = 0; r < int(column.size()); ++r) {
            // Counts up and down from the current row. With "10" typed in row 2, rows 0 to 4 get
            // 8, 9, 10, 11 and 12. With "1" in row 2, rows 0 and 1 would get -1 and 0 and keep
            // their texts.
            const long long number = n + r - m_currentRow;
            CString value;
            value.Format("%lld", number);
            if (number < 1 || value.GetLength() > kMaxWireNoLength) {
                refused = true;
                continue;
            }
            column[size_t(r)] = value;
        }
        if (refused) app::PlayErrorBeep();
        return;
    }
    for (CString& row : column) row = text;
}

void Logic::OnOK() {
    // The station's two fields are checked before anything reaches the model, and a refusal leaves
    // the dialog open.
    if (RefuseUnwritable(IDC_DOC_PROJECT) || RefuseUnwritable(IDC_DOC_CABLE_TYPE)) return;
    if (m_station.GetCount() > 1) {
        if (!StoreEditsIntoRow()) return;
        StoreListsIntoModul();
    }
    if (CModul* unit = m_station.IsEmpty() ? nullptr : m_station.GetHead()) {
        const CString project = FieldText(IDC_DOC_PROJECT), cable = FieldText(IDC_DOC_CABLE_TYPE);
        // Compared before the setters run, since afterwards both sides would be equal.
        const bool changed = project != unit->GetProjectName() || cable != unit->GetCable();
        unit->SetProjectName(project);
        unit->SetCable(cable);
        if (changed) unit->SetModified();
    }
    EndDialog(IDOK);
}

void Logic::OnCancel() { EndDialog(IDCANCEL); }

}  // namespace ui
