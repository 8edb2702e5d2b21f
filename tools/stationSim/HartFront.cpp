// The comm unit's HART front: HART frames of the DP master carried in DPV1 records, answered by
// the simulated field devices of the station (StationSpec::hart). An answer mirrors the request's
// record with the answer delimiter 0x86 and the HART answer's data field (response code, device
// status, answer data) in place of the request data.
#include <algorithm>

#include "tools/stationSim/DeviceImage.h"

namespace stationsim {
namespace {

constexpr uint16_t kHartRecordIdent = 0x1710;  // the ident whose comm unit speaks the 10-byte records
constexpr int kHartSlot = 250;                 // HART mode 0: every channel at (250, 0)
constexpr int kFirstHartIndex = 211;           // HART mode 1: channel c at (slot, 211 + c)
constexpr size_t kMaxRecord = 64;
constexpr uint8_t kRequestDelimiter = 0x82;
constexpr uint8_t kAnswerDelimiter = 0x86;
constexpr uint8_t kIdentifyCommand = 11;
// HART mode 1 status in the low three bits of answer byte 0.
constexpr uint8_t kStatusFailed = 0x00, kStatusBusy = 0x02, kStatusComplete = 0x04;

size_t HeaderLength(int mode) { return mode == 1 ? 10 : 16; }
size_t ChecksumLength(int mode) { return mode == 1 ? 1 : 0; }

uint8_t Xor(const Bytes& b, size_t from, size_t to) {
    uint8_t x = 0;
    for (size_t i = from; i < to; ++i) x ^= b[i];
    return x;
}

// HART packed ASCII of an 8-character tag (blanks after its end) into six bytes.
Bytes PackedTag(const std::string& tag) {
    std::string text = tag.substr(0, 8);
    text.resize(8, ' ');
    Bytes packed;
    for (size_t g = 0; g < 8; g += 4) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 6 | (uint8_t(text[g + i]) & 0x3F);
        packed.insert(packed.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
    return packed;
}

std::array<uint8_t, 5> LongAddress(const HartSpec& h) {
    return {uint8_t(h.manufacturer & 0x3F), h.deviceType, uint8_t(h.deviceId >> 16), uint8_t(h.deviceId >> 8),
            uint8_t(h.deviceId)};
}

// The record of the mode around a HART part (delimiter, address, command, byte count, data).
Bytes Record(int mode, uint8_t status, uint8_t preambles, const Bytes& hartPart) {
    const size_t length = HeaderLength(mode) - 8 + hartPart.size() + ChecksumLength(mode);
    Bytes r(HeaderLength(mode) - 8, 0);
    if (mode == 1) {
        r[0] = status;
        r[1] = preambles;
    } else {
        r[0] = 0x03;
        r[1] = 0x01;
        r[2] = uint8_t(length >> 8);
        r[3] = uint8_t(length);
        r[6] = uint8_t((length - 8) >> 8);
        r[7] = uint8_t(length - 8);
    }
    r.insert(r.end(), hartPart.begin(), hartPart.end());
    if (mode == 1) r.push_back(Xor(r, 2, r.size()));
    return r;
}

// A failed transfer: HART mode 1 the header with status "failed"; mode 0 a short error report.
Bytes Failure(int mode, uint8_t status = kStatusFailed) {
    if (mode == 1) return Record(1, status, 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0});
    return Bytes{0x83, 0x01, 0x00, 0x04};
}

}  // namespace

int DeviceImage::HartMode(const Station& st, uint8_t unit) {
    const Unit& u = st.units[(unit & 0x80) ? 1 : 0];
    const auto it = u.records.find({0, 1});
    if (it == u.records.end() || it->second.size() < 16) return 0;
    return uint16_t(it->second[14] << 8 | it->second[15]) == kHartRecordIdent ? 1 : 0;
}

bool DeviceImage::IsHartAddress(int mode, int slot, int index) {
    if (mode == 0) return slot == kHartSlot && index == 0;
    return slot >= 1 && slot <= 48 && index >= kFirstHartIndex && index <= kFirstHartIndex + 3;
}

DeviceImage::HartAnswer DeviceImage::HartAnswerTo(Station& st, int mode, int slot, int index, const Bytes& request) {
    const size_t header = HeaderLength(mode), checksum = ChecksumLength(mode), at = header - 8;
    const size_t n = request.size();
    bool valid = n >= header + checksum && n <= kMaxRecord && request[at] == kRequestDelimiter &&
                 request[header - 1] == n - header - checksum;
    if (valid && mode == 1) valid = request[n - 1] == Xor(request, 2, n - 1);
    if (valid && mode == 0)
        valid = request[0] == 0x03 && request[1] == 0x01 && size_t(request[2] << 8 | request[3]) == n &&
                size_t(request[6] << 8 | request[7]) == n - 8;
    if (!valid) return HartAnswer{Failure(mode)};
    std::array<uint8_t, 5> address;
    std::copy_n(request.begin() + std::ptrdiff_t(at + 1), 5, address.begin());
    const uint8_t command = request[at + 6];
    const Bytes data(request.begin() + std::ptrdiff_t(header), request.end() - std::ptrdiff_t(checksum));
    const bool byTag = command == kIdentifyCommand && address == std::array<uint8_t, 5>{};
    int found = -1;
    for (size_t i = 0; i < st.spec.hart.size() && found < 0; ++i) {
        const HartSpec& h = st.spec.hart[i];
        if (mode == 1 && (h.slot != slot || kFirstHartIndex + h.channel != index)) continue;
        if (byTag ? data == PackedTag(h.tag) : address == LongAddress(h)) found = int(i);
    }
    if (found < 0) return HartAnswer{Failure(mode)};  // no device answers
    HartSpec& device = st.spec.hart[size_t(found)];
    Bytes field = {0, 0};  // response code, device status
    if (command == kIdentifyCommand) {
        const auto a = LongAddress(device);
        field.insert(field.end(), {254, uint8_t(0xC0 | a[0]), a[1], 5, 7, 1, 1, 1, 0, a[2], a[3], a[4]});
    } else {
        const auto it = device.answers.find(command);
        const Bytes& extra = it != device.answers.end() ? it->second : data;
        field.insert(field.end(), extra.begin(), extra.end());
    }
    Bytes hartPart = {kAnswerDelimiter};
    hartPart.insert(hartPart.end(), address.begin(), address.end());
    hartPart.push_back(command);
    hartPart.push_back(uint8_t(field.size()));
    hartPart.insert(hartPart.end(), field.begin(), field.end());
    const uint8_t preambles = mode == 1 ? request[1] : 0;
    return HartAnswer{Record(mode, kStatusComplete, preambles, hartPart), found, device.busyReads};
}

std::optional<RecordResult> DeviceImage::HartWrite(uint8_t unit, int slot, int index, const Bytes& data) {
    Station* st = Find(unit);
    if (st == nullptr) return std::nullopt;
    const int mode = HartMode(*st, unit);
    if (!IsHartAddress(mode, slot, index)) return std::nullopt;
    st->hartAnswers[{slot, index}] = HartAnswerTo(*st, mode, slot, index, data);
    return RecordResult{};
}

std::optional<RecordResult> DeviceImage::HartRead(uint8_t unit, int slot, int index) {
    Station* st = Find(unit);
    if (st == nullptr) return std::nullopt;
    const int mode = HartMode(*st, unit);
    if (!IsHartAddress(mode, slot, index)) return std::nullopt;
    const auto it = st->hartAnswers.find({slot, index});
    if (it == st->hartAnswers.end()) return RecordResult{0, Failure(mode)};
    HartAnswer& pending = it->second;
    if (pending.busyLeft > 0) {
        --pending.busyLeft;
        // HART mode 1 reports "busy" in the answer; in mode 0 the DPV1 read itself is busy.
        if (mode == 1) return RecordResult{0, Failure(1, kStatusBusy)};
        return RecordResult{kDeviceBusy, {}};
    }
    if (pending.device >= 0) {
        int& failed = st->spec.hart[size_t(pending.device)].failedReads;
        if (failed > 0) {
            --failed;
            return RecordResult{0, Failure(mode)};
        }
    }
    return RecordResult{0, pending.answer};
}

bool DeviceImage::SetHartDevice(uint8_t unit, const HartSpec& device) {
    Station* st = Find(unit);
    if (st == nullptr || device.slot < 1 || device.slot > 48 || device.channel < 0 || device.channel > 3) return false;
    auto& hart = st->spec.hart;
    const auto same = std::find_if(hart.begin(), hart.end(),
                                   [&](const HartSpec& h) { return h.slot == device.slot && h.channel == device.channel; });
    if (same != hart.end()) *same = device;
    else hart.push_back(device);
    return true;
}

}  // namespace stationsim
