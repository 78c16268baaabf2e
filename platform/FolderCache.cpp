#include "platform/FolderCache.h"

// stat answers everything in one call: nothing is worth keeping.
FolderCache::FolderCache() { juce::ignoreUnused (outermost); }

FolderCache::~FolderCache() = default;
