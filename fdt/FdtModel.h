// The FDT 0.9 interface model: enumerations and error codes, the frame-side and value
// interfaces with their identifiers, and the class and library identifiers of FdtModel.
//
// Every interface is a dual interface: IUnknown and IDispatch first, then its own methods in
// the order below, which is the binary order frames and device type managers rely on. Each
// raw_ method returns the HRESULT; beside it stands a throwing wrapper without the prefix (a
// failed HRESULT throws _com_error). A wrapper of a method with an out, retval argument returns
// that value (BSTR as _bstr_t, VARIANT as _variant_t, interface pointers as smart pointers, a
// SAFEARRAY* the caller owns, numbers as such); the others return the HRESULT, so success
// codes such as FDT_S_DATA_PROTECTED stay visible. Properties have get_/put_ methods and the
// wrappers Get<name>() and Put<name>(value).
//
// The member lists below are written once as list macros: LIST(P, M, R, X) calls
//   P(X, name, Type)                               for a property (get then put),
//   M(X, name, (params))                           for a method without a result,
//   R(X, name, ResultType, resultName, (params))   for a method with an out, retval argument,
// in slot order. The interfaces, their dispatch tables and the classes of FdtModel expand them.
#pragma once

#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"

// ---------------------------------------------------------------------------------------------
// Enumerations. The values are wire values shared with the frame: never renumber them. No
// enumeration has a member 0, so a field that was never set matches no member.

// FdtErrorCode: HRESULTs of the interface facility. The two FDT_S_ codes are success codes: a
// caller that must know that data was locked or protected compares with the code itself.
#define FDT_ERROR_CODES(X)                            \
    X(FDT_E_DATA_LOCKEDREG_REGACCESS, 0x80042001)     \
    X(FDT_S_DATA_LOCKED, 0x00043001)                  \
    X(FDT_S_DATA_PROTECTED, 0x00043002)               \
    X(FDT_E_DATA_FAIL, 0x80043001)                    \
    X(FDT_E_DATA_LOCKED, 0x80043002)                  \
    X(FDT_E_DATA_PROTECTED, 0x80043003)               \
    X(FDT_E_DATA_DUPLICATE, 0x80043004)               \
    X(FDT_E_DATA_NESTED_GROUP, 0x80043005)            \
    X(FDT_E_DATA_NO_PARAMETER, 0x80043006)            \
    X(FDT_E_DATA_NO_GROUP, 0x80043007)                \
    X(FDT_E_INVALID_NAME, 0x80043008)                 \
    X(FDT_E_DATA_CHAINED, 0x80043009)                 \
    X(FDT_E_COMM_BUSY, 0x80045001)                    \
    X(FDT_E_COMM_FAIL, 0x80045002)                    \
    X(FDT_E_COMM_TIMEOUT, 0x80045003)                 \
    X(FDT_E_COMM_NO_CONNECTION, 0x80045004)           \
    X(FDT_E_COMM_SERVICE_CONSTR_CONFLICT, 0x80045005) \
    X(FDT_E_COMM_SERVICE_NOT_EXECUTABLE, 0x80045006)  \
    X(FDT_E_COMM_INVALID_COMM_REF, 0x80045007)        \
    X(FDT_E_COMM_INVALID_PRIMITIVE, 0x80045008)       \
    X(FDT_E_COMM_INVALID_PARAMETER, 0x80045009)       \
    X(FDT_E_COMM_INVALID_ADDRESS, 0x8004500A)         \
    X(FDT_E_COMM_INVALID_LENGTH, 0x8004500B)          \
    X(FDT_E_COMM_NO_PARALLEL_SERVICES, 0x8004500C)    \
    X(FDT_E_COMM_ACCESS_DENIED, 0x8004500D)           \
    X(FDT_E_COMM_NO_REQUEST, 0x8004500E)

using FdtErrorCode = HRESULT;
// The value passes through uint32_t so that its 32 bits are kept as they are: 0x80045001 becomes a
// negative HRESULT, which FAILED recognises, while 0x00043001 stays positive and counts as
// success.
#define FDT_DEFINE_ERROR_CODE(name, value) constexpr HRESULT name = static_cast<HRESULT>(static_cast<uint32_t>(value));
// The list is expanded here into constants and once more in RegisterErrorNames into their texts,
// so a code added to FDT_ERROR_CODES gets both without further work.
FDT_ERROR_CODES(FDT_DEFINE_ERROR_CODE)
#undef FDT_DEFINE_ERROR_CODE

// Bit values; a device type manager offers a combination of them.
enum FdtApplicationID : LONG {
    // Configuration together with diagnosis is 0x2 | 0x8 = 0xA. Test for a single bit with &, not
    // with ==, since a combination equals none of the members. Bit 0x1 has no member.
    FDT_CONFIGURATION = 0x2,
    FDT_PARAMETERIZE = 0x4,
    FDT_DIAGNOSIS = 0x8,
    FDT_MANAGEMENT = 0x10,
    FDT_OBSERVE = 0x20,
    FDT_DOCUMENTATION = 0x40,
    FDT_FORCE = 0x80,
    FDT_ASSET_MANAGEMENT = 0x100,
    FDT_CALLED_BY_MENUE = 0x200,
    // Between FDT_CALLED_BY_MENUE (0x200) and this member the bits 0x400 to 0x800000 have no name.
    // A value that carries one of them matches no member.
    FDT_GMA_MAINTENANCE = 0x1000000,
    FDT_GMA_SPECIALIST = 0x2000000,
};

// Only the first member is numbered and the others count on from it: FDT_PROFIBUS 1, FDT_FF 2,
// FDT_HART 3. The m_category properties below are BYTE, which these values fit although the
// enumeration itself is a LONG.
enum FdtCategoryID : LONG { FDT_PROFIBUS = 1,
                            FDT_FF,
                            FDT_HART };

// Counted up from 1 without gaps to FDT_LOWER_VALUE = 61. A member inserted or removed in the
// middle would shift every later value, so a new one can only go at the end.
enum FdtParameterID : LONG {
    FDT_INVALID_BIT = 1,
    FDT_INVALID_BIT_INV,
    FDT_SIMULATION_BIT,
    FDT_SIMULATION_BIT_INV,
    FDT_SUV_BIT,
    FDT_SUV_BIT_INV,
    FDT_SI_FLAG,
    FDT_STATION_TYPE,
    FDT_STATION_STATUS,
    // Tenth in the list and therefore 10; a quick check that nothing above has moved.
    FDT_WATCHDOG,
    FDT_MIN_TSDR,
    FDT_MAX_TSDR,
    FDT_GROUP_IDENT,
    FDT_USER_PRM_DATA,
    FDT_INPUTS_NUMBER,
    FDT_INPUTS_OFFSET,
    FDT_OUTPUTS_NUMBER,
    FDT_OUTPUTS_OFFSET,
    FDT_SLAVE_USER_DATA,
    FDT_IDENT_NUMBER,
    // Value 21. It follows from the position alone, as no member after the first states its
    // number.
    FDT_STATION_ADDRESS,
    FDT_BAUDRATE,
    FDT_TSL,
    FDT_TQUI,
    FDT_TSET,
    FDT_TTR,
    FDT_DELTA_TTR,
    FDT_WDRATIO,
    FDT_GAP_UPDATE,
    FDT_HSA,
    FDT_MAX_RETRY_LIMIT,
    FDT_ERROR_ACTION_FLAG,
    FDT_MIN_SLAVE_INTERVAL,
    FDT_POLL_TIMEOUT,
    FDT_DATA_CONTROL_TIME,
    FDT_MASTER_CLASS2_NAME,
    FDT_MASTER_USER_DATA,
    // The module entries run from here, 38, to FDT_MODULE_SLOT, 42.
    FDT_MODULE_ID,
    FDT_MODULE_REF,
    FDT_MODULE_TYPE_NAME,
    FDT_MODULE_CFG_DATA,
    FDT_MODULE_SLOT,
    FDT_INPUT_SIGNAL,
    FDT_OUTPUT_SIGNAL,
    FDT_PARAMETER,
    FDT_CHANNELNUMBER,
    FDT_DEVICE_TAG,
    FDT_DEVICE_DESCRIPTOR,
    // Value 49, whereas the similarly spelled address item FDT_NETWORKPARTICIPANTNUMBER is 1. Both
    // are plain LONG values once they travel in a call, so the compiler does not notice when one
    // stands for the other.
    FDT_NETWORK_PARTICIPANT_NUMBER,
    FDT_BUS_MASTER_CONFIGURATION_PART,
    // FDT_CATEGORY_ID is 51 and names a parameter; the categories themselves are the members of
    // FdtCategoryID, 1 to 3.
    FDT_CATEGORY_ID,
    FDT_CLASSIFICATION_ID,
    FDT_CHANNEL_COMMANDNUMBER,
    FDT_CHANNEL_API,
    // The channel's slot and index are 55 and 56 here, while FDT_SLOT and FDT_INDEX of
    // FdtAddressID are 7 and 8.
    FDT_CHANNEL_SLOT,
    FDT_CHANNEL_INDEX,
    FDT_CHANNEL_TAG,
    FDT_CHANNEL_DESCRIPTOR,
    FDT_UNIT,
    FDT_UPPER_VALUE,
    FDT_LOWER_VALUE,
};

