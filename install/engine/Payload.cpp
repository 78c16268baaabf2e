#include "install/engine/Payload.h"

#include "platform/MemoryPages.h"

#include <BinaryData.h>

Payload Payload::embedded()
{
    Payload p;
    p.deviceZip = BinaryData::device_zip;
    p.deviceZipSize = (size_t) BinaryData::device_zipSize;
    p.bundleZip = BinaryData::pluginBundle_zip;
    p.bundleZipSize = (size_t) BinaryData::pluginBundle_zipSize;
    p.manual = BinaryData::userManual_pdf;
    p.manualSize = (size_t) BinaryData::userManual_pdfSize;
    p.manifest = BinaryData::manifest_json;
    p.manifestSize = (size_t) BinaryData::manifest_jsonSize;
    p.fileBacked = true;
    return p;
}

void Payload::releasePages (const void* begin, const void* end) const noexcept
{
    // The archives are read once, front to back. Pages that were read are clean copies of the
    // executable or the mapped file, so dropping them keeps the installer's footprint flat; touching them
    // again only reloads them. Only pages lying wholly inside the range are dropped.
    if (! fileBacked || begin == nullptr || end <= begin)
        return;

    MemoryPages::release (begin, end);
}
