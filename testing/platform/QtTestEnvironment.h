// Test support for programs that need a Qt application object (fonts, widgets): one application
// for the whole test program on the offscreen platform, and the folder where tests leave pictures
// and documents for a person to look at. Header-only; the test program links Qt itself.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <errno.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/base/ThreadEnd.h"

namespace qz::testing {

// The offscreen platform warns of what it cannot do (size hints, raising); nothing else is dropped.
inline void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

// Creates App (QGuiApplication or QApplication) before the first test unless one exists, and
// deletes it after the last; beforeTearDown runs first (e.g. to flush destroyed windows).
template <class App>
class QtTestEnvironment : public ::testing::Environment {
public:
    explicit QtTestEnvironment(std::function<void()> beforeTearDown = {}) : m_beforeTearDown(std::move(beforeTearDown)) {}

    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) return;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        qInstallMessageHandler(QuietOffscreen);
        // The application object takes every locale category from the environment. Unlike the
        // programs, the tests keep the user's LC_NUMERIC afterwards, as a frame's process may:
        // under de_DE.UTF-8 they show any conversion of ours that would follow the decimal comma.
        m_app = new App(m_argc, m_argv);
    }
    void TearDown() override {
        if (m_app == nullptr) return;
        if (m_beforeTearDown) m_beforeTearDown();
        delete m_app;
        m_app = nullptr;
        // The toolkit's own threads end after the application object; the leak check at exit
        // would otherwise find what they still hold.
        plat::AwaitToolkitThreadsEnded();
    }

private:
    std::function<void()> m_beforeTearDown;
    int m_argc = 1;
    char m_name[16] = "qz_tests";
    char* m_argv[2] = {m_name, nullptr};
    App* m_app = nullptr;
};

// <build folder>/<folder>/test-output/<test>, created when missing. <test> is the CTest test's
// name (QZ_TEST_NAME, which every CTest test is given), else the program's: the shards of one
// program, which run side by side, never share a file. A run named by QZ_TEST_RUN (./test's
// German run) adds ".<run>", so that it keeps its files apart from the other run's.
inline std::filesystem::path TestOutputDir(const std::filesystem::path& folder) {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    std::string test = variable("QZ_TEST_NAME");
    if (test.empty()) test = program_invocation_short_name;
    if (const std::string run = variable("QZ_TEST_RUN"); !run.empty()) test += "." + run;
    const std::string bin = variable("QZ_BINARY_DIR");
    std::filesystem::path dir = std::filesystem::path(bin.empty() ? "." : bin) / folder / "test-output" / test;
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace qz::testing
