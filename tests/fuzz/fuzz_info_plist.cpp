// The bundle description of an installed release: bytes of any kind stand in Contents/Info.plist.
#include "install/lifecycle/BundleVersion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto version = BundleVersion::fromPropertyList (data, size);
    (void) version.toStringEx();
    return 0;
}
