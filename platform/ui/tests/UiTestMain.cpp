/*
 * Registers the QApplication environment during static initialisation, so it is in place before
 * the test run starts, and names the output folder.
 */
#include <QApplication>

#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/QtTestEnvironment.h"

namespace uitest {

std::filesystem::path OutputDir() { return qz::testing::TestOutputDir("platform/ui"); }

namespace {

const testing::Environment* const kQt = testing::AddGlobalTestEnvironment(
    new qz::testing::QtTestEnvironment<QApplication>([] { plat::FlushDestroyedWindows(); }));

}  // namespace
}  // namespace uitest
