#pragma once
// The 64-byte data sections of the I/O modules: section 0 (the module) is the same for every
// kind (with the kind's own fields after it); a channel section is built from the field table of
// its run. Fields of 1, 2 or 4 bytes are big-endian, signed ones two's complement.
//
// Encoding never wraps: a value beyond its field saturates. Decoding takes a section only when
// it holds all 64 bytes; a value outside its documented range keeps the member's value (traced)
// or is clamped, as the field says.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "modules/family/KindDescriptor.h"
#include "modules/family/Scaling.h"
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

// Section 0 of the module: bytes 36-37 carry its channel and section counts, `slotsWide` goes
// to bytes 50-51.
void EncodeModulSection(const CModul& modul, int slotsWide, Section& out);
// Takes section 0: slot check (byte 0 must be the module's own slot, else E_INVALIDARG and
// nothing changes), TAG, active flag, Runswap marks, Modbus offsets.
HRESULT DecodeModulSection(CModul& modul, const Section& in);
// A channel section must be the module's own: byte 0 its slot, byte 1 the index asked for.
bool IsOwnChannelSection(const CModul& modul, int section, const Section& in);

// The field's raw value: big-endian, masked and shifted down (4 bytes: all 32 bits), a signed
// field as two's complement.
long long ReadField(const Section& section, BYTE offset, BYTE width, WORD mask, bool isSigned = false);
// ORs the value into the field (shifted to the mask), saturated to the field's range: 0 to the
// mask's top unsigned, half of it either side of 0 signed.
void WriteField(Section& section, BYTE offset, BYTE width, WORD mask, long long value, bool isSigned = false);
// The range of raw values the field holds.
void FieldRange(BYTE width, WORD mask, bool isSigned, long long& min, long long& max);

// The member a field encodes, in the member's units (the module's accessor first).
template <class Ch>
double FieldMember(const FieldSpec<Ch>& f, const CModul& modul, const Ch* channel, int index) {
    if (f.count.get != nullptr) return double(f.count.get(modul, index));
    if (f.value.get != nullptr) return f.value.get(modul, index);
    if (f.getReal != nullptr && channel != nullptr) return f.getReal(*channel);
    if (f.get != nullptr && channel != nullptr) return f.get(*channel);
    return 0.0;
}

// Writes the fields of one section; `channel` is the section's channel (nullptr in section 0)
// and `index` its number, handed to the module accessors.
template <class Ch>
void EncodeFields(const CModul& modul, const Ch* channel, int index, std::span<const FieldSpec<Ch>> fields,
                  Section& out) {
    for (const FieldSpec<Ch>& f : fields) {
        double v = FieldMember(f, modul, channel, index);
        const MemberDomain domain = f.Domain();
        if (f.outOfRange == OutOfRange::Clamp && !std::isnan(v)) v = std::clamp(v, domain.min, domain.max);
        long long lowest = 0, highest = 0;
        FieldRange(f.width, f.mask, f.isSigned, lowest, highest);
        WriteField(out, f.offset, f.width, f.mask, RoundScaled(v, f.scale, f.offsetOfScale, lowest, highest),
                   f.isSigned);
    }
}

// Takes the fields of one section, each as its member's domain keeps it. A value outside the
// domain keeps the member (traced) or is clamped, as the field says.
template <class Ch>
void DecodeFields(CModul& modul, Ch* channel, int index, std::span<const FieldSpec<Ch>> fields, const Section& in) {
    for (const FieldSpec<Ch>& f : fields) {
        if (!f.Decoded()) continue;
        const long long raw = ReadField(in, f.offset, f.width, f.mask, f.isSigned);
        double v = Unscaled(raw, f.scale, f.offsetOfScale);
        const MemberDomain domain = f.Domain();
        if (!domain.Take(v)) {
            if (f.outOfRange == OutOfRange::Keep) {
                TraceMessage(5, nullptr, 0, "DecodeDataSection: Slot = %u, %s = %g outside %g..%g, kept %g\r\n",
                             unsigned(modul.GetSlot()), f.name, v, domain.min, domain.max,
                             FieldMember(f, modul, channel, index));
                continue;
            }
            v = domain.Kept(std::clamp(v, domain.min, domain.max));
        }
        if (f.count.set != nullptr) {
            f.count.set(modul, index, std::llround(v));
        } else if (f.value.set != nullptr) {
            f.value.set(modul, index, v);
        } else if (f.setReal != nullptr) {
            if (channel != nullptr) f.setReal(*channel, v);
        } else if (channel != nullptr) {
            f.set(*channel, int(std::lround(v)));
        }
    }
}

}  // namespace modules