// Counted up from 1 to FDT_GROUP_STATION_PARAMETER = 21. Group types travel as BYTE, in
// IFdtGroup's m_type and in the GroupID of DefineGroup and GetGroupInfo, so the numbers have to
// stay below 256.
enum FdtGroupID : LONG {
    FDT_GROUP_DTM = 1,
    FDT_GROUP_DCS,
    FDT_GROUP_FUNCTIONBLOCK,
    FDT_GROUP_INPUT,
    FDT_GROUP_OUTPUT,
    FDT_GROUP_DIAGNOSTIC,
    FDT_GROUP_CONFIGURATION,
    FDT_GROUP_PARAMETER,
    FDT_GROUP_CHANNEL,
    // Value 10. FDT_GROUP_PARAMETER (8) and FDT_GROUP_CHANNEL (9) stand just before it, so one
    // entry inserted above would turn a channel group into a module group for a frame built with
    // the old numbers.
    FDT_GROUP_MODULE,
    FDT_GROUP_DP_API,
    FDT_GROUP_DP_SLOT,
    FDT_GROUP_FF_VFD,
    FDT_GROUP_FF_OD,
    FDT_GROUP_HART_COMMAND,
    FDT_GROUP_HART_REQUEST,
    FDT_GROUP_HART_RESPONSE,
    FDT_GROUP_ASSET_MANAGEMENT,
    FDT_GROUP_SLAVE_PARAMETER,
    FDT_GROUP_BUS_PARAMETER,
    FDT_GROUP_STATION_PARAMETER,
};

// The values are 1, 2 and 3. An item whose m_type was left at 0 is therefore recognisable as not
// filled in.
enum FdtConnectDataID : LONG { FDT_PREAMBLECOUNT = 1,
                               FDT_MASTER,
                               FDT_LONGFRAME };

// FDT_NETWORKPARTICIPANTNUMBER is an address item, not the parameter FDT_NETWORK_PARTICIPANT_NUMBER.
enum FdtAddressID : LONG {
    // First of eleven consecutive values; FDT_COMMUNICATION_REFERENCE is 11. The numbers overlap
    // those of the other enumerations, so a bare number says nothing until it is known which
    // enumeration it belongs to.
    FDT_NETWORKPARTICIPANTNUMBER = 1,
    FDT_TAG,
    FDT_COMMANDNUMBER,
    FDT_SHORTADDRESS,
    FDT_LONGADDRESS,
    FDT_API,
    FDT_SLOT,
    FDT_INDEX,
    FDT_VFD,
    FDT_OD,
    FDT_COMMUNICATION_REFERENCE,
};

// Counted up from 1 to FDT_CLASS_DIGITAL_OUTPUT = 15. These are ordinal values, not bits like
// FdtApplicationID, so they cannot be combined: 1 | 2 would be FDT_CLASS_PRESSURE.
enum FdtClassificationID : LONG {
    FDT_CLASS_FLOW = 1,
    FDT_CLASS_LEVEL,
    FDT_CLASS_PRESSURE,
    FDT_CLASS_TEMPERATURE,
    FDT_CLASS_VALVES,
    FDT_CLASS_POSITIONER,
    FDT_CLASS_ACTUATOR,
    FDT_CLASS_NC_RC,
    FDT_CLASS_ENCODER,
    FDT_CLASS_SPEED_DRIVE,
    FDT_CLASS_HMI,
    FDT_CLASS_ANALOG_INPUT,
    FDT_CLASS_ANALOG_OUTPUT,
    FDT_CLASS_DIGITAL_INPUT,
    FDT_CLASS_DIGITAL_OUTPUT,
};

// Originator (DTM, registry, data, communication) crossed with the kind of event. FDT_COMM_BUSY
// is a notification; the HRESULT of a busy channel is FDT_E_COMM_BUSY.
enum FdtNotifyID : LONG {
    // The first 28 values form a grid of four originators per kind: (id - 1) % 4 gives the
    // originator in the order DTM, REG, DATA, COMM, and (id - 1) / 4 the kind. FDT_COMM_BUSY is
    // 20: 19 % 4 = 3 is COMM, and 19 / 4 = 4 is the fifth kind, BUSY.
    FDT_DTM_EXIT = 1,
    FDT_REG_EXIT,
    FDT_DATA_EXIT,
    FDT_COMM_EXIT,
    FDT_DTM_ERROR,
    FDT_REG_ERROR,
    FDT_DATA_ERROR,
    FDT_COMM_ERROR,
    FDT_DTM_WARNING,
    FDT_REG_WARNING,
    FDT_DATA_WARNING,
    FDT_COMM_WARNING,
    FDT_DTM_INFORMATION,
    FDT_REG_INFORMATION,
    FDT_DATA_INFORMATION,
    FDT_COMM_INFORMATION,
    FDT_DTM_BUSY,
    FDT_REG_BUSY,
    FDT_DATA_BUSY,
    FDT_COMM_BUSY,
    FDT_DTM_FINISHED,
    FDT_REG_FINISHED,
    FDT_DATA_FINISHED,
    FDT_COMM_FINISHED,
    FDT_DTM_TRACE,
    FDT_REG_TRACE,
    FDT_DATA_TRACE,
    FDT_COMM_TRACE,
    // The grid ends before this member. FDT_DTM_ABORT (29) and FDT_DTM_DATA_CONFIRM (30) exist for
    // the DTM only, and the arithmetic no longer holds: 30 would give 29 % 4 = 1, which stands for
    // REG.
    FDT_DTM_ABORT,
    FDT_DTM_DATA_CONFIRM,
};

// Values 1 to 6 in the order written, FDT_UTC being 6; the later ones depend on the position just
// as in the longer enumerations.
enum FdtDataTypeID : LONG { FDT_MOTOROLA = 1,
                            FDT_DATE,
                            FDT_CLOCK,
                            FDT_TIME_OF_DAY,
                            FDT_PACKED_ASCII,
                            FDT_UTC };

