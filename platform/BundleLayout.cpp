/*
 * Chooses, at compile time, which description this platform's VST3 bundle carries.
 */
#include "platform/BundleLayout.h"

BundleLayout::Description BundleLayout::description()
{
#if defined(__APPLE__)
    return Description::propertyList;
#else
    return Description::moduleInfo;
#endif
}
