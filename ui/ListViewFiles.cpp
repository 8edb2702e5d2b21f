// CQelRemoteDTMView: the file commands: new station, station and project files, module files,
// engineering parameters, editing and deleting, the station text export and import and the
// frame description, with the recent-file list.
#include <cerrno>
#include <cstring>

#include "app/App.h"
#include "app/Document.h"
#include "model/Channel.h"
#include "model/FrameDescription.h"
#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulStringIds.h"
#include "model/ModulTypes.h"
#include "model/Station.h"
#include "model/StationFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileIo.h"
#include "platform/base/Trace.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/WaitCursor.h"
#include "ui/CreateCommUnitDlg.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/MainMenus.h"
#include "ui/SeparatorDlg.h"
#include "ui/TreeStringIds.h"
#include "ui/VerbindungsDlg.h"

namespace {

namespace ids = model::ids;

// Texts of the file commands.
constexpr UINT IDS_NO_DEVICE_AT_SLOT = 62050;
// FilesMessage fills the placeholders of a text from its argument list, while
// CModulList::ShowMessage takes plain numbers. A text moved from one to the other needs its values
// passed in the other form.
constexpr UINT IDS_DEVICES_DISAGREE = 62051;
constexpr UINT IDS_MODUL_COUNT_DIFFERS = 62198;
constexpr UINT IDS_ACTIVATE_RUNSWAP = 62284;
constexpr UINT IDS_MULTI_CHANNEL = 62285;
constexpr UINT IDS_NOT_LOADED = 62614;
constexpr UINT IDS_STATION_NAME_REFUSED = 64900;
constexpr UINT IDS_STORE_DELETE_FAILED = 64902;
constexpr UINT IDS_TEXT_FIELD_REFUSED = 64903;
constexpr UINT IDS_TEXT_NOT_EXPORTABLE = 64923;

// Open and save dialogs share these flags. The overwrite prompt takes effect only in a save
// dialog, so the open dialogs are not disturbed by it.
constexpr DWORD kFileDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

CString Text(UINT id) { return model::LoadFileText(id); }

// A message with %1, %2 ... filled in; task-modal and in the foreground.
int FilesMessage(HWND owner, UINT textId, UINT type, UINT captionId, std::initializer_list<CString> args = {}) {
    // The vector holds bare pointers into the caller's strings, not copies. They stay valid
    // because the argument list lives until the call returns, after the message box has closed.
    std::vector<LPCTSTR> texts;
    for (const CString& arg : args) texts.push_back(arg.GetString());
    CString text;
    AfxFormatStrings(text, Text(textId), texts.data(), int(texts.size()));
    return MessageBox(owner, text, Text(captionId), type | MB_TASKMODAL | MB_SETFOREGROUND);
}

void ShowWriteFailure(const model::FileException& e) { CMirexFile::ShowWriteError(e.GetFileName(), e.GetError()); }

CString Number(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

// Builds the place of a station file inside the project. No separator is put between directory and
// name, so GetDirectory must end with one, and the station must already have a file name, which
// SaveStation sees to beforehand.
CString ProjectStationPath(const CStationList& project, const CModulList& station) {
    return project.GetDirectory() + station.GetFileName() + ".rsx";
}

// Dereferences the application object without a test, so it may be used only where that object
// surely exists. The menu helpers FilesStandalone and ObservationMode test for null themselves.
CQelRemoteDTMApp& App() { return *GetApp(); }

// What makes a station file unfit to give its modules' parameters: cut short or damaged
// (model::StationFileFault), or two module
// sections for one slot of the I/O modules (the later would overwrite the earlier's values).
// Empty when it is fit, else the place for the message.
CString EngineeringFileFault(CProfileFile& file, int count) {
    // The general file check comes first, so the slot comparison below runs only on a file whose
    // sections have passed it.
    if (CString fault = model::StationFileFault(file, count); !fault.IsEmpty()) return fault;
    model::SlotFill filled;
    for (int i = 1; i <= count; ++i) {
        const CString section = model::ModulSectionName(i);
        // A section without a device code describes no module, so it takes no slot and cannot
        // clash with another.
        if (file.GetFileInt(section, Text(ids::kKeyDevice), 0) == 0) continue;
        const int slot = file.GetFileInt(section, Text(ids::kKeySlot), 0);
        int other = 0;
        // Slots of 0 and below are not compared, so several sections may carry them. If sections 3
        // and 5 both name slot 4, section 3 takes the slot and section 5 is reported, with its own
        // number and slot 4 as the place.
        if (slot > 0 && filled.Take(slot, 1, i, other) >= 0) return model::StationFilePlace(i, slot);
    }
    return CString();
}

// The station's modules carry Runswap marks (as the file brought them, whatever the mode).
bool HoldsRunswapMarks(const CModulList& station) {
    // In Fw6 mode the answer is no whatever marks the modules hold, so DateiLaden does not offer
    // to switch Runswap on for such a station.
    if (station.IsFw6Mode()) return false;
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        if (station.GetNext(pos)->GetHeldRunswapMarks() != 0) return true;
    }
    return station.HasRunswapMarks() != FALSE;
}

// Without an application object the answer is no, which leaves the commands that depend on
// standalone operation disabled.
bool FilesStandalone() { return GetApp() != nullptr && GetApp()->IsStandalone(); }

bool ObservationMode() { return GetApp() != nullptr && (GetApp()->GetApplicationMode() & kAppModeObservation) != 0; }

}  // namespace

// ---- settings and helpers ---------------------------------------------------------------------

void CQelRemoteDTMView::ReadFileSettings() { m_recentFiles.Load(); }

// The list mode alone is not enough: an active station must exist too, because the module commands
// work on that station.
bool CQelRemoteDTMView::ListShowsModules() const {
    return m_nListMode == kModeModuls && GetActiveModulList() != nullptr;
}

bool CQelRemoteDTMView::ListShowsCommUnits() const { return m_nListMode == kModeCommUnits; }

// Collects the objects behind the selected rows, from top to bottom. The row data are bare
// pointers that the list does not own, so the result is valid only as long as the objects live,
// and an entry may be null.
std::vector<CObject*> CQelRemoteDTMView::SelectedObjects() const {
    std::vector<CObject*> objects;
    const CListCtrl& list = GetListCtrl();
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
        objects.push_back(reinterpret_cast<CObject*>(list.GetItemData(row)));
    }
    return objects;
}

