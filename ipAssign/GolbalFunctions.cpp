/*
 * Converts addresses between signed 32-bit numbers and dotted text, and small numbers to and from
 * hexadecimal. Words and bytes are split off through unsigned casts, so a first octet of 128 or
 * more, which makes the number negative, causes no sign extension.
 */
#include "ipAssign/GolbalFunctions.h"

#include <cstdio>

#include "ipAssign/ErrorTrap.h"

namespace ipassign {

std::string ByteToHex(LONG value) {
    char text[16];
    // Two digits is a minimum width: -1 prints as FFFFFFFF.
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

// -1062731510 is C0A8010A in hexadecimal: the words C0A8 and 010A give 192.168 and 1.10.
std::string LongToIPString(LONG ip) {
    const SHORT hi = hiWord(ip);
    const SHORT lo = loWord(ip);
    return std::to_string(HiByte(hi)) + "." + std::to_string(LoByte(hi)) + "." + std::to_string(HiByte(lo)) + "." +
           std::to_string(LoByte(lo));
}

namespace {

// One part of dotted text: decimal digits only, at most 255.
ULONG IpPart(const std::string& part, const std::string& text) {
    // Checked before std::stoul, which would accept a sign or leading blanks.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
        throw IpAdminError("IP address part is not a number: '" + part + "' in '" + text + "'");
    const ULONG value = std::stoul(part);
    if (value > 255) throw IpAdminError("IP address part above 255: " + part + " in '" + text + "'");
    return value;
}

}  // namespace

LONG IPStringToLong(const std::string& text) {
    ULONG result = 0;
    size_t end = text.size();
    for (int k = 0; k < 4; ++k) {
        // At end 0 (empty text or a leading dot) end - 1 would wrap; the empty part is refused
        // instead.
        const size_t dot = end == 0 ? std::string::npos : text.rfind('.', end - 1);
        const size_t begin = dot == std::string::npos ? 0 : dot + 1;
        // "10.20" gives 20, then 10 shifted by 8 bits: 2580.
        result |= IpPart(text.substr(begin, end - begin), text) << (8 * k);
        if (dot == std::string::npos) break;
        end = dot;
    }
    return static_cast<LONG>(result);
}

SHORT HexToInt(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw IpAdminError("not a hexadecimal number: '" + text + "'");
    if (text.size() > 4) throw IpAdminError("overflow: hexadecimal number of more than four digits: " + text);
    // Four digits fill 16 bits, so "8000" becomes -32768.
    return static_cast<SHORT>(std::stoul(text, nullptr, 16));
}

SHORT loWord(LONG value) { return static_cast<SHORT>(static_cast<ULONG>(value) & 0xFFFF); }
SHORT hiWord(LONG value) { return static_cast<SHORT>(static_cast<ULONG>(value) >> 16); }
BYTE LoByte(SHORT word) { return static_cast<BYTE>(static_cast<USHORT>(word) & 0xFF); }
BYTE HiByte(SHORT word) { return static_cast<BYTE>(static_cast<USHORT>(word) >> 8); }

}  // namespace ipassign
