#include <QApplication>

#include <cstdlib>

#include "platform/ui/tests/UiTestSupport.h"

namespace uitest {

std::filesystem::path OutputDir() {
    const char* bin = std::getenv("QZ_BINARY_DIR");
    std::filesystem::path dir = std::filesystem::path(bin ? bin : ".") / "platform" / "ui" / "test-output";
    std::filesystem::create_directories(dir);
    return dir;
}

namespace {

// The offscreen platform warns of what it cannot do (size hints, raising); nothing else is dropped.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(QuietOffscreen);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        plat::FlushDestroyedWindows();
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[20] = "platform_ui_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

const testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace uitest