// Looks at the first selected row only. If that row holds a channel the result is null, even when
// a module is selected further down.
CModul* CQelRemoteDTMView::FirstSelectedModul() const {
    const std::vector<CObject*> objects = SelectedObjects();
    if (objects.empty() || objects.front() == nullptr || !objects.front()->IsKindOf(RUNTIME_CLASS(CModul))) {
        return nullptr;
    }
    return static_cast<CModul*>(objects.front());
}

// Prefers the main window's own update. In a frame of another class the document notifies its
// views instead, and with neither at hand nothing happens.
void CQelRemoteDTMView::UpdateAllFrameViews() {
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) {
        frame->UpdateViews(0);
    } else if (CQelRemoteDTMDoc* doc = GetDocument()) {
        doc->UpdateAllViews(nullptr);
    }
}

// Selects the tree item of an object, or the root when the object is null. The views are updated
// first, so that the search runs on a tree that already knows modules just created or loaded. An
// object without an item leaves the selection as it is.
void CQelRemoteDTMView::SelectInTree(CObject* object) {
    UpdateAllFrameViews();
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    CLeftView* tree = frame != nullptr ? frame->GetLeftPane() : nullptr;
    if (tree == nullptr) return;
    CTreeCtrl& ctrl = tree->GetTreeCtrl();
    const HTREEITEM item = object != nullptr ? tree->FindItemOfObject(object) : ctrl.GetRootItem();
    if (item == nullptr) return;
    if (const HTREEITEM parent = ctrl.GetParentItem(item)) ctrl.Expand(parent, TVE_EXPAND);
    ctrl.SelectItem(item);
}

// Finds the project entry that owns a module list by comparing addresses. The result is null when
// the list is null or does not belong to this project.
CStation* CQelRemoteDTMView::StationOf(const CModulList* list) const {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr || list == nullptr) return nullptr;
    CStationList* project = doc->GetStationList();
    for (POSITION pos = project->GetHeadPosition(); pos != nullptr;) {
        CStation* station = project->GetNextStationObject(pos);
        if (station->GetModulList() == list) return station;
    }
    return nullptr;
}

// ---- save prompts ----------------------------------------------------------------------------

int CQelRemoteDTMView::QuerySaveStation(CModulList* station) {
    // A station without changes is not asked about and gives the same IDNO as a declined save.
    // Callers therefore go on with both IDNO and IDYES and stop only at 2.
    if (station == nullptr || !station->IsModified()) return IDNO;
    const int answer = FilesMessage(nullptr, ui::ids::IDS_SAVE_STATION_QUESTION, MB_YESNO | MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION);
    if (answer != IDYES) return IDNO;
    // SendMessage returns only after the save command has run, its file dialog included, so the
    // modified flag can be read on the next line. A posted message would leave the flag untouched
    // at that point.
    SendMessage(WM_COMMAND, ui::ID_FILE_SAVE_STATION);
    // The command gives no result back, so the flag tells how it ended. If the user says yes but
    // then cancels the file dialog, the station is still modified and the result is 2, which keeps
    // the caller from discarding the changes.
    return station->IsModified() ? 2 : IDYES;
}

int CQelRemoteDTMView::QuerySaveProject() {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr || !doc->GetStationList()->IsModified()) return IDNO;
    const int answer = FilesMessage(nullptr, ui::ids::IDS_TREE_SAVE_PROJECT_QUESTION, MB_YESNOCANCEL | MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION);
    // Unlike the station question this one offers Cancel, and it gives the same 2 as a save that
    // left the project modified. Callers need just one test for stopping.
    if (answer == IDCANCEL) return 2;
    if (answer != IDYES) return IDNO;
    SendMessage(WM_COMMAND, ui::ID_FILE_SAVE_PROJECT);
    return doc->GetStationList()->IsModified() ? 2 : IDYES;
}

// ---- new station -----------------------------------------------------------------------------

void CQelRemoteDTMView::OnFileNewStation() {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CCreateCommUnitDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;

    CStationList* project = doc->GetStationList();
    CModulList* station = project->AddNewStation();
    // Selects the new station before anything is put into it. It has no comm unit yet, and
    // SelectInTree shows the root when it is given no object or leaves the selection alone when
    // the object has no item.
    SelectInTree(StationOf(station));
    const ui::CommUnitChoice* choice = ui::FindCommUnitChoice(dialog.m_nSelection);
    // The chosen comm unit is created only in a station that is still empty, and the station's
    // mode flags are taken from the same choice, so that module and flags agree.
    if (station->IsEmpty() && choice != nullptr) {
        POSITION pos = nullptr;
        station->CreateModul(choice->typeCode, pos, choice->zun);
        station->SetZun(choice->zun);
        station->SetFw5Mode(choice->fw5);
        station->SetAppModeBit9(choice->fw6);
    }
    station->ClearUnsaved();
    // The menu is switched by a command sent to the frame, which is finished before the default
    // file is read.
    if (CWnd* frame = GetParentFrame()) frame->SendMessage(WM_COMMAND, ui::ID_SHOW_MODUL_DATA_MENU);

    station->LoadDefaultFile();
    station->CheckStation(m_hWnd, nullptr);
    station->InitializeModbusMappingAll();
    // The address is assigned before the edit dialog opens below, so a new station already has a
    // service bus address of its own when the user first sees its data.
    project->AssignFreeServiceBusAddress(station);

    if (CModul0* unit = station->GetCommUnit()) {
        UpdateAllFrameViews();
        unit->EditModulData(this, this, station, nullptr, nullptr, IDOK);
        // The dialog may have changed the comm unit's PC bus address, so the station's unit
        // address is taken over from it after the dialog, not before.
        station->SetUnitAddress(unit->GetPcBusAddress());
    }
    station->CheckStation(m_hWnd, nullptr);
    // Setting the station up is not a change by the user. With the flag cleared, QuerySaveStation
    // does not ask about a station that has only just been created.
    station->ClearModified();
    SelectInTree(station->GetCommUnit());
}

// ---- station files ---------------------------------------------------------------------------

