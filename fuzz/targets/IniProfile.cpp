// The INI engine behind the private-profile functions and every profile file: a file's bytes
// read as a document, the first sections and keys looked up (every lookup walks the lines, so
// all of them would make a run quadratic in the input), one key set and one deleted, the
// document written back.
#include <cstdint>
#include <string_view>

#include "platform/base/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::IniDocument doc = plat::IniDocument::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> sections = doc.SectionNames();
    for (size_t s = 0; s < sections.size() && s < 8; ++s) {
        const std::vector<std::string> keys = doc.KeyNames(sections[s]);
        for (size_t k = 0; k < keys.size() && k < 8; ++k) (void)doc.Get(sections[s], keys[k]);
        (void)doc.SectionEntries(sections[s]);
    }
    if (!sections.empty()) {
        const std::vector<std::string> keys = doc.KeyNames(sections.front());
        doc.Set(sections.front(), "Fuzz", "value");
        if (!keys.empty()) doc.DeleteKey(sections.front(), keys.back());
        doc.DeleteSection(sections.back());
    }
    (void)doc.ToBytes();
    return 0;
}
