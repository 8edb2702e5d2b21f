/*
 * Defines the two menus of the main frame as templates and cuts a loaded menu down to the commands
 * its mode allows. The templates are registered while the program's static objects are
 * constructed. Later TailorMenu walks a loaded menu recursively, looks each command up in a rule
 * table and clears away the popups and separators left over. It edits the menu in place and only
 * removes, so a second call with a wider mode brings nothing back. MenuOutline writes a menu,
 * tailored or not, as one line of text.
 */
#include "ui/MainMenus.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Menu.h"

namespace ui {
namespace {

using Item = plat::MenuTemplateItem;
// Id 0 and no submenu is what IsSeparator looks for, so no command may use id 0. It stands above
// the templates because they copy it while they are constructed.
const Item kSeparator{nullptr, 0, MF_SEPARATOR};

// An entry is text, id, flags and children; a popup has id 0 and its commands are the innermost
// entries. The ids tie an entry to kMainRules, so a changed id needs its rule changed too.
// Captions matter as well: TailorMenu finds "&Diagnostics" and "&Module data" by their exact text.
const plat::MenuTemplate kMainMenu = {
    IDR_MAIN_MENU,
    {{"&File",
      0,
      0,
      {{"&Printer Setup", 57606},
       {"P&rint", 57607},
       {"Print Pre&view", 57609},
       kSeparator,
       {"Print &TAG Label", 32843},
       {"Print C&onfiguration", 32873},
       kSeparator,
       {"&Terminate Program\tALT+F4", ID_APP_EXIT}}},
     {"&Connection", 0, 0, {{"&Link Instrument", 32771}}},
     {"&Diagnostics", 0, 0, {{"&Signal / Status", 32889}, {"DP-RAM- / Flash-&Viewer", 32888}}},
     {"&Module data", 0, 0, {{"&Edit Module Data", ID_EDIT_MODUL_DATA}}},
     {"&Options",
      0,
      0,
      {{"&Password...", 0, 0, {{"&Settings", 32852}, {"&Change User", 32853}}},
       {"&Mode", 0, 0, {{"Demo", 32807}, {"&Observation", 32856}, {"&Configuration", 32857}}},
       {"C&hange Module Configuration",
        0,
        0,
        {{"Number of &modules",
          0,
          0,
          {{"8", 32819}, {"16", 32820}, {"24", 32821}, {"32", 32822}, {"40", 32823}, {"48", 32824}}},
         {"Number of &Rows", 0, 0, {{"1", 32833}, {"2", 32834}}},
         {"&Arrangement",
          0,
          0,
          {{"1 x 8", 32835}, {"1 x 16", 32836}, {"2 x 8", 32837}, {"2 x 12", 32838}, {"2 x 16", 32839}, {"3 x 16", 32840}}}}},
       kSeparator,
       {"Additional Settings", 32912},
       kSeparator,
       {"&Setup", 32928},
       {"&Observation refresh rate", 32929}}},
     {"&?",
      0,
      0,
      {{"&User Help", 57668},
       {"&Manual", 0, 0, {{"Profibus - 8X03/8X05", 32947}, {"Modbus - 8X07/8X11", 32948}}},
       kSeparator,
       {"&Program Info...", ID_APP_ABOUT}}}}};

// The caption "&Options" is matched by text in TailorMenu. In the temperature entries the degree
// sign is written as its two UTF-8 bytes, and the literal is split before the "C" because C is a
// hex digit and would otherwise be read as part of the escape.
const plat::MenuTemplate kModulDataMenu = {
    IDR_MODUL_DATA_MENU,
    {{"&File",
      0,
      0,
      {{"New p&roject", 32916},
       {"Load project", 32921},
       {"Save project", 32919},
       kSeparator,
       {"&New station", 32800},
       {"&Open station file", 32801},
       {"&Save station in file\tCtrl+S", 32802},
       kSeparator,
       {"&Edit station", 32808},
       {"Edit Comm &Unit", 32809},
       {"E&dit module ", 32812},
       {"Insert module", 32915},
       kSeparator,
       {"Copy", 57634},
       {"Paste", 57637},
       {"De&lete\tDEL", 32814},
       kSeparator,
       {"O&pen module file", 32810},
       {"Sa&ve module in file", 32811},
       kSeparator,
       {"&Import station...", 32846},
       {"E&xport station...", 32847},
       kSeparator,
       {"&Create frame description", 32875},
       {"Import Data from XPT-file", 32885},
       {"&Create GSD-File", 32862},
       kSeparator,
       {"Load engineering parameters", 32861},
       kSeparator,
       {"Convert project to HIMA-CSV", 0, 0, {{"English", 32945}, {"German", 32944}}},
       kSeparator,
       {"Recent File", 57616},
       {"Recent File", 57617},
       {"Recent File", 57618},
       {"Recent File", 57619},
       kSeparator,
       {"Modul1", ID_MODUL1},
       {"Return to &Main Menu", ID_RETURN_TO_MAIN_MENU}}},
     {"De&vice",
      0,
      0,
      {{"Station online", 32922},
       {"&Load all from Comm Unit", 32796},
       {"Store all in Comm Unit", 32797},
       {"L&oad module from...", 32788},
       {"S&tore module in ...", 32789}}},
     {"&Online",
      0,
      0,
      {{"&Signal / Status", 32773},
       kSeparator,
       {"&Actual Comm Unit",
        0,
        0,
        {{"&Reset Alarm", 32845}, {"Redundancy switch &over", 32872}, {"DP-RAM- / Flash-&Viewer", 32818}}},
       {"&Unfreeze all modules", 32864},
       {"Unfreeze selected module", 32874},
       {"Restart &Comm Unit", 32879},
       {"Restart &primary Comm Unit", 32911},
       {"Restart &secondary Comm Unit", 32910},
       {"A&ll Comm Units (Broadcast)", 0, 0, {{"&Reset Alarm", 32878}, {"Redundancy switch &over", 32876}}}}},
     {"&Configuration",
      0,
      0,
      {{"Profibus", 0, 0, {{"DP configuration string", 32859}}},
       {"&Local Processing", 32842},
       {"&Additional Parameters", 32841},
       {"&Check Consistency", 32805},
       kSeparator,
       {"Recalculate channel data and store in database", 32914},
       kSeparator,
       {"Activate LFD for all modules ", 32938},
       {"Deactivate LFD for all modules", 32939},
       {"Switch all channels to operation mode NORMAL", 32940},
       kSeparator,
       {"IP address administration...", 32946}}},
     {"&Specials",
      0,
      0,
      {{"MODBUS &Marshalling", 32848},
       {"A&uto-Marshalling", 32849},
       kSeparator,
       {"Change Profibus-&ID", 0, 0, {{"ID = 8101h", 32883}, {"ID = 0710h", 32884}}},
       kSeparator,
       {"Complete all Runswap modifications", 32909},
       {"Remove multi channel components", 32913}}},
     {"&Options",
      0,
      0,
      {{"&Change Power Supply", 32860},
       {"&Temperature Class", 0, 0, {{"T4 at 55\xC2\xB0"
                                      "C",
                                      32865},
                                     {"T6 at 40\xC2\xB0"
                                      "C",
                                      32866}}},
       {"Convert Comm Unit to Firmware...", 0, 0, {{"V5.xx", 32923}, {"V6.xx", 32924}}}}},
     {"&?",
      0,
      0,
      {{"&User Help", 57668},
       {"&Manual", 0, 0, {{"Profibus - 8X03/8X05", 32947}, {"Modbus - 8X07/8X11", 32948}}},
       kSeparator,
       {"&Program Info...", ID_APP_ABOUT}}}}};

// Both registrations must stand below the templates: static objects of one source file are
// constructed from top to bottom, so here the templates are already complete.
const plat::MenuTemplateRegistration kRegisterMainMenu(kMainMenu);
const plat::MenuTemplateRegistration kRegisterModulDataMenu(kModulDataMenu);

// Whether a command stays in a mode group.
enum Keep : unsigned char {
    N,     // removed
    Y,     // stays
    Fw,    // stays with bit 0x20 of the application-mode word
    Hima,  // stays when the HIMA converter can be created
};

// One row covers the ids from first to last, both included: {32800, 32802, ...} decides for three
// commands. Stays uses the first row that matches, so a row overlapping an earlier one has no
// effect on the shared ids.
struct Rule {
    UINT first;
    UINT last;
    // The tables fill these columns by position, so their order here must match every row.
    Keep standalone, configuration, parameterize, observe;
};

// The main menu's commands.
constexpr Rule kMainRules[] = {
    {32771, 32771, Y, N, N, N},
    {32888, 32889, N, N, N, N},
    {32854, 32854, Y, Y, Y, N},
    {32852, 32853, Y, N, N, N},
    {57606, 57607, Y, Y, N, N},
    {57609, 57609, Y, Y, N, N},
    {32843, 32843, Y, N, N, N},
    {32873, 32873, Y, N, N, N},
    {32912, 32912, Y, Y, Y, Y},
    {32928, 32928, Y, N, N, N},
    {32929, 32929, Y, Y, Y, Y},
    {32807, 32807, N, N, N, N},
    {32856, 32857, N, N, N, N},
    {32819, 32824, N, N, N, N},
    {32833, 32840, N, N, N, N},
    {57665, 57665, Y, Y, Y, Y},
    {57668, 57668, N, N, N, N},
    {32947, 32948, Y, Y, Y, Y},
    {57664, 57664, Y, Y, Y, Y},
};

// The module-data menu's commands.
constexpr Rule kModulDataRules[] = {
    {32916, 32916, Y, N, N, N},
    {32919, 32919, Y, N, N, N},
    {32921, 32921, Y, N, N, N},
    {32800, 32802, Y, N, N, N},
    {32808, 32809, Y, Y, Y, N},
    {32810, 32811, Y, N, N, N},
    {32812, 32812, Y, Y, Y, Y},
    {32915, 32915, Y, Y, N, N},
    {57634, 57634, Y, Y, N, N},
    {57637, 57637, Y, Y, N, N},
    {32814, 32814, Y, Y, N, N},
    {32846, 32846, Y, Y, N, N},
    {32847, 32847, Y, Y, Y, N},
    {32875, 32875, N, N, N, N},
    {32885, 32885, N, N, N, N},
    {32862, 32862, N, N, N, N},
    {32861, 32861, Y, N, N, N},
    {57616, 57619, Y, N, N, N},
    {32922, 32922, Y, N, N, N},
    {32796, 32797, Y, N, N, N},
    {32788, 32789, Y, N, N, N},
    {32773, 32773, Y, N, Y, Y},
    {32859, 32859, Y, Y, Y, N},
    {32842, 32842, N, N, N, N},
    {32841, 32841, Y, Y, Y, N},
    {32805, 32805, N, N, N, N},
    {32848, 32849, Y, N, N, N},
    {32883, 32884, Y, N, N, N},
    {32909, 32909, Y, N, N, N},
    {32913, 32913, Y, N, N, N},
    {32914, 32914, Y, Y, Y, Y},
    {32923, 32924, Y, Fw, N, N},
    {32938, 32940, Y, Y, Y, Y},
    {32944, 32945, Hima, N, N, N},
    {32946, 32946, Y, Y, Y, Y},
    {32860, 32860, N, N, N, N},
    {32865, 32866, Y, Y, N, N},
    {32790, 32790, Y, Y, Y, Y},
    {32818, 32818, Y, N, N, N},
    {32845, 32845, Y, N, Y, Y},
    {32864, 32864, N, N, N, N},
    {32874, 32874, N, N, N, N},
    {32872, 32872, Y, N, N, N},
    {32879, 32879, N, N, Y, N},
    {32910, 32911, Y, N, N, N},
    {32876, 32876, Y, N, N, N},
    {32878, 32878, Y, N, N, N},
    {ID_MODUL1, ID_MODUL1, Y, N, N, N},
    {57668, 57668, N, N, N, N},
    {32947, 32948, Y, Y, Y, Y},
    {57664, 57664, Y, Y, Y, Y},
};

// Removed in every mode, also under a frame with none of the groups' bits.
constexpr UINT kAlwaysRemovedMain[] = {57668};
// The two later ids have N in all columns of their rules as well; the list matters under a frame
// with no group bit, where the rules are not consulted. 32862 also has N throughout but is not
// listed, so it stays in that one case.
constexpr UINT kAlwaysRemovedModulData[] = {57668, 32860, 32875};

// Turns one table cell into a decision for the current mode. N falls to the default branch.
bool Kept(Keep keep, const MenuMode& mode) {
    switch (keep) {
        case Y: return true;
        case Fw: return (mode.applicationMode & 0x20) != 0;
        case Hima: return mode.himaConverter != FALSE;
        default: return false;
    }
}

// Decides in a fixed order: the always-removed list, then the frame without a group, then the
// first matching rule. Passing the arrays by reference keeps their lengths, which std::begin and
// std::end need.
template <size_t RuleCount, size_t AlwaysCount>
bool Stays(UINT id, const Rule (&rules)[RuleCount], const UINT (&always)[AlwaysCount], const MenuMode& mode) {
    // Has to come before the test for a frame without groups, which would otherwise let these ids
    // stay.
    if (std::find(std::begin(always), std::end(always), id) != std::end(always)) return false;
    const bool configuration = (mode.fdtApplication & kFdtGroupConfiguration) != 0;
    const bool parameterize = (mode.fdtApplication & kFdtGroupParameterize) != 0;
    const bool observe = (mode.fdtApplication & kFdtGroupObserve) != 0;
    // Without a group bit there is no column to read, so the menu keeps everything else.
    if (!mode.standalone && !configuration && !parameterize && !observe) return true;
    for (const Rule& r : rules) {
        if (id < r.first || id > r.last) continue;
        // Stand-alone wins over group bits: they are ignored even when set.
        if (mode.standalone) return Kept(r.standalone, mode);
        // Several groups can be set at once, and one that keeps the command is enough. For 32773
        // (Y, N, Y, Y) configuration alone removes it, while configuration with observe keeps it.
        return (configuration && Kept(r.configuration, mode)) || (parameterize && Kept(r.parameterize, mode)) ||
               (observe && Kept(r.observe, mode));
    }
    // A new menu entry therefore shows up in all modes until it gets a row.
    return true;  // a command without a rule stays
}

// The submenu test is needed because popups carry id 0 in the templates too.
bool IsSeparator(const CMenu& menu, int pos) {
    return menu.GetMenuItemID(pos) == 0 && menu.GetSubMenu(pos) == nullptr;
}

// Removes the commands that do not stay, then the popups left empty (but those of the menu bar
// named in keepEmpty), then separators at the ends and doubled ones.
template <class StaysFn>
void Tailor(CMenu& menu, const StaysFn& stays, const std::vector<std::string>& keepEmpty = {}) {
    // Runs backwards, so that a deletion shifts only positions already visited.
    for (int pos = int(menu.GetMenuItemCount()) - 1; pos >= 0; --pos) {
        if (CMenu* popup = menu.GetSubMenu(pos)) {
            // The popup is finished, separators included, before its items are counted below. With
            // only the configuration group, "&Specials" loses all its commands and its inner
            // popup; the two separators left are then deleted, the count is 0 and the popup goes
            // too. keepEmpty is not passed on, so it protects only entries of the outermost menu.
            Tailor(*popup, stays);
            CString text;
            menu.GetMenuString(UINT(pos), text, MF_BYPOSITION);
            const bool kept = std::find(keepEmpty.begin(), keepEmpty.end(), text.Str()) != keepEmpty.end();
            if (popup->GetMenuItemCount() == 0 && !kept) menu.DeleteMenu(UINT(pos), MF_BYPOSITION);
            continue;
        }
        const UINT id = menu.GetMenuItemID(pos);
        // Separators have id 0 and are left for the passes below, which can judge them only once
        // the commands are gone.
        if (id != 0 && !stays(id)) menu.DeleteMenu(UINT(pos), MF_BYPOSITION);
    }
    // After a deletion pos stays, because the next item has moved into its place. In "A | | B" the
    // separator at 1 stays, the one at 2 is deleted and B moves to 2.
    for (int pos = 0; pos < int(menu.GetMenuItemCount());) {
        if (IsSeparator(menu, pos) && (pos == 0 || IsSeparator(menu, pos - 1))) {
            menu.DeleteMenu(UINT(pos), MF_BYPOSITION);
        } else {
            ++pos;
        }
    }
    // The count is tested first, since an empty menu would give position -1.
    while (menu.GetMenuItemCount() > 0 && IsSeparator(menu, int(menu.GetMenuItemCount()) - 1)) {
        menu.DeleteMenu(menu.GetMenuItemCount() - 1, MF_BYPOSITION);
    }
}

// Appends to out, so that nested popups write into the same string. Items are parted by one space,
// a popup is its caption with its items in brackets, and a separator is "|": the untailored main
// menu contains "&Connection[32771] &Diagnostics[32889 32888]".
void Outline(const CMenu& menu, std::string& out) {
    const int count = int(menu.GetMenuItemCount());
    for (int pos = 0; pos < count; ++pos) {
        if (pos > 0) out += ' ';
        if (CMenu* popup = menu.GetSubMenu(pos)) {
            CString text;
            menu.GetMenuString(UINT(pos), text, MF_BYPOSITION);
            out += text.Str() + "[";
            Outline(*popup, out);
            out += "]";
        } else if (IsSeparator(menu, pos)) {
            out += "|";
        } else {
            out += std::to_string(menu.GetMenuItemID(pos));
        }
    }
}

}  // namespace

// A resourceId other than IDR_MODUL_DATA_MENU is handled with the main menu's rules. The caller
// must pass the id that belongs to the menu, because the two tables differ.
void TailorMenu(CMenu& menu, UINT resourceId, const MenuMode& mode) {
    // The popups of the menu bar that stay without items: stand-alone "&Diagnostics"; under a
    // frame "&Module data" in the observe / diagnosis group and the module-data menu's "&Options"
    // in the parameterize / force and observe / diagnosis groups.
    const bool parameterize = !mode.standalone && (mode.fdtApplication & kFdtGroupParameterize) != 0;
    // Both flags are false stand-alone, matching Stays, which ignores the group bits there.
    const bool observe = !mode.standalone && (mode.fdtApplication & kFdtGroupObserve) != 0;
    std::vector<std::string> keepEmpty;
    if (resourceId == IDR_MODUL_DATA_MENU) {
        // With parameterize alone this popup does run empty: 32860 is always removed, and 32865,
        // 32866, 32923 and 32924 have N in that column. If configuration is set too, 32865 and
        // 32866 remain and the entry has no effect.
        if (parameterize || observe) keepEmpty.emplace_back("&Options");
        Tailor(menu, [&](UINT id) { return Stays(id, kModulDataRules, kAlwaysRemovedModulData, mode); }, keepEmpty);
    } else {
        // Needed because 32888 and 32889, the popup's only commands, have N in the stand-alone
        // column.
        if (mode.standalone) keepEmpty.emplace_back("&Diagnostics");
        if (observe) keepEmpty.emplace_back("&Module data");
        Tailor(menu, [&](UINT id) { return Stays(id, kMainRules, kAlwaysRemovedMain, mode); }, keepEmpty);
    }
}

// An empty menu gives an empty string, and a popup kept without items shows as its caption with
// "[]".
std::string MenuOutline(const CMenu& menu) {
    std::string out;
    Outline(menu, out);
    return out;
}

}  // namespace ui
