// CFbDTMQelZunRemote: registration of the six device types with the frame's registration
// component, and the device type information (the comm unit's GSD file).

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "dtm/DtmObject.h"
#include "dtm/DtmObjectInternal.h"
#include "dtm/DtmRegistration.h"
#include "fdt/FrameRegistry.h"
#include "model/MirexFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileIo.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/registry/RegKey.h"

namespace {

// Describes the device types to the FDT frame and withdraws them again. Registering builds one set
// of COM descriptors from constants and string resources and offers it once per entry of the
// device type table; unregistering takes the first descriptor back from the frame's registry and
// the remaining device names from the same table. The type information works per instance: it
// reads the comm unit's identifier from the frame's store, picks the matching GSD file, patches
// one value in it and hands the text over in a new descriptor. Failures leave these methods as
// HRESULTs, not as exceptions.
constexpr UINT IDS_GSD_0710 = 62015;
constexpr UINT IDS_GSD_OTHER = 62016;
constexpr UINT IDS_GSD_8101 = 62020;
constexpr UINT IDS_LANGUAGE = 62019;
constexpr UINT IDS_KEY_PBDP_ID = 63300;
constexpr UINT IDS_KEY_APP_MODES = 63447;
constexpr LONG kAppModeFw5 = 0x100;
constexpr const char* kTypeName = "Mirex Remote I/O";

// The version block of the program (its English string block).
struct VersionBlock {
    const char* internalName = "Qel/Zun DTM (FDT 0.9X)";
    const char* fileDescription = "Config.-Tool for HV Qel/Zun Remote I/0 up from Fw. 4.XX";
    const char* companyName = "Halvern GmbH";
    const char* fileVersion = "6, 8, 1, 239";
};

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The registry's status as a failure HRESULT.
[[noreturn]] void RegistryFailed(LONG status) { _com_issue_error(HRESULT_FROM_WIN32(DWORD(status))); }

// The last-write date of the binary that holds the DTM, "%d.%m.%Y".
std::string ProgramFileDate() {
    // Without a readable file the date is an empty string, and the registration goes on with it.
    struct stat st {};
    if (stat(app::DtmServerLibraryPath().c_str(), &st) != 0) return {};
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y", &tm);
    return text;
}

// The box has no owner window. Only registration and unregistration raise it; the type information
// writes its file errors to the trace instead.
void WarnBox(const CString& text) { MessageBox(nullptr, text, "Error", MB_OK | MB_ICONWARNING); }

}  // namespace

namespace app {

// Replaces the value of a "Modul_Offset" key by 1 when it is exactly 0 ("Modul_Offset = 0");
// any other value ("10", "1") and a 0 in a later line stay. CR LF and LF line ends both work.
std::string PatchModulOffset(std::string text) {
    // Only the first occurrence of the key is looked at. With "Modul_Offset = 0" the search finds
    // the '=', skips the blank, sees '0' at the line's end and overwrites that one character, so
    // the text keeps its length.
    const size_t key = text.find("Modul_Offset");
    if (key == std::string::npos) return text;
    // A last line without a line end gives npos, which min turns into the text's size.
    const size_t lineEnd = std::min(text.find('\n', key), text.size());
    size_t pos = text.find('=', key);
    // An '=' beyond the line end belongs to another key and must not be taken for this one.
    if (pos == std::string::npos || pos >= lineEnd) return text;
    ++pos;
    while (pos < lineEnd && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= lineEnd || text[pos] != '0') return text;
    const size_t after = pos + 1;
    // The character after the 0 decides: "0 ;x" is a plain zero and changes, while "05" or "0x10"
    // goes on with another character and stays.
    const bool alone = after >= lineEnd || text[after] == ' ' || text[after] == '\t' || text[after] == '\r' ||
                       text[after] == ';' || text[after] == '\n';
    if (alone) text[pos] = '1';
    return text;
}

// The GSD file of a comm unit by its PROFIBUS identifier (relative, with '/').
std::string GsdFileName(int identifier, int variant) {
    CString name;
    if (identifier == 0x0710) {
        name = Text(IDS_GSD_0710);
        // Only this identifier's name depends on the variant: the placeholder becomes "4" or "5".
        name.Replace("%1", std::to_string(variant).c_str());
    } else if (identifier == 0x8101) {
        name = Text(IDS_GSD_8101);
    } else {
        name = Text(IDS_GSD_OTHER);
    }
    // The resource names may hold backslashes; the path is opened with forward slashes.
    name.Replace("\\", "/");
    return name.Str();
}

}  // namespace app