// The type library publishes each enumeration under an alias with its own uuid.
constexpr GUID UUID_FdtErrorCode = plat::com::Guid("{1C4B7E41-3E7F-11D3-B890-000092900AC5}");
// The nine identifiers from here on differ in the last digit of their first group only, 21 to 29,
// in the order in which the enumerations are declared above. A copied line with the digit left
// unchanged would compile and give two enumerations the same uuid.
constexpr GUID UUID_FdtApplicationID = plat::com::Guid("{FE6E5921-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtCategoryID = plat::com::Guid("{FE6E5922-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtParameterID = plat::com::Guid("{FE6E5923-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtGroupID = plat::com::Guid("{FE6E5924-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtConnectDataID = plat::com::Guid("{FE6E5925-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtAddressID = plat::com::Guid("{FE6E5926-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtClassificationID = plat::com::Guid("{FE6E5927-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtNotifyID = plat::com::Guid("{FE6E5928-EDCE-11D2-8FBC-000000000000}");
constexpr GUID UUID_FdtDataTypeID = plat::com::Guid("{FE6E5929-EDCE-11D2-8FBC-000000000000}");

namespace fdt {
// Gives every FDT error code its name in plat::com::HResultText. Runs once (every file that
// includes this header calls it at start-up); later calls do nothing.
bool RegisterErrorNames();
namespace {
// The unnamed namespace gives each including file its own variable, which avoids a duplicate
// definition at link time. RegisterErrorNames returns a bool only so that an initialiser can call
// it. Whichever file is initialised first does the work.
[[maybe_unused]] const bool g_errorNamesRegistered = RegisterErrorNames();
}
}  // namespace fdt

// ---------------------------------------------------------------------------------------------
// Library and class identifiers of FdtModel, shared by every deliverable that creates its objects.

constexpr GUID LIBID_FdtModel = plat::com::Guid("{68094597-7769-4185-BC67-01A38B999A06}");

// FdtModel.cpp builds these names by pasting CLSID_ before each class of FDT_CLASSES. A class
// added to that list without a constant here does not compile. Clients create the objects by these
// values, so an existing one must not change.
constexpr CLSID CLSID_FdtDtmDescriptor = plat::com::Guid("{C8C358A8-7927-4E78-A44E-3927CA337DB1}");
constexpr CLSID CLSID_FdtCommunicationDescriptor = plat::com::Guid("{0E02BD47-A7CF-40A2-9528-E6760CFC0072}");
constexpr CLSID CLSID_FdtDeviceTypeDescriptor = plat::com::Guid("{40FAD8E5-A05D-41CE-92BB-2441DDD863CF}");
// The one class whose entry in FDT_CLASSES has nullptr in place of "Apartment"; code that expands
// the threading column has to cope with that.
constexpr CLSID CLSID_FdtInstanceDataDescriptor = plat::com::Guid("{C44CE8D1-BB1B-4E6E-8B5F-5DB205057F3B}");
constexpr CLSID CLSID_FdtDcsDescriptor = plat::com::Guid("{015E93EC-A153-4376-AFA8-C35B09338E02}");
constexpr CLSID CLSID_FdtDescriptor = plat::com::Guid("{46A14FC6-77F6-4AAD-9CE4-B0E2D4F39B57}");
constexpr CLSID CLSID_FdtContext = plat::com::Guid("{35A92151-0C70-4B3A-9671-74ABA0C25448}");
constexpr CLSID CLSID_FdtCommunicationContext = plat::com::Guid("{B9D4D395-91F3-49F5-B785-430B813CD008}");
constexpr CLSID CLSID_FdtGroup = plat::com::Guid("{F113EC72-1D9C-4911-8750-CCC4D9B6C439}");
constexpr CLSID CLSID_FdtParameter = plat::com::Guid("{EFDBEB5B-0088-4811-BFD0-1228B25A2DCC}");
constexpr CLSID CLSID_FdtConnectData = plat::com::Guid("{0C18F688-D341-4619-ADC2-63CDE872E741}");
constexpr CLSID CLSID_FdtAddress = plat::com::Guid("{840DEC37-C778-452B-B9D5-4A55EABD8741}");
constexpr CLSID CLSID_FdtClassID = plat::com::Guid("{1BC1B4B0-8370-40AB-94C4-DFB02CCD4D85}");
constexpr CLSID CLSID_FdtInstanceDataRef = plat::com::Guid("{11A3EDB9-526F-41AF-82C4-656D3BE2B203}");
constexpr CLSID CLSID_FdtMenueItem = plat::com::Guid("{CA82C886-17CC-4EC2-81FB-B360653C07D8}");
constexpr CLSID CLSID_FdtDtmInfo = plat::com::Guid("{7EE4BBF5-AA79-4A4E-817B-075AF7256078}");
constexpr CLSID CLSID_FdtCommunicationInfo = plat::com::Guid("{35E574CE-5070-4301-A827-D416181BFDB5}");
constexpr CLSID CLSID_FdtInstanceDataInfo = plat::com::Guid("{329FC778-2243-4C90-B5ED-B82E38600F7F}");

// The classes of FdtModel in registration order: C(class, interface, threading model).
// FdtInstanceDataDescriptor is registered without a threading model.
#define FDT_CLASSES(C)                                                      \
    C(FdtDtmDescriptor, IFdtDtmDescriptor, "Apartment")                     \
    C(FdtCommunicationDescriptor, IFdtCommunicationDescriptor, "Apartment") \
    C(FdtDeviceTypeDescriptor, IFdtDeviceTypeDescriptor, "Apartment")       \
    C(FdtInstanceDataDescriptor, IFdtInstanceDataDescriptor, nullptr)       \
    C(FdtDcsDescriptor, IFdtDcsDescriptor, "Apartment")                     \
    C(FdtDescriptor, IFdtDescriptor, "Apartment")                           \
    C(FdtContext, IFdtContext, "Apartment")                                 \
    C(FdtCommunicationContext, IFdtCommunicationContext, "Apartment")       \
    C(FdtGroup, IFdtGroup, "Apartment")                                     \
    C(FdtParameter, IFdtParameter, "Apartment")                             \
    C(FdtConnectData, IFdtConnectData, "Apartment")                         \
    C(FdtAddress, IFdtAddress, "Apartment")                                 \
    C(FdtClassID, IFdtClassID, "Apartment")                                 \
    C(FdtInstanceDataRef, IFdtInstanceDataRef, "Apartment")                 \
    C(FdtMenueItem, IFdtMenueItem, "Apartment")                             \
    C(FdtDtmInfo, IFdtDtmInfo, "Apartment")                                 \
    C(FdtCommunicationInfo, IFdtCommunicationInfo, "Apartment")             \
    C(FdtInstanceDataInfo, IFdtInstanceDataInfo, "Apartment")

namespace fdt {
// The FdtModel type library: "FdtModel" 1.0, its interfaces and its classes (in the order above).
const plat::com::TypeLibInfo& TypeLib();
}  // namespace fdt

// ---------------------------------------------------------------------------------------------
// Member lists, in slot order.

#define FDT_MEMBERS_IFdtDtmDescriptor(P, M, R, X) \
    P(X, m_category, BYTE)                        \
    P(X, m_classification, LONG)                  \
    P(X, m_device, BSTR)                          \
    P(X, m_node, BSTR)                            \
    P(X, m_application, LONG)                     \
    P(X, m_language, LONG)

// A property takes two slots in the interface but one dispatch id. m_name is the second entry: its
// id is 2, and its get and put are the third and fourth slots after those of IDispatch. Inserting
// an entry moves both numberings for everything behind it.
#define FDT_MEMBERS_IFdtDtmInfo(P, M, R, X) \
    P(X, m_sequenceNumber, LONG)            \
    P(X, m_name, BSTR)                      \
    P(X, m_deviceName, BSTR)                \
    P(X, m_description, BSTR)               \
    P(X, m_vendor, BSTR)                    \
    P(X, m_version, BSTR)                   \
    P(X, m_date, BSTR)

// IFdtContext starts with the three descriptors of IFdtDescriptor.
#define FDT_MEMBERS_IFdtContext(P, M, R, X)                        \
    FDT_MEMBERS_IFdtDescriptor(P, M, R, X)                         \
        P(X, m_dcs, IFdtDcsDescriptor*)                            \
            P(X, m_dtmHandle, IFbDeviceTypeMgr*)                   \
                P(X, m_instanceDataHandle, IFbInstanceData*)       \
                    P(X, m_communicationHandle, IFbCommunication*) \
                        P(X, m_dcsHandle, IFbUI*)

// The wrappers paste the name as it stands, m_ included: this entry yields Getm_name() and
// Putm_name(value), beside get_m_name and put_m_name.
#define FDT_MEMBERS_IFdtInstanceDataDescriptor(P, M, R, X) P(X, m_name, BSTR)

// Here m_name has dispatch id 2, in IFdtInstanceDataDescriptor it has 1. Late-bound callers must
// look the id up for each interface and not carry it over.
#define FDT_MEMBERS_IFdtCommunicationDescriptor(P, M, R, X) \
    P(X, m_category, BYTE)                                  \
    P(X, m_name, BSTR)

// The smallest list with content: one property, so two slots and dispatch id 1. IFdtDtmDescriptor
// has an m_language of its own, as its sixth entry.
#define FDT_MEMBERS_IFdtDcsDescriptor(P, M, R, X) P(X, m_language, LONG)

// IFdtContext expands this list as its own beginning, so a property added here also moves that
// interface: its m_dcs, now dispatch id 4, would become 5. The two share only the layout;
// IFdtContext derives from IDispatch and not from IFdtDescriptor. The list may stand below its use
// there because macros are expanded where the interface is declared.
#define FDT_MEMBERS_IFdtDescriptor(P, M, R, X)        \
    P(X, m_dtm, IFdtDtmDescriptor*)                   \
    P(X, m_instanceData, IFdtInstanceDataDescriptor*) \
    P(X, m_communication, IFdtCommunicationDescriptor*)

// Eleven properties, with dispatch ids from m_name = 1 to m_locked = 11. The four flags are
// VARIANT_BOOL, where true is -1, so compare with VARIANT_FALSE and not with 1. Both VARIANT
// properties pass through IDispatch unconverted, which lets a value keep whatever type it has.
#define FDT_MEMBERS_IFdtParameter(P, M, R, X) \
    P(X, m_name, BSTR)                        \
    P(X, m_value, VARIANT)                    \
    P(X, m_defaultValue, VARIANT)             \
    P(X, m_index, LONG)                       \
    P(X, m_dataType, BYTE)                    \
    P(X, m_size, LONG)                        \
    P(X, m_objectType, LONG)                  \
    P(X, m_mandatory, VARIANT_BOOL)           \
    P(X, m_private, VARIANT_BOOL)             \
    P(X, m_protected, VARIANT_BOOL)           \
    P(X, m_locked, VARIANT_BOOL)

// GetSuperInstanceData hands out one such object. Both members are strings, so Getm_instanceID()
// and Getm_parameterName() each return a _bstr_t that frees its text itself.
#define FDT_MEMBERS_IFdtInstanceDataRef(P, M, R, X) \
    P(X, m_instanceID, BSTR)                        \
    P(X, m_parameterName, BSTR)

// m_data is a VARIANT so that one item type can carry any kind of value. Getm_data() returns a
// _variant_t which owns the content, whereas get_m_data leaves clearing it to the caller.
#define FDT_MEMBERS_IFdtConnectData(P, M, R, X) \
    P(X, m_type, BYTE)                          \
    P(X, m_data, VARIANT)

// Same shape as IFdtConnectData, but a separate interface with its own IID: a query for one does
// not give the other, although both hold a BYTE and a VARIANT.
#define FDT_MEMBERS_IFdtAddress(P, M, R, X) \
    P(X, m_type, BYTE)                      \
    P(X, m_address, VARIANT)

// This is what IFbUI's GetCommunication hands out: the descriptor together with the channel object
// itself. Both getters return counted pointers, so a caller that keeps the result of
// Getm_communicationHandle() needs no AddRef of its own.
#define FDT_MEMBERS_IFdtCommunicationContext(P, M, R, X) \
    P(X, m_communication, IFdtCommunicationDescriptor*)  \
    P(X, m_communicationHandle, IFbCommunication*)

// The first two entries match IFdtCommunicationDescriptor, but that list is not reused here, so a
// change to one of them leaves the other alone.
#define FDT_MEMBERS_IFdtDeviceTypeDescriptor(P, M, R, X) \
    P(X, m_category, BYTE)                               \
    P(X, m_name, BSTR)                                   \
    P(X, m_typeInformation, BSTR)                        \
    P(X, m_resource, BSTR)

// The spelling Menue belongs to the published name: FdtModel.cpp turns the interface name into
// text for the type library. Changing it here changes what late-bound clients find.
#define FDT_MEMBERS_IFdtMenueItem(P, M, R, X) \
    P(X, m_menueText, BSTR)                   \
    P(X, m_menueID, BSTR)

// The class id is carried as text. VtOf in FdtModel.cpp knows BSTR, VARIANT, BYTE, VARIANT_BOOL
// and LONG and treats every other type as an interface pointer, so a GUID-typed property would be
// announced as VT_DISPATCH. A new property type needs its own case there first.
#define FDT_MEMBERS_IFdtClassID(P, M, R, X) P(X, m_CLSID, BSTR)

// IFdtCommunicationInfo and IFdtInstanceDataInfo share their five texts.
#define FDT_MEMBERS_IFdtCommunicationInfo(P, M, R, X) \
    P(X, m_name, BSTR)                                \
    P(X, m_description, BSTR)                         \
    P(X, m_vendor, BSTR)                              \
    P(X, m_version, BSTR)                             \
    P(X, m_date, BSTR)
// X is passed through, so the shared entries still declare and describe IFdtInstanceDataInfo. A
// text added to the other list appears in both interfaces and changes the layout of both.
#define FDT_MEMBERS_IFdtInstanceDataInfo(P, M, R, X) FDT_MEMBERS_IFdtCommunicationInfo(P, M, R, X)

// Properties and methods mix here, so ids and slots drift apart: GetNumValues is the third entry
// and has dispatch id 3, but the two properties before it occupy four slots, which makes it the
// fifth slot after IDispatch. Its empty parameter list () is the case that FDT_WITH_RESULT_II has
// to handle.
#define FDT_MEMBERS_IFdtGroup(P, M, R, X)        \
    P(X, m_name, BSTR)                           \
    P(X, m_type, BYTE)                           \
    R(X, GetNumValues, LONG, numValues, ())      \
    M(X, AddValue, (VARIANT Value))              \
    M(X, SetValue, (LONG Index, VARIANT Value))  \
    R(X, GetValue, VARIANT, Value, (LONG Index)) \
    M(X, RemoveValue, (LONG Index))              \
    M(X, RemoveAllValues, ())

// Deliberately empty: the interface has the IDispatch methods and nothing else. The definition
// must still exist, because the declaration, the dispatch table and NotImplemented all expand it
// by name.
#define FDT_MEMBERS_IFbType(P, M, R, X)

// Each parameter list stands in its own parentheses so that its commas do not split the macro
// argument. The pairs are not symmetrical: UnregisterDTM wants the handle beside the descriptor,
// the two other Unregister methods only the descriptor. AddDevices and RemoveDevice take a list
// and hand out another, so their raw methods end with two array arguments.
#define FDT_MEMBERS_IFbRegisterComp(P, M, R, X)                                                                 \
    M(X, RegisterDTM,                                                                                           \
      (IFdtDtmDescriptor * DtmDescriptor, IFdtDtmInfo * DtmInfo, IFbDeviceTypeMgr * DtmHandle,                  \
       IFdtClassID * MyCLSID))                                                                                  \
    M(X, UnregisterDTM, (IFdtDtmDescriptor * DtmDescriptor, IFbDeviceTypeMgr * DtmHandle))                      \
    M(X, RegisterCommunication,                                                                                 \
      (IFdtCommunicationDescriptor * CommunicationDescriptor, IFdtCommunicationInfo * CommunicationInfo,        \
       IFbCommunication * CommunicationHandle, IFdtClassID * MyCLSID))                                          \
    M(X, UnregisterCommunication, (IFdtCommunicationDescriptor * CommunicationDescriptor))                      \
    M(X, RegisterInstanceData,                                                                                  \
      (IFdtInstanceDataDescriptor * InstanceDataDescriptor, IFdtInstanceDataInfo * InstanceDataInfo,            \
       IFbInstanceData * InstanceDataHandle, IFdtClassID * MyCLSID))                                            \
    M(X, UnregisterInstanceData, (IFdtInstanceDataDescriptor * InstanceDataDescriptor))                         \
    R(X, AddDevices, SAFEARRAY*, DtmDescriptorListOut, (IFdtContext * Context, SAFEARRAY * *DtmDescriptorList)) \
    R(X, RemoveDevice, SAFEARRAY*, DtmDescriptorListOut, (IFdtContext * Context, SAFEARRAY * *DtmDescriptorList))

// Parameter lists that many methods share.
#define FDT_CTX_ID IFdtContext *Context, BSTR InstanceID
// Stands for three parameters and is used inside a list's parentheses: (FDT_CTX_ID_NAME, VARIANT
// ParameterValue) becomes Context, InstanceID, Name, ParameterValue. Changing it changes the
// signature of every method that uses it, in several interfaces at once.
#define FDT_CTX_ID_NAME IFdtContext *Context, BSTR InstanceID, BSTR Name
// The list is a pointer to the array pointer, so the called method can replace the caller's array
// and not just read it; raw_UploadAllParameters in the DTM does so.
#define FDT_CTX_ID_NAMES IFdtContext *Context, BSTR InstanceID, SAFEARRAY **NameList
// Holds two instance ids of the same type. Exchanging InstanceIDsuper and InstanceIDsub compiles
// and reverses the link, so keep to the order super, parameter name, sub.
#define FDT_CTX_REF IFdtContext *Context, BSTR InstanceIDsuper, BSTR ParameterName, BSTR InstanceIDsub
#define FDT_CTX_ADDR IFdtContext *Context, BSTR InstanceID, SAFEARRAY **AddressInformation
// InvokeID comes before the address list and is a BYTE. SlaveAddressRequest and
// SlaveAddressResponse use a LONG there and therefore write their parameters out.
#define FDT_CTX_INVOKE_ADDR IFdtContext *Context, BSTR InstanceID, BYTE InvokeID, SAFEARRAY **AddressInformation

// The DTM class overrides the raw_ forms of these entries. In an R entry the result is the last
// raw argument: raw_UploadAllParameters receives Context, InstanceID, NameList and then
// ParameterValueSequence. A new method belongs at the end, because frames call by slot.
#define FDT_MEMBERS_IFbDeviceTypeMgr(P, M, R, X)                                                                   \
    M(X, Register, ())                                                                                             \
    M(X, Unregister, ())                                                                                           \
    M(X, AddNode, (IFdtContext * Context, IFdtDtmDescriptor * DtmDescriptor))                                      \
    M(X, RemoveNode, (IFdtContext * Context, IFdtDtmDescriptor * DtmDescriptor))                                   \
    R(X, CreateInstance, BSTR, InstanceID,                                                                         \
      (IFdtContext * Context, IFdtDtmDescriptor * DtmDescriptor,                                                   \
       IFdtCommunicationDescriptor * CommunicationDescriptor))                                                     \
    M(X, WriteDefaultParameter, (FDT_CTX_ID))                                                                      \
    R(X, ReadParameter, VARIANT, ParameterValue, (FDT_CTX_ID_NAME))                                                \
    M(X, WriteParameter, (FDT_CTX_ID_NAME, VARIANT ParameterValue))                                                \
    R(X, ReadParameterInfo, IFdtParameter*, Parameter, (FDT_CTX_ID_NAME))                                          \
    M(X, WriteParameterInfo, (FDT_CTX_ID, IFdtParameter * Parameter))                                              \
    R(X, GetGroup, SAFEARRAY*, NameList, (FDT_CTX_ID_NAME))                                                        \
    R(X, GetAllGroups, SAFEARRAY*, NameList, (FDT_CTX_ID))                                                         \
    R(X, GetAllParameters, SAFEARRAY*, NameList, (FDT_CTX_ID))                                                     \
    R(X, ReadGroup, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAME))                                         \
    M(X, WriteGroup, (FDT_CTX_ID_NAME, SAFEARRAY * *ParameterValueSequence))                                       \
    R(X, ReadList, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAMES))                                         \
    M(X, WriteList, (FDT_CTX_ID_NAMES, SAFEARRAY * *ParameterValueSequence))                                       \
    R(X, UploadParameter, VARIANT, ParameterValue, (FDT_CTX_ID_NAME))                                              \
    R(X, DownloadParameter, VARIANT, ParameterValueOut, (FDT_CTX_ID_NAME, VARIANT ParameterValue))                 \
    R(X, UploadGroup, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAME))                                       \
    R(X, DownloadGroup, SAFEARRAY*, ParameterValueSequenceOut,                                                     \
      (FDT_CTX_ID_NAME, SAFEARRAY * *ParameterValueSequence))                                                      \
    R(X, UploadList, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAMES))                                       \
    R(X, DownloadList, SAFEARRAY*, ParameterValueSequenceOut,                                                      \
      (FDT_CTX_ID_NAMES, SAFEARRAY * *ParameterValueSequence))                                                     \
    R(X, UploadAllParameters, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAMES))                              \
    R(X, DownloadAllParameters, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAMES))                            \
    R(X, Verify, VARIANT_BOOL, Result, (FDT_CTX_ID))                                                               \
    R(X, Duplicate, BSTR, InstanceIDOut, (FDT_CTX_ID))                                                             \
    M(X, Delete, (FDT_CTX_ID))                                                                                     \
    M(X, ExitDTM, (IFdtContext * Context))                                                                         \
    R(X, GetTypeInterface, IFbType*, TypeInformationHandle, (FDT_CTX_ID))                                          \
    R(X, GetTypeInformation, IFdtDeviceTypeDescriptor*, DeviceTypeDescriptor, (FDT_CTX_ID))                        \
    M(X, StartApplication, (FDT_CTX_ID, LONG ApplicationID, SAFEARRAY * *NameList))                                \
    M(X, ExitApplication, (FDT_CTX_ID))                                                                            \
    M(X, AddInstanceDataReference, (FDT_CTX_REF))                                                                  \
    M(X, RemoveInstanceDataReference, (FDT_CTX_REF))                                                               \
    R(X, GetSubInstanceData, SAFEARRAY*, InstanceDataRefList, (IFdtContext * Context, BSTR InstanceIDsuper))       \
    R(X, GetSuperInstanceData, IFdtInstanceDataRef*, InstanceDataRef, (IFdtContext * Context, BSTR InstanceIDsub)) \
    R(X, QueryContextMenue, SAFEARRAY*, MenueItemList, (FDT_CTX_ID, LONG ApplicationID))                           \
    M(X, UpdateView, (IFdtContext * Context, BSTR InstanceIDsuper))

// Many names are shared with IFbDeviceTypeMgr, but their positions are not: ReadParameter has
// dispatch id 7 there and 19 here. The DTM forwards by name, so neither list has to follow the
// other. LockInstance and UnlockInstance form a pair that a writer puts around its calls, as
// RunStationTransfer does with one context and one id.
#define FDT_MEMBERS_IFbInstanceData(P, M, R, X)                                                                    \
    M(X, Register, ())                                                                                             \
    M(X, Unregister, ())                                                                                           \
    R(X, Create, BSTR, InstanceID,                                                                                 \
      (IFdtContext * Context, IFdtDtmDescriptor * DtmDescriptor,                                                   \
       IFdtCommunicationDescriptor * CommunicationDescriptor))                                                     \
    R(X, ReadIdentification, IFdtDescriptor*, Descriptor, (FDT_CTX_ID))                                            \
    M(X, Delete, (FDT_CTX_ID))                                                                                     \
    R(X, Duplicate, BSTR, InstanceIDOut, (FDT_CTX_ID))                                                             \
    M(X, LockInstance, (FDT_CTX_ID))                                                                               \
    M(X, UnlockInstance, (FDT_CTX_ID))                                                                             \
    M(X, DefineGroup, (FDT_CTX_ID_NAME, BYTE GroupID, SAFEARRAY * *NameList))                                      \
    M(X, DeleteGroup, (FDT_CTX_ID_NAME))                                                                           \
    R(X, GetGroupInfo, BYTE, GroupID, (FDT_CTX_ID_NAME))                                                           \
    R(X, GetGroup, SAFEARRAY*, NameList, (FDT_CTX_ID_NAME))                                                        \
    R(X, GetAllGroups, SAFEARRAY*, NameList, (FDT_CTX_ID))                                                         \
    R(X, GetAllParameters, SAFEARRAY*, NameList, (FDT_CTX_ID))                                                     \
    R(X, ReadGroup, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAME))                                         \
    M(X, WriteGroup, (FDT_CTX_ID_NAME, SAFEARRAY * *ParameterValueSequence))                                       \
    R(X, ReadList, SAFEARRAY*, ParameterValueSequence, (FDT_CTX_ID_NAMES))                                         \
    M(X, WriteList, (FDT_CTX_ID_NAMES, SAFEARRAY * *ParameterValueSequence))                                       \
    R(X, ReadParameter, VARIANT, ParameterValue, (FDT_CTX_ID_NAME))                                                \
    M(X, WriteParameter, (FDT_CTX_ID_NAME, VARIANT ParameterValue))                                                \
    R(X, ReadParameterInfo, IFdtParameter*, Parameter, (FDT_CTX_ID_NAME))                                          \
    M(X, WriteParameterInfo, (FDT_CTX_ID, IFdtParameter * Parameter))                                              \
    M(X, DeleteParameter, (FDT_CTX_ID_NAME))                                                                       \
    M(X, LockParameter, (FDT_CTX_ID_NAMES))                                                                        \
    M(X, UnlockParameter, (FDT_CTX_ID_NAMES))                                                                      \
    M(X, ProtectParameter, (FDT_CTX_ID_NAMES))                                                                     \
    M(X, ReleaseParameter, (FDT_CTX_ID_NAMES))                                                                     \
    M(X, AddInstanceDataReference, (FDT_CTX_REF))                                                                  \
    M(X, RemoveInstanceDataReference, (FDT_CTX_REF))                                                               \
    R(X, GetSubInstanceData, SAFEARRAY*, InstanceDataRefList, (IFdtContext * Context, BSTR InstanceIDsuper))       \
    R(X, GetSuperInstanceData, IFdtInstanceDataRef*, InstanceDataRef, (IFdtContext * Context, BSTR InstanceIDsub)) \
    R(X, GetInstanceDataList, SAFEARRAY*, InstanceDataIDList, (IFdtContext * Context))

