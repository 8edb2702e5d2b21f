/*
 * Serves texts by number to COM automation clients from a table compiled into the program. The
 * table is parsed on first use and then shared, read-only, by the C++ accessors and the COM
 * objects. A failed lookup yields SCANTEXTS_E_NOTEXT, which direct callers receive as it is and
 * callers by name receive as a raised exception. The static descriptions near the end tie the
 * interface, class and library ids together.
 */
#include "scanTexts/ClsResource.h"

#include "platform/base/StringTable.h"
#include "platform/com/Object.h"
#include "platform/com/OleAuto.h"

// The text file, compiled in by qz_private_string_table.
extern const char kScanTexts[];

namespace scantexts {
namespace {

struct Table {
    std::map<UINT, std::string> texts;
    std::vector<std::string> problems;
    Table() { plat::ParseStringTable("scanTexts/ScanTexts.txt", kScanTexts, texts, problems); }
};

const Table& TheTable() {
    // The language guards this initialisation against concurrent first calls, and the references
    // handed out stay valid until static destruction.
    static const Table table;
    return table;
}

class ClsResource : public plat::com::ComObject<ClsResource, plat::com::DispatchImpl<_clsResource>> {
public:
    HRESULT raw_GetResString(LONG* ResIndex, BSTR* pRetVal) override {
        if (!ResIndex || !pRetVal) return E_POINTER;
        const auto& texts = Texts();
        const auto it = texts.find(static_cast<UINT>(*ResIndex));
        // The sign needs its own test: -1 casts to 4294967295, which an unsigned key could match.
        if (*ResIndex < 0 || it == texts.end()) {
            // Invoke sees just the HRESULT, so the id is kept here for its description.
            m_lMissing = *ResIndex;
            return SCANTEXTS_E_NOTEXT;
        }
        *pRetVal = plat::com::BstrFromUtf8(it->second);
        return *pRetVal ? S_OK : E_OUTOFMEMORY;
    }

    // A call by name that fails for a missing text answers DISP_E_EXCEPTION with the id in the
    // description, as an automation client expects of a raised error.
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        const HRESULT hr = DispatchImpl::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult,
                                                pExcepInfo, puArgErr);
        if (hr != SCANTEXTS_E_NOTEXT) return hr;
        if (pExcepInfo) {
            *pExcepInfo = EXCEPINFO{};
            pExcepInfo->bstrSource = plat::com::BstrFromUtf8("MirexIOScanRes.clsResource");
            pExcepInfo->bstrDescription = plat::com::BstrFromUtf8(NoTextDescription(m_lMissing));
            pExcepInfo->scode = SCANTEXTS_E_NOTEXT;
        }
        // Returned even without pExcepInfo; such a caller learns of the failure but not which id
        // was missing.
        return DISP_E_EXCEPTION;
    }

private:
    LONG m_lMissing = 0;
};

using plat::com::DispMember;
const DispMember kMembers[] = {
    QZ_DISP_METHOD(_clsResource, 1, GetResString, true, "method GetResString"),
};
// kInfo and the library refer to each other: TypeLib() runs while kInfo is being initialised, so
// it must not read kInfo's contents, just pass on the arrays that lead to it.
const plat::com::InterfaceInfo kInfo = {"_clsResource", _clsResource::iid, "_clsResource", kMembers,
                                        std::size(kMembers), &TypeLib()};
const plat::com::InterfaceInfo* const kInterfaces[] = {&kInfo};
const plat::com::CoClassInfo kClasses[] = {{"clsResource", CLSID_clsResource, "clsResource"}};

}  // namespace

const std::map<UINT, std::string>& Texts() { return TheTable().texts; }
const std::vector<std::string>& TableProblems() { return TheTable().problems; }

std::string NoTextDescription(LONG id) { return "No text with the id " + std::to_string(id); }

const plat::com::TypeLibInfo& TypeLib() {
    static const plat::com::TypeLibInfo lib = {"MirexIOScanRes", LIBID_MirexIOScanRes, 1, 0, "MirexIOScanRes",
                                               kInterfaces, std::size(kInterfaces), kClasses, std::size(kClasses)};
    return lib;
}

HRESULT CreateClsResource(REFIID riid, void** ppv) { return ClsResource::CreateInstance(riid, ppv); }

}  // namespace scantexts

const plat::com::InterfaceInfo& _clsResource::TypeInfo() { return scantexts::kInfo; }
