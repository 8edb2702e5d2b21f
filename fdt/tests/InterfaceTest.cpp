// The interface model without the server: enumeration values, error codes and their names,
// identifiers, slot order, dispatch tables and the throwing wrappers.
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "fdt/tests/FdtTestSupport.h"

namespace {

// The fakes of this program are COM objects of its own module.
plat::com::ComModule g_testModule(nullptr, 0, nullptr);

using fdt::testing::MakeFake;

// One row of the wire value table. Both numbers are widened to long long so that members of
// different enumerations and negative HRESULTs fit in the same table. The name is more than a
// label for messages: the error code test below picks its rows by the prefix of the name.
struct NamedValue {
    const char* name;
    long long value;
    long long expected;
};
// Takes the spelling of the member as its name and widens both sides to 64 bits. The int32_t in
// the error rows matters here: int32_t(0x80042001) is -2147213311 and stays so when widened, while
// the bare literal is unsigned and would become 2147753985, which is not equal to the negative
// HRESULT.
#define ROW(name, expected) \
    { #name, static_cast < long long>(name), static_cast < long long>(expected) }

// Every enumeration member and error code with its wire value.
const NamedValue kWireValues[] = {
    // FdtErrorCode
    ROW(FDT_E_DATA_LOCKEDREG_REGACCESS, int32_t(0x80042001)),
    ROW(FDT_S_DATA_LOCKED, 0x00043001),
    ROW(FDT_S_DATA_PROTECTED, 0x00043002),
    ROW(FDT_E_DATA_FAIL, int32_t(0x80043001)),
    ROW(FDT_E_DATA_LOCKED, int32_t(0x80043002)),
    ROW(FDT_E_DATA_PROTECTED, int32_t(0x80043003)),
    ROW(FDT_E_DATA_DUPLICATE, int32_t(0x80043004)),
    ROW(FDT_E_DATA_NESTED_GROUP, int32_t(0x80043005)),
    ROW(FDT_E_DATA_NO_PARAMETER, int32_t(0x80043006)),
    ROW(FDT_E_DATA_NO_GROUP, int32_t(0x80043007)),
    ROW(FDT_E_INVALID_NAME, int32_t(0x80043008)),
    ROW(FDT_E_DATA_CHAINED, int32_t(0x80043009)),
    ROW(FDT_E_COMM_BUSY, int32_t(0x80045001)),
    ROW(FDT_E_COMM_FAIL, int32_t(0x80045002)),
    ROW(FDT_E_COMM_TIMEOUT, int32_t(0x80045003)),
    ROW(FDT_E_COMM_NO_CONNECTION, int32_t(0x80045004)),
    ROW(FDT_E_COMM_SERVICE_CONSTR_CONFLICT, int32_t(0x80045005)),
    ROW(FDT_E_COMM_SERVICE_NOT_EXECUTABLE, int32_t(0x80045006)),
    ROW(FDT_E_COMM_INVALID_COMM_REF, int32_t(0x80045007)),
    ROW(FDT_E_COMM_INVALID_PRIMITIVE, int32_t(0x80045008)),
    ROW(FDT_E_COMM_INVALID_PARAMETER, int32_t(0x80045009)),
    ROW(FDT_E_COMM_INVALID_ADDRESS, int32_t(0x8004500A)),
    ROW(FDT_E_COMM_INVALID_LENGTH, int32_t(0x8004500B)),
    ROW(FDT_E_COMM_NO_PARALLEL_SERVICES, int32_t(0x8004500C)),
    ROW(FDT_E_COMM_ACCESS_DENIED, int32_t(0x8004500D)),
    ROW(FDT_E_COMM_NO_REQUEST, int32_t(0x8004500E)),
    // FdtApplicationID
    ROW(FDT_CONFIGURATION, 0x2),
    ROW(FDT_PARAMETERIZE, 0x4),
    ROW(FDT_DIAGNOSIS, 0x8),
    ROW(FDT_MANAGEMENT, 0x10),
    ROW(FDT_OBSERVE, 0x20),
    ROW(FDT_DOCUMENTATION, 0x40),
    ROW(FDT_FORCE, 0x80),
    ROW(FDT_ASSET_MANAGEMENT, 0x100),
    ROW(FDT_CALLED_BY_MENUE, 0x200),
    ROW(FDT_GMA_MAINTENANCE, 0x1000000),
    ROW(FDT_GMA_SPECIALIST, 0x2000000),
    // FdtCategoryID
    ROW(FDT_PROFIBUS, 1),
    ROW(FDT_FF, 2),
    ROW(FDT_HART, 3),
    // FdtParameterID
    ROW(FDT_INVALID_BIT, 1),
    ROW(FDT_INVALID_BIT_INV, 2),
    ROW(FDT_SIMULATION_BIT, 3),
    ROW(FDT_SIMULATION_BIT_INV, 4),
    ROW(FDT_SUV_BIT, 5),
    ROW(FDT_SUV_BIT_INV, 6),
    ROW(FDT_SI_FLAG, 7),
    ROW(FDT_STATION_TYPE, 8),
    ROW(FDT_STATION_STATUS, 9),
    ROW(FDT_WATCHDOG, 10),
    ROW(FDT_MIN_TSDR, 11),
    ROW(FDT_MAX_TSDR, 12),
    ROW(FDT_GROUP_IDENT, 13),
    ROW(FDT_USER_PRM_DATA, 14),
    ROW(FDT_INPUTS_NUMBER, 15),
    ROW(FDT_INPUTS_OFFSET, 16),
    ROW(FDT_OUTPUTS_NUMBER, 17),
    ROW(FDT_OUTPUTS_OFFSET, 18),
    ROW(FDT_SLAVE_USER_DATA, 19),
    ROW(FDT_IDENT_NUMBER, 20),
    ROW(FDT_STATION_ADDRESS, 21),
    ROW(FDT_BAUDRATE, 22),
    ROW(FDT_TSL, 23),
    ROW(FDT_TQUI, 24),
    ROW(FDT_TSET, 25),
    ROW(FDT_TTR, 26),
    ROW(FDT_DELTA_TTR, 27),
    ROW(FDT_WDRATIO, 28),
    ROW(FDT_GAP_UPDATE, 29),
    ROW(FDT_HSA, 30),
    ROW(FDT_MAX_RETRY_LIMIT, 31),
    ROW(FDT_ERROR_ACTION_FLAG, 32),
    ROW(FDT_MIN_SLAVE_INTERVAL, 33),
    ROW(FDT_POLL_TIMEOUT, 34),
    ROW(FDT_DATA_CONTROL_TIME, 35),
    ROW(FDT_MASTER_CLASS2_NAME, 36),
    ROW(FDT_MASTER_USER_DATA, 37),
    ROW(FDT_MODULE_ID, 38),
    ROW(FDT_MODULE_REF, 39),
    ROW(FDT_MODULE_TYPE_NAME, 40),
    ROW(FDT_MODULE_CFG_DATA, 41),
    ROW(FDT_MODULE_SLOT, 42),
    ROW(FDT_INPUT_SIGNAL, 43),
    ROW(FDT_OUTPUT_SIGNAL, 44),
    ROW(FDT_PARAMETER, 45),
    ROW(FDT_CHANNELNUMBER, 46),
    ROW(FDT_DEVICE_TAG, 47),
    ROW(FDT_DEVICE_DESCRIPTOR, 48),
    ROW(FDT_NETWORK_PARTICIPANT_NUMBER, 49),
    ROW(FDT_BUS_MASTER_CONFIGURATION_PART, 50),
    ROW(FDT_CATEGORY_ID, 51),
    ROW(FDT_CLASSIFICATION_ID, 52),
    ROW(FDT_CHANNEL_COMMANDNUMBER, 53),
    ROW(FDT_CHANNEL_API, 54),
    ROW(FDT_CHANNEL_SLOT, 55),
    ROW(FDT_CHANNEL_INDEX, 56),
    ROW(FDT_CHANNEL_TAG, 57),
    ROW(FDT_CHANNEL_DESCRIPTOR, 58),
    ROW(FDT_UNIT, 59),
    ROW(FDT_UPPER_VALUE, 60),
    ROW(FDT_LOWER_VALUE, 61),
    // FdtGroupID
    ROW(FDT_GROUP_DTM, 1),
    ROW(FDT_GROUP_DCS, 2),
    ROW(FDT_GROUP_FUNCTIONBLOCK, 3),
    ROW(FDT_GROUP_INPUT, 4),
    ROW(FDT_GROUP_OUTPUT, 5),
    ROW(FDT_GROUP_DIAGNOSTIC, 6),
    ROW(FDT_GROUP_CONFIGURATION, 7),
    ROW(FDT_GROUP_PARAMETER, 8),
    ROW(FDT_GROUP_CHANNEL, 9),
    ROW(FDT_GROUP_MODULE, 10),
    ROW(FDT_GROUP_DP_API, 11),
    ROW(FDT_GROUP_DP_SLOT, 12),
    ROW(FDT_GROUP_FF_VFD, 13),
    ROW(FDT_GROUP_FF_OD, 14),
    ROW(FDT_GROUP_HART_COMMAND, 15),
    ROW(FDT_GROUP_HART_REQUEST, 16),
    ROW(FDT_GROUP_HART_RESPONSE, 17),
    ROW(FDT_GROUP_ASSET_MANAGEMENT, 18),
    ROW(FDT_GROUP_SLAVE_PARAMETER, 19),
    ROW(FDT_GROUP_BUS_PARAMETER, 20),
    ROW(FDT_GROUP_STATION_PARAMETER, 21),
    // FdtConnectDataID
    ROW(FDT_PREAMBLECOUNT, 1),
    ROW(FDT_MASTER, 2),
    ROW(FDT_LONGFRAME, 3),
    // FdtAddressID
    ROW(FDT_NETWORKPARTICIPANTNUMBER, 1),
    ROW(FDT_TAG, 2),
    ROW(FDT_COMMANDNUMBER, 3),
    ROW(FDT_SHORTADDRESS, 4),
    ROW(FDT_LONGADDRESS, 5),
    ROW(FDT_API, 6),
    ROW(FDT_SLOT, 7),
    ROW(FDT_INDEX, 8),
    ROW(FDT_VFD, 9),
    ROW(FDT_OD, 10),
    ROW(FDT_COMMUNICATION_REFERENCE, 11),
    // FdtClassificationID
    ROW(FDT_CLASS_FLOW, 1),
    ROW(FDT_CLASS_LEVEL, 2),
    ROW(FDT_CLASS_PRESSURE, 3),
    ROW(FDT_CLASS_TEMPERATURE, 4),
    ROW(FDT_CLASS_VALVES, 5),
    ROW(FDT_CLASS_POSITIONER, 6),
    ROW(FDT_CLASS_ACTUATOR, 7),
    ROW(FDT_CLASS_NC_RC, 8),
    ROW(FDT_CLASS_ENCODER, 9),
    ROW(FDT_CLASS_SPEED_DRIVE, 10),
    ROW(FDT_CLASS_HMI, 11),
    ROW(FDT_CLASS_ANALOG_INPUT, 12),
    ROW(FDT_CLASS_ANALOG_OUTPUT, 13),
    ROW(FDT_CLASS_DIGITAL_INPUT, 14),
    ROW(FDT_CLASS_DIGITAL_OUTPUT, 15),
    // FdtNotifyID
    ROW(FDT_DTM_EXIT, 1),
    ROW(FDT_REG_EXIT, 2),
    ROW(FDT_DATA_EXIT, 3),
    ROW(FDT_COMM_EXIT, 4),
    ROW(FDT_DTM_ERROR, 5),
    ROW(FDT_REG_ERROR, 6),
    ROW(FDT_DATA_ERROR, 7),
    ROW(FDT_COMM_ERROR, 8),
    ROW(FDT_DTM_WARNING, 9),
    ROW(FDT_REG_WARNING, 10),
    ROW(FDT_DATA_WARNING, 11),
    ROW(FDT_COMM_WARNING, 12),
    ROW(FDT_DTM_INFORMATION, 13),
    ROW(FDT_REG_INFORMATION, 14),
    ROW(FDT_DATA_INFORMATION, 15),
    ROW(FDT_COMM_INFORMATION, 16),
    ROW(FDT_DTM_BUSY, 17),
    ROW(FDT_REG_BUSY, 18),
    ROW(FDT_DATA_BUSY, 19),
    ROW(FDT_COMM_BUSY, 20),
    ROW(FDT_DTM_FINISHED, 21),
    ROW(FDT_REG_FINISHED, 22),
    ROW(FDT_DATA_FINISHED, 23),
    ROW(FDT_COMM_FINISHED, 24),
    ROW(FDT_DTM_TRACE, 25),
    ROW(FDT_REG_TRACE, 26),
    ROW(FDT_DATA_TRACE, 27),
    ROW(FDT_COMM_TRACE, 28),
    ROW(FDT_DTM_ABORT, 29),
    ROW(FDT_DTM_DATA_CONFIRM, 30),
    // FdtDataTypeID
    ROW(FDT_MOTOROLA, 1),
    ROW(FDT_DATE, 2),
    ROW(FDT_CLOCK, 3),
    ROW(FDT_TIME_OF_DAY, 4),
    ROW(FDT_PACKED_ASCII, 5),
    ROW(FDT_UTC, 6),
};
#undef ROW

TEST(FdtEnumerations, EveryMemberHasItsWireValue) {
    // One addend for each enumeration, in the order of the table, 187 rows in all. This counts
    // rows and not the members declared in the header, so it catches a row that was dropped, but a
    // member newly added there goes unnoticed until someone adds its row and raises the addend.
    EXPECT_EQ(std::size(kWireValues), 26u + 11 + 3 + 61 + 21 + 3 + 11 + 15 + 30 + 6);
    for (const NamedValue& v : kWireValues) {
        EXPECT_EQ(v.value, v.expected) << v.name;
        EXPECT_NE(v.value, 0) << v.name << ": no member is 0, so an unset field matches none";
    }
}

TEST(FdtEnumerations, ErrorCodesAreNamedInMessages) {
    for (const NamedValue& v : kWireValues) {
        // Leaves the 26 error codes. The second underscore of the prefix is needed:
        // FDT_ERROR_ACTION_FLAG and FDT_SI_FLAG agree with the prefixes in the first five
        // characters but are parameter ids, not HRESULTs.
        if (std::strncmp(v.name, "FDT_E_", 6) != 0 && std::strncmp(v.name, "FDT_S_", 6) != 0) continue;
        const HRESULT hr = static_cast<HRESULT>(v.value);
        // The facility lies in the bits above the low word, so 0x80042001 and 0x00043001 both give
        // 4, which is FACILITY_ITF, whatever their severity bit says.
        EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_ITF) << v.name;
        // The parentheses are part of the searched text so that the whole name has to match.
        // Without them FDT_E_DATA_LOCKED would also be found in a message that names
        // FDT_E_DATA_LOCKEDREG_REGACCESS.
        EXPECT_NE(plat::com::HResultText(hr).find(std::string("(") + v.name + ")"), std::string::npos)
            << plat::com::HResultText(hr);
    }
    EXPECT_STREQ(_com_error(FDT_E_COMM_TIMEOUT).what(), "0x80045003 (FDT_E_COMM_TIMEOUT)");
}

TEST(FdtEnumerations, SuccessCodesPassSuccessTestsButDifferFromSOk) {
    // Both codes have the severity bit clear, so they are positive numbers such as 0x00043001 and
    // SUCCEEDED accepts them. Code that compares a result with S_OK instead would take locked or
    // protected data for a failure.
    for (HRESULT hr : {FDT_S_DATA_LOCKED, FDT_S_DATA_PROTECTED}) {
        EXPECT_TRUE(SUCCEEDED(hr));
        EXPECT_NE(hr, S_OK);
        EXPECT_EQ(plat::com::Check(hr), hr) << "a throwing check hands the success code back";
    }
    EXPECT_TRUE(FAILED(FDT_E_DATA_PROTECTED));
    // HRESULT_CODE keeps only the low 16 bits, and the success and error codes are not numbered in
    // parallel. Protected data is 0x3002 as a success but 0x3003 as an error, and 0x3002 as an
    // error means locked data. A low word therefore identifies a condition only together with the
    // severity.
    EXPECT_NE(HRESULT_CODE(FDT_E_DATA_PROTECTED), HRESULT_CODE(FDT_S_DATA_PROTECTED));
    EXPECT_EQ(HRESULT_CODE(FDT_E_DATA_LOCKED), 0x3002u);
    EXPECT_EQ(HRESULT_CODE(FDT_S_DATA_LOCKED), 0x3001u);
    EXPECT_THROW(plat::com::Check(FDT_E_COMM_BUSY), _com_error);
    // Two names that differ by "E_" only: the first is the HRESULT 0x80045001, the second the
    // notification id 20. The casts allow values of two different enumerations to be compared.
    EXPECT_NE(static_cast<long long>(FDT_E_COMM_BUSY), static_cast<long long>(FDT_COMM_BUSY));
}

TEST(FdtEnumerations, AliasUuids) {
    const std::pair<GUID, const char*> aliases[] = {
        {UUID_FdtErrorCode, "{1C4B7E41-3E7F-11D3-B890-000092900AC5}"},
        {UUID_FdtApplicationID, "{FE6E5921-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtCategoryID, "{FE6E5922-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtParameterID, "{FE6E5923-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtGroupID, "{FE6E5924-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtConnectDataID, "{FE6E5925-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtAddressID, "{FE6E5926-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtClassificationID, "{FE6E5927-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtNotifyID, "{FE6E5928-EDCE-11D2-8FBC-000000000000}"},
        {UUID_FdtDataTypeID, "{FE6E5929-EDCE-11D2-8FBC-000000000000}"},
    };
    // The identifiers are compared as text, so a row has to be written exactly as GuidToString
    // formats it, with braces and upper-case hexadecimal digits.
    for (const auto& [uuid, text] : aliases) EXPECT_EQ(plat::com::GuidToString(uuid), text);
}

// Every interface: identifier, dispatch members in order (the Itanium vtable slot of a member
// is 7 + its position, after IUnknown and IDispatch).
struct InterfaceCase {
    // A reference and not a copy, because the tests below also compare addresses: the type library
    // has to point to this very object, and IFdtGroup is recognised by the address of its info.
    const plat::com::InterfaceInfo& info;
    const char* iid;
    // A property is listed once, although it stands for a get_ and a put_ method. The position in
    // this list therefore gives the dispatch id directly, but the vtable slot only where no
    // property comes before the member.
    const char* members;  // blank-separated, in slot order
};

// The order of the rows is part of the test. The type library test compares its interface list
// with this table index by index, and the identifier test takes entry 15 to be IFdtParameter. A
// new interface has to be inserted at the position it has in the library, and these uses and the
// expected count of 25 adjusted.
const InterfaceCase kInterfaces[] = {
    {IFbRegisterComp::TypeInfo(), "{BB093470-CC8C-11D2-8F71-000000000000}",
     "RegisterDTM UnregisterDTM RegisterCommunication UnregisterCommunication RegisterInstanceData "
     "UnregisterInstanceData AddDevices RemoveDevice"},
    {IFbDeviceTypeMgr::TypeInfo(), "{BB09346D-CC8C-11D2-8F71-000000000000}",
     "Register Unregister AddNode RemoveNode CreateInstance WriteDefaultParameter ReadParameter WriteParameter "
     "ReadParameterInfo WriteParameterInfo GetGroup GetAllGroups GetAllParameters ReadGroup WriteGroup ReadList "
     "WriteList UploadParameter DownloadParameter UploadGroup DownloadGroup UploadList DownloadList "
     "UploadAllParameters DownloadAllParameters Verify Duplicate Delete ExitDTM GetTypeInterface "
     "GetTypeInformation StartApplication ExitApplication AddInstanceDataReference RemoveInstanceDataReference "
     "GetSubInstanceData GetSuperInstanceData QueryContextMenue UpdateView"},
    {IFbInstanceData::TypeInfo(), "{BB09346B-CC8C-11D2-8F71-000000000000}",
     "Register Unregister Create ReadIdentification Delete Duplicate LockInstance UnlockInstance DefineGroup "
     "DeleteGroup GetGroupInfo GetGroup GetAllGroups GetAllParameters ReadGroup WriteGroup ReadList WriteList "
     "ReadParameter WriteParameter ReadParameterInfo WriteParameterInfo DeleteParameter LockParameter "
     "UnlockParameter ProtectParameter ReleaseParameter AddInstanceDataReference RemoveInstanceDataReference "
     "GetSubInstanceData GetSuperInstanceData GetInstanceDataList"},
    {IFbCommunication::TypeInfo(), "{BB09346F-CC8C-11D2-8F71-000000000000}",
     "Register Unregister ConnectRequest ConnectResponse Connect DisconnectRequest DisconnectResponse Disconnect "
     "Abort ReadRequest ReadResponse ReadSync WriteRequest WriteResponse WriteSync DataExchangeRequest "
     "DataExchangeResponse DataExchangeSync InformationReport SequenceBegin SequenceEnd SlaveAddressRequest "
     "SlaveAddressResponse SlaveAddressSync"},
    {IFbUI::TypeInfo(), "{BB09346C-CC8C-11D2-8F71-000000000000}", "Notify GetCommunication"},
    {IFbRegistry::TypeInfo(), "{BB093471-CC8C-11D2-8F71-000000000000}",
     "GetDTM GetDTMbySeqNo GetDTMInfo GetDTMList GetDevices GetCommunication GetCommunicationList "
     "GetCommunicationInfo RenameCommunication GetInstanceData GetInstanceDataList GetInstanceDataInfo "
     "RenameInstanceData StartCommunicationManagement StartDeviceTypeManagement StartInstanceDataManagement"},
    {IFdtGroup::TypeInfo(), "{4932E6C0-CD94-11D2-8F76-000000000000}",
     "m_name m_type GetNumValues AddValue SetValue GetValue RemoveValue RemoveAllValues"},
    {IFbType::TypeInfo(), "{BB09346E-CC8C-11D2-8F71-000000000000}", ""},
    {IFdtDtmDescriptor::TypeInfo(), "{AD8D15E9-CCCF-11D2-8F72-000000000000}",
     "m_category m_classification m_device m_node m_application m_language"},
    {IFdtDtmInfo::TypeInfo(), "{C3BB1032-CDA3-11D2-8F79-000000000000}",
     "m_sequenceNumber m_name m_deviceName m_description m_vendor m_version m_date"},
    {IFdtContext::TypeInfo(), "{9BA51281-CD5B-11D2-8F74-000000000000}",
     "m_dtm m_instanceData m_communication m_dcs m_dtmHandle m_instanceDataHandle m_communicationHandle "
     "m_dcsHandle"},
    {IFdtInstanceDataDescriptor::TypeInfo(), "{9BA5126C-CD5B-11D2-8F74-000000000000}", "m_name"},
    {IFdtCommunicationDescriptor::TypeInfo(), "{65147D93-CD50-11D2-8F73-000000000000}", "m_category m_name"},
    {IFdtDcsDescriptor::TypeInfo(), "{9BA5126E-CD5B-11D2-8F74-000000000000}", "m_language"},
    {IFdtDescriptor::TypeInfo(), "{9BA5127D-CD5B-11D2-8F74-000000000000}", "m_dtm m_instanceData m_communication"},
    {IFdtParameter::TypeInfo(), "{4932E6CF-CD94-11D2-8F76-000000000000}",
     "m_name m_value m_defaultValue m_index m_dataType m_size m_objectType m_mandatory m_private m_protected "
     "m_locked"},
    {IFdtInstanceDataRef::TypeInfo(), "{4FFA1592-FD66-11D2-B84C-000092900AC5}", "m_instanceID m_parameterName"},
    {IFdtConnectData::TypeInfo(), "{C0149ED2-CDA1-11D2-8F78-000000000000}", "m_type m_data"},
    {IFdtAddress::TypeInfo(), "{C3BB102E-CDA3-11D2-8F79-000000000000}", "m_type m_address"},
    {IFdtCommunicationContext::TypeInfo(), "{6788E062-2265-11D3-B869-000092900AC5}",
     "m_communication m_communicationHandle"},
    {IFdtDeviceTypeDescriptor::TypeInfo(), "{65147D9A-CD50-11D2-8F73-000000000000}",
     "m_category m_name m_typeInformation m_resource"},
    {IFdtMenueItem::TypeInfo(), "{852B8351-2263-11D3-B869-000092900AC5}", "m_menueText m_menueID"},
    {IFdtClassID::TypeInfo(), "{A08D3ECB-D882-11D2-8AA8-0060084FEFEC}", "m_CLSID"},
    {IFdtCommunicationInfo::TypeInfo(), "{C3BB1036-CDA3-11D2-8F79-000000000000}",
     "m_name m_description m_vendor m_version m_date"},
    {IFdtInstanceDataInfo::TypeInfo(), "{C3BB1038-CDA3-11D2-8F79-000000000000}",
     "m_name m_description m_vendor m_version m_date"},
};

// Splits at any run of white space. The lists above are made of adjacent string literals, which
// the compiler joins without a separator, so each literal but the last has to end in a blank. If
// one were missing, two names would fuse into one word and the member count would no longer agree.
std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(FdtInterfaces, IdentifiersAsGivenAndDistinct) {
    std::set<std::string> seen;
    for (const InterfaceCase& c : kInterfaces) {
        EXPECT_EQ(plat::com::GuidToString(c.info.iid), c.iid) << c.info.name;
        // insert reports false in second when the text is already in the set. As the line above
        // ties each text to the identifier in the interface's own info, distinct texts here mean
        // distinct identifiers there.
        EXPECT_TRUE(seen.insert(c.iid).second) << c.info.name;
    }
    EXPECT_EQ(seen.size(), 25u);
    EXPECT_EQ(uuidof<IFbInstanceData>(), IID_IFbInstanceData);
    EXPECT_EQ(uuidof<IFdtParameter>(), kInterfaces[15].info.iid);
}

TEST(FdtInterfaces, DispatchTablesNumberMembersInSlotOrder) {
    for (const InterfaceCase& c : kInterfaces) {
        SCOPED_TRACE(c.info.name);
        const std::vector<std::string> names = Words(c.members);
        // This has to be an ASSERT: the loop below indexes the member table by the number of
        // expected names, and with a shorter table it would read past the end.
        ASSERT_EQ(c.info.memberCount, names.size());
        EXPECT_EQ(std::string(c.info.helpString), std::string(c.info.name) + " Interface");
        EXPECT_EQ(c.info.lib, &fdt::TypeLib());
        for (size_t i = 0; i < names.size(); ++i) {
            const plat::com::DispMember& m = c.info.members[i];
            // Dispatch ids count from 1 in table order, and a property has a single id for reading
            // and writing. For IFdtParameter m_name is 1, m_value 2 and m_defaultValue 3, which is
            // the id looked up after the loop.
            EXPECT_EQ(m.dispid, static_cast<DISPID>(i + 1));
            EXPECT_EQ(m.name, names[i]);
            // Searching backwards from position 0 can match only at the start of the name, so this
            // is a prefix test. The m_ prefix is the only thing that tells a property from a
            // method here.
            const bool property = names[i].rfind("m_", 0) == 0;
            const std::string prefix = property ? "property " : "method ";
            // Properties carry a help string in every interface, methods only in IFdtGroup:
            // "property m_name" and "method GetNumValues" are expected, but null for RegisterDTM.
            // The "(none)" stands in for a null pointer, which must not be compared with a
            // std::string.
            if (property || &c.info == &IFdtGroup::TypeInfo())
                EXPECT_EQ(m.helpString ? m.helpString : "(none)", prefix + names[i]);
            else
                EXPECT_EQ(m.helpString, nullptr) << names[i] << ": the IFb methods have no help string";
        }
    }
    EXPECT_STREQ(plat::com::FindMember(IFdtParameter::TypeInfo(), 3)->name, "m_defaultValue");
}

TEST(FdtInterfaces, TypeLibraryListsInterfacesAndClasses) {
    const plat::com::TypeLibInfo& lib = fdt::TypeLib();
    EXPECT_STREQ(lib.name, "FdtModel");
    EXPECT_EQ(lib.major, 1);
    EXPECT_EQ(lib.minor, 0);
    EXPECT_STREQ(lib.helpString, "FdtModel 0.98-1 Type Library");
    EXPECT_EQ(lib.libid, LIBID_FdtModel);
    // Stops the test when the counts differ, since the next line uses one index for both tables.
    // That line compares pointers, so an equal copy of an interface's info in the library would
    // not pass.
    ASSERT_EQ(lib.interfaceCount, std::size(kInterfaces));
    for (size_t i = 0; i < lib.interfaceCount; ++i) EXPECT_EQ(lib.interfaces[i], &kInterfaces[i].info);
    const std::vector<std::string> classes =
        Words(
            "FdtDtmDescriptor FdtCommunicationDescriptor FdtDeviceTypeDescriptor FdtInstanceDataDescriptor "
            "FdtDcsDescriptor FdtDescriptor FdtContext FdtCommunicationContext FdtGroup FdtParameter "
            "FdtConnectData FdtAddress FdtClassID FdtInstanceDataRef FdtMenueItem FdtDtmInfo "
            "FdtCommunicationInfo FdtInstanceDataInfo");
    // Guards the loop below, which indexes the list of expected names by the library's class
    // count, and also the direct access to entry 9 after it.
    ASSERT_EQ(lib.classCount, classes.size());
    std::set<std::string> ids;
    for (size_t i = 0; i < lib.classCount; ++i) {
        EXPECT_EQ(lib.classes[i].name, classes[i]);
        EXPECT_EQ(lib.classes[i].helpString, classes[i] + " Class");
        ids.insert(plat::com::GuidToString(lib.classes[i].clsid));
    }
    // The library id joins the class ids in the set. With 18 classes the set must hold 19 texts;
    // fewer would mean that two of the identifiers are the same.
    ids.insert(plat::com::GuidToString(LIBID_FdtModel));
    EXPECT_EQ(ids.size(), classes.size() + 1) << "class ids and library id are distinct";
    EXPECT_EQ(lib.classes[9].clsid, CLSID_FdtParameter);
}

// The vtable slot of a virtual method (Itanium C++ ABI: the pointer holds 1 + the byte offset).
template <class F>
size_t Slot(F method) {
    // A pointer to a member function is larger than one word in this ABI, as an adjustment of the
    // this pointer follows, so only the first word is copied. For slot 7 with 8-byte pointers that
    // word is 7 * 8 + 1 = 57, and (57 - 1) / 8 gives 7 again. The result has a meaning only for
    // virtual methods; for others the word is a code address.
    uintptr_t raw = 0;
    std::memcpy(&raw, &method, sizeof raw);
    return (raw - 1) / sizeof(void*);
}

TEST(FdtInterfaces, MethodsStandInTheirSlots) {
    // IUnknown takes slots 0 to 2 and IDispatch slots 3 to 6, with Invoke as the last, so the
    // first method of each interface below stands in slot 7.
    EXPECT_EQ(Slot(&IDispatch::Invoke), 6u);
    EXPECT_EQ(Slot(&IFdtParameter::get_m_name), 7u);
    EXPECT_EQ(Slot(&IFdtParameter::put_m_name), 8u);
    // Each property takes two slots, get before put. In an interface of properties alone the one
    // at position p, counted from 0, has its getter in slot 7 + 2p and its setter in 8 + 2p:
    // m_defaultValue at position 2 gives 11, and m_locked at position 10 gives 28 for the setter.
    EXPECT_EQ(Slot(&IFdtParameter::get_m_defaultValue), 11u);
    EXPECT_EQ(Slot(&IFdtParameter::put_m_locked), 28u);
    EXPECT_EQ(Slot(&IFdtContext::put_m_dcsHandle), 22u);
    // The two properties of IFdtGroup fill slots 7 to 10, so its six methods run from 11 to 16.
    EXPECT_EQ(Slot(&IFdtGroup::raw_GetNumValues), 11u);
    EXPECT_EQ(Slot(&IFdtGroup::raw_RemoveAllValues), 16u);
    EXPECT_EQ(Slot(&IFbDeviceTypeMgr::raw_Register), 7u);
    // In an interface without properties the slot is 7 plus the position in the list above.
    // StartApplication is the 32nd name there, which makes its position 31. Inserting or moving a
    // method shifts the slots of those after it and breaks clients built against the old order.
    EXPECT_EQ(Slot(&IFbDeviceTypeMgr::raw_StartApplication), 7u + 31);
    EXPECT_EQ(Slot(&IFbDeviceTypeMgr::raw_UpdateView), 7u + 38);
    EXPECT_EQ(Slot(&IFbInstanceData::raw_ReadParameterInfo), 7u + 20);
    EXPECT_EQ(Slot(&IFbInstanceData::raw_GetInstanceDataList), 7u + 31);
    EXPECT_EQ(Slot(&IFbCommunication::raw_ReadSync), 7u + 11);
    EXPECT_EQ(Slot(&IFbCommunication::raw_SlaveAddressSync), 7u + 23);
    EXPECT_EQ(Slot(&IFbUI::raw_GetCommunication), 8u);
    EXPECT_EQ(Slot(&IFbRegistry::raw_StartInstanceDataManagement), 7u + 15);
    EXPECT_EQ(Slot(&IFbRegisterComp::raw_RemoveDevice), 7u + 7);
}

// A frame store that reports protected data on WriteList and serves one parameter name.
class ProtectingStore final : public plat::com::ComObject<ProtectingStore, fdt::NotImplemented<IFbInstanceData>> {
public:
    // Leaves both array parameters untouched, so the caller's pointers stay null although the call
    // counts as a success.
    HRESULT raw_WriteList(IFdtContext*, BSTR, SAFEARRAY**, SAFEARRAY**) override { return FDT_S_DATA_PROTECTED; }
    HRESULT raw_GetGroupInfo(IFdtContext*, BSTR, BSTR name, BYTE* groupId) override {
        // The group id is written before the name is judged, so an empty name fails with
        // FDT_E_INVALID_NAME after the output has already been set.
        if (!groupId) return E_POINTER;
        *groupId = FDT_GROUP_CHANNEL;
        return plat::com::BstrTextLen(name) ? S_OK : FDT_E_INVALID_NAME;
    }
    // Hands the caller a new array of two BSTR elements with lower bound 0. The elements are never
    // filled, as the test looks at the count alone.
    HRESULT raw_GetInstanceDataList(IFdtContext*, SAFEARRAY** list) override {
        *list = SafeArrayCreateVector(VT_BSTR, 0, 2);
        return S_OK;
    }
};

TEST(FdtWrappers, ReturnSuccessCodesResultsAndThrowFailures) {
    IFbInstanceDataPtr store;
    // An ASSERT, because the rest of the test calls through this pointer.
    ASSERT_EQ(ProtectingStore::CreateInstance(IID_IFbInstanceData, reinterpret_cast<void**>(&store)), S_OK);
    SAFEARRAY* names = nullptr;
    SAFEARRAY* values = nullptr;
    EXPECT_EQ(store->WriteList(nullptr, _bstr_t("id"), &names, &values), FDT_S_DATA_PROTECTED);
    // The wrapper turns the last parameter of the raw method into its return value. That leaves no
    // room for an HRESULT, so a failure can reach the caller only as an exception, as the next
    // call shows. WriteList above returns the HRESULT itself and so can pass on a success code
    // other than S_OK.
    EXPECT_EQ(store->GetGroupInfo(nullptr, _bstr_t("id"), _bstr_t("M01_GR")), FDT_GROUP_CHANNEL);
    // Written out instead of using EXPECT_THROW so that the code inside the exception can be
    // checked. ADD_FAILURE is reached only when the call returns normally.
    try {
        store->GetGroupInfo(nullptr, _bstr_t("id"), _bstr_t(""));
        ADD_FAILURE() << "a failed call throws";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), FDT_E_INVALID_NAME);
    }
    SAFEARRAY* list = store->GetInstanceDataList(nullptr);
    EXPECT_EQ(plat::com::SafeArrayCount(list), 2u) << "the caller owns the array";
    SafeArrayDestroy(list);

    // Methods a frame object does not offer answer E_NOTIMPL and clear the result.
    IFdtParameter* parameter = reinterpret_cast<IFdtParameter*>(1);
    // The pointer starts as 1, a value that is never dereferenced, so that finding null afterwards
    // proves that the method wrote to it. The VARIANT below is preset to VT_I4 for the same
    // reason.
    EXPECT_EQ(store->raw_ReadParameterInfo(nullptr, nullptr, nullptr, &parameter), E_NOTIMPL);
    EXPECT_EQ(parameter, nullptr);
    VARIANT v;
    v.vt = VT_I4;
    EXPECT_EQ(store->raw_ReadParameter(nullptr, nullptr, nullptr, &v), E_NOTIMPL);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_THROW(store->Register(), _com_error);

    IFbUIPtr ui = MakeFake<IFbUI>();
    // The fake overrides nothing, so each wrapper receives E_NOTIMPL and has to throw it, whether
    // or not the call is made for a result.
    EXPECT_THROW(ui->Notify(nullptr, FDT_DTM_EXIT, _bstr_t("bye")), _com_error);
    EXPECT_THROW(ui->GetCommunication(nullptr, _bstr_t("id")), _com_error);
    IDispatchPtr disp(ui.GetInterfacePtr());
    EXPECT_TRUE(disp) << "the defaults serve IDispatch";
}

}  // namespace

QZ_COM_MODULE(g_testModule)