// Most services come twice: as a Request and Response pair, and as one call that does it all, such
// as ReadSync or Connect. The read, write and data-exchange pairs carry a BYTE InvokeID to match
// the halves, so at most 256 different ids exist. ReadResponse hands out data, while WriteResponse
// has no result and is an M entry.
#define FDT_MEMBERS_IFbCommunication(P, M, R, X)                                                             \
    M(X, Register, ())                                                                                       \
    M(X, Unregister, ())                                                                                     \
    M(X, ConnectRequest, (FDT_CTX_ID, SAFEARRAY * *ConnectInformation, SAFEARRAY * *AddressInformation))     \
    M(X, ConnectResponse, (FDT_CTX_ADDR))                                                                    \
    M(X, Connect, (FDT_CTX_ID, SAFEARRAY * *ConnectInformation, SAFEARRAY * *AddressInformation))            \
    M(X, DisconnectRequest, (FDT_CTX_ADDR))                                                                  \
    M(X, DisconnectResponse, (FDT_CTX_ADDR))                                                                 \
    M(X, Disconnect, (FDT_CTX_ADDR))                                                                         \
    M(X, Abort, (FDT_CTX_ADDR))                                                                              \
    M(X, ReadRequest, (FDT_CTX_INVOKE_ADDR))                                                                 \
    R(X, ReadResponse, SAFEARRAY*, CommunicationData, (FDT_CTX_INVOKE_ADDR))                                 \
    R(X, ReadSync, SAFEARRAY*, CommunicationData, (FDT_CTX_ADDR))                                            \
    M(X, WriteRequest, (FDT_CTX_INVOKE_ADDR, SAFEARRAY * *CommunicationData))                                \
    M(X, WriteResponse, (FDT_CTX_INVOKE_ADDR))                                                               \
    M(X, WriteSync, (FDT_CTX_ADDR, SAFEARRAY * *CommunicationData))                                          \
    M(X, DataExchangeRequest, (FDT_CTX_INVOKE_ADDR, SAFEARRAY * *CommunicationData))                         \
    R(X, DataExchangeResponse, SAFEARRAY*, CommunicationData, (FDT_CTX_INVOKE_ADDR))                         \
    R(X, DataExchangeSync, SAFEARRAY*, CommunicationDataOut, (FDT_CTX_ADDR, SAFEARRAY * *CommunicationData)) \
    M(X, InformationReport, (FDT_CTX_ADDR, SAFEARRAY * *CommunicationData))                                  \
    R(X, SequenceBegin, VARIANT_BOOL, Result, (FDT_CTX_ADDR, LONG SequenceTime))                             \
    M(X, SequenceEnd, (FDT_CTX_ADDR))                                                                        \
    M(X, SlaveAddressRequest, (FDT_CTX_ID, LONG InvokeID, SAFEARRAY * *AddressInformation))                  \
    R(X, SlaveAddressResponse, SAFEARRAY*, AddressInformationOut,                                            \
      (FDT_CTX_ID, LONG InvokeID, SAFEARRAY * *AddressInformation))                                          \
    R(X, SlaveAddressSync, SAFEARRAY*, AddressInformationOut, (FDT_CTX_ADDR))

