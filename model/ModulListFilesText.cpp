// CModulList: the station text export and import and the rows of the frame description.
#include "model/AppState.h"
#include "model/BkParameter.h"
#include "model/FrameDescription.h"
#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStringIds.h"
#include "model/StationFile.h"
#include "platform/base/Trace.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

namespace ids = model::ids;

// A comm unit's code in a text record: the old general codes below 10 and 8001 to 8999.
bool IsCommUnitRecordCode(int code) { return code < 10 || (code >= 8001 && code <= 8999); }
// Comm-unit codes of the Zun line that make the import build Zun modules.
bool IsZunRecordCode(int code) { return code == 2 || (code >= 8201 && code <= 8204); }

// The file's layout against the one asked for, told by the field count of the first record
// when it is a comm unit's: a file of the other layout names that layout, else empty.
CString CheckTextLayout(const CString& buffer, char separator, int layout) {
    const int start = buffer.Find('\n') + 1;
    if (start <= 0) return CString();
    int end = buffer.Find('\r', start);
    if (end < 0) end = buffer.GetLength();
    const CString line = buffer.Mid(start, end - start);
    if (!IsCommUnitRecordCode(plat::ToInt(line)) || plat::ToInt(line) == 0) return CString();
    int fields = 0;
    for (int i = 0; i < line.GetLength(); ++i) {
        if (line[i] == separator) ++fields;
    }
    const int other = layout == 2 ? 0 : 2;
    if (fields != CModul0::GetTextRecordFieldCount(other) || fields == CModul0::GetTextRecordFieldCount(layout)) {
        return CString();
    }
    CString problem;
    problem.Format("the file has the records of layout %d, not of layout %d", other, layout);
    return problem;
}

// The number of the line at an offset of the text (the first line is 1), counted on from the
// offset asked for before.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : m_text(text) {}
    int LineAt(size_t at) {
        for (; m_counted < std::min(at, m_text.size()); ++m_counted) {
            if (m_text[m_counted] == '\n') ++m_line;
        }
        return m_line;
    }

private:
    std::string_view m_text;
    size_t m_counted = 0;
    int m_line = 1;
};

// The rest of a station text handed to the record readers a window at a time. The readers
// consume a buffer from its front; given the whole rest, every field taken and every line passed
// over would move all of it (a large file would take hours). A window holds a number of whole
// lines, and the separator behind them when the rest holds one further on, so that a reader finds
// in it what it would find in the whole rest: a line passed over is read through a window of its
// own, a record through one of up to kRecordLines lines (a family's record has a line for each
// channel at most), its first line whole and the lines behind it up to kRecordBytes in all.
class RecordWindow {
public:
    static constexpr int kRecordLines = 256;
    static constexpr size_t kRecordBytes = size_t(64) << 10;

    RecordWindow(std::string_view text, char separator)
        : m_text(text), m_lastSeparator(text.rfind(separator)), m_separator(separator) {}

    bool AtEnd() const { return m_text.size() - m_at <= 1; }
    // Passes over an empty line (CR LF alone) without a window: a reader would take nothing from
    // it and drop it.
    bool SkipEmptyLine() {
        if (m_text.substr(m_at, 2) != "\r\n") return false;
        m_at += 2;
        return true;
    }
    size_t Offset() const { return m_at; }
    CString& Open(int lines) {
        size_t end = m_at;
        for (int i = 0; i < lines && end < m_text.size(); ++i) {
            const size_t lf = m_text.find('\n', end);
            const size_t next = lf == std::string_view::npos ? m_text.size() : lf + 1;
            if (i > 0 && next - m_at > kRecordBytes) break;
            end = next;
        }
        m_length = end - m_at;
        m_window = CString(m_text.substr(m_at, m_length));
        m_marked = m_lastSeparator != std::string_view::npos && m_lastSeparator >= end;
        if (m_marked) m_window += m_separator;
        return m_window;
    }
    // Moves past what the readers took from the window; a window emptied whole (a reader
    // dropping a rest without line end) takes the whole rest with it.
    void Close() {
        if (m_window.IsEmpty()) {
            m_at = m_text.size();
            return;
        }
        const size_t left = size_t(m_window.GetLength()) - (m_marked ? 1 : 0);
        m_at += m_length - std::min(left, m_length);
    }

private:
    std::string_view m_text;
    size_t m_lastSeparator;
    char m_separator;
    size_t m_at = 0;
    size_t m_length = 0;
    bool m_marked = false;
    CString m_window;
};

