#pragma once
// Module GolbalFunctions: conversions between bytes, words, hexadecimal text and dotted IP text.
// IP values are signed 32-bit numbers with the first octet in the most significant byte
// (192.168.1.10 is -1062731510); words are signed 16-bit, bytes unsigned 8-bit. A refused
// argument throws IpAdminError (the caller's trap reports it).

#include <string>

#include "platform/base/Types.h"

namespace ipassign {

// Upper-case hexadecimal, at least two digits: 10 gives "0A", 255 "FF".
std::string ByteToHex(LONG value);
// The dotted text, most significant byte first.
std::string LongToIPString(LONG ip);
// The IP value of dotted text, read from its end, at most four parts. A part that is not a
// number or is above 255 is refused.
LONG IPStringToLong(const std::string& text);
// Hexadecimal text of one to four digits as a signed word: "4A" gives 74, "FFFF" gives -1.
SHORT HexToInt(const std::string& text);
SHORT loWord(LONG value);
SHORT hiWord(LONG value);
BYTE LoByte(SHORT word);
BYTE HiByte(SHORT word);

}  // namespace ipassign
