#pragma once
// ScanTexts: the German and English texts of the network scan controls, handed out by number
// through the class clsResource (ProgID "MirexIOScanRes.clsResource"). German texts stand under
// 298 to 500, the English ones under the same number + 1000; the caller adds the offset.

#include <map>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

struct _clsResource : IDispatch {
    static constexpr IID iid = plat::com::Guid("{3C71B0D4-92E6-4A58-8F1D-6B0A4E2C7D21}");
    using Base = IDispatch;
    static const plat::com::InterfaceInfo& TypeInfo();

    // Dispatch id 1: the text stored under *ResIndex, unchanged. An id without a text fails
    // with SCANTEXTS_E_NOTEXT (called by name: DISP_E_EXCEPTION naming the id).
    virtual HRESULT raw_GetResString(LONG* ResIndex, BSTR* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(_clsResource, _clsResource::iid);

constexpr CLSID CLSID_clsResource = plat::com::Guid("{3C71B0D4-92E6-4A58-8F1D-6B0A4E2C7D22}");
constexpr GUID LIBID_MirexIOScanRes = plat::com::Guid("{3C71B0D4-92E6-4A58-8F1D-6B0A4E2C7D20}");

namespace scantexts {

constexpr HRESULT SCANTEXTS_E_NOTEXT = MAKE_HRESULT(1, FACILITY_ITF, 0x0200);

// The type library MirexIOScanRes: _clsResource and the class clsResource.
const plat::com::TypeLibInfo& TypeLib();

// Creates a clsResource object (the class object's CreateInstance).
HRESULT CreateClsResource(REFIID riid, void** ppv);

// The library's own table, parsed once; and the problems its text file had (empty when sound).
const std::map<UINT, std::string>& Texts();
const std::vector<std::string>& TableProblems();

// "No text with the id 308": the description of the failure for an id without a text.
std::string NoTextDescription(LONG id);

}  // namespace scantexts
