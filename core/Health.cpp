/*
 * The process-wide last error, whose message and context start empty.
 */
#include "core/Health.h"

Error Health::lastError;
