// CHFBCommunication::raw_Register and raw_Unregister: HartTunnel enters itself in the frame's
// registry as the HART communication "Mirex HartTunnel", and removes itself; and the local
// server's own registry entries.

#include <sys/stat.h>

#include <ctime>

#include "fdt/FrameRegistry.h"
#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/HFBCommunication.h"
#include "platform/com/Registration.h"

namespace {

constexpr const char* kHartRegisterLocation = "HartRegister";

std::string AppIdText() { return plat::com::GuidToString(hart::APPID_HartTunnel); }

}  // namespace

namespace hart {

// Gives the file's last modification day in UTC, without leading zeros. An empty path, a failed
// stat or a failed conversion gives an empty string, which CHFBCommunication::Register takes as
// "no date" and leaves unset.
std::string FileDate(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return {};
    std::tm tm{};
    if (!gmtime_r(&st.st_mtime, &tm)) return {};
    // tm_mon counts from 0 and tm_year from 1900: for 5 March 2024 they are 2 and 124, so the
    // result is "5.3.2024".
    return std::to_string(tm.tm_mday) + "." + std::to_string(tm.tm_mon + 1) + "." + std::to_string(tm.tm_year + 1900);
}

// Locates the binary that contains this very function by its address and replaces the file name
// with kProgramName, keeping the slash. A path without a slash gives an empty string, and FileDate
// then gives no date.
std::string ProgramPath() {
    const std::string binary = plat::com::BinaryPathOf(reinterpret_cast<const void*>(&ProgramPath));
    const size_t slash = binary.find_last_of('/');
    if (slash == std::string::npos) return {};
    return binary.substr(0, slash + 1) + kProgramName;
}

// The two directions treat errors differently: removal runs all of its steps and returns the first
// failure, while writing stops at the first failure and leaves the entries written before it in
// place.
HRESULT UpdateRegistration(bool unregister, const std::string& programPath, const std::string& libraryPath) {
    const plat::com::ClassEntry& entry = HFBCommunicationClassEntry();
    const std::string clsidKey = "CLSID\\" + plat::com::GuidToString(CLSID_HFBCommunication);
    const std::string appIdKey = "AppID\\" + AppIdText();
    const std::string exeKey = "AppID\\HartTunnel.EXE";
    if (unregister) {
        HRESULT first = S_OK;
        auto note = [&first](HRESULT hr) {
            if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        };
        note(plat::com::RegRemoveTree(appIdKey));
        note(plat::com::RegRemoveTree(exeKey));
        note(plat::com::UnregisterClassKeys(entry));
        note(plat::com::UnRegisterTypeLibInfo(HartTunnelTypeLib()));
        // Done after failed steps too, since other steps may already have changed the registry;
        // the writing path below does the same.
        plat::com::ResetTypeLibCache();
        return first;
    }
    // Checked for writing only: removal never uses the paths, so it also works when they are
    // empty.
    if (programPath.empty() || libraryPath.empty()) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    // Each write comes as a callable, so after a failure the remaining ones are not run at all and
    // hr keeps the first error.
    auto step = [&hr](auto&& write) {
        if (SUCCEEDED(hr)) hr = write();
    };
    step([&] { return plat::com::RegSetText(appIdKey, "", "HartTunnel"); });
    step([&] { return plat::com::RegSetText(exeKey, "AppID", AppIdText()); });
    step([&] { return plat::com::RegisterClassKeys(entry, programPath, &LIBID_HARTTUNNELLib, "LocalServer32"); });
    step([&] { return plat::com::RegSetText(clsidKey + "\\LocalServer32", "Library", libraryPath); });
    step([&] { return plat::com::RegSetText(clsidKey, "AppID", AppIdText()); });
    step([&] { return plat::com::RegisterTypeLibInfo(HartTunnelTypeLib(), libraryPath); });
    plat::com::ResetTypeLibCache();
    return hr;
}

}  // namespace hart

HRESULT CHFBCommunication::raw_Register() { return Register(false); }
HRESULT CHFBCommunication::raw_Unregister() { return Register(true); }

// Removal needs only the descriptor, so the info and class ID objects are created for registering
// alone. A failure among these creations returns before the start line is traced.
HRESULT CHFBCommunication::Register(bool unregister) {
    const char* function = unregister ? "CHFBCommunication::raw_Unregister" : "CHFBCommunication::raw_Register";
    IFdtCommunicationDescriptorPtr descriptor;
    IFdtCommunicationInfoPtr info;
    IFdtClassIDPtr classId;
    HRESULT hr = descriptor.CreateInstance(CLSID_FdtCommunicationDescriptor, nullptr, CLSCTX_ALL);
    if (SUCCEEDED(hr) && !unregister) hr = info.CreateInstance(CLSID_FdtCommunicationInfo, nullptr, CLSCTX_ALL);
    if (SUCCEEDED(hr) && !unregister) hr = classId.CreateInstance(CLSID_FdtClassID, nullptr, CLSCTX_ALL);
    if (FAILED(hr)) return hr;
    DumpTrace(unregister ? 5 : 1, nullptr, 0, "--> Start of function '%s'\r\n", function);
    // Lives outside the lambda because GuardedCall hands back just an HRESULT: the flag tells a
    // component that could not be created from a registration call that failed. The second case
    // still traces the end line.
    bool componentMissing = false;
    hr = hart::GuardedCall(function, kHartRegisterLocation, __LINE__, [&]() -> HRESULT {
        const CLSID component = fdt::RegisterCompClsid();
        IFbRegisterCompPtr registerComp;
        // A component that cannot be created answers at once, without a further trace line.
        const HRESULT created = registerComp.CreateInstance(
            component, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
        componentMissing = FAILED(created);
        if (componentMissing) return created;
        descriptor->Putm_category(hart::kCommunicationCategory);
        descriptor->Putm_name(_bstr_t(hart::kCommunicationName));
        // Removal passes nothing but category and name, so both have to stay the same as those
        // used for registering, or the entry would not be matched.
        if (unregister) return registerComp->raw_UnregisterCommunication(descriptor);
        // The date is that of the kProgramName file beside this binary, not of the binary that
        // holds this code.
        const std::string date = hart::FileDate(hart::ProgramPath());
        if (!date.empty()) info->Putm_date(_bstr_t(date.c_str()));
        info->Putm_name(_bstr_t(hart::VersionTexts::internalName));
        info->Putm_description(_bstr_t(hart::VersionTexts::fileDescription));
        info->Putm_vendor(_bstr_t(hart::VersionTexts::companyName));
        info->Putm_version(_bstr_t(hart::VersionTexts::fileVersion));
        classId->Putm_CLSID(_bstr_t(plat::com::GuidToString(hart::CLSID_HFBCommunication).c_str()));
        return registerComp->raw_RegisterCommunication(descriptor, info, nullptr, classId);
    });
    if (componentMissing) return hr;
    DumpTrace(1, nullptr, 0, "<-- End of function '%s'\n", function);
    return hr;
}
