// The comm unit's GSD file as the DTM's type information hands it to the frame: the
// "Modul_Offset" patch of the registration (app::PatchModulOffset), then the text taken from
// Windows-1252 into the string the frame gets.
#include <cstdint>
#include <string>

#include "dtm/DtmRegistration.h"
#include "platform/base/CodePage.h"
#include "platform/com/ComPtr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string gsd(reinterpret_cast<const char*>(data), size);
    const _bstr_t information(plat::Utf8FromCp1252(app::PatchModulOffset(gsd)));
    (void)information;
    return 0;
}