void CQelRemoteDTMView::OnUpdateFileOpenStation(CCmdUI* pCmdUI) {
    // The tree shows a module (the comm unit included) or a channel, not its root.
    const CLeftView* tree = GetLeftView();
    const CObject* object = tree != nullptr ? tree->GetSelectedObject() : nullptr;
    const bool modulOrChannel =
        object != nullptr && (object->IsKindOf(RUNTIME_CLASS(CModul)) || object->IsKindOf(RUNTIME_CLASS(CChannel)));
    CModulList* station = GetActiveModulList();
    // The file would replace the station's modules, so a station that is not offline blocks the
    // command. With no active station this last condition is passed over and the selected object
    // decides.
    pCmdUI->Enable(FilesStandalone() && !ObservationMode() && modulOrChannel &&
                   (station == nullptr || station->GetOnlineState() == CModulList::kOffline));
}

void CQelRemoteDTMView::OnUpdateFileSaveStation(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FilesStandalone() && !ObservationMode() && GetActiveModulList() != nullptr);
}

void CQelRemoteDTMView::OnFileOpenStation() {
    CModulList* station = GetActiveModulList();
    BYTE unitAddress = 0;
    if (station != nullptr) {
        station->SetConfigChanged();
        if (!station->IsEmpty()) {
            // The address of the station about to be replaced is kept and set again after the
            // load. For an empty station it stays 0, which DateiLaden takes as no address to
            // restore.
            unitAddress = BYTE(station->GetUnitAddress());
            if (QuerySaveStation(station) == 2) return;
        }
    }
    CFileDialog dialog(TRUE, "rsx", "*.rsx", kFileDialogFlags, Text(ids::kFilterStationFiles), this);
    if (dialog.DoModal() != IDOK) return;
    OpenStationFile(dialog.GetPathName(), unitAddress);
}

BOOL CQelRemoteDTMView::OpenStationFile(const CString& path, BYTE unitAddress) {
    // The station the file goes into: while its modules are replaced the tree may select another
    // item, so it is taken before.
    CModulList* station = GetActiveModulList();
    const BOOL loaded = DateiLaden(path, unitAddress);
    // A file that could not be loaded is taken off the recent list, even if it was there before.
    NoteRecentFile(path, loaded);
    // The old selection may have pointed to a module that the load replaced, so the comm unit is
    // fetched anew from the station.
    SelectInTree(station != nullptr ? station->GetCommUnit() : nullptr);
    return loaded;
}

// Loads a file into a new station. DateiLaden always works on the active station, so the new one
// has to be created, given a comm unit and selected in the tree before the call. The result is
// null when the file cannot be loaded.
CModulList* CQelRemoteDTMView::LoadStationIntoProject(const CString& path) {
    CStationList* project = GetDocument()->GetStationList();
    CModulList* list = project->AddNewStation();
    // The project entry is looked up now because DeleteStationObject needs it, not the module
    // list, should the load fail.
    CStation* station = StationOf(list);
    list->SetFileName(model::PathTitle(path));
    POSITION pos = nullptr;
    list->CreateModul(8103, pos, FALSE);  // a placeholder until the file is read
    SelectInTree(list->GetCommUnit());
    // The address 0 leaves the station with the address the load gives it, since no earlier
    // station is being replaced here.
    if (DateiLaden(path, 0)) return list;
    // The station of a file that cannot be loaded leaves the project.
    SelectInTree(nullptr);
    // The module list goes with its station, so it must not be used after this line and null is
    // returned instead.
    project->DeleteStationObject(station);
    return nullptr;
}

// Loads a station file into the active station and brings the view's settings and the
// application's options into line with it. The caller must have selected the target station. A
// unitAddress other than 0 replaces the unit address after the load.
BOOL CQelRemoteDTMView::DateiLaden(const CString& path, BYTE unitAddress) {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) {
        FilesMessage(nullptr, IDS_NOT_LOADED, MB_OK | MB_ICONERROR, ui::ids::IDS_CAPTION_ERROR);
        return FALSE;
    }
    // While the modules are replaced the tree selects the station itself; a failed load gives
    // the selection back.
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    CLeftView* tree = frame != nullptr ? frame->GetLeftPane() : nullptr;
    // Remembered before the selection moves to the comm unit. It is used again only when the load
    // fails; after a success the caller chooses what to select.
    CObject* selected = tree != nullptr ? tree->GetSelectedObject() : nullptr;
    if (tree != nullptr) {
        if (const HTREEITEM item = tree->FindItemOfObject(station->GetCommUnit())) tree->GetTreeCtrl().SelectItem(item);
    }

    CWaitCursor wait;
    TraceMessage(5, nullptr, 0, "CQelRemoteDTMView::DateiLaden Name = %s\r\n", path.GetString());
    const BOOL result = station->LoadStationFile(path, m_hWnd);
    if (result) {
        CModul0* unit = station->GetCommUnit();
        unit->SetTyp(unit->GetTyp());
        SetZun(unit->IsZun());
        SetRedundancy(unit->GetRedundancy());
        // This has to follow the load, which would otherwise have the last word on the address.
        if (unitAddress != 0) station->SetUnitAddress(unitAddress);
        station->SetServiceBusAddress(unit->GetPcBusAddress());
        if (unit->GetRedundancy() != 0) {
            // A redundant pair of the old codes (x01, x02) runs as its redundant variant.
            const int code = model::ModulCodeFromDevice(*unit);
            // The last two digits of the code decide. A code ending in 01 becomes one ending in 03
            // and 02 becomes 04, while a code that already ends in 03 or higher is left alone, so
            // loading a converted station again does not shift it twice.
            if (code % 100 < 3) {
                POSITION pos = station->GetHeadPosition();
                // The pair is taken to be the first two modules of the list, and both get the same
                // code. The test of pos ends the loop early in a station with a single module.
                for (int i = 0; i < 2 && pos != nullptr; ++i) station->GetNext(pos)->SetTyp(WORD(code + 2));
            }
        }
        CQelRemoteDTMApp* app = GetApp();
        // The question stands last in the condition, so it appears only when the station holds
        // marks and Runswap is off. If the user says no, the station stays loaded and the option
        // stays off.
        if (app != nullptr && HoldsRunswapMarks(*station) && !app->IsRunswapEnabled() &&
            FilesMessage(nullptr, IDS_ACTIVATE_RUNSWAP, MB_YESNO | MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION) == IDYES) {
            app->SetRunswapEnabled(TRUE);
        }
        // This message has only an OK button: multi-channel support is switched on in any case,
        // and the user is merely told. In Fw5 mode neither happens.
        if (app != nullptr && station->HasBinMultiChannelModul() && !station->IsFw5Mode()) {
            FilesMessage(nullptr, IDS_MULTI_CHANNEL, MB_OK | MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION);
            app->SetMultiChannelSupport(TRUE);
        }
    } else if (tree != nullptr && selected != nullptr) {
        // The selected object is looked up again and not reached through a stored item handle, so
        // nothing is selected if its item has gone.
        if (const HTREEITEM item = tree->FindItemOfObject(selected)) tree->GetTreeCtrl().SelectItem(item);
    }
    // The limits and the station check are worked out after a failed load as well, for whatever
    // the station holds then.
    station->SetPowerLimits(-1);
    station->CheckStation(m_hWnd, nullptr);
    return result;
}