// Offers the device types one after the other with the same three objects. Errors before the loop
// end the method, whereas a refusal inside it is only remembered.
HRESULT CFbDTMQelZunRemote::raw_Register() {
    dtm::TraceCall("Register");
    try {
        IFdtDtmDescriptorPtr descriptor;
        IFdtDtmInfoPtr info;
        IFdtClassIDPtr classId;
        plat::com::Check(descriptor.CreateInstance(CLSID_FdtDtmDescriptor));
        plat::com::Check(info.CreateInstance(CLSID_FdtDtmInfo));
        plat::com::Check(classId.CreateInstance(CLSID_FdtClassID));
        IFbRegisterCompPtr component;
        try {
            component = fdt::CreateRegisterComp();
        } catch (const _com_error& e) {
            // A frame whose component cannot be created is not told anything.
            if (HRESULT_FACILITY(e.Error()) != FACILITY_WIN32) return e.Error();
            // A Win32 error goes on to the outer handler, which shows the box and returns the
            // code; other facilities have already returned silently above.
            throw;
        }

        const VersionBlock version;
        info->Putm_sequenceNumber(0);
        info->Putm_name(_bstr_t(version.internalName));
        info->Putm_description(_bstr_t(version.fileDescription));
        info->Putm_vendor(_bstr_t(version.companyName));
        info->Putm_version(_bstr_t(version.fileVersion));
        info->Putm_date(_bstr_t(ProgramFileDate()));
        descriptor->Putm_category(FDT_PROFIBUS);
        descriptor->Putm_classification(app::kDtmClassification);
        descriptor->Putm_node(_bstr_t(""));
        descriptor->Putm_application(app::kDtmApplications);
        // The resource text is read as hexadecimal and added to 0x400: a text of "9" would give
        // 0x409, and a text that is no number gives 0x400.
        descriptor->Putm_language(0x400 + LONG(std::strtol(Text(IDS_LANGUAGE).GetString(), nullptr, 16)));
        classId->Putm_CLSID(_bstr_t(plat::com::GuidToString(app::CLSID_FbDTMQelZunRemote)));

        // Every device type is offered; the first refusal is the result.
        HRESULT first = S_OK;
        for (const app::DtmDeviceType& type : app::kDtmDeviceTypes) {
            // Only the device and its name change from turn to turn; everything else set above
            // holds for all types.
            descriptor->Putm_device(_bstr_t(Text(type.device).GetString()));
            info->Putm_deviceName(_bstr_t(Text(type.deviceName).GetString()));
            // The raw call returns a failure instead of throwing it, so one refused type does not
            // keep the later ones from being offered.
            const HRESULT hr = component->raw_RegisterDTM(descriptor, info, this, classId);
            if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        }
        return first;
    } catch (const _com_error& e) {
        CString text;
        // The narrowing to 32 bits stops sign extension where long has 64 bits: E_FAIL prints as
        // 80004005, not ffffffff80004005.
        text.Format("Register: error-code=%lx", static_cast<unsigned long>(static_cast<uint32_t>(e.Error())));
        WarnBox(text);
        return e.Error();
    } catch (...) {
        WarnBox("Register: unexpected error");
        return E_UNEXPECTED;
    }
}

// Rebuilds the descriptor from what the registry holds, not from the constants used at
// registration. A value that cannot be read throws, so the method returns that status as an
// HRESULT before the component is asked to remove anything.
HRESULT CFbDTMQelZunRemote::raw_Unregister() {
    dtm::TraceCall("Unregister");
    try {
        IFdtDtmDescriptorPtr descriptor;
        plat::com::Check(descriptor.CreateInstance(CLSID_FdtDtmDescriptor));
        IFbRegisterCompPtr component = fdt::CreateRegisterComp();

        plat::RegKey key = fdt::OpenFdtKey({app::kFdtDescriptorKeys[0], app::kFdtDescriptorKeys[1],
                                       app::kFdtDescriptorKeys[2], app::kFdtDescriptorKeys[3]});
        auto number = [&](const char* name) {
            DWORD value = 0;
            if (const LONG status = key.QueryDword(name, value); status != ERROR_SUCCESS) RegistryFailed(status);
            return value;
        };
        auto text = [&](const char* name) {
            std::string value;
            if (const LONG status = key.QueryString(name, value); status != ERROR_SUCCESS) RegistryFailed(status);
            // Longer texts are cut to 999 characters.
            if (value.size() >= 1000) value.resize(999);
            return value;
        };
        descriptor->Putm_application(LONG(number("application")));
        descriptor->Putm_classification(LONG(number("classification")));
        descriptor->Putm_language(LONG(number("language")));
        descriptor->Putm_category(BYTE(number("category") & 0xFF));
        descriptor->Putm_device(_bstr_t(text("device")));
        descriptor->Putm_node(_bstr_t(text("node")));
        // Closed before the component is called, so that this method holds no open handle on the
        // key during the removals.
        key.Close();

        HRESULT hr = component->UnregisterDTM(descriptor, this);
        // Starts at 1 because the registry's descriptor stands for the first device type. The
        // later types differ in the device text only and keep the other values read above.
        for (size_t i = 1; i < std::size(app::kDtmDeviceTypes); ++i) {
            descriptor->Putm_device(_bstr_t(Text(app::kDtmDeviceTypes[i].device).GetString()));
            hr = component->UnregisterDTM(descriptor, this);
        }
        return hr;
    } catch (const _com_error& e) {
        return e.Error();
    } catch (...) {
        WarnBox("Unregister unexpected error");
        return E_UNEXPECTED;
    }
}

