#pragma once
// The standard controls, one header per family: static text and buttons (push button, check
// box, radio button, group box; ButtonCtrl.h), edit (EditCtrl.h), list box and combo box
// (ItemListCtrls.h), spin button and progress bar (RangeCtrls.h), tab control (TabCtrl.h), IP
// address control (IpAddressCtrl.h) and grid (GridCtrl.h), with the members callers use.
//
// Notifications go to the parent as WM_COMMAND (or WM_NOTIFY for the spin button) as the user
// works the control: EN_CHANGE (also when the program sets the text of a single-line edit),
// EN_SETFOCUS/EN_KILLFOCUS, BN_CLICKED, CBN_SELCHANGE, CBN_EDITCHANGE, CBN_SETFOCUS/
// CBN_KILLFOCUS, LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS/LBN_KILLFOCUS, UDN_DELTAPOS. Changes
// the program makes through these members send no selection notifications (as with the
// platform's controls). List boxes notify whether or not they have LBS_NOTIFY. The tab and IP
// address controls send TCN_SELCHANGING/TCN_SELCHANGE and IPN_FIELDCHANGED as WM_NOTIFY.
//
// Each family registers its window classes with the window layer, so CWnd::Create with the
// class name ("STATIC", "BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "msctls_updown32",
// "msctls_progress32", "SysTabControl32", "SysIPAddress32", "MSFlexGrid") and dialog templates
// make the same controls.

#include "platform/ui/ButtonCtrl.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/GridCtrl.h"
#include "platform/ui/IpAddressCtrl.h"
#include "platform/ui/ItemListCtrls.h"
#include "platform/ui/RangeCtrls.h"
#include "platform/ui/TabCtrl.h"