void CQelRemoteDTMView::OnFileSaveStation() { SaveStation(GetActiveModulList(), FALSE); }

// Saves in one of two ways. Within a project the path follows from the project directory and the
// station's name, with no dialog and no entry in the recent list; otherwise the user picks the
// path.
BOOL CQelRemoteDTMView::SaveStation(CModulList* station, BOOL fromProject) {
    if (station == nullptr) return FALSE;
    if (fromProject) {
        CQelRemoteDTMDoc* doc = GetDocument();
        if (doc == nullptr) return FALSE;
        CStationList* project = doc->GetStationList();
        // A station without a name gets one from the project and keeps it, so later saves write to
        // the same file.
        if (station->GetFileName().IsEmpty()) station->SetFileName(project->GetStationFileTitle(station));
        CWaitCursor wait;
        return station->SaveStationFile(ProjectStationPath(*project, *station));
    }
    const CString proposed = station->GetFileName().IsEmpty() ? CString("*.rsx") : station->GetFileName();
    CFileDialog dialog(FALSE, "rsx", proposed, kFileDialogFlags, Text(ids::kFilterStationFiles), this);
    // Cancelling is not reported as an error, so TRUE does not prove that a file was written.
    // QuerySaveStation tests the modified flag for this reason.
    if (dialog.DoModal() != IDOK) return TRUE;
    CWaitCursor wait;
    if (!station->SaveStationFile(dialog.GetPathName())) return FALSE;
    // Only a path that was really written enters the recent list.
    m_recentFiles.Add(dialog.GetPathName());
    UpdateAllFrameViews();
    return TRUE;
}

// ---- projects --------------------------------------------------------------------------------

void CQelRemoteDTMView::OnFileLoadProject() {
    // The question comes before the file dialog, and the open project is closed only after a file
    // has been chosen. Cancelling either of them leaves the project in place.
    if (QuerySaveProject() == 2) return;
    CFileDialog dialog(TRUE, "prj", "*.prj", kFileDialogFlags, Text(ids::kFilterProjectFiles), this);
    if (dialog.DoModal() != IDOK) return;
    CloseProject();
    CStationList* project = GetDocument()->GetStationList();
    // Name and path are set before the file is read, because LoadProject clears them again when
    // the file turns out to be no project.
    project->SetProjectName(dialog.GetFileTitle());
    project->SetProjectPath(dialog.GetPathName());
    NoteRecentFile(dialog.GetPathName(), LoadProject(dialog.GetPathName()));
    SelectInTree(nullptr);
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->UpdateViews(kUpdateViewsSelectFirstStation);
}

void CQelRemoteDTMView::CloseProject() {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CStationList* project = doc->GetStationList();
    if (project->IsEmpty()) return;
    // Tree selection and list rows are let go before the stations are destroyed. The rows hold
    // bare pointers to modules and channels, which would otherwise dangle while the project is
    // emptied.
    SelectInTree(nullptr);
    GetListCtrl().DeleteAllItems();
    project->DeleteAll();  // tells the main window of each station before it goes
}

// Reads a project file and loads its stations one after another. FALSE means the project file
// itself could not be used. Stations that are refused, missing or damaged are reported or left
// out, and the result is still TRUE.
BOOL CQelRemoteDTMView::LoadProject(const CString& path) {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return FALSE;
    CStationList* project = doc->GetStationList();
    CWaitCursor wait;
    // A file that is no project leaves the project without a name: a save asks for one and
    // does not overwrite that file.
    const auto refuse = [project] {
        project->SetProjectName(CString());
        project->SetProjectPath(CString());
        return FALSE;
    };
    {
        // The probe has a block of its own, so it is gone before ReadProjectFile opens the same
        // path.
        model::ScopedProfileFile probe(path);
        if (!probe.File().LoadFile()) {
            CMirexFile::ShowOpenFailure(path);
            return refuse();
        }
    }
    CStringArray files;
    CStringArray refused;
    CString place;
    if (!project->ReadProjectFile(path, files, &refused, &place)) {
        model::ShowErrorInFile(nullptr, path, place);
        return refuse();
    }
    // A refused station name does not stop the load; each is told in a message and the remaining
    // stations follow.
    for (int i = 0; i < refused.GetSize(); ++i) {
        FilesMessage(nullptr, IDS_STATION_NAME_REFUSED, MB_OK | MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION, {refused[i]});
    }
    // The station files that cannot be opened are named in one message, not one each, each
    // with the system's reason.
    CStringArray missing;
    for (int i = 0; i < files.GetSize(); ++i) {
        // The files are tried before any station is created, so a missing file does not put a
        // placeholder station into the project first.
        model::ScopedProfileFile probe(files[i]);
        if (probe.File().LoadFile()) continue;
        missing.Add(probe.File().GetFileName());
        // The step back makes up for the loop's increment, as the next name moves into the freed
        // place. With three files and the second missing, index 1 is removed, i falls to 0 and
        // rises to 1 again, where the third file now stands.
        files.RemoveAt(i--);
    }
    if (missing.GetSize() == 1) CMirexFile::ShowOpenFailure(missing[0]);
    if (missing.GetSize() > 1) {
        CString list;
        for (int i = 0; i < missing.GetSize(); ++i) {
            list += "\n" + missing[i] + " (" + CMirexFile::OpenFailureText(missing[i]) + ")";
        }
        ShowNotOpened(list + "\n");
    }
    // The results are not looked at: a station that fails here has already been taken out of the
    // project by LoadStationIntoProject, and the next file is tried.
    for (int i = 0; i < files.GetSize(); ++i) LoadStationIntoProject(files[i]);
    return TRUE;
}