// NotifyID is a plain LONG, so the compiler accepts any number; the values meant are those of
// FdtNotifyID, for example FDT_DTM_FINISHED = 21. GetCommunication returns the context object and
// not the channel itself.
#define FDT_MEMBERS_IFbUI(P, M, R, X)                                     \
    M(X, Notify, (IFdtContext * Context, LONG NotifyID, BSTR NotifyText)) \
    R(X, GetCommunication, IFdtCommunicationContext*, CommunicationContext, (FDT_CTX_ID))

// GetCommunication has the same name as in IFbUI but takes a descriptor and returns the
// IFbCommunication directly. The Get methods are R entries: their wrappers return counted pointers
// or, for the lists, an array that the caller has to destroy.
#define FDT_MEMBERS_IFbRegistry(P, M, R, X)                                                                  \
    R(X, GetDTM, IFbDeviceTypeMgr*, DtmHandle, (IFdtDtmDescriptor * DtmDescriptor))                          \
    R(X, GetDTMbySeqNo, IFbDeviceTypeMgr*, DtmHandle, (LONG SeqNo))                                          \
    R(X, GetDTMInfo, IFdtDtmInfo*, DtmInfo, (IFdtDtmDescriptor * DtmDescriptor))                             \
    R(X, GetDTMList, SAFEARRAY*, DtmDescriptorList, ())                                                      \
    R(X, GetDevices, SAFEARRAY*, DtmDescriptorList, (IFdtContext * Context, VARIANT_BOOL managedAssociated)) \
    R(X, GetCommunication, IFbCommunication*, CommunicationHandle,                                           \
      (IFdtCommunicationDescriptor * CommunicationDescriptor))                                               \
    R(X, GetCommunicationList, SAFEARRAY*, CommunicationDescriptorList, ())                                  \
    R(X, GetCommunicationInfo, IFdtCommunicationInfo*, CommunicationInfo,                                    \
      (IFdtCommunicationDescriptor * CommunicationDescriptor))                                               \
    M(X, RenameCommunication, (IFdtCommunicationDescriptor * CommunicationDescriptor, BSTR newName))         \
    R(X, GetInstanceData, IFbInstanceData*, InstanceDataHandle,                                              \
      (IFdtInstanceDataDescriptor * InstanceDataDescriptor))                                                 \
    R(X, GetInstanceDataList, SAFEARRAY*, InstanceDataDescriptorList, ())                                    \
    R(X, GetInstanceDataInfo, IFdtInstanceDataInfo*, InstanceDataInfo,                                       \
      (IFdtInstanceDataDescriptor * InstanceDataDescriptor))                                                 \
    M(X, RenameInstanceData, (IFdtInstanceDataDescriptor * InstanceDataDescriptor, BSTR newName))            \
    M(X, StartCommunicationManagement, ())                                                                   \
    M(X, StartDeviceTypeManagement, ())                                                                      \
    M(X, StartInstanceDataManagement, ())

