#pragma once
// CExeModule: HartTunnel's server module. Here its two lookups through the frame: from a HART
// device instance to the station instance that refers to it, and to the DP master's channel of
// that station.

#include "fdt/FdtModel.h"

class CExeModule {
public:
    // The station's InstanceID and the reference name under which the station's instance
    // refers to the HART device instance (the store's GetSuperInstanceData). The caller's texts
    // are freed and replaced on success; on failure the HRESULT is traced and returned.
    static HRESULT GetRioInstanceID(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName);
    // The DP master's channel of the station (IFbUI::GetCommunication): GetRioInstanceID into
    // the caller's texts, then the communication context's channel; the caller owns the
    // reference handed out. A frame that answers without a communication context gives E_FAIL.
    static HRESULT GetIFBCommunicationPtr(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName,
                                          IFbCommunication** channel);
};
