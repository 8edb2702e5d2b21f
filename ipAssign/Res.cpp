/*
 * Fetches texts from a COM object that is created by its ProgID and called through IDispatch.
 * GetText is the usual way in: it creates the object if none is held, then CallGetResString looks
 * up the method, passes the id and converts the answer to UTF-8. All functions share one
 * process-wide pointer, which ReleaseResource empties; the next GetText then creates the object
 * anew.
 */
#include "ipAssign/Res.h"

#include "ipAssign/ErrorTrap.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"

namespace ipassign {
namespace {

IDispatchPtr& Resource() {
    // Allocated once and not deleted, so no destructor releases the object during process exit;
    // ReleaseResource does that explicitly.
    static IDispatchPtr* resource = new IDispatchPtr;
    return *resource;
}

// Calls GetResString by name with the id by reference.
std::string CallGetResString(IDispatch* disp, LONG id) {
    LPOLESTR name = const_cast<LPOLESTR>(u"GetResString");
    DISPID dispid = 0;
    HRESULT hr = disp->GetIDsOfNames(GUID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) throw IpAdminError("GetResString: " + plat::com::HResultText(hr));
    LONG index = id;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_I4;
    // The argument points at the local copy, which has to live until Invoke returns.
    arg.plVal = &index;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    hr = disp->Invoke(dispid, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &excep, nullptr);
    // Copied before the strings are freed below; SysFreeString accepts null for those left unset.
    const std::string description = excep.bstrDescription ? plat::com::Utf8FromBstr(excep.bstrDescription) : "";
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    if (FAILED(hr)) {
        VariantClear(&result);
        throw IpAdminError("GetResString " + std::to_string(id) + ": " +
                           (description.empty() ? plat::com::HResultText(hr) : description));
    }
    VARIANT text;
    VariantInit(&text);
    hr = VariantChangeType(&text, &result, 0, VT_BSTR);
    // Cleared before the check, so the throw does not leak the result.
    VariantClear(&result);
    if (FAILED(hr)) throw IpAdminError("GetResString " + std::to_string(id) + ": " + plat::com::HResultText(hr));
    std::string out = plat::com::Utf8FromBstr(text.bstrVal);
    VariantClear(&text);
    return out;
}

}  // namespace

bool InitResource() {
    IDispatchPtr created;
    if (FAILED(plat::com::CreateInstanceByProgId("MirexIOScanRes.clsResource", IDispatch::iid,
                                                 reinterpret_cast<void**>(&created))))
        return false;
    Resource() = created;
    return true;
}

std::string GetText(LONG id) {
    if (!Resource() && !InitResource()) return "Error: No Data" + std::to_string(id);
    std::string text;
    // When the call throws, the assignment does not happen and text stays empty.
    Trap("GetText", [&] { text = CallGetResString(Resource(), id); });
    return text;
}

void ReleaseResource() { Resource() = nullptr; }

}  // namespace ipassign