// Every interface: F(interface, "{iid}"), in the order the type library lists them.
#define FDT_INTERFACES(F)                                                    \
    F(IFbRegisterComp, "{BB093470-CC8C-11D2-8F71-000000000000}")             \
    F(IFbDeviceTypeMgr, "{BB09346D-CC8C-11D2-8F71-000000000000}")            \
    F(IFbInstanceData, "{BB09346B-CC8C-11D2-8F71-000000000000}")             \
    F(IFbCommunication, "{BB09346F-CC8C-11D2-8F71-000000000000}")            \
    F(IFbUI, "{BB09346C-CC8C-11D2-8F71-000000000000}")                       \
    F(IFbRegistry, "{BB093471-CC8C-11D2-8F71-000000000000}")                 \
    F(IFdtGroup, "{4932E6C0-CD94-11D2-8F76-000000000000}")                   \
    F(IFbType, "{BB09346E-CC8C-11D2-8F71-000000000000}")                     \
    F(IFdtDtmDescriptor, "{AD8D15E9-CCCF-11D2-8F72-000000000000}")           \
    F(IFdtDtmInfo, "{C3BB1032-CDA3-11D2-8F79-000000000000}")                 \
    F(IFdtContext, "{9BA51281-CD5B-11D2-8F74-000000000000}")                 \
    F(IFdtInstanceDataDescriptor, "{9BA5126C-CD5B-11D2-8F74-000000000000}")  \
    F(IFdtCommunicationDescriptor, "{65147D93-CD50-11D2-8F73-000000000000}") \
    F(IFdtDcsDescriptor, "{9BA5126E-CD5B-11D2-8F74-000000000000}")           \
    F(IFdtDescriptor, "{9BA5127D-CD5B-11D2-8F74-000000000000}")              \
    F(IFdtParameter, "{4932E6CF-CD94-11D2-8F76-000000000000}")               \
    F(IFdtInstanceDataRef, "{4FFA1592-FD66-11D2-B84C-000092900AC5}")         \
    F(IFdtConnectData, "{C0149ED2-CDA1-11D2-8F78-000000000000}")             \
    F(IFdtAddress, "{C3BB102E-CDA3-11D2-8F79-000000000000}")                 \
    F(IFdtCommunicationContext, "{6788E062-2265-11D3-B869-000092900AC5}")    \
    F(IFdtDeviceTypeDescriptor, "{65147D9A-CD50-11D2-8F73-000000000000}")    \
    F(IFdtMenueItem, "{852B8351-2263-11D3-B869-000092900AC5}")               \
    F(IFdtClassID, "{A08D3ECB-D882-11D2-8AA8-0060084FEFEC}")                 \
    F(IFdtCommunicationInfo, "{C3BB1036-CDA3-11D2-8F79-000000000000}")       \
    F(IFdtInstanceDataInfo, "{C3BB1038-CDA3-11D2-8F79-000000000000}")

