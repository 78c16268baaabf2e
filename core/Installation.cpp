#include "core/Installation.h"

bool Installation::isActive = false;
