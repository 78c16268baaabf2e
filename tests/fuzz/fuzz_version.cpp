// Version parsing, of checked text and of text made readable from any bytes.
#include "core/TextValue.h"
#include "core/Version.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto text = TextValue::fromUtf8 (data, size))
    {
        const Version version (*text);
        (void) version.toStringEx();
        (void) version.compare (Version ("1.3.29"));
    }

    const Version lenient (TextValue::fromUtf8Lenient (data, size));
    (void) lenient.toStringEx();
    return 0;
}