// ---------------------------------------------------------------------------------------------
// Expansion helpers.

// (a, b) with `last` appended: (a, b, last); () gives (last).
#define FDT_UNPAREN(...) __VA_ARGS__
// For GetValue, params is (LONG Index) and last is VARIANT* Value. Placing FDT_UNPAREN before the
// parenthesised list makes it a macro call that strips the parentheses, and the outcome is (LONG
// Index, VARIANT* Value).
#define FDT_WITH_RESULT(params, last) FDT_WITH_RESULT_I(last, FDT_UNPAREN params)
// This extra step lets FDT_UNPAREN and the FDT_CTX_ macros expand before the next macro receives
// them, so that FDT_WITH_RESULT_II sees bare parameters, or nothing at all.
#define FDT_WITH_RESULT_I(last, ...) FDT_WITH_RESULT_II(last, __VA_ARGS__)
// __VA_OPT__ writes the comma only when there are parameters: GetNumValues with () becomes (LONG*
// numValues). A plain comma would leave (, LONG* numValues), which does not compile. It needs
// C++20.
#define FDT_WITH_RESULT_II(last, ...) (__VA_ARGS__ __VA_OPT__(, ) last)
// Drops the property entries where only methods are wanted. An interface that has properties would
// keep their get_ and put_ methods pure virtual, and the class expanded with it would stay
// abstract.
#define FDT_SKIP(...)

namespace fdt::detail {

// How a wrapper hands out an out, retval value; Wrap takes ownership of it.
template <class T>
struct Retval {
    using type = T;  // numbers
    // LONG, BYTE and VARIANT_BOOL own nothing and pass through. A VARIANT_BOOL is not turned into
    // bool: Verify's wrapper returns -1 for true.
    static T Wrap(T v) { return v; }
};
template <>
struct Retval<BSTR> {
    using type = _bstr_t;
    // The false means the string is taken over and not copied. With a copy, the BSTR that the
    // method allocated would have no owner left to free it.
    static _bstr_t Wrap(BSTR v) { return _bstr_t(v, false); }
};
template <>
struct Retval<VARIANT> {
    using type = _variant_t;
    // Takes a reference, since _variant_t takes the content over from the caller's VARIANT. No
    // copy is made, so strings, arrays and interface pointers inside are released once, by the
    // wrapper.
    static _variant_t Wrap(VARIANT& v) { return _variant_t(v, false); }
};
// Needed although it does what the primary template does: without it the I* specialisation below
// would match SAFEARRAY* and try to wrap the array in a COM smart pointer.
template <>
struct Retval<SAFEARRAY*> {
    using type = SAFEARRAY*;  // the caller destroys it
    static SAFEARRAY* Wrap(SAFEARRAY* v) { return v; }
};
// Catches every pointer type other than SAFEARRAY*, which has its own specialisation. In the
// member lists those are the interface pointers.
template <class I>
struct Retval<I*> {
    using type = _com_ptr_t<I>;
    // The method has already counted the reference it hands out. The false keeps the smart pointer
    // from adding another, which nobody would release.
    static _com_ptr_t<I> Wrap(I* v) { return _com_ptr_t<I>(v, false); }
};

// Calls call(&value) and returns the wrapped value; a failure throws _com_error.
template <class T, class Call>
typename Retval<T>::type CallRetval(Call&& call) {
    // Starts as null, zero or VT_EMPTY. A method that fails without touching its result thus
    // leaves something that Wrap can own and release without harm.
    T value{};
    const HRESULT hr = call(&value);
    // Wrapped before the check: if the method filled the value and still failed, the exception
    // from Check destroys the wrapper, and a string, VARIANT or interface reference is released.
    // In the other order it would leak.
    auto wrapped = Retval<T>::Wrap(value);
    // A success code ends here, as only the value is returned. A caller that must tell
    // FDT_S_DATA_LOCKED from S_OK has to use the raw_ method, as the DTM's forwarding does.
    plat::com::Check(hr);
    return wrapped;
}

}  // namespace fdt::detail