// Shows the text for a file that could not be opened. That text serves as the format, so it must
// hold exactly one string placeholder. LoadProject passes a whole list of names here instead of a
// single path.
void CQelRemoteDTMView::ShowNotOpened(const CString& path) {
    CString message;
    message.Format(Text(ids::kFileNotOpened).GetString(), path.GetString());
    ::MessageBox(m_hWnd, message, Text(ui::ids::IDS_CAPTION_ERROR), MB_OK | MB_ICONERROR);
}

void CQelRemoteDTMView::OnFileSaveProject() {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CStationList* project = doc->GetStationList();
    // Stations that fail the check end the command before the dialog opens, so no file is touched.
    if (!project->CheckStations()) return;
    const CString proposed = project->GetProjectName().IsEmpty() ? CString("*.prj") : project->GetProjectName();
    CFileDialog dialog(FALSE, "prj", proposed, kFileDialogFlags, Text(ids::kFilterProjectFiles), this);
    if (dialog.DoModal() != IDOK) return;
    SaveProjectAs(dialog.GetPathName());
}

BOOL CQelRemoteDTMView::SaveProjectAs(const CString& path) {
    CStationList* project = GetDocument()->GetStationList();
    CWaitCursor wait;
    // Every station is written under its project name; the first failure ends the save and
    // leaves the flags as they were.
    const BOOL saved = project->SaveProject(path);
    // After a failure the path is not added to the recent list, but the views are still updated,
    // since stations may have been given file names by then.
    if (saved) m_recentFiles.Add(path);
    UpdateAllFrameViews();
    return saved;
}

// ---- editing ---------------------------------------------------------------------------------

void CQelRemoteDTMView::OnFileEditStation() {
    CModulList* station = GetActiveModulList();
    CQelRemoteDTMDoc* doc = GetDocument();
    if (station == nullptr || doc == nullptr) return;
    // The dialog works on the live station and marks it configuration-changed itself.
    CVerbindungsDlg dialog(this, doc, station);
    if (dialog.DoModal() == IDOK) Invalidate();
    // These steps also run when the dialog was cancelled. It works on the live station, so modules
    // may have changed by then, and sorting, checks and Modbus mapping must match what the station
    // holds now.
    station->SortBySlot();
    station->CheckStation(m_hWnd, nullptr);
    station->InitializeModbusMappingAll();
    UpdateAllFrameViews();
}

// Edits the comm unit of the active station. Without one, as when the tree's root is selected, the
// station is found through the first selected module instead.
void CQelRemoteDTMView::OnFileEditCommUnit() {
    CModulList* station = GetActiveModulList();
    if (station != nullptr) {
        CModul0* unit = station->GetCommUnit();
        if (unit != nullptr) {
            CListCtrl& list = GetListCtrl();
            // The other rows are deselected first, so that row 0 is left as the single selected
            // row behind the dialog.
            for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
                list.SetItemState(row, 0, LVIS_SELECTED);
            }
            if (list.GetItemCount() > 0) list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            unit->EditModulData(this, this, station, nullptr, nullptr, IDOK);
        }
    } else if (CModul* modul = FirstSelectedModul()) {
        CModulList* owner = GetDocument()->GetStationList()->FindModulListOfModul(modul);
        if (owner != nullptr && owner->GetCommUnit() != nullptr) {
            owner->GetCommUnit()->EditModulData(this, this, owner, nullptr, nullptr, IDOK);
        }
    }
    UpdateAllFrameViews();
}

void CQelRemoteDTMView::OnUpdateFileEditModul(CCmdUI* pCmdUI) {
    const std::vector<CObject*> objects = SelectedObjects();
    // Only the first selected row decides. A channel enables the command as well, although
    // OnFileEditModul then does nothing.
    pCmdUI->Enable(!objects.empty() && objects.front() != nullptr &&
                   (objects.front()->IsKindOf(RUNTIME_CLASS(CModul)) || objects.front()->IsKindOf(RUNTIME_CLASS(CChannel))));
}

void CQelRemoteDTMView::OnFileEditModul() {
    CModul* modul = FirstSelectedModul();
    if (modul == nullptr) return;  // a channel row changes nothing
    CStationList* project = GetDocument()->GetStationList();
    CModulList* station = nullptr;
    if (CModulList::IsCommUnit(modul)) {
        // A comm unit can be picked from the list of all stations, where no station is active, so
        // its station is searched in the project.
        station = project->FindModulListOfModul(modul);
        if (station != nullptr) modul->EditModulData(this, this, station, nullptr, nullptr, IDOK);
    } else {
        station = GetActiveModulList();
        // The state is taken before the dialog, because EditModulData changes the module in place
        // and afterwards there would be nothing left to compare with.
        const model::ModulCfgState before = model::CfgStateOfModul(*modul);
        modul->EditModulData(this, this, station, modul, nullptr, IDOK);
        // The configuration is written only outside standalone operation, and only when the edit
        // changed something it depends on.
        if (station != nullptr && !FilesStandalone() && model::CfgDataMustFollow(before, *modul)) {
            CWaitCursor wait;
            station->DTMWriteCfgData();
        }
    }
    // The dialog may have changed the slot, and the list is kept in slot order.
    if (station != nullptr) station->SortBySlot();
    UpdateAllFrameViews();
}

// ---- deleting --------------------------------------------------------------------------------

void CQelRemoteDTMView::OnUpdateFileDelete(CCmdUI* pCmdUI) {
    // Never without an active station (the tree's root selected: the list shows every comm unit,
    // online ones too), nor for a station that is not offline.
    CModulList* station = GetActiveModulList();
    const std::vector<CObject*> objects = SelectedObjects();
    if (objects.empty() || station == nullptr || station->GetOnlineState() != CModulList::kOffline) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // Standalone there is no store to consider, so it is enough that the list shows modules or
    // comm units.
    if (FilesStandalone()) {
        pCmdUI->Enable(ListShowsModules() || ListShowsCommUnits());
        return;
    }
    bool enable = ListShowsModules() && (GetApp()->GetFdtApplication() & 0x02) != 0 && station->GetDataLocked() == 0;
    for (CObject* object : objects) {
        // One locked module among the selected rows disables the command for the whole selection,
        // so a delete is not carried out in part because of a lock.
        if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CModul)) && static_cast<CModul*>(object)->GetDataLocked() != 0) {
            enable = false;
        }
    }
    pCmdUI->Enable(enable);
}

