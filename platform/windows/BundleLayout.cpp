/*
 * Gives moduleInfo as this platform's description of a bundle's layout.
 */
#include "platform/BundleLayout.h"

BundleLayout::Description BundleLayout::description() { return Description::moduleInfo; }
