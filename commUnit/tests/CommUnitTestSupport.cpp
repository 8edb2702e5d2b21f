/*
 * Connects the three main-window messages the dialogs send to the recording window's handlers.
 */
#include "commUnit/tests/CommUnitTestSupport.h"

namespace cutest {

BEGIN_MESSAGE_MAP(MainRecorder, CWnd)
ON_MESSAGE(commUnit::WM_MAIN_OBJECT_CHANGED, OnObject)
ON_MESSAGE(commUnit::WM_MAIN_DOWNLOAD_MODUL, OnDownload)
ON_MESSAGE(commUnit::WM_MAIN_COMMANDHELP, OnHelp)
END_MESSAGE_MAP()

}  // namespace cutest
