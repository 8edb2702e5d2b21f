// Test frame: the frame's registration component (IFbRegisterComp) as a fake, and the frame's
// registry keys that point a device type manager at it.
//
// RegisterDTM records the descriptor and the info it was given and stores the descriptor
// below HKLM "Software\FDT applications\FdtRegistry\DTMKeys\Devices\<device>\DtmDescriptor"
// (values application, classification, language, category as numbers, device and node as
// texts), as a frame keeps its registry; UnregisterDTM removes that device's key. Scripted
// answers by method and call number come first; every call is journaled.
// RegisterCommunication records the communication's descriptor, info and class id and keeps
// the name among the registered communications; UnregisterCommunication removes the name
// (FDT_E_INVALID_NAME when it is not registered).
//
// Install() makes the component creatable by its class id in this process and writes
// "RegisterCompCLSID" below "...\FdtRegistry\ActiveVersion"; Uninstall() (or the destructor)
// revokes the class object. The registry is whatever registry the test points at (TempRegistry).
#pragma once

#include <string>
#include <vector>

#include "fdt/FdtModel.h"
#include "testing/CallScript.h"

namespace qz::testing {

struct RegisterCall {
    std::string method;
    // The descriptor's properties: "device=0485-Qel node= category=1 classification=0x10000
    // application=0x100AE language=1033"; of a communication "category=3 name=<name>".
    std::string descriptor;
    // RegisterDTM and RegisterCommunication: the info's properties and the class id text.
    std::string deviceName;
    std::string info;
    std::string classId;
    bool handleGiven = false;
    HRESULT result = S_OK;

    std::string Text() const;
};

class FakeRegisterComp final : public plat::com::ComObject<FakeRegisterComp, fdt::NotImplemented<IFbRegisterComp>>,
                               public CallRecorder<RegisterCall> {
public:
    // Its own class id (not FdtModel's).
    static constexpr CLSID kClsid = plat::com::Guid("{7D3B2E90-4C15-4F6A-8B21-9E0C5A7D1F34}");

    ~FakeRegisterComp() override;

    // Scripted answer for calls of `method`, on the nth call or every one (nth 0).
    void Answer(const std::string& method, int nth, HRESULT hr);
    // The devices RegisterDTM accepted and UnregisterDTM has not removed, in order.
    std::vector<std::string> Devices() const;
    // The names of the communications registered and not removed, in order.
    std::vector<std::string> Communications() const;

    // Class object in this process and the frame's registry key; S_OK when both are there.
    HRESULT Install();
    void Uninstall();

    HRESULT raw_RegisterDTM(IFdtDtmDescriptor* descriptor, IFdtDtmInfo* info, IFbDeviceTypeMgr* handle,
                            IFdtClassID* classId) override;
    HRESULT raw_UnregisterDTM(IFdtDtmDescriptor* descriptor, IFbDeviceTypeMgr* handle) override;
    HRESULT raw_RegisterCommunication(IFdtCommunicationDescriptor* descriptor, IFdtCommunicationInfo* info,
                                      IFbCommunication* handle, IFdtClassID* classId) override;
    HRESULT raw_UnregisterCommunication(IFdtCommunicationDescriptor* descriptor) override;

private:
    std::vector<std::string> m_devices;
    std::vector<std::string> m_communications;
    DWORD m_cookie = 0;
};

using FakeRegisterCompPtr = _com_ptr_t<FakeRegisterComp>;

// The frame's registry path below HKLM, "Software\FDT applications\FdtRegistry".
inline constexpr const char* kFdtRegistryPath = "Software\\FDT applications\\FdtRegistry";

}  // namespace qz::testing
