// The IP assignment of the control: by IP address (a Modbus TCP stage on the comm unit's
// configuration sections, then the 0xFD setup record by UDP) and by MAC address (the 0xFC
// "IP-SETUP" record, broadcast after the user confirmed it). Address, mask and gateway are
// checked as a whole before any traffic, and every outcome is shown in the status bar.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "ipAssign/DtmGlobal.h"
#include "ipAssign/ErrorTrap.h"
#include "ipAssign/GolbalFunctions.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "platform/net/NetSettings.h"
#include "platform/ui/WaitCursor.h"

namespace ipassign {
namespace {

constexpr LONG kConfigFile = 0x3001;
constexpr LONG kCommandRecord = 49;
constexpr LONG kGatewayStatus = 0x8F01;
constexpr LONG kReadRecord = 20, kWriteRecord = 21;
constexpr LONG kSectionRegisters = 32;  // a section read gives 64 bytes

// The assignment's outcome texts (ScanTexts ids, German; the English ones 1000 above), and the
// texts of a failure's detail ("%1" the record number or the failed step).
constexpr LONG kEmptyBox = 449, kBadAddress = 450, kBadMask = 451, kBadGateway = 452, kNoRecord = 453, kFailed = 454,
               kNotSent = 455, kSent = 456, kNotConfirmed = 457, kConfirm = 458;
constexpr LONG kRecordNotRead = 459, kStepFailed = 460;

// A refusal of the values typed, with what the status bar shows.
struct Refused {
    LONG outcome;
};

// The four boxes as numbers 0 to 255, first octet first; an empty box or one that is not such a
// number is refused.
std::array<uint8_t, 4> ReadOctets(const std::array<std::string, 4>& texts) {
    std::array<uint8_t, 4> octets{};
    for (size_t k = 0; k < 4; ++k) {
        const std::string& t = texts[k];
        if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(t) > 255)
            throw Refused{kEmptyBox};
        octets[k] = static_cast<uint8_t>(std::stoi(t));
    }
    return octets;
}

uint32_t Value(const std::array<uint8_t, 4>& o) {
    return (uint32_t(o[0]) << 24) | (uint32_t(o[1]) << 16) | (uint32_t(o[2]) << 8) | o[3];
}

// A device address: unicast 1 to 223 outside 127.
bool IsDeviceAddress(uint32_t ip) {
    const uint32_t first = ip >> 24;
    return first >= 1 && first <= 223 && first != 127;
}

// The subnet's own address or its broadcast under a mask whose host part (its zero bits) is
// `host`. A host part of one bit or none (a /31 or /32 link) has neither: each address is a host.
bool IsSubnetOrBroadcast(uint32_t address, uint32_t host) {
    return host > 1 && ((address & host) == 0 || (address & host) == host);
}

}  // namespace

// The host part of the mask of each listed device whose MAC address ends in the two bytes,
// from the host bits of its setup record: the record by MAC reaches every such device and sets
// no mask, so each keeps its own.
std::vector<uint32_t> QelZunIPAdmin::HostPartsByMac(uint8_t mac4, uint8_t mac5) const {
    std::vector<uint32_t> hosts;
    if (!m_col) return hosts;
    const std::string ending = ByteToHex(mac4) + ":" + ByteToHex(mac5);
    for (size_t i = 1; i <= m_col->m_colIP.Count(); ++i) {
        const std::string key = Key(m_col->m_colIP.Item(i));
        if (!m_col->m_colMAC.Has(key) || !m_col->m_colConfigData.Has(key)) continue;
        const std::string& mac = m_col->m_colMAC.Item(key);
        const std::string& record = m_col->m_colConfigData.Item(key);
        if (mac.size() < ending.size() || mac.compare(mac.size() - ending.size(), ending.size(), ending) != 0 ||
            record.size() <= 10)
            continue;
        const unsigned hostBits = static_cast<uint8_t>(record[10]);
        if (hostBits <= 32) hosts.push_back(hostBits == 32 ? ~0u : (1u << hostBits) - 1);
    }
    return hosts;
}

