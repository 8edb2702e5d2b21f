/*
 * Keeps the process-wide list of targets, numbers connections and resolves a device instance to
 * its station and channel through the frame. Changes of the list happen under the target lock,
 * while closing targets, which can wait for their passes, happens on a list already swapped out.
 * The unload check and the shutdown monitor both rest on the lock count of the COM module: the
 * first closes leftover targets on demand, the second waits on its own thread for an undisturbed
 * idle time and then calls back. The frame lookups report failures as HRESULTs and replace the
 * caller's texts.
 */
#include "hartTunnel/ExeModule.h"

#include <algorithm>

#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/Target.h"
#include "hartTunnel/Timing.h"
#include "platform/com/Object.h"

namespace {

constexpr const char* kExeModuleLocation = "HartTunnel";

// Takes ownership of `value` and frees the old text; a null old text is fine, as SysFreeString
// ignores it.
void Replace(BSTR* text, BSTR value) {
    SysFreeString(*text);
    *text = value;
}

}  // namespace

CExeModule& TheModule() {
    // Targets end by Term before the program ends, not by the destruction of statics.
    static CExeModule module;
    return module;
}

HRESULT CExeModule::Setup() {
    DumpTrace(1, nullptr, 0, "--> Starting function 'CExeModule::Setup'\n");
    {
        std::lock_guard lock(m_ComRefLock);
        // NextComRef increments before it returns, so a start value of 1 makes 2 the first
        // reference.
        m_NextComRef = 1;
    }
    m_BuildText = kBuildText;
    ResetDumpFile();
    DumpTrace(1, nullptr, 0, "<-- Leaving function 'CExeModule::Setup'\n");
    return S_OK;
}

bool CExeModule::m_FindTargetWithRioInstanceID(const std::u16string& rioInstanceId, int32_t kind,
                                               std::shared_ptr<CTarget>& target) {
    bool found = false;
    {
        auto lock = LockTargets();
        for (const std::shared_ptr<CTarget>& candidate : m_Targets) {
            // Both must match, because a parallel target carries the same station text as the
            // regular one beside it.
            if (candidate->GetRioInstanceID() != rioInstanceId || candidate->GetKind() != kind) continue;
            DumpTrace(1, nullptr, 0, "Target found: %lx, InstanceID: %S \n", static_cast<const void*>(candidate.get()),
                      rioInstanceId.c_str());
            // The copy is made under the lock, so the target cannot be destroyed between being
            // found and being used.
            target = candidate;
            found = true;
            break;
        }
    }
    DumpTrace(5, nullptr, 0, "CExeModule::m_FindTargetWithRioInstanceID: Target found = %u \r\n", unsigned(found));
    return found;
}

void CExeModule::AddTarget(std::shared_ptr<CTarget> target) {
    auto lock = LockTargets();
    m_Targets.push_back(std::move(target));
}

std::shared_ptr<CTarget> CExeModule::RemoveTarget(const CTarget* target) {
    auto lock = LockTargets();
    auto it = std::find_if(m_Targets.begin(), m_Targets.end(),
                           [target](const std::shared_ptr<CTarget>& entry) { return entry.get() == target; });
    if (it == m_Targets.end()) return nullptr;
    // Moved out before the erase, so erasing the entry does not destroy the target while the lock
    // is held.
    std::shared_ptr<CTarget> removed = std::move(*it);
    m_Targets.erase(it);
    return removed;
}

size_t CExeModule::TargetCount() {
    auto lock = LockTargets();
    return m_Targets.size();
}

LONG CExeModule::NextComRef() {
    std::lock_guard lock(m_ComRefLock);
    return ++m_NextComRef;
}

void CExeModule::Term() {
    std::vector<std::shared_ptr<CTarget>> targets;
    {
        auto lock = LockTargets();
        // Other threads see an empty list at once, and the waits in Close below do not hold the
        // target lock.
        targets.swap(m_Targets);
    }
    for (const std::shared_ptr<CTarget>& target : targets) target->Close();
    targets.clear();
}

