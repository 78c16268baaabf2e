// The value file with the last backup number, read as the backup reads it.
#include "core/TextValue.h"
#include "data/FileSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = FileSettings::fromBytes (data, size);
    (void) TextValue::leadingInteger (text);
    return 0;
}
