// The device scan and the device list of the IP assignment control: SearchDevices (one UDP pass
// of NetScan), the Scan button, the filling of the grid from the seven device collections and
// the Modbus TCP identification of every device found.
#include <algorithm>
#include <cstdio>

#include "ipAssign/DtmGlobal.h"
#include "ipAssign/ErrorTrap.h"
#include "ipAssign/GolbalFunctions.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "platform/net/NetSettings.h"

namespace ipassign {
namespace {

constexpr size_t kRecordSize = 128;
constexpr LONG kIdentification = 0xF6;

std::string Hex(LONG value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(value));
    return text;
}

std::string NetScanFailure(const char* call, HRESULT hr) {
    char text[64];
    std::snprintf(text, sizeof(text), "NetScan's %s failed (0x%08X)", call, static_cast<unsigned>(hr));
    return text;
}

// The characters of a byte string (one byte per character).
std::string BstrBytes(BSTR s) {
    std::string out;
    for (UINT i = 0; s != nullptr && i < SysStringLen(s); ++i) out += char(s[i] & 0xFF);
    return out;
}

}  // namespace

std::vector<uint8_t> TakeBytes(SAFEARRAY*& array) {
    std::vector<uint8_t> bytes;
    if (array == nullptr) return bytes;
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(array, &vt);
    void* data = nullptr;
    if (vt == VT_UI1 && SafeArrayGetDim(array) == 1 && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.assign(p, p + plat::com::SafeArrayCount(array));
        SafeArrayUnaccessData(array);
    }
    SafeArrayDestroy(array);
    array = nullptr;
    return bytes;
}

std::string QelZunIPAdmin::Key(const std::string& address) { return std::to_string(IPStringToLong(address)); }

void QelZunIPAdmin::RemoveScanRecord(size_t n) {
    // Records n + 1 to 32 move down by one; record 32 keeps its content.
    for (size_t r = n; r < m_ScanRecords.size(); ++r) m_ScanRecords[r - 1] = m_ScanRecords[r];
}

