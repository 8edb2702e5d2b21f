#pragma once
// Helpers of the simulator tests: frames with their CRC and hex text for messages.
#include <cstdio>
#include <string>

#include "platform/serial/Crc16.h"
#include "tools/stationSim/StationSim.h"

namespace stationsim::test {

// The bytes followed by their CRC, low byte first.
inline Bytes Framed(Bytes bytes) {
    bytes.resize(bytes.size() + 2);
    plat::serial::AppendCrc16(bytes.data(), bytes.size() - 2);
    return bytes;
}

// A function 20 request for one record of the service-bus file.
inline Bytes ReadRequest(uint8_t unit, int slot, int index, uint16_t words) {
    return Framed({unit, 0x14, 0x07, 0x06, 0x30, 0x01, uint8_t(slot), uint8_t(index), uint8_t(words >> 8), uint8_t(words & 0xFF)});
}

// A function 21 request writing the data (an even number of bytes) to one record.
inline Bytes WriteRequest(uint8_t unit, int slot, int index, const Bytes& data) {
    const size_t words = data.size() / 2;
    Bytes f{unit, 0x15, uint8_t(7 + data.size()), 0x06, 0x30, 0x01, uint8_t(slot), uint8_t(index), uint8_t(words >> 8), uint8_t(words & 0xFF)};
    f.insert(f.end(), data.begin(), data.end());
    return Framed(f);
}

// The answer to a function 20 request for one record: header, data, CRC.
inline Bytes ReadAnswer(uint8_t unit, const Bytes& data) {
    Bytes f{unit, 0x14, uint8_t(data.size() + 2), uint8_t(data.size() + 1), 0x06};
    f.insert(f.end(), data.begin(), data.end());
    return Framed(f);
}

inline Bytes ExceptionAnswer(uint8_t unit, uint8_t function, uint8_t code) { return Framed({unit, uint8_t(function | 0x80), code}); }

inline std::string Hex(const Bytes& b) {
    std::string s;
    char two[4];
    for (uint8_t x : b) {
        std::snprintf(two, sizeof two, "%02x ", x);
        s += two;
    }
    return s;
}

// Section `index` of a module as the simulator builds it: slot and index in bytes 0 and 1, the
// type code in bytes 34 (upper two digits, packed BCD) and 35 (lower two digits) of section 0.
inline Bytes ModuleSection(int slot, int index, uint8_t codeHigh = 0, uint8_t codeLow = 0) {
    Bytes b(64, 0);
    b[0] = uint8_t(slot);
    b[1] = uint8_t(index);
    b[34] = codeHigh;
    b[35] = codeLow;
    return b;
}

}  // namespace stationsim::test