// The caller's pointer is written only at the very end; on every failure it stays untouched and
// the smart pointer releases the new descriptor.
HRESULT CFbDTMQelZunRemote::raw_GetTypeInformation(IFdtContext* context, BSTR instanceId,
                                                   IFdtDeviceTypeDescriptor** descriptorOut) {
    dtm::TraceCall("GetTypeInformation");
    if (descriptorOut == nullptr) return E_POINTER;
    IFdtDeviceTypeDescriptorPtr descriptor;
    _variant_t identifier;
    HRESULT hrIdentifier = S_OK;
    // Variant 4 holds unless the application modes can be read as a VT_I4 with bit 0x100 set:
    // 0x108 gives 5, 0x008 leaves 4. A failed read of the modes is no error.
    int variant = 4;
    try {
        IFbInstanceDataPtr store = dtm::StoreOf(dtm::CopyFdtContext(context));
        plat::com::Check(descriptor.CreateInstance(CLSID_FdtDeviceTypeDescriptor));
        descriptor->Putm_category(FDT_PROFIBUS);
        descriptor->Putm_name(_bstr_t(kTypeName));
        descriptor->Putm_resource(_bstr_t(""));

        IFdtParameterPtr modes;
        if (SUCCEEDED(store->raw_ReadParameterInfo(context, instanceId, _bstr_t(("B01" + Text(IDS_KEY_APP_MODES)).GetString()),
                                                   &modes)) &&
            modes) {
            const _variant_t value = modes->Getm_value();
            if (value.vt == VT_I4 && (value.lVal & kAppModeFw5) != 0) variant = 5;
        }
        IFdtParameterPtr id;
        // Unlike the modes, the identifier is required: a failed read ends the method. A success
        // code other than S_OK is kept and becomes the final result.
        hrIdentifier = plat::com::Check(
            store->raw_ReadParameterInfo(context, instanceId, _bstr_t(("B01" + Text(IDS_KEY_PBDP_ID)).GetString()), &id));
        if (!id) _com_issue_error(E_FAIL);
        identifier = id->Getm_value();
    } catch (const std::exception& e) {
        return dtm::Failure(e);
    }
    if (identifier.vt != VT_I2) return E_FAIL;

    // VT_I2 is signed, so 0x8101 arrives as -32511; the WORD cast makes it 33025 again, and the
    // comparison in GsdFileName matches.
    const std::string path =
        std::string(CMirexFile::GetProgramDir().GetString()) + app::GsdFileName(WORD(identifier.iVal), variant);
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes)) {
        TraceMessage(5, nullptr, 0, "Allg.-Fehler beim lesen der GSD Information! Pfad: %s \r\n", path.c_str());
        return E_FAIL;
    }
    try {
        // The patch runs on the file's raw bytes, before the conversion from code page 1252 to
        // UTF-8.
        descriptor->Putm_typeInformation(_bstr_t(plat::Utf8FromCp1252(app::PatchModulOffset(bytes))));
    } catch (const _com_error& e) {
        TraceMessage(5, nullptr, 0, "COM-Fehler beim lesen der GSD Information! Pfad: %s \r\n", path.c_str());
        return e.Error();
    }
    TraceMessage(7, nullptr, 0, "CFbDTMQelZunRemote::Information übertragen\r\n");
    *descriptorOut = descriptor.Detach();
    return hrIdentifier;
}