// Where a station text's import stopped: what stopped it (for the trace; empty when every record
// was taken), the module's own refusal when it has one (the text to show), the file's line
// that broke (0 for none), and the line of the record each module of the list took.
struct TextImportStop {
    CString problem;
    CString message;
    int line = 0;
    std::map<const CModul*, int> recordLines;

    bool Stopped() const { return !problem.IsEmpty(); }
    // Stops at the record of `at` (0: at no line of its own).
    void At(int at, const char* format, int value = 0) {
        line = at;
        problem.Format(format, value);
    }
    // The place for the message and the trace: the line and what stopped the import there.
    CString Place() const { return line > 0 ? model::LinePlace(line) + ": " + problem : problem; }
};

// Rebuilds the list from the records of a station text (the header line first). The list holds
// its comm units only when this starts, or on the live station its I/O modules are deleted
// first (the main window drops them). On the live station (live) a redundant comm unit that
// makes way for the file's is dropped by the main window too. Every stop names the record's
// line: a record cut short by the end of the text, a type code no module is built for, a
// record beyond the most modules a station has, a value a module refused, a slot no module can
// take (named as the record has it: the module keeps its own), a record for a slot an earlier
// record fills.
TextImportStop RebuildFromText(CModulList& list, CModFile& file, CString& buffer, int layout, bool live) {
    const bool standalone = model::g_appState.Get().IsStandalone() != FALSE;
    TextImportStop stop;
    const CString whole = buffer;
    LineCounter lines(whole.View());
    // A last line without line end is a record the text lost its end of.
    const int lastEnd = whole.ReverseFind('\n');
    if (!whole.Mid(lastEnd + 1).Trim().IsEmpty()) {
        const int line = lines.LineAt(size_t(lastEnd + 1));
        stop.At(line, "the record has no line end");
        return stop;
    }
    if (live) list.DeleteIoModules();
    RecordWindow window(whole.View(), file.GetSeparator());
    file.NextLine(window.Open(1));  // the header line
    window.Close();

    bool first = true;
    BOOL zun = FALSE;
    model::SlotFill filled;  // by the line of the record that fills the slot
    while (!window.AtEnd()) {
        if (window.SkipEmptyLine()) continue;
        const int recordLine = lines.LineAt(window.Offset());
        file.ResetRanOut();
        CString& line = window.Open(1);
        const CString codeText = file.ReadString(line);
        int code = 0;
        if (!CString(codeText).Trim().IsEmpty() && !model::ParseFieldInt(codeText, code)) {
            stop.line = recordLine;
            stop.problem = "the type code \"" + model::CutForMessage(CString(codeText).Trim()) + "\" is no number";
            return stop;
        }
        if (code == 0) {
            // An empty line, or one of empty fields.
            file.NextLine(line);
            window.Close();
            continue;
        }
        // The record from its type code on.
        CString& record = window.Open(RecordWindow::kRecordLines);
        file.ReadString(record);
        const bool commUnitCode = IsCommUnitRecordCode(code);
        const bool laterCommUnit = commUnitCode && !first;
        CModul* modul = nullptr;
        POSITION pos = nullptr;
        if (first && commUnitCode) {
            if (IsZunRecordCode(code)) zun = TRUE;
            modul = list.GetCommUnit();
            if (modul != nullptr && modul->GetRedundancy() != 0) {
                // The file brings its own second comm unit, if any.
                POSITION second = list.FindIndex(1);
                if (second != nullptr && CModulList::IsCommUnit(list.GetAt(second))) {
                    list.DeleteAt(second);
                }
                static_cast<CModul0*>(modul)->SetRedundant(0);
            }
            if (modul == nullptr) modul = list.CreateModul(code, pos, zun);
        } else {
            modul = list.CreateModul(code, pos, zun);
            if (modul != nullptr && laterCommUnit) modul->SetIsRedundant(TRUE);
        }
        first = false;
        if (modul == nullptr) {
            stop.At(recordLine, "no module for type code %d", code);
            return stop;
        }
        stop.recordLines[modul] = recordLine;
        if (list.GetCount() > model::kMaxStationModules) {
            stop.At(recordLine, "more than %d modules", model::kMaxStationModules);
            return stop;
        }

        // The record's slot as it stands, for a slot the module cannot take (it keeps its own).
        CString slotProbe = record;
        file.ReadString(slotProbe);
        const CString slotText = file.ReadString(slotProbe);
        modul->ImportFromTextFile(&file, record, layout, nullptr);
        window.Close();
        // A comm unit's record after the first is the redundant unit's, whatever its own
        // redundancy field holds (a copied first record would make two primary units).
        if (laterCommUnit) modul->SetIsRedundant(TRUE);
        if (!modul->GetImportProblem().IsEmpty()) {
            stop.message = modul->GetImportProblem();
            stop.At(recordLine, "the module in slot %d refused a value", modul->GetSlot());
            return stop;
        }
        if (file.RanOut()) {
            stop.At(recordLine, "the text ends inside the record");
            return stop;
        }
        if (int slot = 0; model::ParseFieldInt(slotText, slot) && !CModul::IsValidSlot(slot)) {
            const CModul0* unit = list.GetCommUnit();
            stop.line = recordLine;
            stop.problem = model::SlotFault(*modul, slot, unit != nullptr ? unit->GetSlotCount() : CModul::kMaxSlot);
            return stop;
        }
        int other = 0;
        if (const int slot = CModulList::IsCommUnit(modul) ? -1 : filled.Take(*modul, recordLine, other); slot >= 0) {
            stop.line = recordLine;
            stop.problem.Format("the record is for slot %d, which the record in line %d fills", slot, other);
            return stop;
        }
        if (CModulList::IsCommUnit(modul) && modul->IsRedundant() && layout == 2) {
            // Layout 2 gives the redundant unit no address of its own: it is the first unit's
            // with bit 7 set.
            if (const CModul0* primary = list.GetCommUnit(); primary != nullptr && primary != modul) {
                modul->SetPcBusAddress((primary->GetPcBusAddress() & 0x7F) | 0x80);
            }
        }
        if (CModulList::IsCommUnit(modul) && (modul->GetRedundancy() != 0 || modul->IsRedundant())) {
            const int device = model::ModulCodeFromDevice(*modul);
            if (device % 100 < 3) modul->SetTyp(WORD(device + 2));  // the redundant variant (8101 -> 8103)
        }
        if (standalone) {
            modul->ClearModified();
        } else {
            modul->SetModified();
        }
    }
    return stop;
}

}  // namespace

