/*
 * Keeps FolderFacts answers on this thread while the outermost cache lives.
 */
#include "platform/FolderCache.h"

#include "platform/windows/FolderFacts.h"

FolderCache::FolderCache()
    : outermost (FolderFacts::keep())
{
}

FolderCache::~FolderCache()
{
    // Nested caches leave the outer cache's answers kept.
    if (outermost)
        FolderFacts::forget();
}
