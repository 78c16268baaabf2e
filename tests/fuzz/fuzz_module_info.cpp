// The bundle description of an installed release on Linux and Windows: bytes of any kind stand in
// Contents/Resources/moduleinfo.json.
#include "install/lifecycle/BundleVersion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto version = BundleVersion::fromModuleInfo (data, size);
    (void) version.toStringEx();
    return 0;
}