// A redundant pair of the same type works as one: both second couplers are in use, each points
// at the other unit's first coupler, and all couplers run at the first coupler's baud rate and
// parity.
void CModulList::CoupleRedundantCommUnits() {
    CModul* first = GetHead();
    if (first == nullptr || first->GetRedundancy() == 0 || GetCount() < 2) return;
    CModul* second = GetAt(FindIndex(1));
    if (second->GetTyp() != first->GetTyp()) return;
    CBkParameter* first1 = first->GetBkParameter1();
    CBkParameter* first2 = first->GetBkParameter2();
    CBkParameter* second1 = second->GetBkParameter1();
    CBkParameter* second2 = second->GetBkParameter2();
    if (first1 == nullptr || first2 == nullptr || second1 == nullptr || second2 == nullptr) return;
    first2->SetStatus(1);
    second2->SetStatus(1);
    first2->SetBusAddress(second1->GetBusAddress());
    second2->SetBusAddress(first1->GetBusAddress());
    for (CBkParameter* coupler : {first2, second1, second2}) {
        coupler->SetBaud(first1->GetBaud());
        coupler->SetParity(first1->GetParity());
    }
}

// ---- text export ------------------------------------------------------------------------------

int CModulList::ExportToTextFile(CModFile* file, int layout) {
    if (file == nullptr) return 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        file->BeginRecord(modul->GetSlot());
        modul->ExportToTextFile(file, layout);
    }
    return 1;
}

