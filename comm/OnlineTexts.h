/*
 * Supplies the wording that the online commands show in message boxes, progress windows and
 * warnings. Texts come in two forms: numbers, which a caller hands to LoadText or to a host window
 * that accepts a number, and literal strings, which go to the message functions directly. Several
 * literals are format patterns, and the caller must supply unsigned arguments in the order of the
 * placeholders. The buttons are chosen at the call, so a question's wording has to fit the answers
 * offered there.
 */
#pragma once
// The messages of the online commands, as the user reads them. Texts that stand in a string table
// (the model's tables, comm/OnlineStrings.txt) are loaded by number.

#include "model/ModulListStringIds.h"
#include "platform/base/Types.h"

namespace comm::texts {

// A number, not a text: passed to MessageBox without LoadText it would not give a readable
// message.
inline constexpr UINT kError = 62190;               // "Error"
inline constexpr UINT kAttention = 62193;           // "! Attention !"
inline constexpr UINT kInformation = 62194;         // "Information"
inline constexpr UINT kCalibration = 62195;         // "Calibration"
inline constexpr UINT kStationChangedSave = 62132;  // the station has changed: save it now?
inline constexpr UINT kActivateRunswap = 62284;     // the parameters want the Runswap mode
inline constexpr UINT kCommCheck = 62602;           // "Communication Error.\nCheck connections."
// The two voltage prompts are handed to ShowTimedMessage as numbers, one after the other, between
// the second and third calibration step.
inline constexpr UINT kSwitchTo60mV = 62505;
inline constexpr UINT kSwitchTo120mV = 62506;
// Stands on the screen while ParameterAbgleich polls the partner unit, and is taken down when the
// polling ends with either result.
inline constexpr UINT kUnitsSynchronizing = 62580;  // the wait message of the reconciliation

using model::ids::LoadText;

// Shown when the comm unit's status cannot be read, when loading fails at slot 0, and when a
// module of an absent redundant unit is to be stored.
inline constexpr const char* kNoAnswer = "Communication Error!\n COM-Port doesn't answer! Check the physical connection!";
inline constexpr const char* kSaveBeforeLink =
    "The actual Comm Unit configuration has not been saved! \nDo you want to save it now?\nInformation:\nIn "
    "establishing a connection you load the parameters from the communication module only. This allows you to keep "
    "the configuration of the modules in memory.";
// This and the next two are captions of a progress window. Storing a station uses two in a row:
// first the transfer, then the clearing of empty slots.
inline constexpr const char* kLoadFromCommUnit = "The data will be loaded from the physical Comm Unit !";
inline constexpr const char* kStoreInCommUnit = "The data will be transferred to the physical Comm Unit !";
inline constexpr const char* kClearUnused = "Unused memory areas will be cleared now!";
// The precision pads with zeros: 3 stations at address 7 read "Found stations: 03" and "Searching
// at 007". Both arguments must be unsigned.
inline constexpr const char* kSearching = "Found stations: %.2u\n\nSearching at %.3u";
inline constexpr const char* kSearchingOk = "Found stations: %.2u\n\nSearching at %.3u OK";
inline constexpr const char* kErrorReadingAt = "Error reading data from device at address %u.";
inline constexpr const char* kScanningWholeRange =
    "No response at address %u. Scanning the whole valid address range now.";
inline constexpr const char* kNoneFound = "No Communication Modules found during search. \nNo connection established.\n";
inline constexpr const char* kSameAddressExists =
    "A Comm Unit with the same Servicebus-Address exsists already in your project. \nDo you want to connect that "
    "one?\nOtherwise a new Comm Unit would be created.";
inline constexpr const char* kNoConnection =
    "There is no connection to the comm unit! You can save parameters on file. ";
// Shared by several failures: unfreezing, the third calibration step, and sections that could not
// be read or written.
inline constexpr const char* kDataStorageError =
    "Error during data storage. Not all data has been transferred to the hardware.";
// Yes and No both create the module and choose its variant; Cancel leaves the slot out. Used when
// the comm unit read is of the Zun line.
inline constexpr const char* kFoundNotConfiguredZun =
    "Module at slot %u has been found, but it  is not configured in the Comm Unit or configured byas a different kind "
    "of module! Would you like to generate it as an RERE-i Module?(NO => EXx-e)\n";
// The counterpart for the other product line, with the same three answers. The module gets default
// values because none were read for it.
inline constexpr const char* kFoundNotConfiguredQel =
    "Module at slot %u has been found, but it is not configured in the Comm Unit or configured as a different kind of "
    "module! The module will be generated with its default values. Should it be an RERE-module?";
// Asked with OK and Cancel, as there is no variant for the user to choose. The code picks it from
// the type id.
inline constexpr const char* kFoundNotConfiguredOther =
    "Module at slot %u has been found, but it  is not configured in the Comm Unit or configured as a different kind "
    "of module! Would you like to generate it with its default values?\n";
// Yes loads the configured data although the module itself did not report; No leaves the slot out.
inline constexpr const char* kConfiguredNotFound =
    "Module at slot %u has not been found, but it is configured in the Comm Unit! Would you like to load these data?";
inline constexpr const char* kLoadEngineering = "Do you want to load engineering parameters from an existing file?";
inline constexpr const char* kNoModulAtSlot = "No module at the selected slot No. %u found!";
// Serves two commands, the restart of the comm unit and the storing of a station, and must stay
// true for both.
inline constexpr const char* kRestartAfterDownload =
    "Comm Unit restarts after download.\n\nATTENTION: Output will be initialized.";
// Two placeholders, both unsigned. The question appears when the addresses differ in their low
// seven bits.
inline constexpr const char* kAddressesDiffer =
    "The value of the  \nSERVICE-BUS Address(%u) \nand the given \nDESTINATION Address (%u)\nare DIFFERENT !\nWould "
    "you like to continue storing data in Comm Unit?";
// The three minutes are written out in the text, while the wait itself is set by kReconcileLimitS.
// A change of that limit needs a change here.
inline constexpr const char* kReconcileTimeout =
    "Sychronizing the parameters could not be finished during three minutes. Probably there are communication "
    "problems on the service bus. Please reconnect the unit.";
inline constexpr const char* kRedundancyError =
    "A redundancy error has been detected! \n Parameter synchronization is not possible.";
// Shown when the two units report a different data exchange state; units that agree are switched
// without it.
inline constexpr const char* kSwitchOverAsk =
    "The passive Comm Unit is not necessarily able to take over control.\nDo you really want to do a redundancy "
    "switch over?";
// Asked before a restart when the status read shows no partner in data exchange.
inline constexpr const char* kSingleModeRestart =
    "The Comm Unit is in Single-Mode at this time. If you restart it now, the output register are set to "
    "ZERO.\nDo you really want to restart now?";
// Appears after a restart of a pair when five status reads, one second apart, have not shown data
// exchange.
inline constexpr const char* kNotBackInDataExchange = "The restarted Comm Unit isn't back in DataExchange, yet!";
inline constexpr const char* kUnderDevelopment = "This module is under development.";
inline constexpr const char* kCalibrationTerminated = "Communication Error!\nThe calibration will be terminated.";
// The first two prompts belong to type kind 5001, the next two to kind 5002. Each is shown before
// the calibration step that measures the connection.
inline constexpr const char* kConnect100Ohm4Wire =
    "Please connect   100 Ohm     in 4 wire technique. \n(Make a short circuit between pin 2 and 5 rsp. 1 and 6)";
inline constexpr const char* kConnect300Ohm4Wire = "Please connect 300 Ohm     in 4 wire technique.";
inline constexpr const char* kConnect100Ohm0mV =
    "Please connect 100 Ohm     between pin 1 and 2\nand                                                    0 mV      "
    "      between pin 5 and 6.";
inline constexpr const char* kConnect300Ohm30mV =
    "Please connect 300 Ohm     between pin 1 and 2\nand                                                    30 mV     "
    "       between pin 5 and 6.";
// Shown together with a refusal: the status view does not open for the unit that failed to answer.
inline constexpr const char* kRedundantNotFound =
    "The redundant comm unit has not been found while linking instruments. \nYou can only access primary comm unit "
    "diagnostics.\n";
inline constexpr const char* kPrimaryNotFound =
    "The primary comm unit has not been found while linking instruments. \nYou can only access redundant comm unit "
    "diagnostics.\n";

}  // namespace comm::texts
