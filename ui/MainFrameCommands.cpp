// The main frame's own commands: leaving observation, connect, Modbus
// marshalling, firmware conversion, line-fault detection and NORMAL for all channels, the HIMA
// CSV export, the IP address administration tool, help and the manuals; and the update rules of
// the frame's command table.

#include "ui/MainFrameCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <string>
#include <vector>

#include "users/AccessLevel.h"
#include "app/App.h"
#include "app/Document.h"
#include "fdt/FdtModel.h"
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/ModulListModbus.h"
#include "model/Station.h"
#include "platform/base/Spawn.h"
#include "platform/base/Trace.h"
#include "platform/registry/Registry.h"
#include "platform/ui/OpenWindows.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/TreeStringIds.h"

namespace ui {
namespace {

constexpr char kSectionHelp[] = "Help";
constexpr char kEntryPdfReader[] = "PDF Reader";
constexpr char kEntryManualDirectories[] = "Manual Directories";
constexpr char kSectionHima[] = "HIMA";
// IsHimaConverterInstalled tests this entry and ConvertToHimaCsv runs it, so both must go on
// reading the same section and key.
constexpr char kEntryHimaConverter[] = "Converter";

constexpr UINT IDS_MESSAGE = 62196;
constexpr UINT IDS_HIMA_SAVE_FIRST = 62224;
constexpr UINT IDS_HIMA_CONTINUE = 62225;
constexpr UINT IDS_HIMA_DONE = 62226;
constexpr UINT IDS_HIMA_FAILED = 62227;
constexpr UINT IDS_INSTALL_READER = 62270;
constexpr UINT IDS_INSERT_MANUAL = 62271;
// ConvertFirmware takes this text as a printf format with one unsigned argument, the major
// version. The string-table entry must not ask for more arguments or for another type.
constexpr UINT IDS_CONVERT_FIRMWARE = 62316;
constexpr UINT IDS_LFD_OFF = 62319;
constexpr UINT IDS_LFD_ON = 62320;
constexpr UINT IDS_ALL_NORMAL = 62321;
constexpr UINT IDS_STORE_FAILED = 62613;
// The text of this entry is not shown to the user: OnStartIpConfigApp appends it to "/l=" as the
// tool's language argument.
constexpr UINT IDS_IPADMIN_LANGUAGE = 62019;

constexpr int kHelpContextModbus = 8107;

// The topics of the manual, contexts 32769 to 32785 without 32773 and 32780.
constexpr const char* kTopics[] = {"contents", "introduction", "hardware", "configuration",
                                   "configuring", "commissioning", "data-exchange", "measured-values",
                                   "operating-mode", "documentation", "increased-safety", "zone2",
                                   "shielding", "troubleshooting", "literature"};

// The chapter of a module family context (F000 + 100 * h + d, h 0 to 3); empty when none.
CString ModuleChapter(int context) {
    // Context 3104 gives family 3 and rest 104, so h is 1 and d is 4. Context 1450 is refused
    // below because its h would be 4, and 0 or a negative context because its family is below 1.
    const int family = context / 1000;
    const int rest = context % 1000;
    if (family < 1 || family > 6 || rest / 100 > 3) return {};
    const int d = rest % 100;
    // The number is padded to two digits: family 6 with n 1 gives module6x01.pdf, with n 10
    // module6x10.pdf.
    auto name = [family](int n) {
        CString file;
        file.Format("module%dx%02d.pdf", family, n);
        return file;
    };
    switch (family) {
        case 1: return d == 1 || d == 2 || d == 3 || d == 8 ? name(d) : CString();
        // Thirteen d values share one chapter, so 2001 and 2313 both open module2x01.pdf.
        case 2: return d >= 1 && d <= 13 ? name(1) : CString();
        case 3:
        case 4: {
            if (d < 1 || d > 5) return {};
            if (family == 3 && rest / 100 == 0 && d == 1) return name(1);
            // Indexed by d, which is 1 to 5 here; entry 0 only fills the place. Family 3 maps d 1
            // to 5 to chapters 1, 2, 2, 4, 4. Family 4 ends up with 1, 2, 1, 4, 4, because the
            // line for d 2 is tested before the table is read. So 3203 opens module3x02.pdf and
            // 4203 opens module4x01.pdf.
            const int first[6] = {0, 1, family == 3 ? 2 : 1, family == 3 ? 2 : 1, 4, 4};
            if (family == 4 && d == 2) return name(2);
            if (family == 4 && d == 3) return name(1);
            return name(first[d]);
        }
        // A d of 3 has no chapter in this family; the empty result makes ChapterOf fall back to
        // manual.pdf.
        case 5: return d >= 1 && d <= 6 && d != 3 ? name(d) : CString();
        case 6:
            // Chapters 1 to 6 and 8 stand alone, 10 to 15 share module6x10.pdf, and 7 and 9 have
            // none.
            if ((d >= 1 && d <= 6) || d == 8) return name(d);
            return d >= 10 && d <= 15 ? name(10) : CString();
        default: return {};
    }
}

// Fixed contexts are tested first and the computed module chapters last. Whatever matches nothing,
// such as 0 or 8106, ends at manual.pdf, so the result is never empty and OnCommandHelp has a name
// to look for.
CString ChapterOf(int context) {
    if (context == 1 || context == 2 || (context >= 8101 && context <= 8105) || (context >= 8201 && context <= 8205)) {
        return "commUnit.pdf";
    }
    if (context == 8107 || context == 8111 || context == 8207 || context == 8211) return "modbus.pdf";
    if (context >= 32769 && context <= 32785 && context != 32773 && context != 32780) {
        // The two missing contexts leave gaps that the table does not have, so the index drops by
        // one behind each gap. 32774 gives 5 - 1 = 4, "configuring"; 32785 gives 16 - 2 = 14, the
        // last entry. A topic added to the table shifts all those behind it.
        int index = context - 32769;
        if (context > 32773) --index;
        if (context > 32780) --index;
        return CString(kTopics[index]) + ".pdf";
    }
    const CString module = ModuleChapter(context);
    return module.IsEmpty() ? CString("manual.pdf") : module;
}

bool Observation(const CommandContext& c) { return (c.applicationMode & kAppModeObservation) != 0; }
// A null station does not count as offline, so the negated test is true for it. Rules that use
// !Offline(s) must also ask for a station, as 32818 does with HasModules.
bool Offline(const CModulList* s) { return s != nullptr && s->GetOnlineState() == CModulList::kOffline; }
// Under a frame whose application has one of the bits.
bool InFrameWith(const CommandContext& c, int applicationBits) { return !c.standalone && (c.fdtApplication & applicationBits) != 0; }
// The result is -1 without a comm unit. That value passes a test such as "< 5", so rules with an
// upper bound must check the unit or the modules themselves; a test for equality with 11 needs no
// such check.
int TypMod100(const CModulList* s) {
    const CModul* unit = s != nullptr ? s->GetCommUnit() : nullptr;
    return unit != nullptr ? unit->GetTyp() % 100 : -1;
}
bool HasStations(const CommandContext& c) { return c.project != nullptr && !c.project->IsEmpty(); }
// The station has at least one module; its comm unit is one.
bool HasModules(const CModulList* s) { return s != nullptr && !s->IsEmpty(); }

// A missing final slash is added, so "/a" becomes "/a/". An empty name stays empty; otherwise it
// would turn into the root directory.
std::string Dir(CString dir) {
    std::string d = dir.Str();
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// Only a regular file counts. A directory with the manual's name, or a path that stat cannot
// reach, is treated as not found.
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The hundreds do not matter: 107, 207 and 111 are all Modbus types, 105 is not.
bool IsModbusTyp(int typ) { return typ % 100 == 7 || typ % 100 == 11; }

CString ManualFileName(int context, BOOL modbusEdition) {
    // The prefix is left out for the topics from 32769 upwards and for 8001 to 8999. With a Modbus
    // unit, 3104 becomes MBmodule3x04.pdf and 0 becomes MBmanual.pdf, while 8107 stays modbus.pdf.
    const bool edition = modbusEdition && context < 0x8000 && (context < 8001 || context > 8999);
    return (edition ? CString("MB") : CString()) + ChapterOf(context);
}

// The rule depends on its arguments alone and touches no menu; OnUpdateFrameCommand gathers the
// context and applies the result. Whatever a new rule needs to know must therefore be added to
// CommandContext and filled in there.
CommandState FrameCommandState(UINT id, const CommandContext& c) {
    CommandState state;
    // Every case counts as decided unless the default branch takes it back, so a new command needs
    // only its own case.
    state.decided = true;
    const CModulList* s = c.station;
    const bool standaloneEdit = c.standalone && !Observation(c);
    const CModul0* unit = s != nullptr ? s->GetCommUnit() : nullptr;
    switch (id) {
        case 32856: state.enabled = FALSE; break;
        case 32857:
            // The item keeps its enabled state; only the mark follows the mode.
            state.keep = true;
            state.radio = standaloneEdit ? 1 : 0;
            break;
        case 32888:
            // The user's access level is asked for stand-alone only. Under a frame the running
            // application alone decides, whatever the access level is.
            state.enabled = HasModules(s) && ((c.standalone && s->GetOnlineState() >= 0 && c.accessLevel > 2) ||
                                              InFrameWith(c, FDT_OBSERVE | FDT_PARAMETERIZE | FDT_FORCE | FDT_DIAGNOSIS));
            break;
        case 32818: state.enabled = c.standalone && HasModules(s) && !Offline(s) && c.accessLevel > 2; break;
        case 32915:
            // The comm unit's item carries a module too.
            state.enabled = Offline(s) && (c.treeKind == kSelCommUnit || c.treeKind == kSelModul || c.treeKind == kSelChannel) &&
                            s->GetDataLocked() == 0;
            break;
        case 32808:
            // The data lock is checked only under a frame; stand-alone, an offline station with
            // its comm unit selected is enough outside observation.
            state.enabled = !c.treeRoot && c.treeKind == kSelCommUnit && Offline(s) &&
                            (standaloneEdit || (InFrameWith(c, 0x86) && s->GetDataLocked() == 0));
            break;
        case 32800: state.enabled = standaloneEdit && c.modulDataWindow; break;
        case 32862:
        case 32875:
        case 32885:
        case 32913:
        case 32843:  // the printout commands and "&Change Power Supply" stay disabled whichever
        case 32860:  // view is active
        case 32873: state.enabled = FALSE; break;
        case 32846:
            // The test for a unit is needed because TypMod100 returns -1 without one, which would
            // pass as below 5.
            state.enabled = unit != nullptr && !Observation(c) && TypMod100(s) < 5 &&
                            ((c.standalone && Offline(s)) || InFrameWith(c, FDT_CONFIGURATION));
            break;
        case 32847: state.enabled = HasModules(s) && !Observation(c) && TypMod100(s) <= 4; break;
        // One station on the online list blocks the command, even if it is not the active one.
        case 32916: state.enabled = standaloneEdit && HasStations(c) && !c.anyOnline; break;
        case 32921: state.enabled = standaloneEdit && !c.anyOnline; break;
        case 32919: state.enabled = standaloneEdit && HasStations(c); break;
        case 32865:
        case 32866: {
            state.enabled = unit != nullptr && unit->IsZun() && (standaloneEdit || InFrameWith(c, FDT_CONFIGURATION));
            // Exactly one of the pair 32865 and 32866 gets the mark. With bit 0 of the class set,
            // 32866 compares true with true and is marked, while 32865 compares false with true
            // and is not. Without a comm unit the mark falls on 32865, though both items are
            // disabled.
            const bool t6 = unit != nullptr && (unit->GetTClass() & 1) != 0;
            state.radio = (id == 32866) == t6 ? 1 : 0;
            break;
        }
        case 32883:
        case 32884:
        case 32886: {
            // The cast serves the call only; the record is read and not changed. It stays null
            // without a comm unit, and the rule below tests for that before it reads the bus mode.
            CBkParameter* bk = unit != nullptr ? const_cast<CModul0*>(unit)->GetBkParameter1() : nullptr;
            state.enabled = s != nullptr && !s->IsFw6Mode() && bk != nullptr && (bk->GetBusMode() & 2) != 0 &&
                            ((c.standalone && c.accessLevel > 0) || InFrameWith(c, FDT_CONFIGURATION));
            break;
        }
        case 32909: state.enabled = c.runswap && HasModules(s) && s->HasRunswapMarks(); break;
        case 32779: state.enabled = standaloneEdit && c.treeRoot; break;
        case 32923: state.enabled = c.standalone && s != nullptr && !s->IsFw6Mode() && !s->IsFw5Mode(); break;
        case 32924: state.enabled = s != nullptr && !s->IsFw6Mode() && (c.standalone || (c.applicationMode & 0x20) != 0); break;
        case 32929: state.enabled = !Observation(c); break;
        case 32928: state.enabled = standaloneEdit; break;
        case 32848: state.enabled = unit != nullptr && IsModbusTyp(unit->GetTyp()); break;
        case ID_LFD_ON:
        case ID_LFD_OFF:
        case ID_ALL_NORMAL: state.enabled = s != nullptr; break;
        case 32944:
        case 32945: state.enabled = HasStations(c); break;
        case 32946: {
            bool tcp = false;
            // In the loop below the call must stand left of "|| tcp", because GetNextModulList
            // also moves pos on. The other way round, the first TCP station would end the
            // evaluation early, pos would stay where it is and the loop would not finish.
            POSITION pos = c.project != nullptr ? c.project->GetHeadPosition() : nullptr;
            while (pos != nullptr) tcp = TypMod100(c.project->GetNextModulList(pos)) == 11 || tcp;
            // OnUpdateFrameCommand fills ipAdminToolPath for this command alone; another rule that
            // used it would see the default value.
            state.enabled = tcp && c.ipAdminToolPath;
            break;
        }
        // For an unknown id the caller leaves the item as it found it.
        default: state.decided = false; break;
    }
    return state;
}

// The source of the answer changes with the mode: stand-alone, bit 1 of the first module's bus
// mode decides; under a frame the station's data is not looked at and only documentation rules it
// out.
bool DpConfigStringAvailable(CModulList* station, BOOL standalone, int fdtApplication) {
    if (station == nullptr) return false;
    if (standalone) {
        // An empty station has no head and so no record, which gives false.
        const CBkParameter* record = station->GetHead() != nullptr ? station->GetHead()->GetBkParameter1() : nullptr;
        return record != nullptr && (record->GetBusMode() & 0x2) != 0;
    }
    return fdtApplication != FDT_DOCUMENTATION;
}

CommandState ListViewCommandState(UINT id, const CommandContext& c) {
    CommandState state;
    state.decided = true;
    const CModulList* s = c.station;
    const bool standaloneEdit = c.standalone && !Observation(c);
    // Printing: stand-alone outside observation, or under a frame documenting or configuring.
    const bool printing = s != nullptr && (standaloneEdit || InFrameWith(c, FDT_DOCUMENTATION | FDT_CONFIGURATION));
    // "Return to &Main Menu", "Demo", the layout commands and "&Terminate Program": the item
    // keeps the state the menu gives it.
    if (id == 32790 || id == 32807 || (id >= 32819 && id <= 32824) || (id >= 32833 && id <= 32840) || id == 57665) {
        state.keep = true;
        return state;
    }
    switch (id) {
        case 32805:
            // Only the low byte of printRedundancy is subtracted, and at least two modules must
            // remain. With a redundancy of 1, three modules enable the command and two do not.
            state.enabled = standaloneEdit && s != nullptr && s->GetCount() - (c.printRedundancy & 0xFF) >= 2;
            break;
        case 32841: state.enabled = FALSE; break;
        case 32842:
        case 57666:
        case 57668:
        case 57670: state.enabled = standaloneEdit; break;
        // A selected row in list mode 0 is enough without a station, and a station is enough
        // without a selected row.
        case 32809: state.enabled = (c.listMode == 0 && c.selectedRows > 0) || s != nullptr; break;
        case 32854:
            // Under a frame neither observe nor diagnosis.
            state.enabled = !InFrameWith(c, FDT_OBSERVE | FDT_DIAGNOSIS);
            break;
        case 32859: state.enabled = DpConfigStringAvailable(c.station, c.standalone, c.fdtApplication); break;
        case 32912: state.enabled = TRUE; break;
        case 32914: state.enabled = !c.standalone && HasModules(s) && s->GetDataLocked() == 0; break;
        case 57606: state.enabled = printing; break;
        case 57607:
        case 57608:
        case 57609: state.enabled = printing && HasModules(s); break;
        default: state.decided = false; break;
    }
    return state;
}

// Only the application's part is filled here; the station, the project, the selection and the
// online state are added by the caller. Without an application object the defaults of
// CommandContext remain.
CommandContext AppCommandContext() {
    CommandContext c;
    if (const CQelRemoteDTMApp* app = GetApp()) {
        c.standalone = app->IsStandalone();
        c.applicationMode = app->GetApplicationMode();
        c.fdtApplication = app->GetFdtApplication();
        c.accessLevel = app->GetAccessLevel();
        c.runswap = app->IsRunswapEnabled();
    }
    return c;
}

}  // namespace ui

using ui::CommandContext;

// ---- settings and outside programs ---------------------------------------------------------

CString CMainFrame::GetIpAdminToolPath() {
    HKEY software = nullptr;
    HKEY maker = nullptr;
    HKEY tool = nullptr;
    CString path;
    // Each key is opened through the one before it, so the chain stops at the first failure and
    // the later handles stay null. The clean-up below relies on that.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software) == ERROR_SUCCESS &&
        RegOpenKeyEx(software, "Halvern", 0, KEY_READ, &maker) == ERROR_SUCCESS &&
        RegOpenKeyEx(maker, "QelZun-TCP Admin", 0, KEY_READ, &tool) == ERROR_SUCCESS) {
        // A REG_SZ value may be stored without its final null. The buffer is zeroed and one byte
        // is held back from the query, so the text is terminated in any case. A value longer than
        // 999 bytes makes the query fail and the path stays empty.
        char buffer[1000] = {};
        DWORD size = sizeof(buffer) - 1;
        DWORD type = 0;
        if (RegQueryValueEx(tool, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            path = buffer;
        }
    }
    // Runs after success and failure alike, from the innermost key outwards, and passes over the
    // handles that were never opened.
    for (HKEY key : {tool, maker, software}) {
        if (key != nullptr) RegCloseKey(key);
    }
    return path;
}

namespace ui {
CString FindPdfReader() {
    if (const CQelRemoteDTMApp* app = GetApp()) {
        // A configured viewer wins and is returned unchecked; whether it can be started shows only
        // in OnCommandHelp.
        const CString configured = app->GetProfileString(kSectionHelp, kEntryPdfReader, "");
        if (!configured.IsEmpty()) return configured;
    }
    return plat::FindOnPath("xdg-open").c_str();
}
}  // namespace ui

BOOL CMainFrame::IsHimaConverterInstalled() const {
    const CQelRemoteDTMApp* app = GetApp();
    // The setting is read again at each call, so a converter configured while the program runs is
    // noticed.
    return app != nullptr && plat::IsExecutableFile(app->GetProfileString(ui::kSectionHima, ui::kEntryHimaConverter, "").Str());
}

// ---- the update rules ------------------------------------------------------------------------

void CMainFrame::OnUpdateFrameCommand(CCmdUI* pCmdUI) {
    CommandContext c = ui::AppCommandContext();
    c.station = GetActiveModulList();
    c.project = GetStationList();
    if (const CLeftView* tree = GetLeftPane()) {
        CTreeCtrl& t = const_cast<CLeftView*>(tree)->GetTreeCtrl();
        const HTREEITEM selected = t.GetSelectedItem();
        // In an empty tree both the selection and the root are null and would compare equal, hence
        // the null test first.
        c.treeRoot = selected != nullptr && selected == t.GetRootItem();
        CObject* object = tree->GetSelectedObject();
        // The comm unit must be tested before CModul, because a CModul0 is a CModul too and would
        // otherwise be taken for an ordinary module. A selected station counts as its comm unit.
        if (dynamic_cast<CStation*>(object) != nullptr || dynamic_cast<CModul0*>(object) != nullptr) {
            c.treeKind = ui::kSelCommUnit;
        } else if (dynamic_cast<CModul*>(object) != nullptr) {
            c.treeKind = ui::kSelModul;
        } else if (dynamic_cast<CChannel*>(object) != nullptr) {
            c.treeKind = ui::kSelChannel;
        }
    }
    if (const CQelRemoteDTMView* view = GetListView()) c.modulDataWindow = view->m_bModulDataWindow;
    c.anyOnline = m_pOnline != nullptr && !m_pOnline->GetOnlineList().empty();
    // The registry is read for this one command only, because update handlers run often and the
    // other rules do not need the path.
    if (pCmdUI->m_nID == 32946) c.ipAdminToolPath = !GetIpAdminToolPath().IsEmpty();
    const ui::CommandState state = ui::FrameCommandState(pCmdUI->m_nID, c);
    if (!state.decided) return;
    // Two ways to leave an item alone: keep spares its enabled state, and a negative radio spares
    // its mark.
    if (!state.keep) pCmdUI->Enable(state.enabled);
    if (state.radio >= 0) pCmdUI->SetRadio(state.radio);
}

void CMainFrame::OnViewStyle(UINT) {}
void CMainFrame::OnUpdateViewStyle(CCmdUI*) {}

// ---- simple commands -------------------------------------------------------------------------

void CMainFrame::OnOptionsModeConfiguration() {
    // Requests go to the primary unit again.
    CModulList* station = GetActiveModulList();
    // Clearing bit 7 leaves the lower address bits as they are: 133 becomes 5, and 5 stays 5.
    if (station != nullptr && station->GetCommUnit() != nullptr) station->SetUnitAddress(station->GetUnitAddress() & ~0x80);
    CQelRemoteDTMApp* app = GetApp();
    // Only the observation bit is taken away; the other bits of the application mode are kept.
    if (app != nullptr) app->SetApplicationMode(app->GetApplicationMode() & ~kAppModeObservation);
    Invalidate(TRUE);
    CWnd::KillTimer(2);
    CWnd::KillTimer(3);
    // The port is closed however often it was opened.
    for (int guard = 0; guard < 1000 && CommPortClose() > 0; ++guard) {
    }
}

void CMainFrame::OnConnect() {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    // Address 249 holds for the status read alone. Afterwards the station gets its service-bus
    // address again, with no return in between that could leave 249 set.
    station->SetUnitAddress(249);
    station->ReadCommUnitStatus();
    station->SetUnitAddress(station->GetServiceBusAddress());
    UpdateViews(0);
}

void CMainFrame::OnServicesModbusMarshalling() {
    // The whole station, no module chosen: the dialog opens on its first page.
    CModulList* station = GetActiveModulList();
    model::IModbusAddressDialog* dialog = model::g_modbusAddressDialog.Installed();
    // A station without modules has no head and is turned away, and so is the command when no
    // dialog is installed.
    if (station == nullptr || station->GetHead() == nullptr || dialog == nullptr) return;
    int mode = 0;
    dialog->DoModal(this, *station, nullptr, mode);
}

// ---- firmware conversion ---------------------------------------------------------------------

void CMainFrame::OnServicesConvertFirmwareV5() { ConvertFirmware(5); }
void CMainFrame::OnServicesConvertFirmwareV6() { ConvertFirmware(6); }

void CMainFrame::ConvertFirmware(int major) {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    CString format;
    format.LoadString(ui::IDS_CONVERT_FIRMWARE);
    CString question;
    question.Format(format, unsigned(major));
    // Nothing has been changed up to here, so any answer but Yes leaves the station as it was.
    if (AfxMessageBox(question, MB_YESNO | MB_ICONSTOP) != IDYES) return;
    // Converting to 6 sets the bit and converting to 5 clears it, while the firmware 5 mode below
    // is switched on for both. The three calls belong together: the update rules read the mode
    // through IsFw5Mode and IsFw6Mode.
    station->SetAppModeBit9(major == 6);
    station->SetFw5Mode(TRUE);
    station->SetFwMajor(major);
    CModul* unit = station->GetCommUnit();
    if (major == 6 && unit != nullptr) {
        // Only PROFIBUS and general comm units become x05; Modbus ones keep their code.
        const int typ = unit->GetTyp();
        // The hundreds are kept and the last two digits become 05: 203 / 100 * 100 + 5 = 205. A
        // Modbus type such as 207 or 211 does not pass the test above.
        if (typ % 100 < 5) unit->SetTyp(WORD(typ / 100 * 100 + 5));
    }
    // The conversion is a change of the station: the save prompt must see it.
    station->SetConfigChanged();
    station->SetUnsaved();
    if (unit != nullptr) unit->SetModified();
    CQelRemoteDTMApp* app = GetApp();
    // Only a conversion to 6 under a frame is written at once. In the other cases the marks set
    // above keep the change until the station is saved.
    if (major == 6 && app != nullptr && !app->IsStandalone() && unit != nullptr) {
        // SendMessage returns after the view has handled the command, so 32914 has run before the
        // comm unit is written to the database.
        if (CQelRemoteDTMView* view = GetListView()) view->SendMessage(WM_COMMAND, 32914);
        _bstr_t id(app->GetInstanceID().GetString());
        unit->DTMWriteModulInDatabase(nullptr, id, app->GetFdtContext(), 0, 0);
    }
    UpdateViews(0);
}

// ---- all channels of the station -------------------------------------------------------------

void CMainFrame::OnServicesLfdOn() { ChangeAllChannels(ID_LFD_ON); }
void CMainFrame::OnServicesLfdOff() { ChangeAllChannels(ID_LFD_OFF); }
void CMainFrame::OnServicesAllChannelsNormal() { ChangeAllChannels(ID_ALL_NORMAL); }

void CMainFrame::ChangeAllChannels(UINT command) {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    const UINT question = command == ID_LFD_ON    ? ui::IDS_LFD_ON
                          : command == ID_LFD_OFF ? ui::IDS_LFD_OFF
                                                  : ui::IDS_ALL_NORMAL;
    // The question comes before the wait cursor begins, so leaving here needs no EndWaitCursor.
    if (ShowMessage(question, MB_YESNO, MB_ICONQUESTION, ui::IDS_MESSAGE) != IDYES) return;
    CQelRemoteDTMApp* app = GetApp();
    // A true value also proves that app is not null; the loop below uses app without a further
    // test on the strength of this.
    const bool frame = app != nullptr && !app->IsStandalone();
    BeginWaitCursor();
    // The module's channels as the command sets them; whether one changes (with apply false
    // nothing is set).
    const auto changeChannels = [command](CModul& modul, bool apply) {
        // A channel that already has the wanted setting does not count as a change. A module with
        // no other channels is therefore neither marked, nor stored, nor sent.
        bool changed = false;
        for (int i = 0; i < modul.GetChannelCount(); ++i) {
            CChannel* channel = modul.GetChannel(i);
            if (channel == nullptr) continue;
            // LFD on acts only on a value of 0 and LFD off only on 1; a channel with any other
            // value is left as it is.
            if (command == ID_LFD_ON && channel->GetLfdOn() == 0) {
                if (apply) channel->SetLfdOn(1);
                changed = true;
            } else if (command == ID_LFD_OFF && channel->GetLfdOn() == 1) {
                if (apply) channel->SetLfdOn(0);
                changed = true;
            } else if (command == ID_ALL_NORMAL && channel->GetAMode() != 0) {
                if (apply) channel->SetAMode(0);
                changed = true;
            }
        }
        return changed;
    };
    POSITION pos = station->GetHeadPosition();
    while (pos != nullptr) {
        // Asked before the next module is taken, so each module is either dealt with completely or
        // left untouched.
        if (plat::WorkEndAsked()) {
            // The end was asked: the module whose download began has finished; the others are
            // neither changed nor stored nor sent.
            while (pos != nullptr) {
                // Walks the rest of the list without applying anything, just to trace which slots
                // would have changed. The break then leaves the outer loop, and the views and the
                // cursor are still restored.
                CModul* left = station->GetNext(pos);
                if (changeChannels(*left, false)) {
                    TraceMessage(5, nullptr, 0, "CMainFrame::ChangeAllChannels: the end was asked, slot %d not sent\r\n",
                                 left->GetSlot());
                }
            }
            break;
        }
        CModul* modul = station->GetNext(pos);
        const bool changed = changeChannels(*modul, true);
        if (!changed) continue;
        modul->SetModified();
        station->SetUnsaved();
        // Stand-alone the work ends with the marks; the values reach the file with the next save.
        if (!frame) continue;
        _bstr_t id(app->GetInstanceID().GetString());
        // A module that could not be stored is not sent to the device either; the loop goes on
        // with the next one.
        if (FAILED(modul->DTMWriteModulInDatabase(nullptr, id, app->GetFdtContext(), 0, 0))) continue;
        // The download runs only while one of the online applications is active. A failure is
        // reported for this module and does not stop the others.
        if ((app->GetFdtApplication() & model::dpv1::kOnlineApplications) != 0 && FAILED(station->DTMDownloadModul(modul, 1))) {
            ShowMessage(ui::IDS_STORE_FAILED, MB_OK, MB_ICONEXCLAMATION, ui::ids::IDS_CAPTION_ERROR);
        }
    }
    UpdateViews(0);
    EndWaitCursor();
}

// ---- HIMA CSV export -------------------------------------------------------------------------

void CMainFrame::OnServicesHimaCsvGerman() { ConvertToHimaCsv(0); }
void CMainFrame::OnServicesHimaCsvEnglish() { ConvertToHimaCsv(1); }

void CMainFrame::ConvertToHimaCsv(int language) {
    CStationList* project = GetStationList();
    CQelRemoteDTMApp* app = GetApp();
    if (project == nullptr || app == nullptr) return;
    // The converter is given only the project's path and so sees what is on disk. Unsaved changes
    // would be missing from the export, and a project without a name is refused as well.
    if (project->IsModified() || project->GetProjectName().IsEmpty()) {
        ShowMessage(ui::IDS_HIMA_SAVE_FIRST, MB_OK, MB_ICONSTOP);
        return;
    }
    if (ShowMessage(ui::IDS_HIMA_CONTINUE, MB_YESNO, MB_ICONEXCLAMATION) != IDYES) return;
    const std::string converter = app->GetProfileString(ui::kSectionHima, ui::kEntryHimaConverter, "").Str();
    // From here to the end there is no early return, so the flag, the mouse capture and the wait
    // cursor are taken back whether the conversion worked or not.
    m_bConverting = 1;
    ::SetCapture(m_hWnd);
    BeginWaitCursor();
    // The converter gets the flags word (the language in bits 8 to 10) and the project path.
    char flags[8];
    // Language 0 gives 0x0000 and language 1 gives 0x0100. The mask keeps the value at 0x0700 at
    // most, so the six characters and the final null fit into the buffer.
    std::snprintf(flags, sizeof(flags), "0x%04X", unsigned(language & 7) << 8);
    int error = 0;
    // Two results are kept apart: a nonzero error means the run itself failed and result is not
    // looked at; otherwise result is the converter's own answer, with 0 for success.
    const int result = plat::g_spawner.Get().Run(converter, {flags, project->GetProjectPath().Str()}, &error);
    if (error != 0) {
        TraceMessage(9, nullptr, 0, "CMainFrame::OnServicesConvertstationtohimacsv(): Finish catch(...)\r\n");
        ShowMessage(ui::IDS_HIMA_FAILED, MB_OK, MB_ICONSTOP);
    } else {
        TraceMessage(9, nullptr, 0, "CMainFrame::OnServicesConvertstationtohimacsv(): Finish ConvertRSXtoHIMA_CSV %X\r\n",
                     unsigned(result));
        ShowMessage(result == 0 ? ui::IDS_HIMA_DONE : ui::IDS_HIMA_FAILED, MB_OK, MB_ICONINFORMATION);
        TraceMessage(9, nullptr, 0, "CMainFrame::OnServicesConvertstationtohimacsv(): Finish TRY\r\n");
    }
    m_bConverting = 0;
    EndWaitCursor();
    ::ReleaseCapture();
}

// ---- IP address administration -------------------------------------------------------------

void CMainFrame::OnStartIpConfigApp() {
    // The path is read again and may be empty even though the menu rule found one before; the
    // command then ends without a message.
    const CString dir = GetIpAdminToolPath();
    TraceMessage(6, nullptr, 0, "CMainFrame::OnStartIpConfigApp Filename: %s\r\n", LPCTSTR(dir));
    if (dir.IsEmpty()) return;
    const std::string program = ui::Dir(dir) + "ipadmintool";
    CString number;
    number.LoadString(ui::IDS_IPADMIN_LANGUAGE);
    const std::string language = "/l=" + number.Str();
    // Only a start error comes back here, and it is traced without a message box. Unlike the
    // converter's run, no result of the program is evaluated.
    const int error = plat::g_spawner.Get().Start(program, {language});
    if (error != 0) {
        TraceMessage(5, nullptr, 0, "CMainFrame::OnStartIpConfigApp Error starting Process LastError %x => Filename: %s\r\n",
                     unsigned(error), program.c_str());
    }
    TraceMessage(6, nullptr, 0, "CMainFrame::OnStartIpConfigApp Filename: %s\r\n", program.c_str());
}

// ---- help ------------------------------------------------------------------------------------

void CMainFrame::OnHelp() { ForwardHelp(0); }
void CMainFrame::OnHelpManualProfibus() { ForwardHelp(0); }
void CMainFrame::OnHelpManualModbus() { ForwardHelp(ui::kHelpContextModbus); }

void CMainFrame::ForwardHelp(int context) {
    CWnd* popup = GetTopLevelParent() != nullptr ? GetTopLevelParent()->GetLastActivePopup() : nullptr;
    // GetLastActivePopup returns the window itself when it has no popup, hence the comparison with
    // this. The flag covers a popup that passes the help command back to the frame: the nested
    // call skips this block and opens the manual instead of asking the popup again.
    if (popup != nullptr && popup != this && m_bInHelp == 0) {
        m_bInHelp = 1;
        const LRESULT handled = popup->SendMessage(WM_COMMAND, ID_HELP);
        // The guard is cleared whether or not the popup handled the request, so that a popup
        // that did not handle it does not keep later requests from the next popup.
        m_bInHelp = 0;
        if (handled != 0) return;
    }
    SendMessage(WM_COMMANDHELP, WPARAM(context), 0);
}

LRESULT CMainFrame::OnCommandHelp(WPARAM wParam, LPARAM) {
    TraceMessage(6, nullptr, 0, "CMainFrame::OnCommandHelp Start\r\n");
    const int context = int(wParam);
    const CModulList* station = GetActiveModulList();
    const CModul* unit = station != nullptr ? station->GetCommUnit() : nullptr;
    const std::string name = ui::ManualFileName(context, unit != nullptr && ui::IsModbusTyp(unit->GetTyp())).Str();
    CQelRemoteDTMApp* app = GetApp();
    std::vector<std::string> dirs;
    if (app != nullptr) {
        // The program's own doc directory comes first in the list, so a manual found there wins
        // over one in the configured directories.
        dirs.push_back(ui::Dir(app->GetProgramDir()) + "doc/");
        const std::string configured = app->GetProfileString(ui::kSectionHelp, ui::kEntryManualDirectories, "").Str();
        size_t start = 0;
        // Splits at each semicolon and drops empty pieces: "/a;;/b" gives "/a/" and "/b/". For the
        // last piece end is the length of the text, so start becomes one more than that and the
        // loop stops; an empty setting adds nothing.
        while (start <= configured.size()) {
            size_t end = configured.find(';', start);
            if (end == std::string::npos) end = configured.size();
            if (end > start) dirs.push_back(ui::Dir(configured.substr(start, end - start).c_str()));
            start = end + 1;
        }
    }
    std::string path;
    // Every OK searches all the directories again, so a medium inserted meanwhile is found. The
    // loop ends with a file or with Cancel.
    for (;;) {
        for (const std::string& dir : dirs) {
            if (ui::FileExists(dir + name)) {
                path = dir + name;
                break;
            }
        }
        if (!path.empty()) break;
        TraceMessage(5, nullptr, 0, "CMainFrame::OnCommandHelp Filename: %s; Error %u\r\n", name.c_str(), unsigned(ENOENT));
        if (ShowMessage(ui::IDS_INSERT_MANUAL, MB_OKCANCEL, MB_ICONSTOP) == IDCANCEL) return 1;
    }
    // The viewer was fixed when the frame was made, so a change of the setting does not reach this
    // call. A start that fails is reported, and the request still counts as handled.
    if (plat::g_spawner.Get().Start(m_strPdfReader.Str(), {path}) != 0) {
        TraceMessage(5, nullptr, 0, "CMainFrame::OnCommandHelp Filename: %s\r\n", path.c_str());
        ShowMessage(ui::IDS_INSTALL_READER, MB_OK, MB_ICONSTOP);
    }
    TraceMessage(6, nullptr, 0, "CMainFrame::OnCommandHelp Filename: %s\r\n", path.c_str());
    return 1;
}
