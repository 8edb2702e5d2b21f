/*
 * Acts as a frame's registration component for tests, turning calls into text records and keeping
 * two lists of names, plus registry keys for device type managers. Each raw_ method starts a
 * RegisterCall and passes it to RunRecorded with two lambdas: the first refuses null pointers and
 * copies the arguments into the record, the second changes the lists and the registry. The second
 * has no null checks of its own and relies on those of the first. Install publishes a factory that
 * gives out this same object, so calls made through the class id reach the component the test
 * holds.
 */
#include "testing/FakeRegisterComp.h"

#include <algorithm>
#include <cstdio>

#include "platform/registry/RegKey.h"

namespace qz::testing {

namespace {

// Upper-case digits without padding: 65710 becomes "0x100AE".
std::string Hex(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
    return text;
}

std::string RegisterDescriptorText(IFdtDtmDescriptor* d) {
    return "device=" + d->Getm_device().Utf8() + " node=" + d->Getm_node().Utf8() +
           " category=" + std::to_string(d->Getm_category()) + " classification=" + Hex(d->Getm_classification()) +
           " application=" + Hex(d->Getm_application()) + " language=" + std::to_string(d->Getm_language());
}

std::string CommunicationText(IFdtCommunicationDescriptor* d) {
    return "category=" + std::to_string(d->Getm_category()) + " name=" + d->Getm_name().Utf8();
}

// The device name goes in unchanged as the last key: "0485-Qel" gives
// "...\FdtRegistry\DTMKeys\Devices\0485-Qel". Registering and unregistering both build the path
// here, so they always mean the same key.
std::string DeviceKey(const std::string& device) {
    return std::string(kFdtRegistryPath) + "\\DTMKeys\\Devices\\" + device;
}

// A failed registry call as an HRESULT.
HRESULT Status(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(status)); }

// Hands out the one component for every creation.
class Factory final : public plat::com::PlainObject<IClassFactory> {
public:
    explicit Factory(FakeRegisterComp* component) : m_component(component) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        // An aggregated object has to be created for its outer object, but this component already
        // exists on its own.
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_component->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    FakeRegisterCompPtr m_component;
};

}  // namespace

std::string RegisterCall::Text() const {
    std::string text = method + " " + descriptor;
    // Only the two registering methods carry info and a class id. UnregisterCommunication has no
    // handle parameter, so its text always says "no-handle".
    if (method == "RegisterDTM") text += " deviceName=" + deviceName + " " + info + " clsid=" + classId;
    if (method == "RegisterCommunication") text += " " + info + " clsid=" + classId;
    return text + (handleGiven ? " handle" : " no-handle") + " -> " + plat::com::HResultText(result);
}

FakeRegisterComp::~FakeRegisterComp() { Uninstall(); }

void FakeRegisterComp::Answer(const std::string& method, int nth, HRESULT hr) { AddAnswer({method, {}, nth, hr}); }

std::vector<std::string> FakeRegisterComp::Devices() const {
    // The list is copied under the lock, so the caller's copy is not affected by later
    // registrations.
    std::lock_guard lock(m_mutex);
    return m_devices;
}

std::vector<std::string> FakeRegisterComp::Communications() const {
    std::lock_guard lock(m_mutex);
    return m_communications;
}

