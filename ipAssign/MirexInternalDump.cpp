/*
 * Carries the control's trace calls to an outside COM component: Dump turns UTF-8 text into BSTRs
 * and calls raw_Dump, which hands them to the component looked up once, at creation.
 */
#include "ipAssign/MirexInternalDump.h"

#include "ipAssign/ErrorTrap.h"
#include "platform/com/Activation.h"
#include "platform/com/Object.h"

namespace ipassign {
namespace {

class MirexInternalDump : public plat::com::ComObject<MirexInternalDump, IMirexDump> {
public:
    HRESULT FinalConstruct() {
        // Any failure leaves the member empty: every record is then dropped.
        IMirexDump* outside = nullptr;
        if (SUCCEEDED(plat::com::CreateInstanceByProgId("MirexDumpImpl.IMirexDumpConfig", IMirexDump::iid,
                                                        reinterpret_cast<void**>(&outside))))
            m_objDumpConfig.Attach(outside);
        // Succeeds even without the component, so the control still gets a trace object.
        return S_OK;
    }

    HRESULT raw_Dump(LONG Prio, LONG Class, LONG code, BSTR ID, BSTR Text) override {
        // A dropped record also reports S_OK, so callers can't tell it from a delivered one.
        if (!m_objDumpConfig) return S_OK;
        return m_objDumpConfig->raw_Dump(Prio, Class, code, ID, Text);
    }

private:
    IMirexDumpPtr m_objDumpConfig;
};

}  // namespace

HRESULT CreateMirexInternalDump(IMirexDump** ppDump) {
    return MirexInternalDump::CreateInstance(IMirexDump::iid, reinterpret_cast<void**>(ppDump));
}

void Dump(IMirexDump* dump, LONG prio, LONG cls, const std::string& procedure, const std::string& text) {
    if (!dump) return;
    BSTR id = plat::com::BstrFromUtf8(std::string(kSource) + "." + procedure);
    BSTR t = plat::com::BstrFromUtf8(text);
    // The result is ignored: a failed trace doesn't disturb the traced work.
    dump->raw_Dump(prio, cls, 0, id, t);
    // BSTRs passed as input stay the caller's, so both are freed here.
    SysFreeString(id);
    SysFreeString(t);
}

}  // namespace ipassign
