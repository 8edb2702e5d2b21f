#pragma once
// What the main window's communication half needs of the program around it. The main frame
// implements ICommHost by forwarding to the application object and its window half; tests
// implement it directly. IDpv1Transfer is the frame operation's DPV1 channel: the station's own
// (comm::CStationDpv1Transfer) unless another is set; CNoDpv1Transfer answers every request as
// not available.

#include <vector>

#include "platform/base/MessageBox.h"
#include "platform/base/Types.h"
#include "platform/com/ComTypes.h"

class CModulList;
class CStationList;

namespace comm {

class ICommHost {
public:
    virtual ~ICommHost() = default;
    // TRUE stand-alone (the serial service bus), FALSE under a frame (the DPV1 channel).
    virtual BOOL IsStandalone() const = 0;
    // The application's counting of the port's users (CCommPortUsers).
    virtual BOOL CommPortOpen() = 0;
    virtual int CommPortClose() = 0;
    virtual BOOL CheckComm() = 0;
    // The document's project, and the stations of a running search (nullptr when none runs).
    virtual CStationList* GetStationList() = 0;
    virtual CStationList* GetSearchList() = 0;
    // The station selected in the main window (frame operation: the DTM's station).
    virtual CModulList* GetActiveModulList() = 0;
    // The station the polling timers chose last (nullptr before the first poll); its firmware
    // tells where the error record of an exception is read.
    virtual CModulList* GetPolledStation() = 0;
    // Ends the running transfer run and closes its progress dialog (WM_USER+3 with 1).
    virtual void CancelRun() = 0;
    // The owner of the messages of the transfers.
    virtual HWND GetMessageOwner() = 0;
};

class IDpv1Transfer {
public:
    virtual ~IDpv1Transfer() = default;
    // Reads record (slot, index) of the station's comm unit into `data`.
    virtual HRESULT UpLoadDataSection(CModulList* station, int slot, int index, std::vector<BYTE>& data) = 0;
    // Writes the bytes to record (slot, index).
    virtual HRESULT DownLoadData(CModulList* station, int slot, int index, const BYTE* data, int count) = 0;
};

class CNoDpv1Transfer : public IDpv1Transfer {
public:
    HRESULT UpLoadDataSection(CModulList*, int, int, std::vector<BYTE>&) override { return E_NOTIMPL; }
    HRESULT DownLoadData(CModulList*, int, int, const BYTE*, int) override { return E_NOTIMPL; }
};

}  // namespace comm
