// The two menus of the main window cut down to the application's mode: stand-alone and under a
// frame for each group of applications (configuration; parameterize and force; observe and
// diagnosis; documentation only, where only the removals of every mode apply), an application id
// of several groups getting what each of them keeps, and no popup left empty, no separator at a
// popup's ends or next to another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdt/FdtModel.h"
#include "platform/ui/Menu.h"
#include "ui/MainMenus.h"

namespace {

using Outline = std::vector<std::string>;

// The menu bar's popups, each as "Text[ids and | for separators]".
Outline Tailored(UINT resource, const ui::MenuMode& mode) {
    CMenu menu;
    EXPECT_TRUE(menu.LoadMenu(resource));
    ui::TailorMenu(menu, resource, mode);
    Outline popups;
    for (int pos = 0; pos < int(menu.GetMenuItemCount()); ++pos) {
        CMenu* popup = menu.GetSubMenu(pos);
        if (popup == nullptr) {
            popups.push_back("item " + std::to_string(menu.GetMenuItemID(pos)));
            continue;
        }
        CString text;
        menu.GetMenuString(UINT(pos), text, MF_BYPOSITION);
        popups.push_back(text.Str() + "[" + ui::MenuOutline(*popup) + "]");
    }
    return popups;
}

ui::MenuMode Standalone(BOOL hima = FALSE) { return {TRUE, 0, 0, hima}; }
ui::MenuMode Frame(int application, int applicationMode = 0) { return {FALSE, application, applicationMode, FALSE}; }

struct MenuCase {
    const char* name;
    std::vector<ui::MenuMode> modes;  // the modes that get these menus
    Outline main;
    Outline modulData;
};

// The help popup every mode keeps; "&User Help" (57668) is removed in every mode.
const std::string kHelp = "&?[&Manual[32947 32948] | 57664]";

// Stand-alone: "&Diagnostics" stays without items; the module-data menu keeps "Modul1" (the
// switch to it removes the item) and offers the HIMA conversion only with its converter.
const Outline kStandaloneMain = {"&File[57606 57607 57609 | 32843 32873 | 57665]", "&Connection[32771]",
                                 "&Diagnostics[]", "&Module data[32854]",
                                 "&Options[&Password...[32852 32853] | 32912 | 32928 32929]", kHelp};
Outline StandaloneModulData(bool hima) {
    return {"&File[32916 32921 32919 | 32800 32801 32802 | 32808 32809 32812 32915 | 57634 57637 32814 | 32810 32811 | "
            "32846 32847 | 32861 | " +
                std::string(hima ? "Convert project to HIMA-CSV[32945 32944] | " : "") + "57616 57617 57618 57619 | 32772 32790]",
            "De&vice[32922 32796 32797 32788 32789]",
            "&Online[32773 | &Actual Comm Unit[32845 32872 32818] 32911 32910 A&ll Comm Units (Broadcast)[32878 32876]]",
            "&Configuration[Profibus[32859] 32841 | 32914 | 32938 32939 32940 | 32946]",
            "&Specials[32848 32849 | Change Profibus-&ID[32883 32884] | 32909 32913]",
            "&Options[&Temperature Class[32865 32866] Convert Comm Unit to Firmware...[32923 32924]]",
            kHelp};
}

const MenuCase kMenuCases[] = {
    {"standalone", {Standalone()}, kStandaloneMain, StandaloneModulData(false)},
    {"standalone with the HIMA converter", {Standalone(TRUE)}, kStandaloneMain, StandaloneModulData(true)},
    // Under a frame "&Connection", "&Diagnostics", "&Password...", "De&vice" and "Modul1" go; in the
    // configuration group "&Specials" and "&Online" too, the firmware conversion stays only with
    // bit 0x20 of the application mode word.
    {"configuration",
     {Frame(FDT_CONFIGURATION)},
     {"&File[57606 57607 57609 | 57665]", "&Module data[32854]", "&Options[32912 | 32929]", kHelp},
     {"&File[32808 32809 32812 32915 | 57634 57637 32814 | 32846 32847 | 32790]",
      "&Configuration[Profibus[32859] 32841 | 32914 | 32938 32939 32940 | 32946]",
      "&Options[&Temperature Class[32865 32866]]", kHelp}},
    {"configuration with the firmware conversion",
     {Frame(FDT_CONFIGURATION, 0x20)},
     {"&File[57606 57607 57609 | 57665]", "&Module data[32854]", "&Options[32912 | 32929]", kHelp},
     {"&File[32808 32809 32812 32915 | 57634 57637 32814 | 32846 32847 | 32790]",
      "&Configuration[Profibus[32859] 32841 | 32914 | 32938 32939 32940 | 32946]",
      "&Options[&Temperature Class[32865 32866] Convert Comm Unit to Firmware...[32923 32924]]", kHelp}},
    // The module-data menu's "&Options" stays without items.
    {"parameterize / force",
     {Frame(FDT_PARAMETERIZE), Frame(FDT_FORCE)},
     {"&File[57665]", "&Module data[32854]", "&Options[32912 | 32929]", kHelp},
     {"&File[32808 32809 32812 | 32847 | 32790]", "&Online[32773 | &Actual Comm Unit[32845] 32879]",
      "&Configuration[Profibus[32859] 32841 | 32914 | 32938 32939 32940 | 32946]", "&Options[]", kHelp}},
    // The main menu's "&Module data" and the module-data menu's "&Options" stay without items.
    {"observe / diagnosis",
     {Frame(FDT_OBSERVE), Frame(FDT_DIAGNOSIS)},
     {"&File[57665]", "&Module data[]", "&Options[32912 | 32929]", kHelp},
     {"&File[32812 | 32790]", "&Online[32773 | &Actual Comm Unit[32845]]",
      "&Configuration[32914 | 32938 32939 32940 | 32946]", "&Options[]", kHelp}},
    // Documentation only: the removals of every mode and no others ("&User Help"; in the
    // module-data menu also "&Change Power Supply" and "&Create frame description").
    {"documentation only",
     {Frame(FDT_DOCUMENTATION)},
     {"&File[57606 57607 57609 | 32843 32873 | 57665]", "&Connection[32771]", "&Diagnostics[32889 32888]",
      "&Module data[32854]",
      "&Options[&Password...[32852 32853] &Mode[32807 32856 32857] C&hange Module Configuration[Number of "
      "&modules[32819 32820 32821 32822 32823 32824] Number of &Rows[32833 32834] &Arrangement[32835 32836 32837 "
      "32838 32839 32840]] | 32912 | 32928 32929]",
      kHelp},
     {"&File[32916 32921 32919 | 32800 32801 32802 | 32808 32809 32812 32915 | 57634 57637 32814 | 32810 32811 | "
      "32846 32847 | 32885 32862 | 32861 | Convert project to HIMA-CSV[32945 32944] | 57616 57617 57618 57619 | 32772 "
      "32790]",
      "De&vice[32922 32796 32797 32788 32789]",
      "&Online[32773 | &Actual Comm Unit[32845 32872 32818] 32864 32874 32879 32911 32910 A&ll Comm Units "
      "(Broadcast)[32878 32876]]",
      "&Configuration[Profibus[32859] 32842 32841 32805 | 32914 | 32938 32939 32940 | 32946]",
      "&Specials[32848 32849 | Change Profibus-&ID[32883 32884] | 32909 32913]",
      "&Options[&Temperature Class[32865 32866] Convert Comm Unit to Firmware...[32923 32924]]", kHelp}},
    // Groups compose: configuration with observe keeps what either keeps (observe's "&Online"
    // beside configuration's edit commands).
    {"configuration and observe",
     {Frame(FDT_CONFIGURATION | FDT_OBSERVE)},
     {"&File[57606 57607 57609 | 57665]", "&Module data[32854]", "&Options[32912 | 32929]", kHelp},
     {"&File[32808 32809 32812 32915 | 57634 57637 32814 | 32846 32847 | 32790]",
      "&Online[32773 | &Actual Comm Unit[32845]]",
      "&Configuration[Profibus[32859] 32841 | 32914 | 32938 32939 32940 | 32946]",
      "&Options[&Temperature Class[32865 32866]]", kHelp}},
};

// Both menus after tailoring, mode by mode. The outlines also show that a popup whose commands
// all went is gone and that no separator is left at a popup's ends or next to another.
TEST(MainMenusTest, EachModeGetsItsMenus) {
    for (const MenuCase& c : kMenuCases) {
        for (const ui::MenuMode& mode : c.modes) {
            SCOPED_TRACE(std::string(c.name) + ", application " + std::to_string(mode.fdtApplication));
            EXPECT_EQ(Tailored(ui::IDR_MAIN_MENU, mode), c.main);
            EXPECT_EQ(Tailored(ui::IDR_MODUL_DATA_MENU, mode), c.modulData);
        }
    }
}

// Every application id of a group gets the group's menus, whatever other bits it has that no
// group knows (the frame's management bit 0x10 is one).
TEST(MainMenusTest, AGroupsOtherBitsGiveTheSameMenus) {
    for (const auto& [id, same] : {std::pair{0x04 | 0x80, FDT_PARAMETERIZE}, std::pair{0x08 | 0x20, FDT_OBSERVE},
                                   std::pair{0x02 | 0x10, FDT_CONFIGURATION}, std::pair{0x10 | 0x40, FDT_DOCUMENTATION}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Tailored(ui::IDR_MAIN_MENU, Frame(id)), Tailored(ui::IDR_MAIN_MENU, Frame(same)));
        EXPECT_EQ(Tailored(ui::IDR_MODUL_DATA_MENU, Frame(id)), Tailored(ui::IDR_MODUL_DATA_MENU, Frame(same)));
    }
}

}  // namespace