bool CExeModule::IsIdle() {
    plat::com::ComModule* module = m_comModule;
    return module == nullptr || module->GetLockCount() == 0;
}

HRESULT CExeModule::CanUnload() {
    if (!IsIdle()) return S_FALSE;
    // Term can take a while, so the idle state and the list are asked again afterwards instead of
    // relying on the check above.
    Term();
    // A pass that did not stop still runs this library's code.
    return IsIdle() && TargetCount() == 0 && CDispatchAsy::LivePasses() == 0 ? S_OK : S_FALSE;
}

// ---- Idle end ----

CShutdownMonitor::CShutdownMonitor(plat::com::ComModule& module, std::function<bool()> idle,
                                   std::function<void()> quit)
    : m_module(module), m_idle(std::move(idle)), m_onQuit(std::move(quit)) {
    m_module.SetZeroLockNotice([this] { m_lockFell.Set(); });
    // Started last, when the event and both callbacks that Run uses are ready.
    m_thread = std::thread(&CShutdownMonitor::Run, this);
}

CShutdownMonitor::~CShutdownMonitor() {
    m_module.SetZeroLockNotice(nullptr);
    // Set before the event, so the thread that wakes from it sees the stop and leaves without
    // calling back.
    m_stop = true;
    m_lockFell.Set();
    if (m_thread.joinable()) m_thread.join();
}

void CShutdownMonitor::Run() {
    for (;;) {
        // True means the event was set, false that the whole time passed. With a lock falling to
        // zero 3000 ms after the start, the wait begins again and the end comes at 8000 ms at the
        // earliest.
        const bool fell = m_lockFell.Wait(hart::timing::kIdleEndMs);
        if (m_stop) return;
        // A lock that fell to zero starts the idle time anew.
        if (fell || !m_idle()) continue;
        DumpTrace(1, nullptr, 0, "HartTunnel: idle for %u ms, ending\n", unsigned(hart::timing::kIdleEndMs));
        // Set before the callback, so HasQuit is already true for whatever the callback triggers.
        m_quit = true;
        m_onQuit();
        return;
    }
}

HRESULT CExeModule::GetRioInstanceID(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName) {
    constexpr const char* kFunction = "_Module.GetRioInstanceID";
    if (!context || !station || !referenceName) return E_POINTER;
    return hart::GuardedCall(kFunction, kExeModuleLocation, __LINE__, [&]() -> HRESULT {
        IFbInstanceDataPtr store = context->Getm_instanceDataHandle();
        if (!store) plat::com::Check(E_POINTER);
        IFdtInstanceDataRefPtr reference;
        plat::com::Check(store->raw_GetSuperInstanceData(context, instanceId, &reference));
        if (!reference) plat::com::Check(E_POINTER);
        BSTR name = nullptr;
        BSTR id = nullptr;
        plat::com::Check(reference->get_m_parameterName(&name));
        const HRESULT hr = reference->get_m_instanceID(&id);
        // The name is owned here by now, and the Check below leaves by exception, so it has to be
        // freed first.
        if (FAILED(hr)) SysFreeString(name);
        plat::com::Check(hr);
        // The caller's texts change only after both reads succeeded; a failure leaves them as they
        // were.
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
    return hart::GuardedCall(kFunction, kExeModuleLocation, __LINE__, [&]() -> HRESULT {
        // A failure was already traced inside; Check raises it again, so it is traced a second
        // time under this function's name.
        plat::com::Check(GetRioInstanceID(context, instanceId, station, referenceName));
        IFbUIPtr ui = context->Getm_dcsHandle();
        if (!ui) plat::com::Check(E_POINTER);
        IFdtCommunicationContextPtr communication;
        plat::com::Check(ui->raw_GetCommunication(context, *station, &communication));
        // The call can succeed without delivering an object; this leaves by a plain return, so the
        // level-3 line is its trace and no COM-error line follows.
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
