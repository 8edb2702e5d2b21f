#include "hartTunnel/ExeModule.h"

#include "hartTunnel/DumpTrace.h"

namespace {

constexpr const char* kLocation = "HartTunnel";

void Replace(BSTR* text, BSTR value) {
    SysFreeString(*text);
    *text = value;
}

}  // namespace

HRESULT CExeModule::GetRioInstanceID(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName) {
    constexpr const char* kFunction = "_Module.GetRioInstanceID";
    if (!context || !station || !referenceName) return E_POINTER;
    return hart::GuardedCall(kFunction, kLocation, __LINE__, [&]() -> HRESULT {
        IFbInstanceDataPtr store = context->Getm_instanceDataHandle();
        if (!store) plat::com::Check(E_POINTER);
        IFdtInstanceDataRefPtr reference;
        plat::com::Check(store->raw_GetSuperInstanceData(context, instanceId, &reference));
        if (!reference) plat::com::Check(E_POINTER);
        BSTR name = nullptr;
        BSTR id = nullptr;
        plat::com::Check(reference->get_m_parameterName(&name));
        const HRESULT hr = reference->get_m_instanceID(&id);
        if (FAILED(hr)) SysFreeString(name);
        plat::com::Check(hr);
        Replace(referenceName, name);
        Replace(station, id);
        return S_OK;
    });
}

HRESULT CExeModule::GetIFBCommunicationPtr(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName,
                                           IFbCommunication** channel) {
    constexpr const char* kFunction = "_Module.GetIFBCommunicationPtr";
    if (!context || !station || !referenceName || !channel) return E_POINTER;
    *channel = nullptr;
    Replace(station, SysAllocString(u""));
    return hart::GuardedCall(kFunction, kLocation, __LINE__, [&]() -> HRESULT {
        plat::com::Check(GetRioInstanceID(context, instanceId, station, referenceName));
        IFbUIPtr ui = context->Getm_dcsHandle();
        if (!ui) plat::com::Check(E_POINTER);
        IFdtCommunicationContextPtr communication;
        plat::com::Check(ui->raw_GetCommunication(context, *station, &communication));
        if (!communication) {
            DumpTrace(3, nullptr, 0, "pIFdtCommunicationContext is NULL-pointer! \n");
            return E_FAIL;
        }
        IFbCommunicationPtr master = communication->Getm_communicationHandle();
        if (!master) plat::com::Check(E_POINTER);
        *channel = master.Detach();
        return S_OK;
    });
}