// The host bits of a mask (the boxes from the last octet on): 0 octets add 8, the first other
// one adds log2(256 - v), rounded.
int QelZunIPAdmin::HostBits(const std::array<uint8_t, 4>& mask) {
    int bits = 0;
    for (int i = 3; i >= 0; --i) {
        const int v = mask[size_t(i)];
        if (v == 0) {
            bits += 8;
            continue;
        }
        bits += int(std::lround(std::log2(256.0 - v)));
        Trace(7, 111, "cmdAssign_Click", "Ermittle HostBits: i=" + std::to_string(i) + "; DataVal=" + std::to_string(v));
        break;
    }
    return bits;
}

std::string QelZunIPAdmin::OutcomeText(LONG outcome) const { return GetText(outcome + GetLngOffset()); }

void QelZunIPAdmin::Refuse(const char* procedure, LONG outcome) {
    Trace(2, 111, procedure, "Refused: " + OutcomeText(outcome));
    ShowOutcome(outcome);
}

void QelZunIPAdmin::ShowOutcome(LONG outcome, const Detail& detail) {
    ShowStatus([this, outcome, detail] {
        if (detail.textId == 0) return OutcomeText(outcome);
        std::string text = OutcomeText(detail.textId);
        if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, detail.argument);
        return OutcomeText(outcome) + " " + text;
    });
}

std::array<std::string, 4> QelZunIPAdmin::BoxTexts(int first) const {
    std::array<std::string, 4> texts;
    for (int k = 0; k < 4; ++k) texts[size_t(k)] = BoxText(first + k);
    return texts;
}

// Runs at every way out of an assignment: the tab control and the pointer come back, and Start
// scan is on again once the assignment has ended (TrafficScope puts it back).
struct QelZunIPAdmin::AssignScope {
    QelZunIPAdmin& control;
    CWaitCursor wait;
    explicit AssignScope(QelZunIPAdmin& c) : control(c) { control.m_SSTab.EnableWindow(FALSE); }
    ~AssignScope() {
        control.m_bScanEnabled = true;
        control.m_SSTab.EnableWindow(TRUE);
    }
};

void QelZunIPAdmin::cmdAssign_Click() {
    static constexpr char P[] = "cmdAssign_Click";
    if (TrafficRefused(P)) return;
    // 1. No device selected: nothing.
    if (m_lSelectedIP == 0) {
        m_SSTab.EnableWindow(TRUE);
        return;
    }
    // The assignment works on the unit selected now, with the values typed now, to its end: what
    // the user selects or types while it waits takes effect for the next assignment only.
    const LONG device = m_lSelectedIP;
    std::array<uint8_t, 4> ip{}, mask{}, gateway{};
    std::string record;
    try {
        // The values as a whole, and the device's setup record, before any traffic.
        const std::string key = std::to_string(device);
        if (!m_col || !m_col->m_colConfigData.Has(key) || m_col->m_colConfigData.Item(key).size() < 128)
            throw Refused{kNoRecord};
        record = m_col->m_colConfigData.Item(key);
        ip = ReadOctets(BoxTexts(IDC_TXTNEWIP));
        mask = ReadOctets(BoxTexts(IDC_TXTNEWSNM));
        gateway = ReadOctets(BoxTexts(IDC_TXTNEWGW));
        const uint32_t m = Value(mask);
        // Ones, then zeros, and room for a device and the broadcast beside the subnet's own
        // address (not /31 or /32).
        if (m == 0 || (~m & (~m + 1)) != 0 || ~m < 3) throw Refused{kBadMask};
        const uint32_t a = Value(ip);
        if (!IsDeviceAddress(a) || IsSubnetOrBroadcast(a, ~m)) throw Refused{kBadAddress};
        const uint32_t g = Value(gateway);
        if (g != 0 && ((g & m) != (a & m) || IsSubnetOrBroadcast(g, ~m))) throw Refused{kBadGateway};
    } catch (const Refused& refused) {
        return Refuse(P, refused.outcome);
    }
    const HandlerHold hold(*this);
    const TrafficScope traffic(*this);
    Trap(P, [&] {
        // 2. Everything off while the assignment runs.
        const AssignScope scope(*this);
        m_bScanEnabled = m_bAssignEnabled = m_bAssignByMACEnabled = false;
        for (const int id : {IDC_CMDSCAN, IDC_CMDASSIGN, IDC_CMDASSIGNBYMAC, IDC_CMDCANCEL})
            GetDlgItem(id)->EnableWindow(FALSE);
        SetProgress(0);
        Progress().ShowWindow(SW_SHOW);
        // 3. to 5. The Modbus TCP stage; a connection not made (refused, timed out) lets the UDP
        // record go without it.
        const std::optional<Detail> failure = ModbusStage(device, ip, mask);
        if (failure) {
            if (Done()) return;  // closed or released meanwhile
            ShowOutcome(kFailed, *failure);
            m_bScanEnabled = true;
            GetDlgItem(IDC_CMDCANCEL)->EnableWindow(NotGloballyLocked());
            GetDlgItem(IDC_CMDSCAN)->EnableWindow(CommandsFree());
            return;
        }
        // 6. and 7. Closed or released during the stage: the unit's sections hold the new
        // address, and its setup record still goes out, without the window.
        const int hostBits = HostBits(mask);
        if (!Done()) {
            SetProgress(10);
            Progress().UpdateWindow();
        }
        Trace(7, 111, P, "New IP: " + std::string{char(ip[0]), char(ip[1]), char(ip[2]), char(ip[3])} +
                             "; HostBits: " + std::to_string(hostBits));
        // 8. The setup record: the stored one with 0xFD, the new address, host bits and gateway.
        std::string out = record.substr(0, 128);
        out[3] = char(0xFD);
        for (size_t k = 0; k < 4; ++k) {
            out[4 + k] = char(ip[k]);
            out[16 + k] = char(gateway[k]);
        }
        out[10] = char(hostBits);
        const SHORT sent = SendRecord(device, out);
        if (Done()) return;  // closed or released meanwhile
        // 9. to 11.
        if (sent > 0) {
            ShowOutcome(kSent);
            if (!WaitOpen(2)) return;
        } else {
            ShowOutcome(kNotSent);
        }
        m_bScanEnabled = true;
        GetDlgItem(IDC_CMDCANCEL)->EnableWindow(NotGloballyLocked());
        GetDlgItem(IDC_CMDSCAN)->EnableWindow(CommandsFree());
        if (sent > 0) PostClick(IDC_CMDSCAN);
    });
}

