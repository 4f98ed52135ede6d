/*
 * Prints PROBE_VALUE as compiled here, then as compiled into other.cpp.
 */
#include "probe_config.h"

#include <cstdio>

int OtherValue();

int main() {
  std::printf("%d %d\n", PROBE_VALUE, OtherValue());
  return 0;
}