SHORT QelZunIPAdmin::SearchDevices(LONG& lFctCode) {
    static constexpr char P[] = "SearchDevices";
    SHORT result = 0;
    m_bScanFailed = false;
    Trap(P, [&] {
        Trace(7, 111, P, "FunctionCode " + Hex(lFctCode) + " started!");
        // Without collections (Init refused) or without NetScan the pass fails as NetScan's
        // failure does.
        if (!m_col || !m_objScanner) {
            m_bScanFailed = true;
            result = -1;
            throw IpAdminError(m_col ? "NetScan's scanner object does not exist" : "the device collections do not exist");
        }
        // 1. The pass; the window answers while NetScan waits for the replies.
        BSTR list = nullptr;
        SHORT length = 0;
        HRESULT hr = E_FAIL;
        const ICoboxScanPtr scanner = m_objScanner;
        RunWhileAnswering([&] { hr = scanner->raw_CbxScanDevices(lFctCode, 0, &list, &length); });
        const std::string addresses = BstrBytes(list);
        SysFreeString(list);
        if (Done()) {
            // Closed or released meanwhile: nothing is left to fill.
            result = -1;
            return;
        }
        if (FAILED(hr)) {
            m_bScanFailed = true;
            throw IpAdminError(NetScanFailure("CbxScanDevices", hr));
        }
        Trace(7, 111, P, "fnCbxMScanDevices finished with " + std::to_string(length));
        if (length < 1) {
            result = -1;
            return;
        }
        // 2. The records.
        SAFEARRAY* array = nullptr;
        SHORT count = 0;
        hr = m_objScanner->raw_GetCbxScanDataArray(&array, &count);
        const std::vector<uint8_t> records = TakeBytes(array);
        if (FAILED(hr)) {
            m_bScanFailed = true;
            throw IpAdminError(NetScanFailure("GetCbxScanDataArray", hr));
        }
        Trace(7, 111, P, "Devices found: " + std::to_string(count));
        if (count < 1) return;
        // 3. The records into m_ScanRecords (at most 32), their dump into txtCommunication.
        const size_t stored = std::min<size_t>({size_t(count), m_ScanRecords.size(), records.size() / kRecordSize});
        if (stored < size_t(count))
            Trace(2, 111, P, std::to_string(count) + " records given, " + std::to_string(stored) + " taken");
        std::string dump;
        for (size_t r = 0; r < stored; ++r) {
            std::copy_n(records.begin() + std::ptrdiff_t(r * kRecordSize), kRecordSize, m_ScanRecords[r].begin());
            for (size_t b = 0; b < kRecordSize; ++b) {
                dump += ByteToHex(m_ScanRecords[r][b]) + " ";
                if ((b + 1) % 16 == 0) dump += "\r\n";
            }
            dump += "\r\n";
        }
        GetDlgItem(IDC_TXTCOMMUNICATION)->SetWindowText(dump.c_str());
        // 4. The address list, line by line; record i belongs to the current line. A line whose
        // record is gone (more lines than records) is skipped.
        size_t i = 1;
        size_t available = stored;
        const auto drop = [&] {
            RemoveScanRecord(i);
            --available;
        };
        for (size_t at = 0;;) {
            const size_t lf = addresses.find('\n', at);
            if (lf == std::string::npos) break;
            const std::string line = addresses.substr(at, lf - at);
            at = lf + 2;
            const std::string key = Key(line);
            if (i > available) {
                Trace(2, 111, P, "No record for " + line + ": skipped");
                continue;
            }
            const auto& record = m_ScanRecords[i - 1];
            if (lFctCode == kIdentification) {
                const std::string type{char(record[8]), char(record[9])};
                if (type != "4D" && type != "XA") {
                    Trace(7, 111, P, "Device(" + std::to_string(i) + ") is NOT Lantronix ModbusDevice! Deleting from List!");
                    drop();
                } else if (m_col->m_colIP.Has(key)) {
                    Trace(2, 111, P, "Device " + line + " answered twice: the second reply is skipped");
                    drop();
                } else {
                    Trace(7, 111, P, "Device(" + std::to_string(i) + ") is Lantronix ModbusDevice!");
                    const std::string firmware = std::to_string(record[7]) + "." + ByteToHex(record[6]);
                    Trace(7, 111, P, "TCP Firmware:" + firmware);
                    m_col->m_colIP.Add(key, line);
                    m_col->m_colMAC.Add(key, MakeMACString(std::string(record.begin() + 24, record.begin() + 30)));
                    m_col->m_colTCPFirmware.Add(key, firmware);
                    Trace(7, 111, P, "Data added to Collection for IP " + key);
                    ++i;
                }
                continue;
            }
            const bool fixed = record[4] != 0 || record[5] != 0 || record[6] != 0 || record[7] != 0;
            Trace(7, 111, P, "Config data " + ByteToHex(record[4]) + ByteToHex(record[5]) + ByteToHex(record[6]) +
                                 ByteToHex(record[7]));
            if (m_col->m_colFixIP.Has(key) || m_col->m_colConfigData.Has(key)) {
                Trace(2, 111, P, "Device " + line + " answered twice: the second reply is skipped");
                drop();
                continue;
            }
            m_col->m_colFixIP.Add(key, fixed);
            if (!fixed) {
                Trace(7, 111, P, "IP = 0 for " + key);
                Trace(7, 111, P, "Elements in FixIP Collection: " + std::to_string(m_col->m_colFixIP.Count()));
            }
            Trace(7, 111, P, "Config for Device with IP " + key);
            if (m_col->m_colIP.Has(key)) {
                Trace(7, 111, P, "Device in list:" + line);
                m_col->m_colConfigData.Add(key, std::string(record.begin(), record.end()));
                Trace(7, 111, P, "Config data added!");
                ++i;
            } else {
                Trace(7, 111, P, "Device not found:" + key);
                drop();
            }
        }
        result = 0;
    });
    Trace(7, 111, P, "Finished with result " + std::to_string(result));
    return result;
}