SHORT QelZunIPAdmin::SendRecord(LONG ip, const std::string& bytes) {
    if (!m_objScanner) throw IpAdminError("NetScan's scanner object does not exist");
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
    if (array == nullptr) throw IpAdminError("out of memory");
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    SafeArrayUnaccessData(array);
    SHORT sent = 0;
    HRESULT hr = E_FAIL;
    // The window answers while NetScan drains the replies.
    const ICoboxScanPtr scanner = m_objScanner;
    RunWhileAnswering([&] { hr = scanner->raw_CbxSendConfigDataArray(ip, 0, &array, LONG(bytes.size()), &sent); });
    SafeArrayDestroy(array);
    return FAILED(hr) ? 0 : sent;
}

std::optional<QelZunIPAdmin::Detail> QelZunIPAdmin::ModbusStage(LONG device, const std::array<uint8_t, 4>& ip,
                                                                 const std::array<uint8_t, 4>& mask) {
    static constexpr char P[] = "cmdAssign_Click";
    if (!m_objScanner) throw IpAdminError("NetScan's scanner object does not exist");
    // The traffic runs while the window answers (a unit that never answers holds NetScan for
    // its answer wait at each request); it touches nothing of the control, and its trace lines
    // are written once it has ended.
    const ICoboxScanPtr scanner = m_objScanner;
    const LONG port = plat::net::g_netScanSettings.Get().Get().modbusTcpPort;
    std::vector<std::pair<LONG, std::string>> traces;
    std::optional<Detail> failure;
    RunWhileAnswering([&] {
        const auto trace = [&](LONG prio, std::string text) { traces.emplace_back(prio, std::move(text)); };
        failure = ModbusStageTraffic(*scanner, device, port, ip, mask, trace);
    });
    for (const auto& [prio, text] : traces) Trace(prio, 111, P, text);
    return failure;
}