void CQelRemoteDTMView::OnFileDelete() {
    if (FilesMessage(nullptr, ui::ids::IDS_TREE_DELETE_QUESTION, MB_YESNO | MB_ICONQUESTION, ui::ids::IDS_CAPTION_ATTENTION) != IDYES) return;
    // The selection is copied before the first delete, because rows disappear from the list while
    // the loop runs.
    const std::vector<CObject*> objects = SelectedObjects();
    CQelRemoteDTMApp& app = App();
    CStationList* project = GetDocument()->GetStationList();
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());

    if (CModulList* station = GetActiveModulList()) {
        const _bstr_t instanceId(app.GetInstanceID().GetString());
        // The objects are taken from the bottom row upwards.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (*it == nullptr || !(*it)->IsKindOf(RUNTIME_CLASS(CModul))) continue;
            auto* modul = static_cast<CModul*>(*it);
            POSITION pos = station->Find(modul);
            // A module that is not in the active station's list is passed over, as there is no
            // position to delete.
            if (pos == nullptr) continue;
            // The insert marks sit above the low byte of the status: 0x0100 shifted by eight gives
            // 1 and counts as marked, while 0x0001 gives 0 and does not.
            const bool insertMarked = (modul->GetRunswapStatus() >> 8) != 0;
            // The module really goes when Runswap is off, when it carries an insert mark itself,
            // or in Fw6 mode. Otherwise it is only marked for deletion and remains in the station.
            if (!app.IsRunswapEnabled() || insertMarked || station->IsFw6Mode()) {
                if (!app.IsStandalone()) {
                    CWaitCursor wait;
                    // The store comes first and the station second. If the station's copy went
                    // first, a failed store call would leave a module in the store that the user
                    // could no longer see.
                    const HRESULT hr = modul->DTMDeleteModulOrWriteBack(instanceId, app.GetFdtContext());
                    if (FAILED(hr)) {
                        // The store still holds the module: it stays in the station.
                        CString code;
                        code.Format("0x%08X", unsigned(hr));
                        FilesMessage(nullptr, IDS_STORE_DELETE_FAILED, MB_OK | MB_ICONERROR, ui::ids::IDS_CAPTION_ERROR,
                                {Number(modul->GetSlot()), code});
                        continue;
                    }
                }
                station->DeleteAt(pos);  // the views drop its item and row first
                station->SetUnsaved();
                station->CheckStation(m_hWnd, nullptr);
            } else {
                // The module stays in the list with its delete mark, so its row is refreshed below
                // and not removed.
                modul->SetRunswapDeleteBit(1, 0);
                station->SetUnsaved();
                if (!app.IsStandalone()) {
                    CWaitCursor wait;
                    modul->DTMDeleteModulFromDatabase(instanceId, app.GetFdtContext(), 1);
                    modul->DTMWriteRunswapParamInDatabase(instanceId, app.GetFdtContext(), 0);
                }
                if (frame != nullptr) frame->ModulChanged(modul);
            }
        }
        if (!app.IsStandalone()) {
            CWaitCursor wait;
            // Written once after the loop, so one call covers the whole selection.
            station->DTMWriteCfgData();
        }
    } else if (ListShowsCommUnits()) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (*it == nullptr || !(*it)->IsKindOf(RUNTIME_CLASS(CModul))) continue;
            // Here the list shows comm units, and deleting one removes its whole station from the
            // project. A module whose station cannot be found is skipped.
            CStation* station = project->FindStationOfModul(static_cast<CModul*>(*it));
            if (station == nullptr) continue;
            // The station's tree item and list row go before the station is destroyed.
            DeleteItemOfObject(*it);
            project->DeleteStationObject(station);
            project->SetModified();
        }
    }
    UpdateAllFrameViews();
}

// ---- module files ----------------------------------------------------------------------------

void CQelRemoteDTMView::OnUpdateFileModulFile(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FilesStandalone() && ListShowsModules() && FirstSelectedModul() != nullptr);
}

void CQelRemoteDTMView::OnFileOpenModul() {
    CModul* modul = FirstSelectedModul();
    CModulList* station = GetActiveModulList();
    if (modul == nullptr || station == nullptr) return;
    // The module type decides the extension and the proposed file name, so the dialog offers files
    // that suit the selected module.
    const CModulFileInfo info = GetModulFileInfo(modul->GetTyp());
    CFileDialog dialog(TRUE, info.m_strDefExt, info.m_strFileName, kFileDialogFlags, nullptr, this);
    if (dialog.DoModal() == IDOK) {
        model::ScopedProfileFile scoped(dialog.GetPathName());
        CString section;
        // The check tests the file against the module's type and also hands back the section to
        // read. If it fails, the module and the station's flags are left untouched.
        if (model::CheckModulFile(scoped.File(), modul->GetTyp(), nullptr, &section)) {
            station->SetConfigChanged();
            CWaitCursor wait;
            // Only the section name is passed on, so the values come from the file that the scoped
            // object holds open. It must stay in scope until the load is done.
            model::LoadModulFileKeepingPlace(*modul, section);
            modul->ClearModified();
            station->SortBySlot();
        }
    }
    UpdateAllFrameViews();
}

void CQelRemoteDTMView::OnFileSaveModul() {
    CModul* modul = FirstSelectedModul();
    if (modul == nullptr) return;
    const CModulFileInfo info = GetModulFileInfo(modul->GetTyp());
    CFileDialog dialog(FALSE, info.m_strDefExt, info.m_strFileName, kFileDialogFlags, nullptr, this);
    if (dialog.DoModal() != IDOK) return;
    CWaitCursor wait;
    model::ScopedProfileFile scoped(dialog.GetPathName());
    // This puts the values into the scoped profile file; the file on disk is written by SaveFile
    // below.
    modul->SaveCommonToStationFile(info.m_strSection);
    // The module counts as saved only when the file was written.
    if (scoped.File().SaveFile()) modul->ClearModified();
}

// ---- engineering parameters ------------------------------------------------------------------

void CQelRemoteDTMView::OnUpdateFileLoadEngineeringParameters(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FilesStandalone() && !ObservationMode() && ListShowsModules());
}

void CQelRemoteDTMView::OnFileLoadEngineeringParameters() { LoadEngineeringParameters(GetActiveModulList()); }

