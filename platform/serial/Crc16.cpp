/*
 * Computes the CRC bytewise from a table built at compile time. Appending and checking both rest
 * on Crc16Modbus and must keep the same byte order.
 */
#include "platform/serial/Crc16.h"

#include <array>

namespace plat::serial {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16Modbus(const uint8_t* data, size_t count) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) crc = uint16_t((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

// The buffer must have room for count + 2 bytes.
void AppendCrc16(uint8_t* data, size_t count) {
    const uint16_t crc = Crc16Modbus(data, count);
    data[count] = uint8_t(crc & 0xFF);
    data[count + 1] = uint8_t(crc >> 8);
}

bool HasValidCrc16(const uint8_t* data, size_t count) {
    // Also keeps count - 2 from wrapping round for counts below 2.
    if (count < 3) return false;
    const uint16_t crc = Crc16Modbus(data, count - 2);
    return data[count - 2] == uint8_t(crc & 0xFF) && data[count - 1] == uint8_t(crc >> 8);
}

}  // namespace plat::serial
