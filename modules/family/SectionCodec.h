#pragma once
// The 64-byte data sections of the I/O modules: section 0 (the module) is the same for every
// kind; a channel section is built from the kind's field table. 16-bit fields are big-endian.
//
// Encoding never wraps: a value beyond its field saturates. Decoding takes a section only when
// it holds all 64 bytes; a value outside its documented range keeps the member's value (traced)
// or is clamped, as the field says.

#include <algorithm>
#include <array>
#include <span>

#include "modules/family/KindDescriptor.h"
#include "platform/base/Trace.h"

namespace modules {

constexpr int kSectionSize = 64;
using Section = std::array<BYTE, kSectionSize>;

// The TAG field: 32 single-byte (Windows-1252) characters from byte 2, zero-padded; a longer
// TAG is cut. Decoding reads up to the first zero byte.
constexpr int kTagOffset = 2;
constexpr int kTagLength = 32;
void PutTag(Section& section, const CString& tag);
CString TakeTag(const Section& section);

// The bytes of a one-dimensional VT_UI1 array of at least 64 elements; false otherwise.
bool SectionFromArray(SAFEARRAY* data, Section& out);
// A new VT_UI1 array of 64 elements, lower bound 0; nullptr when none can be made.
SAFEARRAY* NewSectionArray(const Section& section);

// Section 0 of the module; `slotsWide` goes to bytes 50-51.
void EncodeModulSection(const CModul& modul, int slotsWide, Section& out);
// Takes section 0: slot check (byte 0 must be the module's own slot, else E_INVALIDARG and
// nothing changes), TAG, active flag, Runswap marks, Modbus offsets.
HRESULT DecodeModulSection(CModul& modul, const Section& in);

// The field's raw value (big-endian, masked and shifted down).
int ReadField(const Section& section, BYTE offset, BYTE width, WORD mask);
// ORs the value into the field (shifted to the mask), saturated to the mask's range.
void WriteField(Section& section, BYTE offset, BYTE width, WORD mask, long long value);

template <class Ch>
void EncodeChannelSection(const Ch& channel, std::span<const FieldSpec<Ch>> fields, Section& out) {
    PutTag(out, channel.GetTagNo());
    for (const FieldSpec<Ch>& f : fields) {
        long long v = static_cast<long long>(f.get(channel)) * f.scale;
        if (f.outOfRange == OutOfRange::Clamp) v = std::clamp<long long>(v, f.min, f.max);
        WriteField(out, f.offset, f.width, f.mask, v);
    }
}

template <class Ch>
void DecodeChannelSection(Ch& channel, std::span<const FieldSpec<Ch>> fields, const Section& in) {
    channel.SetTagNo(TakeTag(in));
    for (const FieldSpec<Ch>& f : fields) {
        if (f.set == nullptr) continue;
        int raw = ReadField(in, f.offset, f.width, f.mask);
        if (f.isSigned && f.width == 2 && f.mask == 0xFFFF) raw = static_cast<short>(raw);
        if (f.isSigned && f.width == 1 && f.mask == 0xFF) raw = static_cast<signed char>(raw);
        int v = f.scale != 0 ? raw / f.scale : raw;
        if (v < f.min || v > f.max) {
            if (f.outOfRange == OutOfRange::Keep) {
                TraceMessage(5, nullptr, 0, "DecodeDataSection: %s = %d outside %d..%d, kept %d\r\n", f.name, v, f.min,
                             f.max, f.get(channel));
                continue;
            }
            v = std::clamp(v, f.min, f.max);
        }
        f.set(channel, v);
    }
}

}  // namespace modules