// Takes over parameters from a station file into modules that already exist. No module is created,
// removed or moved: a section is used only if its slot and device code match a module of the
// station.
void CQelRemoteDTMView::LoadEngineeringParameters(CModulList* station) {
    if (station == nullptr) return;
    const CString info = Text(ids::kSectionInformation);
    CString path;
    CString title;
    int count = 0;
    // The dialog comes back after each unusable file, and also when the user declines a different
    // module count. The loop ends with an accepted file or a cancelled dialog.
    for (;;) {
        CFileDialog dialog(TRUE, "rsx", "*.rsx", kFileDialogFlags, Text(ids::kFilterStationFiles), this);
        if (dialog.DoModal() != IDOK) return;
        CWaitCursor wait;
        model::ScopedProfileFile scoped(dialog.GetPathName());
        // A missing count reads as 0 and is refused below, so a file that is no station file does
        // not get any further.
        count = scoped.File().GetFileInt(info, Text(ids::kKeyNumberOfModules), 0);
        if (count <= 0 || count > model::kMaxStationModules) {
            CModulList::ShowMessage(nullptr, ids::kErrorInFile, MB_OK, MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION, 0, 0, 0);
            continue;
        }
        if (const CString fault = EngineeringFileFault(scoped.File(), count); !fault.IsEmpty()) {
            model::ShowErrorInFile(nullptr, scoped.File().GetFileName(), fault);
            continue;
        }
        // Equal counts are accepted without a question. With 10 sections for a station of 12
        // modules the user is asked, and after a yes the two modules without a section keep their
        // values.
        if (count == int(station->GetCount()) ||
            CModulList::ShowMessage(nullptr, IDS_MODUL_COUNT_DIFFERS, MB_YESNO, MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION, 0,
                                    0, 0) == IDYES) {
            path = dialog.GetPathName();
            title = dialog.GetFileTitle();
            // A last section that may be cut at a line end: its keys that take their defaults are told.
            const CString defaulted = model::StationFileDefaultedKeys(scoped.File(), count);
            if (!defaulted.IsEmpty()) model::ShowDefaultedKeys(nullptr, scoped.File().GetFileName(), defaulted);
            break;
        }
    }
    CWaitCursor wait;
    // The file is opened again because the scoped object of the loop ended with its last pass. The
    // modules below read from this one.
    model::ScopedProfileFile scoped(path);
    CProfileFile& file = scoped.File();
    for (int i = 1; i <= count; ++i) {
        const CString section = model::ModulSectionName(i);
        const int slot = file.GetFileInt(section, Text(ids::kKeySlot), 0);
        const int device = file.GetFileInt(section, Text(ids::kKeyDevice), 0);
        CModul* modul = nullptr;
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr && modul == nullptr;) {
            CModul* candidate = station->GetNext(pos);
            // The first module with the slot is taken and ends the search.
            if (candidate->GetSlot() == slot) modul = candidate;
        }
        if (modul == nullptr) {
            CModulList::ShowMessage(nullptr, IDS_NO_DEVICE_AT_SLOT, MB_OK, MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION, 0, slot,
                                    0);
        } else if (model::ModulCodeFromDevice(*modul) == device) {
            // The device codes agree, so the section's values fit this kind of module. With
            // another device in the slot the values are not loaded and the user is told the slot
            // and the code from the file.
            modul->LoadCommonFromStationFile(section, 1);
        } else {
            CModulList::ShowMessage(nullptr, IDS_DEVICES_DISAGREE, MB_OK, MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION, 0, slot,
                                    device);
        }
    }
    // The station takes the title of the file it was fed from, which SaveStation then proposes as
    // its file name.
    station->SetFileName(title);
    UpdateAllFrameViews();
}

// ---- station text export and import ----------------------------------------------------------

CModulList* CQelRemoteDTMView::ChooseExportSeparator(int& separator) {
    CModulList* station = GetActiveModulList();
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (station == nullptr || frame == nullptr) return nullptr;
    // The dialog edits a copy, so a separator chosen for an export does not change the one the
    // main window keeps. The import hands over the window's own value instead.
    separator = *frame->GetSeparator();
    CSeparatorDlg separatorDialog(this, &separator);
    return separatorDialog.DoModal() == IDOK ? station : nullptr;
}

void CQelRemoteDTMView::OnFileExportStation() {
    int separator = 0;
    CModulList* station = ChooseExportSeparator(separator);
    if (station == nullptr) return;
    CFileDialog dialog(FALSE, "txt", "*.txt", kFileDialogFlags, Text(ids::kFilterTextFiles), this);
    if (dialog.DoModal() != IDOK) return;
    CWaitCursor wait;
    try {
        // The low bit of the setting selects option value 2 for the export, and any other setting
        // gives 0.
        model::ExportStationText(*station, dialog.GetPathName(), char(separator), (m_bEnableDpFrame & 1) != 0 ? 2 : 0);
    } catch (const model::TextFieldException& e) {
        // One exception covers two cases. A character other than 0 is one the text file cannot
        // hold, and it is shown with its code point name; 0 means that the field's text as a whole
        // was refused.
        if (const char32_t refused = e.GetUnwritable(); refused != 0) {
            FilesMessage(nullptr, IDS_TEXT_NOT_EXPORTABLE, MB_OK | MB_ICONERROR, ui::ids::IDS_CAPTION_ERROR,
                    {model::CutForMessage(e.GetText()), Number(e.GetSlot()), Number(e.GetField()),
                     CString(plat::Utf8Of(refused)), CString(plat::CodePointName(refused))});
        } else {
            FilesMessage(nullptr, IDS_TEXT_FIELD_REFUSED, MB_OK | MB_ICONERROR, ui::ids::IDS_CAPTION_ERROR,
                    {e.GetText(), Number(e.GetSlot()), Number(e.GetField())});
        }
    } catch (const model::FileException& e) {
        ShowWriteFailure(e);
    }
}

void CQelRemoteDTMView::OnFileImportStation() {
    CModulList* station = GetActiveModulList();
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (station == nullptr || frame == nullptr) return;
    // An empty or unchanged station has nothing to lose, so the question is left out. Answering no
    // goes on and gives up the changes.
    if (!station->IsEmpty() && station->IsModified() &&
        FilesMessage(nullptr, ui::ids::IDS_SAVE_STATION_QUESTION, MB_YESNO | MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION) == IDYES) {
        SendMessage(WM_COMMAND, ui::ID_FILE_SAVE_STATION);
        // Still modified after the save command means it was cancelled or failed, so the import
        // stops before it replaces anything.
        if (station->IsModified()) return;
    }
    // The dialog writes straight into the main window's separator. ImportStation reads it from
    // there, and it also stays as the proposal for the next export.
    CSeparatorDlg separatorDialog(this, frame->GetSeparator());
    if (separatorDialog.DoModal() != IDOK) return;
    CFileDialog dialog(TRUE, "txt", "*.txt", kFileDialogFlags, Text(ids::kFilterTextFiles), this);
    if (dialog.DoModal() != IDOK) return;
    station->SetConfigChanged();
    if (SUCCEEDED(ImportStation(dialog.GetPathName()))) {
        // The station now holds the text file's modules, which no station file holds yet.
        station->SetUnsaved();
        station->SetFileName(dialog.GetFileTitle());
        SelectInTree(station->GetCommUnit());
    }
}

