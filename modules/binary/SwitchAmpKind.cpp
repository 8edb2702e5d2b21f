// The switch amplifier kinds from their tables (see SwitchAmpKind.h).
#include "modules/binary/SwitchAmpKind.h"

#include <array>

#include "model/ModulStringIds.h"
#include "modules/family/FamilyStringIds.h"

namespace modules::binary {
namespace {

constexpr int kMaxChannels = 8;
// The test mode's write-back names the delays of channels 1 to 3.
constexpr int kTestModeChannels = 3;

// Channel k of n: its value at bit 8·((n − 1 − k) div 4) + 2·(k mod 4) (with more than four
// channels the first four lie in the second byte), its line fault one bit higher.
constexpr ChannelBits Bits(int k, int n) {
    const int value = 8 * ((n - 1 - k) / 4) + 2 * (k % 4);
    return ChannelBits{value, value + 1, false, model::ids::kGroupDi, model::ids::kGroupDiLf, ids::kRowDi, ids::kRowDiLf, ""};
}

template <int N>
constexpr std::array<ChannelBits, N> BitsOf() {
    std::array<ChannelBits, N> bits{};
    for (int k = 0; k < N; ++k) bits[size_t(k)] = Bits(k, N);
    return bits;
}

constexpr auto kBits2 = BitsOf<2>();
constexpr auto kBits3 = BitsOf<3>();
constexpr auto kBits8 = BitsOf<kMaxChannels>();

std::span<const ChannelBits> BitsFor(int channels) {
    if (channels == 2) return kBits2;
    if (channels == 3) return kBits3;
    return kBits8;
}

}  // namespace

Kind MakeSwitchAmpKind(const SwitchAmpTable& t) {
    const bool wide = t.channels > 4;
    Kind kind{
        t.className,
        t.modulClass,
        t.kindTextId,
        t.variants,
        t.channels,
        t.terminalNumbers,
        wide ? 2 : 1,
        wide ? 0 : t.channels,
        ChannelFields(wide),
        StatusRule{2, 4, wide, wide},
        BYTE(wide ? 0x11 : 0x10),
        wide ? 65405u : 65397u,
        IoLength{wide ? 2 : 1, 0},
        t.typeTextId,
        t.typeTextFw6Id,
        BitsFor(t.channels),
        ChannelParams(!wide),
        SingleReadOrder(),
        TerminalLabels(),
        t.labelNumber,
        1,
        wide ? t.className : nullptr,
        TestModeWriteBack(),
        kTestModeChannels,
        t.channels != 2,
        {},
        t.fileKeys,
        kLabelsAfterTags,
        t.textLayout0,
        t.textLayout2,
        BinaryFace(),
        t.print,
    };
    // A refused value list is followed by the values one by one, with no shared item or group.
    kind.refusedListWritesValuesOnly = true;
    // A module group the store refuses is answered, not traced (a raised failure is).
    kind.steps.moduleGroupTracedWhenRaised = true;
    return kind;
}

}  // namespace modules::binary