void QelZunIPAdmin::SetProgress(double value) {
    m_dProgress = value;
    Progress().SetPos(int(value + 0.5));
}

CProgressCtrl& QelZunIPAdmin::Progress() { return *static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGBAR)); }

double QelZunIPAdmin::ShowProgress() {
    if (!Progress().IsWindowVisible()) {
        SetProgress(0);
        Progress().ShowWindow(SW_SHOW);
    }
    return m_dProgress;
}

void QelZunIPAdmin::PostClick(int id) { GetDlgItem(id)->PostMessage(BM_CLICK, 0, 0); }

bool QelZunIPAdmin::WaitOpen(LONG seconds) {
    Wait(seconds);
    return !Done();
}

void QelZunIPAdmin::cmdScan_Click() {
    static constexpr char P[] = "cmdScan_Click";
    if (Done()) return;  // a click posted before the release
    if (TrafficRefused(P)) return;
    const HandlerHold hold(*this);
    const TrafficScope traffic(*this);
    Trap(P, [&] {
        // 1. Scan and Assign off while the scan runs.
        m_bScanEnabled = m_bAssignEnabled = m_bAssignByMACEnabled = false;
        for (const int id : {IDC_CMDSCAN, IDC_CMDASSIGN, IDC_CMDASSIGNBYMAC}) GetDlgItem(id)->EnableWindow(FALSE);
        // 2. to 4.
        const double v = ShowProgress();
        ClearGridData();
        ClearCollections();
        SetStatus(330);
        SetProgress(v + (100 - v) / 10);
        // 5. to 8.: the two UDP passes, then the identification of every device found. A pass
        // without an answer shows 333, a failure of NetScan 320, for a second.
        bool closed = false;
        const auto pass = [&](LONG code) {
            const bool found = SearchDevices(code) >= 0 && !m_bScanFailed;
            closed = Done();
            if (found || closed) return found && !closed;
            SetStatus(m_bScanFailed ? 320 : 333);
            closed = !WaitOpen(1);
            return false;
        };
        if (pass(0xF6)) {
            Trace(7, 111, P, "Query firmware succeeded!");
            SetProgress(m_dProgress + 0.3 * (100 - v));
            SetStatus(331);
            if (pass(0xF8)) {
                SetProgress(m_dProgress + 0.3 * (100 - v));
                Trace(7, 111, P, "Read device Config succeeded!");
                Trace(7, 111, P, std::to_string(m_col->m_colIP.Count()) + " devices in list.");
                SetStatus(332);
                IdentifyDevices();
                closed = Done();
            }
        }
        // The window closed or the control was released during a wait: nothing is left to update.
        if (closed) return;
        // 9. The grid is filled by the invisible button's click, after this handler; without
        // collections there is nothing to fill. A failure stays shown (the fill leaves it).
        if (m_col) PostClick(IDC_CMDFILLGRID);
        else Progress().ShowWindow(SW_HIDE);
        // 10.
        m_bScanEnabled = true;
        GetDlgItem(IDC_CMDSCAN)->EnableWindow(CommandsFree());
    });
}