// Imports a text file into the active station, using the separator kept in the main window. An
// empty path counts as success and changes nothing; a missing station or main window gives E_FAIL.
HRESULT CQelRemoteDTMView::ImportStation(const CString& path) {
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (path.IsEmpty()) return S_OK;
    CModulList* station = GetActiveModulList();
    if (station == nullptr || frame == nullptr) return E_FAIL;
    HRESULT result = E_FAIL;
    {
        CWaitCursor wait;
        result = model::ImportStationText(*station, m_hWnd, path, char(*frame->GetSeparator()), m_bEnableDpFrame);
        if (SUCCEEDED(result)) {
            // The import may have brought another comm unit, so the view's settings are taken from
            // the new one, as after loading a station file.
            if (const CModul0* unit = station->GetCommUnit()) {
                SetZun(unit->IsZun());
                SetRedundancy(unit->GetRedundancy());
            }
        }
    }
    UpdateAllFrameViews();
    return result;
}

// ---- frame description -----------------------------------------------------------------------

void CQelRemoteDTMView::OnFileCreateFrameDescription() {
    int separator = 0;
    CModulList* station = ChooseExportSeparator(separator);
    if (station == nullptr) return;
    const CString extension = Text(model::ids::kFdCsvExtension);
    // The extension appears three times in the filter. If it were csv, the result would be "csv
    // (*.csv)|*.csv||", where the two bars at the end close the list.
    const CString filter = extension + " (*." + extension + ")|*." + extension + "||";
    CFileDialog dialog(FALSE, extension, "*." + extension, kFileDialogFlags, filter, this);
    if (dialog.DoModal() != IDOK) return;
    CWaitCursor wait;
    try {
        model::WriteFrameDescriptionFiles(*station, dialog.GetPathName(), char(separator));
    } catch (const model::FileException& e) {
        ShowWriteFailure(e);
    }
}

// ---- recent files ----------------------------------------------------------------------------

void CQelRemoteDTMView::OnUpdateFileRecent(CCmdUI* pCmdUI) {
    // The command ids of the recent entries follow one another, so the distance from the first id
    // is the index in the list.
    const int index = int(pCmdUI->m_nID - ui::ID_FILE_MRU_FIRST);
    // Menu places beyond the stored files have no path to show and stay disabled.
    if (index >= m_recentFiles.GetCount()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->SetText(m_recentFiles.MenuText(index));
    // An entry follows the rule of the command it stands for as the menu shows it (the active
    // view's): a station file that of Open station file, a project that of Load project.
    UINT standsFor = 0;
    switch (ui::DocumentKindOf(m_recentFiles.Get(index))) {
        case ui::DocumentKind::kStation: standsFor = ui::ID_FILE_OPEN_STATION; break;
        case ui::DocumentKind::kProject: standsFor = ui::ID_FILE_LOAD_PROJECT; break;
        case ui::DocumentKind::kOther: break;
    }
    CFrameWnd* frame = GetParentFrame();
    if (standsFor != 0 && frame != nullptr) {
        // Asking the frame for the state of the other command keeps the rule in one place: a
        // change to its update handler applies to the recent entries as well.
        pCmdUI->Enable(plat::QueryCommandState(frame, standsFor).enabled);
    } else {
        pCmdUI->Enable(FilesStandalone() && !ObservationMode());
    }
}

void CQelRemoteDTMView::OnFileRecent(UINT id) {
    const CString path = m_recentFiles.Get(int(id - ui::ID_FILE_MRU_FIRST));
    // FALSE sends a station file into the active station instead of adding a new one to the
    // project. An empty path means the index has no entry.
    if (!path.IsEmpty()) OpenDocumentFile(path, FALSE);
}

void CQelRemoteDTMView::NoteRecentFile(const CString& path, BOOL loaded) {
    if (loaded) {
        m_recentFiles.Add(path);
    } else {
        m_recentFiles.Remove(path);
    }
}

// Opens a file by its kind without a file dialog. A project replaces the open one after the save
// question; a station goes into a new station or into the active one. Any other kind is reported
// and taken off the recent list.
BOOL CQelRemoteDTMView::OpenDocumentFile(const CString& path, BOOL newStation) {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return FALSE;
    switch (ui::DocumentKindOf(path)) {
        case ui::DocumentKind::kProject: {
            if (QuerySaveProject() == 2) return FALSE;
            CloseProject();
            CStationList* project = doc->GetStationList();
            project->SetProjectName(model::PathTitle(path));
            project->SetProjectPath(path);
            const BOOL loaded = LoadProject(path);
            NoteRecentFile(path, loaded);
            if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->UpdateViews(kUpdateViewsSelectFirstStation);
            return loaded;
        }
        case ui::DocumentKind::kStation: {
            // No save question is needed here, because the file gets a station of its own and
            // replaces nothing.
            if (newStation) {
                CModulList* loaded = LoadStationIntoProject(path);
                NoteRecentFile(path, loaded != nullptr);
                if (loaded != nullptr) SelectInTree(loaded->GetCommUnit());
                return loaded != nullptr;
            }
            CModulList* station = GetActiveModulList();
            // Without an active station there is nowhere to load the file, so the call fails
            // before the recent list is touched.
            if (station == nullptr) return FALSE;
            BYTE unitAddress = 0;
            if (!station->IsEmpty()) {
                unitAddress = BYTE(station->GetUnitAddress());
                if (QuerySaveStation(station) == 2) return FALSE;
            }
            // The address of the replaced station is carried over as in OnFileOpenStation, and
            // OpenStationFile also takes care of the recent list.
            return OpenStationFile(path, unitAddress);
        }
        case ui::DocumentKind::kOther: break;
    }
    ShowNotOpened(path);
    m_recentFiles.Remove(path);
    return FALSE;
}
