// Shared pieces of the CModul tests: a small module class (the module families come later),
// a fixture with FdtModel registered, the application state and the trace in the test's hands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/AppState.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/ModulScreen.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "testing/FdtModelFixture.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace modultest {

// A module class that overrides what a family would and lets the test set the rest.
class CTestModul : public CModul {
public:
    // binary channels are CBinChannel, analog ones CAnalogChannel.
    explicit CTestModul(int binChannels = 0, int anaChannels = 0) {
        m_nBinChannels = binChannels;
        m_nAnaChannels = anaChannels;
        for (int i = 0; i < binChannels; ++i) m_channels.push_back(std::make_unique<CBinChannel>());
        for (int i = 0; i < anaChannels; ++i) m_channels.push_back(std::make_unique<CAnalogChannel>());
    }
    CTestModul(const CTestModul& src) : CModul(src) {}

    SAFEARRAY* EncodeDataSection(int) override { return nullptr; }
    CChannel* GetChannel(int index) override {
        return index >= 0 && index < int(m_channels.size()) ? m_channels[size_t(index)].get() : nullptr;
    }
    BOOL IsModeChanged() const override { return modeChanged; }
    BOOL IsAnyChannelSimulated() const override { return simulated; }
    int GetRedundancy() const override { return redundancy; }

    // What a module class constructor or SetTyp sets.
    void SetTypeCode(WORD typ, const char* device) {
        m_wTyp = typ;
        m_strDevice = device;
    }
    void SetZun(BOOL zun) { m_bZun = zun; }
    void SetWidth(int width) { m_nWidth = width; }
    void SetSectionCount(int n) { m_nSectionCount = n; }
    int RunswapDelete() const { return m_nRunswapDelete; }
    int RunswapInsert() const { return m_nRunswapInsert; }
    int RedundantStation() const { return m_nRedundantStation; }
    void SetRedundantStation(int v) { m_nRedundantStation = v; }
    BOOL DataRead() const { return m_bDataRead; }
    void SetDataRead(BOOL v) { m_bDataRead = v; }
    float Power(bool five) const { return five ? m_fPower5V4 : m_fPower12V; }

    BOOL modeChanged = FALSE;
    BOOL simulated = FALSE;
    int redundancy = 0;

private:
    std::vector<std::unique_ptr<CChannel>> m_channels;
};

// Trace lines the code under test writes.
class TraceLines : public plat::ITraceSink {
public:
    void Write(unsigned level, const CString& message) override { lines.emplace_back(level, message.Str()); }
    std::vector<std::pair<unsigned, std::string>> lines;

private:
    plat::ScopedInstall<plat::ITraceSink> m_install{plat::g_traceSink, this};
};

// What a module test installs: a fresh application state (stand-alone, Runswap on), a fresh
// screen (1920 x 1080, no active window) and message boxes that fail the test unless expected.
class ModulScopes {
protected:
    model::DefaultAppState app;
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
    model::DefaultModulScreen screen;
    plat::ScopedInstall<model::IModulScreen> screenScope{model::g_modulScreen, screen};
    plat::ScriptedMessageBoxes boxes{[](const std::string& problem) { ADD_FAILURE() << problem; }};
};

// FdtModel registered, with the scopes above.
class ModulTest : public qz::testing::FdtModelFixture, protected ModulScopes {};

}  // namespace modultest