void QelZunIPAdmin::IdentifyDevices() {
    static constexpr char P[] = "cmdScan_Click";
    const size_t devices = m_col->m_colIP.Count();
    for (size_t i = 1; i <= devices && i <= m_col->m_colIP.Count();) {
        const std::string address = m_col->m_colIP.Item(i);
        const std::string key = Key(address);
        Trace(7, 111, P, "IP-address:" + address);
        Trace(7, 111, P, "MAC-address:" + m_col->m_colMAC.Item(key));
        const std::string ident = ReadMBDeviceIdent(address);
        // Closed or released while the device was asked: nothing is left to fill.
        if (Done()) return;
        if (ident.size() > 1) {
            // Values each followed by ";": the vendor, the product code, the revision.
            std::vector<std::string> values;
            for (size_t at = 0, semicolon; (semicolon = ident.find(';', at)) != std::string::npos; at = semicolon + 1)
                values.push_back(ident.substr(at, semicolon - at));
            if (values.size() > 1) m_col->m_colDeviceType.Add(key, values[1]);
            if (values.size() > 2) m_col->m_colFirmware.Add(key, values[2]);
            ++i;
            continue;
        }
        // No identification: the device leaves the list (its TCP firmware entry stays).
        Trace(7, 111, P, "Obejct with IP-address:" + address + " will be removed!");
        m_col->m_colIP.Remove(key);
        m_col->m_colMAC.Remove(key);
        m_col->m_colConfigData.Remove(key);
        m_col->m_colFixIP.Remove(key);
        Trace(7, 111, P, "No. of IP-Collection objects:" + std::to_string(m_col->m_colIP.Count()));
    }
    Trace(7, 111, P, "No. of IP-Collection objects:" + std::to_string(m_col->m_colIP.Count()));
}

std::string QelZunIPAdmin::ReadMBDeviceIdent(const std::string& address) {
    static constexpr char P[] = "ReadMBDeviceIdent";
    std::string result;
    Trap(P, [&] {
        Trace(7, 111, P, "IP: " + address + " started!");
        if (!m_objScanner) throw IpAdminError("NetScan's scanner object does not exist");
        const LONG port = plat::net::g_netScanSettings.Get().Get().modbusTcpPort;
        const LONG ip = IPStringToLong(address);
        // Connect, ask and disconnect while the window answers: a unit that takes the connection
        // but never answers holds NetScan for its answer wait.
        SHORT ref = 0;
        std::vector<uint8_t> answer;
        const ICoboxScanPtr scanner = m_objScanner;
        RunWhileAnswering([&] {
            scanner->raw_CbxTCPConnect(ip, 0, port, &ref);
            if (ref <= 0) return;
            const Connection connection(scanner, ref);
            SAFEARRAY* array = nullptr;
            scanner->raw_CbxReadMBDeviceIdent(ref, 1, 0, &array);
            answer = TakeBytes(array);
        });
        Trace(7, 111, P, "ConnectResponse: " + std::to_string(ref));
        if (ref <= 0 || answer.size() <= 1) return;
        if (answer.size() < 6) {
            Trace(2, 111, P, "Identification of " + address + " too short: " + std::to_string(answer.size()) + " bytes");
            return;
        }
        // Each object: its id, its length, its value; every length checked against the answer.
        size_t value = 8;
        for (int object = 0; object < answer[5]; ++object) {
            if (value > answer.size() || value + answer[value - 1] > answer.size()) {
                Trace(2, 111, P, "Identification object " + std::to_string(object) + " of " + address +
                                     " is longer than the answer: skipped");
                return;
            }
            const size_t length = answer[value - 1];
            result.append(answer.begin() + std::ptrdiff_t(value), answer.begin() + std::ptrdiff_t(value + length));
            result += ';';
            value += length + 2;
        }
    });
    return result;
}

QelZunIPAdmin::Connection::~Connection() {
    SHORT ignored = 0;
    if (m_scanner) m_scanner->raw_CbxTCPDisconnect(m_ref, &ignored);
}

void QelZunIPAdmin::ClearCollections() {
    if (!m_col) return;
    m_col->m_colFixIP.Clear();
    m_col->m_colIP.Clear();
    m_col->m_colMAC.Clear();
    m_col->m_colDeviceType.Clear();
    m_col->m_colFirmware.Clear();
    m_col->m_colTCPFirmware.Clear();
    m_col->m_colConfigData.Clear();
}

