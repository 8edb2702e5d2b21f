#pragma once
// CExeModule: HartTunnel's server module, one per process (TheModule()). It keeps the targets
// (one per station with a HART connection, and the parallel target of a disconnect beside a busy
// one), hands out the HART communication references (2, 3, ...) and the requests' sequence
// numbers, and makes the two lookups through the frame: from a HART device instance to the
// station instance that refers to it, and to the DP master's channel of that station.
//
// Targets are shared-owned: a target one thread found stays alive while it uses it, whoever
// removes it from the list meanwhile. Every find and the change of the list that follows from it
// run under LockTargets(); the lock is never held while a caller waits.
//
// CShutdownMonitor ends a server that has been idle (no COM lock of its module) for 5000 ms,
// counted from its start and from every fall of the lock count to zero.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fdt/FdtModel.h"
#include "platform/base/Event.h"

class CTarget;
namespace plat::com {
class ComModule;
}

class CExeModule {
public:
    // The build text of the start-up trace.
    static constexpr const char* kBuildText =
        "1.2.4, date 05/11/99) \n Comment: Correct Hart Communication running, Correct Shutdown, "
        "Debug&Release-Version, no Memory Leaks\n";

    CExeModule() = default;
    CExeModule(const CExeModule&) = delete;
    CExeModule& operator=(const CExeModule&) = delete;

    // Starts a run: the next reference handed out is 2, the build text is set and the dump file
    // made empty (its failure is ignored). S_OK.
    HRESULT Setup();
    const std::string& BuildText() const { return m_BuildText; }

    // The target-list lock (re-entrant).
    std::unique_lock<std::recursive_mutex> LockTargets() { return std::unique_lock(m_TargetLock); }
    // The first target of this station (case-sensitive) and kind in list order; false (and the
    // out value untouched) when there is none.
    bool m_FindTargetWithRioInstanceID(const std::u16string& rioInstanceId, int32_t kind,
                                       std::shared_ptr<CTarget>& target);
    void AddTarget(std::shared_ptr<CTarget> target);
    // Takes the first entry equal to the pointer out of the list and hands it back (null when
    // none was there); the caller lets it go once it holds no lock.
    std::shared_ptr<CTarget> RemoveTarget(const CTarget* target);
    size_t TargetCount();
    // The next HART communication reference.
    LONG NextComRef();
    // The next request sequence number (1, 2, ...).
    uint64_t NextSequence() { return ++m_sequence; }

    // The end of a run: every target is taken out of the list, its pass cancelled and joined,
    // its open DPV1 connection closed, and it is destroyed. Each pass is waited for at most
    // kThreadStopMs; one that does not stop is left to end on its own (CTarget::Close).
    void Term();

    // The COM module whose locks count for the idle end (null: none).
    void SetComModule(plat::com::ComModule* module) { m_comModule = module; }
    plat::com::ComModule* GetComModule() const { return m_comModule; }
    // No lock on the COM module: no client is left. Targets hold no lock, so the targets of
    // clients that went without disconnecting do not keep the server.
    bool IsIdle();
    // The unload answer of the module library: S_FALSE while a client holds a lock; otherwise
    // the targets left behind are closed as at the end of a run (Term) and S_OK, unless a client
    // came meanwhile or a pass that did not stop still runs.
    HRESULT CanUnload();

    // The station's InstanceID and the reference name under which the station's instance
    // refers to the HART device instance (the store's GetSuperInstanceData). The caller's texts
    // are freed and replaced on success; on failure the HRESULT is traced and returned.
    static HRESULT GetRioInstanceID(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName);
    // The DP master's channel of the station (IFbUI::GetCommunication): GetRioInstanceID into
    // the caller's texts, then the communication context's channel; the caller owns the
    // reference handed out. A frame that answers without a communication context gives E_FAIL.
    static HRESULT GetIFBCommunicationPtr(IFdtContext* context, BSTR instanceId, BSTR* station, BSTR* referenceName,
                                          IFbCommunication** channel);

private:
    std::recursive_mutex m_TargetLock;
    std::vector<std::shared_ptr<CTarget>> m_Targets;
    std::mutex m_ComRefLock;
    LONG m_NextComRef = 1;
    std::atomic<uint64_t> m_sequence{0};
    std::string m_BuildText;
    std::atomic<plat::com::ComModule*> m_comModule{nullptr};
};

// The module of this process (or of this library in a frame's process).
CExeModule& TheModule();

class CShutdownMonitor {
public:
    // Watches `module`'s locks (its zero-lock notice) and calls `quit` once, on its own thread,
    // when `idle` has held for 5000 ms on the clock with no lock falling to zero meanwhile. The
    // 5000 ms run from the start too.
    CShutdownMonitor(plat::com::ComModule& module, std::function<bool()> idle, std::function<void()> quit);
    // Stops watching and joins the thread.
    ~CShutdownMonitor();
    CShutdownMonitor(const CShutdownMonitor&) = delete;
    CShutdownMonitor& operator=(const CShutdownMonitor&) = delete;

    bool HasQuit() const { return m_quit; }

private:
    void Run();

    plat::com::ComModule& m_module;
    std::function<bool()> m_idle;
    std::function<void()> m_onQuit;
    plat::Event m_lockFell{plat::Event::Kind::AutoReset};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