std::optional<QelZunIPAdmin::Detail> QelZunIPAdmin::ModbusStageTraffic(
    ICoboxScan& scanner, LONG device, LONG port, const std::array<uint8_t, 4>& ip, const std::array<uint8_t, 4>& mask,
    const std::function<void(LONG, std::string)>& trace) {
    SHORT ref = 0;
    scanner.raw_CbxTCPConnect(device, 0, port, &ref);
    trace(7, "ConnectResponse: " + std::to_string(ref));
    if (ref < 1) return std::nullopt;  // not made: the UDP record goes without this stage
    const Connection connection(&scanner, ref);
    // Reads: every one must give the section's 64 bytes; `hr` tells how one failed.
    const auto read = [&](LONG recNo, HRESULT& hr) -> std::optional<std::vector<uint8_t>> {
        SAFEARRAY* array = nullptr;
        SHORT n = 0;
        hr = scanner.raw_CbxModbusTCPTransactionArray(ref, kReadRecord, kConfigFile, recNo, &array, kSectionRegisters, &n);
        std::vector<uint8_t> bytes = TakeBytes(array);
        if (FAILED(hr) || n != 2 * kSectionRegisters || bytes.size() != size_t(2 * kSectionRegisters)) return std::nullopt;
        return bytes;
    };
    const auto write = [&](LONG recNo, const std::vector<uint8_t>& bytes) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
        if (array == nullptr) return false;
        void* data = nullptr;
        SafeArrayAccessData(array, &data);
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
        SafeArrayUnaccessData(array);
        SHORT n = 0;
        const HRESULT hr = scanner.raw_CbxModbusTCPTransactionArray(ref, kWriteRecord, kConfigFile, recNo, &array,
                                                                    LONG(bytes.size() / 2), &n);
        TakeBytes(array);
        return SUCCEEDED(hr) && n >= 1;
    };
    const auto command = [](uint8_t code) { return std::vector<uint8_t>{0, code, 0, 0, 0, 0}; };
    std::vector<uint8_t> sections[4];
    for (LONG r = 0; r < 4; ++r) {
        HRESULT hr = S_OK;
        auto bytes = read(r, hr);
        if (!bytes) {
            const std::string n = std::to_string(r);
            trace(2, "record " + n + " could not be read");
            return Detail{kRecordNotRead, n};
        }
        sections[r] = std::move(*bytes);
    }
    std::vector<LONG> targets = {2, 3};
    if (sections[0][36] == 2) {
        trace(7, "Redundanz!");
        HRESULT hr = S_OK;
        const auto status = read(kGatewayStatus, hr);
        bool second = false;
        if (status) {
            trace(7, "Return Arry size arSlot143Index1" + std::to_string(status->size()));
            trace(7, "GatewayStatus:" + ByteToHex((*status)[42]) + " " + ByteToHex((*status)[43]) + " " +
                         ByteToHex((*status)[44]) + " " + ByteToHex((*status)[45]));
            second = (*status)[44] == 0x40;
        } else if (!netscan::IsModbusException(hr)) {
            // The unit gave no answer (or a broken one): NetScan closed the connection, and the
            // stage cannot go on. A unit that refuses the record with an exception keeps it open
            // and gets record 3.
            char result[16];
            std::snprintf(result, sizeof(result), "0x%08X", static_cast<unsigned>(hr));
            trace(2, std::string("record 0x8F01 could not be read (") + result + ")");
            return Detail{kRecordNotRead, "0x8F01"};
        }
        targets = {second ? LONG(2) : LONG(3)};
    }
    struct Step {
        LONG recNo;
        std::vector<uint8_t> bytes;
        const char* error;  // traced; shown as the detail text with the step's name
    };
    for (const LONG t : targets) {
        std::copy(ip.begin(), ip.end(), sections[t].begin() + 36);
        std::copy(mask.begin(), mask.end(), sections[t].begin() + 40);
    }
    const Step steps[] = {
        {kCommandRecord, command(36), "Error AbortRunswap!"},
        {kCommandRecord, command(17), "Error OpenConfig!"},
        {0, sections[0], "Error arSlot0Index0!"},
        {1, sections[1], "Error arSlot0Index1!"},
        {2, sections[2], "Error arSlot0Index2!"},
        {3, sections[3], "Error arSlot0Index3!"},
        {kCommandRecord, command(18), "Error OpenConfig!"},
    };
    for (const Step& step : steps) {
        if (!write(step.recNo, step.bytes)) {
            trace(2, step.error);
            return Detail{kStepFailed, std::string(step.error).substr(std::string("Error ").size())};
        }
    }
    return std::nullopt;
}

