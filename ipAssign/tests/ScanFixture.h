#pragma once
// The fixtures of the scan, box and assignment tests of the control: a scripted NetScan (no packet
// leaves the process) registered before the control starts, the scan as the Scan button runs it,
// the grid's columns and the address boxes as a person types into them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/tests/ControlFixture.h"
#include "ipAssign/tests/ScriptedScanner.h"
#include "ipAssign/tests/Typing.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"

namespace ipassign::testing {

constexpr uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// What the test's timer runs on the window's thread.
inline std::function<void()> g_onTick;
inline void Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_onTick) g_onTick();
}

class ScanTest : public ipassign::testing::ControlTest {
protected:
    void BeforeControl() override {
        window_.ShowWindow(SW_SHOW);  // the icons and rows on screen
        scanner_ = new ScriptedScanner;
        keepScanner_ = scanner_;
        registration_ = std::make_unique<ipassign::testing::ScannerRegistration>(scanner_);
    }
    void TearDown() override {
        ::KillTimer(nullptr, kTimer);
        g_onTick = nullptr;
        ControlTest::TearDown();
        registration_.reset();
        keepScanner_ = nullptr;
    }

    // Makes NetScan's calls whose journal line starts with `call` wait, as a pass waits for the
    // replies, until `release` holds: at most 5 s of real time, which only a window that does not
    // answer meanwhile uses up (held_ tells whether it came). `onTick` runs on the window's
    // thread every 100 ms of the clock.
    void HoldCall(const std::string& call, std::function<bool()> release, std::function<void()> onTick) {
        scanner_->onCall = [this, call, release](const std::string& made) {
            if (made.rfind(call, 0) != 0) return;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!(held_ = release()) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        g_onTick = std::move(onTick);
        ::SetTimer(nullptr, kTimer, 100, &Tick);
    }
    // Runs `act` once on the window's thread while NetScan's call that starts with `call` waits
    // (HoldCall), then lets the call go on; held_ tells whether it came then.
    void ActWhileHeld(const std::string& call, std::function<void()> act) {
        auto waiting = std::make_shared<std::atomic<bool>>(false);
        auto acted = std::make_shared<std::atomic<bool>>(false);
        HoldCall(call, [waiting, acted] {
            *waiting = true;
            return acted->load();
        }, [waiting, acted, act = std::move(act)] {
            if (!*waiting || acted->exchange(true)) return;
            act();
        });
    }
    // After the button's handler: the timer and the hold gone.
    void EndHold() {
        ::KillTimer(nullptr, kTimer);
        scanner_->onCall = nullptr;
    }
    // Presses the button, and closes the window as a person does (the host lets go of the
    // control) while NetScan's `call` waits; true when the close came during that wait.
    bool CloseWhileWaiting(const std::string& call, int button) {
        ActWhileHeld(call, [this] {
            host_->sink = nullptr;
            window_.DestroyWindow();
            control_ = nullptr;  // the host's last reference
        });
        IDtmActiveXControl* control = control_;
        ::SendMessage(static_cast<QelZunIPAdmin*>(control)->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        EndHold();
        return held_;
    }

    // Presses the button and releases the control as its host does (PrepareToRelease) while
    // NetScan's `call` waits; the window stays until the test closes it. True when the release
    // came during that wait.
    bool ReleaseWhileWaiting(const std::string& call, int button) {
        ActWhileHeld(call, [this] { EXPECT_TRUE(PrepareToRelease()); });
        Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        EndHold();
        return held_;
    }
    // Closes the window after the control was released, as a host does, and runs what is left.
    void CloseReleased() {
        host_->sink = nullptr;
        window_.DestroyWindow();
        control_ = nullptr;
        plat::PumpMessages(0);
    }

    // Whether NetScan was asked nothing after the last call starting with `call` but the rest of
    // that device's identification (the handler ended with that exchange).
    bool NothingAfter(const std::string& call) const {
        const auto& calls = scanner_->calls;
        auto last = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& c) { return c.rfind(call, 0) == 0; });
        if (last == calls.rend()) return false;
        return std::all_of(calls.rbegin(), last, [](const std::string& c) {
            return c.rfind("CbxReadMBDeviceIdent", 0) == 0 || c.rfind("CbxTCPDisconnect", 0) == 0;
        });
    }

    // A device that answers both passes and identifies itself.
    void AddDevice(const std::string& address, uint32_t ip, const char* type = "4D", uint8_t macLast = 1,
                   uint32_t configured = 1, uint8_t hostBits = 8, uint32_t gateway = 0,
                   std::vector<std::string> ident = {"Vendor", "8211", "1.2"}) {
        scanner_->passes[0xF6].senders.push_back(address);
        scanner_->passes[0xF6].records.push_back(ScriptedScanner::IdentificationRecord(type, macLast));
        scanner_->passes[0xF8].senders.push_back(address);
        scanner_->passes[0xF8].records.push_back(ScriptedScanner::SetupRecord(configured == 1 ? ip : configured, hostBits, gateway));
        if (!ident.empty()) scanner_->identifications[address] = ScriptedScanner::Identification(ident);
    }

    // Runs the Scan button's click and the grid's fill it posts.
    void Scan() {
        plat::DialogDriver(&Ctl()).Click(IDC_CMDSCAN);
        plat::PumpMessages(0);
    }
    std::vector<std::string> Column(int col) {
        std::vector<std::string> cells;
        for (long r = 1; r < Ctl().Grid().GetRows(); ++r) cells.push_back(Ctl().Grid().GetTextMatrix(r, col).Str());
        return cells;
    }
    std::string Box(int id) { return Caption(id); }
    std::string Boxes(int first) {
        return Box(first) + "." + Box(first + 1) + "." + Box(first + 2) + "." + Box(first + 3);
    }

    ScriptedScanner* scanner_ = nullptr;
    ICoboxScanPtr keepScanner_;
    static constexpr UINT_PTR kTimer = 4711;
    std::atomic<bool> held_{false};
    std::unique_ptr<ipassign::testing::ScannerRegistration> registration_;
};

// Adds the boxes as a person fills them.
class BoxTest : public ScanTest {
protected:
    // A person's entry: into the box (which selects its text), then the keys; "" deletes.
    void Type(int id, const char* text) { TypeInto(Ctl(), id, text); }
    void SetBoxes(int id, const std::string& text) { Type(id, text.c_str()); }
};

}  // namespace ipassign::testing
