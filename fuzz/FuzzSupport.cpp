#include "fuzz/FuzzSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/AppState.h"
#include "model/MirexFile.h"
#include "model/ModulFactory.h"
#include "model/ModulScreen.h"
#include "model/ModulTypes.h"
#include "modules/Registration.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/serial/Crc16.h"
#include "testing/FdtModelFixture.h"
#include "testing/platform/VirtualClock.h"

namespace qzfuzz {
namespace {

// Every box answers its default button; nothing is shown or written.
class DefaultAnswers : public plat::IMessageBoxService {
public:
    int Show(const plat::MessageBoxRequest& request) override { return plat::MessageBoxDefaultAnswer(request.type); }
};

class Silent : public plat::ITraceSink {
public:
    void Write(unsigned, const CString&) override {}
};

struct Scene {
    Scene() {
        char tmpl[] = "/tmp/qz-fuzz-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        folder = dir != nullptr ? dir : "/tmp";
        if (std::getenv("QZ_FDTMODEL") == nullptr) setenv("QZ_FDTMODEL", QZ_FUZZ_FDTMODEL_PATH, 1);
        // FdtModel stays loaded to the end, however often the COM layer lets go of it: libFuzzer
        // keeps the coverage counters of every library it saw and writes them after each run.
        dlopen(std::getenv("QZ_FDTMODEL"), RTLD_NOW | RTLD_NODELETE);
        setenv("QZ_SETTINGS_DIR", folder.c_str(), 1);
        fdt = std::make_unique<qz::testing::FdtModelRegistration>();
        if (!fdt->Ok()) {
            std::fprintf(stderr, "fuzz: registering FdtModel (%s) failed\n", std::getenv("QZ_FDTMODEL"));
            std::abort();
        }
        CMirexFile::SetProgramDir(folder.c_str());
        CMirexFile::SetWindowsDir(folder.c_str());
        modules::RegisterModulFamilies();
        s_folders = {folder, fdt->Registry().UserDir() + "/.."};
        std::atexit([] {
            std::error_code ec;
            for (const std::string& f : s_folders) std::filesystem::remove_all(f, ec);
        });
    }

    static inline std::vector<std::string> s_folders;

    std::string folder;
    std::unique_ptr<qz::testing::FdtModelRegistration> fdt;
    model::DefaultAppState app;
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
    model::DefaultModulScreen screen;
    plat::ScopedInstall<model::IModulScreen> screenScope{model::g_modulScreen, screen};
    DefaultAnswers boxes;
    plat::ScopedInstall<plat::IMessageBoxService> boxScope{plat::g_messageBoxes, boxes};
    Silent trace;
    plat::ScopedInstall<plat::ITraceSink> traceScope{plat::g_traceSink, trace};
    plat::VirtualClock clock;
    plat::ScopedInstall<plat::IClock> clockScope{plat::g_clock, clock};
};

// Never destroyed: the class registry and loaded servers of the COM layer are statics made
// after the scene, so they are gone before the scene's destructor would run at exit. Only the
// temporary folders are removed then.
Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

}  // namespace

void Setup() { TheScene(); }

}  // namespace qzfuzz

// libFuzzer's hook before the first input (the replay driver calls it too): the scene is set up
// here, where its seconds under the sanitizers count against no input's time limit. Linked into
// every target that calls qzfuzz::Setup.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Setup();
    return 0;
}

namespace qzfuzz {

const std::vector<int>& ModulCodes() {
    static const std::vector<int> codes = [] {
        Setup();
        std::vector<int> all;
        for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
            if (row.cls == model::ModulClass::CommUnit || model::IsModulClassRegistered(row.cls)) all.push_back(row.code);
        }
        return all;
    }();
    return codes;
}

const std::string& Folder() { return TheScene().folder; }

std::vector<uint8_t> Input::Frame() {
    const uint8_t flags = Byte();
    const size_t length = std::min<size_t>(Byte(), RestSize());
    std::vector<uint8_t> frame(RestData(), RestData() + length);
    m_pos += length;
    if ((flags & 1) != 0 && !frame.empty()) {
        frame.resize(length + 2);
        plat::serial::AppendCrc16(frame.data(), length);
    }
    return frame;
}

VARIANT Input::Variant() {
    // The scalar kinds: their bytes go to the start of the value union, which every member shares.
    struct Scalar {
        VARTYPE vt;
        size_t size;
    };
    static constexpr Scalar kScalars[] = {{VT_I2, 2}, {VT_I4, 4}, {VT_R4, 4}, {VT_R8, 8}, {VT_UI1, 1}, {VT_I1, 1}, {VT_UI2, 2}, {VT_UI4, 4}};
    constexpr size_t kScalarCount = std::size(kScalars);
    VARIANT v;
    VariantInit(&v);
    const size_t kind = Byte() % (kScalarCount + 6);
    if (kind < kScalarCount) {
        v.vt = kScalars[kind].vt;
        auto* value = reinterpret_cast<uint8_t*>(&v.llVal);
        for (size_t i = 0; i < kScalars[kind].size; ++i) value[i] = Byte();
        return v;
    }
    switch (kind - kScalarCount) {
        case 0: break;
        case 1: v.vt = VT_NULL; break;
        case 2: {
            const size_t n = Byte();
            std::string text;
            for (size_t i = 0; i < n && m_pos < m_size; ++i) text.push_back(char(Byte()));
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringByteLen(text.data(), UINT(text.size()));
            break;
        }
        case 3: {
            v.vt = VT_BOOL;
            v.boolVal = (Byte() & 1) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case 4: {
            const bool ofBytes = (Byte() & 1) != 0;
            const ULONG n = Word();
            SAFEARRAY* array = SafeArrayCreateVector(ofBytes ? VT_UI1 : VT_VARIANT, 0, n);
            if (array == nullptr) break;
            void* raw = nullptr;
            if (ofBytes && n > 0 && SUCCEEDED(SafeArrayAccessData(array, &raw))) {
                for (ULONG i = 0; i < n && m_pos < m_size; ++i) static_cast<uint8_t*>(raw)[i] = Byte();
                SafeArrayUnaccessData(array);
            }
            v.vt = VARTYPE((ofBytes ? VT_UI1 : VT_VARIANT) | VT_ARRAY);
            v.parray = array;
            break;
        }
        default: {
            v.vt = VT_DISPATCH;
            v.pdispVal = nullptr;
            break;
        }
    }
    return v;
}

int PickModulCode(uint16_t wanted) {
    const std::vector<int>& codes = ModulCodes();
    const auto it = std::lower_bound(codes.begin(), codes.end(), int(wanted));
    return it != codes.end() ? *it : codes.front();
}

std::string WriteFile(const std::string& name, std::string_view bytes) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

}  // namespace qzfuzz
