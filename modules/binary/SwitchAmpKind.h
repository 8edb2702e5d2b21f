#pragma once
// The switch amplifier kinds differ in their variant rows, terminal strip, texts and channel
// count; everything else follows from the channel count (MakeSwitchAmpKind).

#include "modules/binary/BinaryTables.h"

namespace modules::binary {

struct SwitchAmpTable {
    const char* className;
    model::ModulClass modulClass;
    int channels;                          // 2, 3 or 8
    std::span<const VariantRow> variants;  // the default row last
    std::span<const int> terminalNumbers;
    UINT kindTextId;
    UINT typeTextId;
    UINT typeTextFw6Id;
    int (*labelNumber)(int terminal);
    // Documents.
    std::span<const FileKeySpec> fileKeys;
    std::span<const TextRun> textLayout0;
    std::span<const TextRun> textLayout2;
    const PrintSpec<CBinChannel>* print;
};

// More than four channels: two slots wide, two input bytes (0x11), channels 1 to 4 in the second
// byte, both status bits always, a status word per slot, the contact mode in the sections, no
// delay operations, no recreated parameters, traced group definitions. Otherwise one slot, one
// byte (0x10), delay operations for every channel.
Kind MakeSwitchAmpKind(const SwitchAmpTable& table);

}  // namespace modules::binary
