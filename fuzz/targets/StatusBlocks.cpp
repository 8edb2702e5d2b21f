// The comm unit's status display: the global and comm-unit status words of record 102 turned
// into the error text, and the diagnostic blocks (123, 124, 125, 127, 128, 141, 142, 102/0,
// 101/1, 133) cut from the data of their reads and laid out in viewer rows. Layout: block,
// variant, then the data read.
#include <cstdint>
#include <vector>

#include "commUnit/StatusDisplay.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Input in(data, size);
    const int block = int(in.Pick(commUnit::kStatusBlockCount + 2)) - 1;  // -1 to 10: one beyond each end
    const int variant = in.Byte();
    const std::vector<BYTE> read(in.RestData(), in.RestData() + in.RestSize());
    if (read.size() >= 4) {
        bool synchError = false;
        (void)commUnit::StatusErrorText(unsigned(read[0] << 8 | read[1]), unsigned(read[2] << 8 | read[3]), &synchError);
    }
    const std::vector<BYTE> shown = commUnit::ExtractBlockBytes(block, variant, read);
    for (size_t row = 0; row * 16 < shown.size() && row < size_t(commUnit::kShowStringsRows); ++row) {
        const size_t n = std::min<size_t>(16, shown.size() - row * 16);
        (void)commUnit::FormatViewerRow(shown.data() + row * 16, int(n));
    }
    return 0;
}