void QelZunIPAdmin::cmdAssignByMAC_Click() {
    static constexpr char P[] = "cmdAssignByMAC_Click";
    if (TrafficRefused(P)) return;
    std::array<uint8_t, 4> ip{};
    uint8_t mac[2] = {};
    try {
        ip = ReadOctets({BoxText(IDC_TXTNEWIP2_0), BoxText(IDC_TXTNEWIP2_0 + 1), BoxText(IDC_TXTNEWIP2_0 + 2),
                         BoxText(IDC_TXTNEWIP2_0 + 3)});
        for (int i = 0; i < 2; ++i) {
            const std::string text = BoxText(IDC_TXTMAC0 + 4 + i);
            mac[i] = text.empty() ? 0 : static_cast<uint8_t>(HexToInt(text));
        }
        // The address is refused where it is the subnet's own address or its broadcast under
        // the mask a device it reaches keeps; a device the scan did not list has no known mask.
        const uint32_t a = Value(ip);
        const std::vector<uint32_t> hosts = HostPartsByMac(mac[0], mac[1]);
        if (!IsDeviceAddress(a) ||
            std::any_of(hosts.begin(), hosts.end(), [&](uint32_t host) { return IsSubnetOrBroadcast(a, host); }))
            throw Refused{kBadAddress};
    } catch (const Refused& refused) {
        return Refuse(P, refused.outcome);
    }
    const HandlerHold hold(*this);
    const TrafficScope traffic(*this);
    Trap(P, [&] {
        // 1. Start scan off too, as the Assign buttons are, until the assignment has ended (the
        // question, the send and the wait after it).
        const AssignScope scope(*this);
        m_bScanEnabled = m_bAssignByMACEnabled = m_bAssignEnabled = false;
        for (const int id : {IDC_CMDSCAN, IDC_CMDASSIGNBYMAC, IDC_CMDASSIGN}) GetDlgItem(id)->EnableWindow(FALSE);
        // 2. and 3.
        std::string record(20, '\0');
        record[3] = char(0xFC);
        record.replace(4, 8, "IP-SETUP");
        record[14] = char(mac[0]);
        record[15] = char(mac[1]);
        for (size_t k = 0; k < 4; ++k) record[16 + k] = char(ip[k]);
        const std::string address = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." +
                                    std::to_string(ip[2]) + "." + std::to_string(ip[3]);
        Trace(7, 111, P, "Set New IP: " + address + " for MAC " + BoxText(IDC_TXTMAC0 + 4) + ":" + BoxText(IDC_TXTMAC0 + 5));
        // The record goes to every device whose MAC ends in these two bytes: only after the user
        // confirmed them and the new address.
        std::string macText;
        for (int i = 0; i < 6; ++i) macText += (i ? ":" : "") + (i < 4 ? BoxText(IDC_TXTMAC0 + i) : ByteToHex(mac[i - 4]));
        std::string question = OutcomeText(kConfirm);
        question.replace(question.find("%1"), 2, macText);
        question.replace(question.find("%2"), 2, address);
        const int answer = AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION);
        if (Done()) return;  // closed or released while the question was open
        if (answer != IDYES) {
            ShowOutcome(kNotConfirmed);
        } else {
            // 4. and 5.
            const SHORT sent = SendRecord(0, record);
            if (Done()) return;  // closed or released meanwhile
            ShowOutcome(sent > 0 ? kSent : kNotSent);
            if (sent > 0) {
                if (!WaitOpen(2)) return;
                m_bScanEnabled = true;
                GetDlgItem(IDC_CMDCANCEL)->EnableWindow(NotGloballyLocked());
                GetDlgItem(IDC_CMDSCAN)->EnableWindow(CommandsFree());
                PostClick(IDC_CMDSCAN);
            }
        }
        // 6.
        m_bScanEnabled = true;
        GetDlgItem(IDC_CMDCANCEL)->EnableWindow(NotGloballyLocked());
        GetDlgItem(IDC_CMDSCAN)->EnableWindow(CommandsFree());
    });
}

}  // namespace ipassign
