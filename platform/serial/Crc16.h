#pragma once
// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF, no final XOR). On the line the
// low byte of the CRC is sent first.
#include <cstddef>
#include <cstdint>

namespace plat::serial {

// The CRC of `count` bytes.
uint16_t Crc16Modbus(const uint8_t* data, size_t count);

// Appends the CRC of data[0..count) at data[count] (low byte) and data[count + 1] (high byte).
void AppendCrc16(uint8_t* data, size_t count);

// TRUE when the last two of `count` bytes (count >= 3) are the CRC of the bytes before them.
bool HasValidCrc16(const uint8_t* data, size_t count);

}  // namespace plat::serial
