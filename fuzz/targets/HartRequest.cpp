// A HART request as the frame hands it to HartTunnel: the address list (FdtAddress objects whose
// types and values come from the input, any VARIANT) and the request data taken into a request
// container, its HART command number read, the container copied, and the data turned into the
// request record of either HART mode (CConvert::ConvertFrame). Layout: HART mode (bit 0),
// address count, per address its type and value (qzfuzz::Input::Variant), then the data.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "hartTunnel/Convert.h"
#include "hartTunnel/DataContainer.h"
#include "testing/ComValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    qzfuzz::Input in(data, size);
    CHartLink link;
    link.hartMode = (in.Byte() & 1) != 0 ? 1 : 0;
    link.preambles = 5;
    const size_t count = in.Pick(5);
    std::vector<IFdtAddressPtr> addresses;
    std::vector<IDispatch*> elements;
    for (size_t i = 0; i < count; ++i) {
        IFdtAddressPtr address;
        if (FAILED(address.CreateInstance(CLSID_FdtAddress))) return 0;
        const BYTE type = in.Byte();
        VARIANT value = in.Variant();
        address->put_m_address(value);
        VariantClear(&value);
        address->put_m_type(type);
        addresses.push_back(address);
        elements.push_back(address.GetInterfacePtr());
    }
    SAFEARRAY* addressList = qz::testing::NewDispatchArray(elements);
    SAFEARRAY* requestData = SafeArrayCreateVector(VT_UI1, 0, ULONG(in.RestSize()));
    void* raw = nullptr;
    if (requestData != nullptr && in.RestSize() > 0 && SUCCEEDED(SafeArrayAccessData(requestData, &raw))) {
        std::copy(in.RestData(), in.RestData() + in.RestSize(), static_cast<uint8_t*>(raw));
        SafeArrayUnaccessData(requestData);
    }
    try {
        _bstr_t instance("HartDevice1"), rio("Station1"), reference("M03_AI_1_GR");
        const CDataContainer request(1000, foDataExchangeRequest, mdAsynchron, nullptr, instance, rio, reference, 48,
                                     nullptr, &addressList, &requestData, nullptr);
        BYTE command = 0;
        request.GetHartCommand(&command);
        CDataContainer copy(request);
        SAFEARRAY* record = nullptr;
        SAFEARRAY* dataArray = copy.CommunicationData().Detach();
        if (SUCCEEDED(CConvert::ConvertFrame(CConvert::kHeaderWord, link, &dataArray, &record)) && record != nullptr)
            SafeArrayDestroy(record);
        if (dataArray != nullptr) SafeArrayDestroy(dataArray);
    } catch (const _com_error&) {
    }
    if (addressList != nullptr) SafeArrayDestroy(addressList);
    if (requestData != nullptr) SafeArrayDestroy(requestData);
    return 0;
}