HRESULT FakeRegisterComp::Install() {
    // A cookie of 0 means that no class object is registered. A second Install therefore skips
    // this block and only writes the registry value again.
    if (m_cookie == 0) {
        // The factory holds a reference to this component until Uninstall.
        auto* factory = new Factory(this);
        // This reference keeps the factory alive across the call. On success COM holds its own, so
        // the Release below leaves the factory to COM until it is revoked.
        factory->AddRef();
        const HRESULT hr = CoRegisterClassObject(kClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
        factory->Release();
        if (FAILED(hr)) return hr;
    }
    plat::RegKey key;
    // If the key cannot be created or written, the class object stays registered: Uninstall still
    // has to be called, or Install can be repeated to retry just the registry part.
    if (const LONG status = key.Create(HKEY_LOCAL_MACHINE, std::string(kFdtRegistryPath) + "\\ActiveVersion");
        status != ERROR_SUCCESS)
        return Status(status);
    return Status(key.SetString("RegisterCompCLSID", plat::com::GuidToString(kClsid)));
}

void FakeRegisterComp::Uninstall() {
    // The cookie is cleared before the revoke starts. Revoking can release the factory and with it
    // the last reference to this component, whose destructor calls Uninstall again; that inner
    // call then finds 0 and does nothing.
    if (m_cookie != 0) CoRevokeClassObject(std::exchange(m_cookie, 0));
}

HRESULT FakeRegisterComp::raw_RegisterDTM(IFdtDtmDescriptor* descriptor, IFdtDtmInfo* info, IFbDeviceTypeMgr* handle,
                                          IFdtClassID* classId) {
    RegisterCall call;
    call.method = "RegisterDTM";
    call.handleGiven = handle != nullptr;
    return RunRecorded(
        std::move(call),
        [&](RegisterCall& c, std::vector<std::string>&) -> HRESULT {
            // The handle may be null; that is not an error here and shows only as "no-handle" in
            // the record.
            if (!descriptor || !info || !classId) return E_POINTER;
            c.descriptor = RegisterDescriptorText(descriptor);
            c.deviceName = info->Getm_deviceName().Utf8();
            c.info = "name=" + info->Getm_name().Utf8() + " description=" + info->Getm_description().Utf8() +
                     " vendor=" + info->Getm_vendor().Utf8() + " version=" + info->Getm_version().Utf8() +
                     " date=" + info->Getm_date().Utf8() + " sequence=" + std::to_string(info->Getm_sequenceNumber());
            c.classId = classId->Getm_CLSID().Utf8();
            return S_OK;
        },
        [&](RegisterCall&) -> HRESULT {
            const std::string device = descriptor->Getm_device().Utf8();
            plat::RegKey key;
            LONG status = key.Create(HKEY_LOCAL_MACHINE, DeviceKey(device) + "\\DtmDescriptor");
            // Each write runs only if the one before it succeeded, so status ends as the first
            // failure. Values written before that failure stay in the key, but the device is not
            // added to the list.
            if (status == ERROR_SUCCESS) status = key.SetDword("application", DWORD(descriptor->Getm_application()));
            if (status == ERROR_SUCCESS) status = key.SetDword("classification", DWORD(descriptor->Getm_classification()));
            if (status == ERROR_SUCCESS) status = key.SetDword("language", DWORD(descriptor->Getm_language()));
            if (status == ERROR_SUCCESS) status = key.SetDword("category", DWORD(descriptor->Getm_category()));
            if (status == ERROR_SUCCESS) status = key.SetString("device", device);
            if (status == ERROR_SUCCESS) status = key.SetString("node", descriptor->Getm_node().Utf8());
            if (status != ERROR_SUCCESS) return Status(status);
            // Reached only when all values are stored. Registering a device again overwrites its
            // values and keeps its one entry at its first position.
            if (std::find(m_devices.begin(), m_devices.end(), device) == m_devices.end()) m_devices.push_back(device);
            return S_OK;
        });
}

HRESULT FakeRegisterComp::raw_UnregisterDTM(IFdtDtmDescriptor* descriptor, IFbDeviceTypeMgr* handle) {
    RegisterCall call;
    call.method = "UnregisterDTM";
    call.handleGiven = handle != nullptr;
    return RunRecorded(
        std::move(call),
        [&](RegisterCall& c, std::vector<std::string>&) -> HRESULT {
            if (!descriptor) return E_POINTER;
            c.descriptor = RegisterDescriptorText(descriptor);
            return S_OK;
        },
        [&](RegisterCall&) -> HRESULT {
            const std::string device = descriptor->Getm_device().Utf8();
            auto it = std::find(m_devices.begin(), m_devices.end(), device);
            // The list decides, not the registry: a device key that was put there by other means
            // is not deleted, and the call is answered as an unknown name.
            if (it == m_devices.end()) return FDT_E_INVALID_NAME;
            m_devices.erase(it);
            return Status(RegDeleteTree(HKEY_LOCAL_MACHINE, DeviceKey(device).c_str()));
        });
}

HRESULT FakeRegisterComp::raw_RegisterCommunication(IFdtCommunicationDescriptor* descriptor, IFdtCommunicationInfo* info,
                                                    IFbCommunication* handle, IFdtClassID* classId) {
    RegisterCall call;
    call.method = "RegisterCommunication";
    call.handleGiven = handle != nullptr;
    return RunRecorded(
        std::move(call),
        [&](RegisterCall& c, std::vector<std::string>&) -> HRESULT {
            if (!descriptor || !info || !classId) return E_POINTER;
            c.descriptor = CommunicationText(descriptor);
            c.info = "name=" + info->Getm_name().Utf8() + " description=" + info->Getm_description().Utf8() +
                     " vendor=" + info->Getm_vendor().Utf8() + " version=" + info->Getm_version().Utf8() +
                     " date=" + info->Getm_date().Utf8();
            c.classId = classId->Getm_CLSID().Utf8();
            return S_OK;
        },
        [&](RegisterCall&) -> HRESULT {
            const std::string name = descriptor->Getm_name().Utf8();
            // Communications live only in this list, nothing goes to the registry. A name
            // registered twice is kept once, so a single unregister call removes it.
            if (std::find(m_communications.begin(), m_communications.end(), name) == m_communications.end())
                m_communications.push_back(name);
            return S_OK;
        });
}

HRESULT FakeRegisterComp::raw_UnregisterCommunication(IFdtCommunicationDescriptor* descriptor) {
    RegisterCall call;
    call.method = "UnregisterCommunication";
    return RunRecorded(
        std::move(call),
        [&](RegisterCall& c, std::vector<std::string>&) -> HRESULT {
            if (!descriptor) return E_POINTER;
            c.descriptor = CommunicationText(descriptor);
            return S_OK;
        },
        [&](RegisterCall&) -> HRESULT {
            // Matched by name alone. The category is recorded but not compared, so a descriptor
            // with another category and the same name removes the entry too.
            auto it = std::find(m_communications.begin(), m_communications.end(), descriptor->Getm_name().Utf8());
            if (it == m_communications.end()) return FDT_E_INVALID_NAME;
            m_communications.erase(it);
            return S_OK;
        });
}

}  // namespace qz::testing
