/*
 * Hands main this translation unit's own PROBE_VALUE, fixed when it was compiled.
 */
#include "probe_config.h"

int OtherValue() { return PROBE_VALUE; }