void QelZunIPAdmin::ClearGridData() {
    for (long r = 1; r < m_ctrlGrid.GetRows(); ++r)
        for (long c = 0; c < 5 && c < m_ctrlGrid.GetCols(); ++c) m_ctrlGrid.SetTextMatrix(r, c, "");
    for (int i = 0; i < 8; ++i) GetDlgItem(IDC_MYPICTURE0 + i)->ShowWindow(SW_HIDE);
}

void QelZunIPAdmin::cmdFillGrid_Click() {
    static constexpr char P[] = "cmdFillGrid_Click";
    if (Done()) return;  // posted before the release
    double d = 0;
    try {
        d = ShowProgress();
    } catch (const std::exception& e) {
        Trace(2, 110, P, std::string(e.what()) + ", " + std::to_string(errno));
        return;
    }
    Trap(P, [&] {
        if (!m_col) throw IpAdminError("the device collections do not exist");
        // 2. and 3.: a row per device, in the signed order of the IP values.
        m_ctrlGrid.SetRedraw(FALSE);
        const size_t count = m_col->m_colIP.Count();
        m_ctrlGrid.SetRows(long(count) + 1);
        m_ctrlGrid.SetRow(0);
        std::vector<LONG> values;
        for (size_t i = 1; i <= count; ++i) values.push_back(IPStringToLong(m_col->m_colIP.Item(i)));
        for (size_t i = 1; i <= count; ++i) {
            const LONG value = values[i - 1];
            const std::string key = std::to_string(value);
            const long rank = long(std::count_if(values.begin(), values.end(), [&](LONG v) { return v < value; }));
            const long row = rank + 1;
            const auto cell = [&](long col, const KeyedList<std::string>& from) {
                if (from.Has(key)) m_ctrlGrid.SetTextMatrix(row, col, from.Item(key).c_str());
            };
            cell(1, m_col->m_colDeviceType);
            cell(2, m_col->m_colIP);
            cell(3, m_col->m_colMAC);
            cell(4, m_col->m_colFirmware);
            if (rank < 8 && m_col->m_colFixIP.Has(key))
                GetDlgItem(IDC_MYPICTURE0 + int(rank))->ShowWindow(m_col->m_colFixIP.Item(key) ? SW_HIDE : SW_SHOW);
            SetProgress(d + (100 - d) * double(i) / double(count));
        }
        // 4. Column 4 takes the rest of the cells' area (which a vertical scroll bar narrows).
        long used = 0;
        for (long c = 0; c < 4; ++c) used += m_ctrlGrid.GetColWidth(c);
        m_ctrlGrid.SetColWidth(4, std::max(0L, m_ctrlGrid.GetClientWidth() - used));
        // 5. The first device selected, or the boxes cleared.
        if (count >= 1) {
            m_ctrlGrid.SetRow(1);
            SelectRowAndFillGrid(1);
        } else {
            FillIP("");
            FillSubNetMask(-1);
            m_ctrlGrid.SetHighLight(0);
            m_ctrlGrid.Invalidate();
            m_bAssignEnabled = m_bAssignByMACEnabled = false;
            GetDlgItem(IDC_CMDASSIGN)->EnableWindow(FALSE);
            GetDlgItem(IDC_CMDASSIGNBYMAC)->EnableWindow(FALSE);
        }
        // 6.
        Progress().ShowWindow(SW_HIDE);
        // After a pass that failed in NetScan its failure stays shown until the next action.
        if (!m_bScanFailed) SetStatus(329);
        m_bGridEnabled = true;
        m_ctrlGrid.EnableWindow(NotGloballyLocked());
        if (!m_ctrlGrid.RowIsVisible(1)) ProcessScroll();
        m_ctrlGrid.SetRedraw(TRUE);
        m_ctrlGrid.Invalidate();
    });
    m_ctrlGrid.SetRedraw(TRUE);
}

}  // namespace ipassign
