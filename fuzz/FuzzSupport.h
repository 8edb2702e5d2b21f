// What every fuzz target shares: the scene the program's readers run in (set up once per
// process and kept to its end), a private folder for the files a target hands to a load
// function, and a cursor over the fuzz input for the targets that take a choice before the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/OleAuto.h"

namespace qzfuzz {

// Sets the scene up on the first call; later calls do nothing. FdtModel registered in a
// private registry (module objects create FdtParameter objects by class id), the application
// state stand-alone, a screen, message boxes that answer their default button, traces dropped,
// a virtual clock (waits return at once), the module families registered with the factory and
// a private temporary folder that is also the program and settings folder of the file classes.
void Setup();

// Every type code a station can hold a module of now, in ascending order: the comm units and
// the codes of every family registered with the factory. A family that registers joins the
// targets that walk this list without a change to them.
const std::vector<int>& ModulCodes();
// The first of those codes not below `wanted` (the lowest one past the end), so that an input
// keeps naming the same code when more families join.
int PickModulCode(uint16_t wanted);

// The private folder (ends without a separator).
const std::string& Folder();
// Writes the bytes to the file `name` of the private folder and answers its path.
std::string WriteFile(const std::string& name, std::string_view bytes);

// The fuzz input read from the front: choices first, the rest as the reader's bytes.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next byte (0 once the input is used up).
    uint8_t Byte() {
        if (m_pos >= m_size) return 0;
        return m_data[m_pos++];
    }
    // A choice among n (n > 0) by the next byte.
    size_t Pick(size_t n) { return n == 0 ? 0 : Byte() % n; }
    uint16_t Word() { return uint16_t(Byte() << 8 | Byte()); }
    // Whatever is left.
    std::string_view Rest() const {
        return m_pos >= m_size ? std::string_view() : std::string_view(reinterpret_cast<const char*>(m_data) + m_pos, m_size - m_pos);
    }
    const uint8_t* RestData() const { return m_data + (m_pos < m_size ? m_pos : m_size); }
    size_t RestSize() const { return m_pos < m_size ? m_size - m_pos : 0; }

    // A frame of a serial exchange: a flags byte, a length byte and that many bytes (fewer when
    // the input ends). Flag bit 0 appends a good CRC, so that the checks behind the CRC are
    // reached.
    std::vector<uint8_t> Frame();

    // A VARIANT of any kind a store or a frame may hand over, chosen and filled from the input:
    // empty, null, integers of every width, floats from raw bits (NaN, infinities, huge values),
    // texts of any bytes (empty ones too), booleans, byte and VARIANT arrays (up to 64 Ki
    // elements, mostly zero), a null dispatch pointer. The caller owns it (VariantClear).
    VARIANT Variant();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace qzfuzz