// ---- text import ------------------------------------------------------------------------------

int CModulList::ImportFromTextFile(HWND parent, CModFile* file, CString& buffer, int setting, HRESULT* pStoreResult) {
    if (pStoreResult != nullptr) *pStoreResult = S_OK;
    if (file == nullptr) return 0;
    const int layout = (setting & 1) * 2;

    // First the whole text is read into a list of its own that starts with copies of the
    // station's comm units; only when every record was good is it read into the station.
    TextImportStop stop;
    {
        CModulList staged;
        for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
            const CModul* modul = GetNext(pos);
            POSITION at = nullptr;
            if (IsCommUnit(modul) && staged.AddModulCopy(modul, at, FALSE) == nullptr) {
                stop.problem = "the comm unit cannot be copied";
                break;
            }
        }
        CString text = buffer;
        if (!stop.Stopped()) stop.problem = CheckTextLayout(buffer, file->GetSeparator(), layout);
        if (!stop.Stopped()) stop = RebuildFromText(staged, *file, text, layout, false);
        if (!stop.Stopped()) {
            staged.SortBySlot();
            // A rule of the whole station names the line of the record that broke it.
            const model::StagedProblem broken = model::CheckStagedStation(staged);
            stop.problem = broken.what;
            const auto record = stop.recordLines.find(broken.modul);
            if (record != stop.recordLines.end()) stop.line = record->second;
        }
    }
    if (stop.Stopped()) {
        TraceMessage(5, nullptr, 0, "CModulList::ImportFromTextFile: %s, import refused\r\n", stop.Place().GetString());
        if (!stop.message.IsEmpty()) {
            // The module names the slot and the field it refused; the file and the line follow.
            MessageBox(parent, stop.message + "\n" + model::FilePlace(file->GetFilePath(), model::LinePlace(stop.line)),
                       ids::LoadText(ids::kCaptionAttention), MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
        } else {
            model::ShowErrorInFile(parent, file->GetFilePath(), stop.Place());
        }
        return 0;
    }

    stop = RebuildFromText(*this, *file, buffer, layout, true);
    if (stop.Stopped()) {
        TraceMessage(5, nullptr, 0, "CModulList::ImportFromTextFile: the station's import stopped: %s\r\n",
                     stop.Place().GetString());
    }
    // The station follows its comm unit (a comm unit built for the file sets line and address
    // of the list it is built in).
    if (const CModul0* unit = GetCommUnit()) {
        SetZun(unit->IsZun());
        SetServiceBusAddress(unit->GetPcBusAddress());
    }
    SortBySlot();
    CheckStation(parent, nullptr);
    CoupleRedundantCommUnits();
    const model::IAppState& app = model::g_appState.Get();
    if (!app.IsStandalone()) {
        const HRESULT hr = DTMWriteModifiedModules(_bstr_t(app.GetInstanceID().GetString()), 0, 0);
        if (pStoreResult != nullptr) *pStoreResult = hr;
    }
    return 1;
}

// ---- frame description -----------------------------------------------------------------------

BOOL CModulList::CreateFrameDescription(CModFile* file, int position, int layout) {
    if (file == nullptr || layout < 0 || layout > 2) return FALSE;
    POSITION pos = GetHeadPosition();
    if (pos == nullptr) return TRUE;
    // The comm unit first; a redundant second comm unit has no rows of its own.
    const int commUnitBytes = GetNextSkipRedundant(pos)->WriteFrameDescription(file, position, layout);
    if (layout != 2) position += commUnitBytes;
    int slot = 1;
    while (pos != nullptr) {
        CModul* modul = GetNext(pos);
        if (layout != 2) {
            position += modul->WriteFrameDescription(file, position, layout);
            continue;
        }
        for (; slot < modul->GetSlot(); ++slot) {
            file->WriteString(ids::LoadText(ids::kEmptySlot), TRUE);
            file->WriteString(ids::LoadText(ids::kFdEmptySlotConfig), TRUE);
            file->WriteRaw("\r\n", 2);
        }
        modul->WriteFrameDescription(file, slot, layout);
        ++slot;
    }
    return TRUE;
}