// Interface declarations: the raw virtual methods in slot order, each followed by its wrapper.
#define FDT_DECLARE_PROP(X, name, T)                                                 \
    virtual HRESULT get_##name(T* pVal) = 0;                                         \
    virtual HRESULT put_##name(T newVal) = 0;                                        \
    typename ::fdt::detail::Retval<T>::type Get##name() {                            \
        return ::fdt::detail::CallRetval<T>([this](T* p) { return get_##name(p); }); \
    }                                                                                \
    HRESULT Put##name(T newVal) { return ::plat::com::Check(put_##name(newVal)); }

// Only raw_ is virtual, so the wrapper takes no slot. Being a template, it deduces each argument
// by itself: nullptr works for a pointer parameter, but a literal 0 arrives as int and does not
// convert. Check returns success codes unchanged.
#define FDT_DECLARE_METHOD(X, name, params)                           \
    virtual HRESULT raw_##name params = 0;                            \
    template <class... A>                                             \
    HRESULT name(A&&... a) {                                          \
        return ::plat::com::Check(raw_##name(std::forward<A>(a)...)); \
    }

// The result pointer is appended last in the raw method and supplied by CallRetval in the wrapper:
// GetValue(3) calls raw_GetValue(3, p) and returns a _variant_t. The lambda holds the arguments by
// reference, which is enough because it runs before the wrapper returns.
#define FDT_DECLARE_RETVAL(X, name, T, result, params)                                                   \
    virtual HRESULT raw_##name FDT_WITH_RESULT(params, T* result) = 0;                                   \
    template <class... A>                                                                                \
    typename ::fdt::detail::Retval<T>::type name(A&&... a) {                                             \
        return ::fdt::detail::CallRetval<T>([&](T* p) { return raw_##name(std::forward<A>(a)..., p); }); \
    }

// IID_<interface> constants and forward declarations.
#define FDT_DECLARE_IID(Itf, iidText)                   \
    constexpr IID IID_##Itf = plat::com::Guid(iidText); \
    struct Itf;
// All interfaces are declared by name before the first is defined, since they refer to each other:
// IFdtContext hands out an IFbDeviceTypeMgr, whose methods take an IFdtContext. The IID constants
// must exist too, as each interface initialises its iid from one.
FDT_INTERFACES(FDT_DECLARE_IID)
#undef FDT_DECLARE_IID

#define FDT_INTERFACE(Itf)                                                               \
    struct Itf : IDispatch {                                                             \
        static constexpr IID iid = IID_##Itf;                                            \
        using Base = IDispatch;                                                          \
        static const plat::com::InterfaceInfo& TypeInfo();                               \
        FDT_MEMBERS_##Itf(FDT_DECLARE_PROP, FDT_DECLARE_METHOD, FDT_DECLARE_RETVAL, Itf) \
    };                                                                                   \
    _COM_SMARTPTR_TYPEDEF(Itf, Itf::iid);

// Declared so that every type an interface hands out is complete before it.
FDT_INTERFACE(IFdtDtmDescriptor)
FDT_INTERFACE(IFdtDtmInfo)
FDT_INTERFACE(IFdtInstanceDataDescriptor)
FDT_INTERFACE(IFdtCommunicationDescriptor)
FDT_INTERFACE(IFdtDcsDescriptor)
FDT_INTERFACE(IFdtDescriptor)
FDT_INTERFACE(IFdtParameter)
FDT_INTERFACE(IFdtInstanceDataRef)
FDT_INTERFACE(IFdtConnectData)
FDT_INTERFACE(IFdtAddress)
FDT_INTERFACE(IFdtDeviceTypeDescriptor)
FDT_INTERFACE(IFdtMenueItem)
FDT_INTERFACE(IFdtClassID)
FDT_INTERFACE(IFdtCommunicationInfo)
FDT_INTERFACE(IFdtInstanceDataInfo)
FDT_INTERFACE(IFdtGroup)
FDT_INTERFACE(IFbType)
FDT_INTERFACE(IFbDeviceTypeMgr)
FDT_INTERFACE(IFbInstanceData)
FDT_INTERFACE(IFbCommunication)
FDT_INTERFACE(IFdtCommunicationContext)
FDT_INTERFACE(IFbUI)
FDT_INTERFACE(IFdtContext)
FDT_INTERFACE(IFbRegisterComp)
FDT_INTERFACE(IFbRegistry)

#undef FDT_INTERFACE
#undef FDT_DECLARE_PROP
#undef FDT_DECLARE_METHOD
#undef FDT_DECLARE_RETVAL

// ---------------------------------------------------------------------------------------------
// Defaults for implementers of the frame-side interfaces: fdt::NotImplemented<IFbCommunication>
// serves IDispatch and answers E_NOTIMPL to every method (clearing an out, retval argument);
// a class derives from it and overrides what it supports, e.g.
//   class Channel : public plat::com::ComObject<Channel, fdt::NotImplemented<IFbCommunication>> {...};

namespace fdt {
// Only declared, so an interface without a specialisation below, such as IFdtGroup, gives a
// compile error when used with it.
template <class Itf>
class NotImplemented;

// E_NOTIMPL is a failure code, so a caller that uses the throwing wrapper gets a _com_error for a
// method the derived class has not overridden.
#define FDT_NOTIMPL_METHOD(X, name, params) \
    HRESULT raw_##name params override { return E_NOTIMPL; }
// Clearing the result gives null, zero or VT_EMPTY, so a caller that releases it despite the
// failure meets no leftover value. A null result pointer is tolerated.
#define FDT_NOTIMPL_RETVAL(X, name, T, result, params)               \
    HRESULT raw_##name FDT_WITH_RESULT(params, T* result) override { \
        if (result) *result = {};                                    \
        return E_NOTIMPL;                                            \
    }
// Deriving from DispatchImpl supplies the IDispatch part, and the method entries of the list
// supply the rest, so a class that overrides nothing can already be created. A method added to a
// member list gets its default here without another edit.
#define FDT_NOT_IMPLEMENTED(Itf)                                                 \
    template <>                                                                  \
    class NotImplemented<Itf> : public plat::com::DispatchImpl<Itf> {            \
    public:                                                                      \
        FDT_MEMBERS_##Itf(FDT_SKIP, FDT_NOTIMPL_METHOD, FDT_NOTIMPL_RETVAL, Itf) \
    };

// The seven IFb interfaces. Their lists hold methods only, which is what FDT_SKIP relies on.
// IFbType has an empty list, so its specialisation adds nothing to DispatchImpl.
FDT_NOT_IMPLEMENTED(IFbRegisterComp)
FDT_NOT_IMPLEMENTED(IFbDeviceTypeMgr)
FDT_NOT_IMPLEMENTED(IFbInstanceData)
FDT_NOT_IMPLEMENTED(IFbCommunication)
FDT_NOT_IMPLEMENTED(IFbUI)
FDT_NOT_IMPLEMENTED(IFbRegistry)
FDT_NOT_IMPLEMENTED(IFbType)
}  // namespace fdt

#undef FDT_NOT_IMPLEMENTED
#undef FDT_NOTIMPL_METHOD
#undef FDT_NOTIMPL_RETVAL
