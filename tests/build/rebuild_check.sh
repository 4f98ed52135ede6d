#!/usr/bin/env bash
# A change to a widely included header is seen by every file after a rebuild: no stale
# precompiled header and no stale cache entry. Builds tests/build/pch_probe three times in a
# temporary folder, with the header's value 1, then 2, then 1 again (a cache hit).
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/tests/build/pch_probe" "$work/src"
cp "$root/src/pch/core_pch.h" "$work/src/"
cmake -S "$work/src" -B "$work/build" -G Ninja -DZEP_ROOT="$root" >/dev/null
for value in 1 2 1; do
  printf '#pragma once\n#define PROBE_VALUE %d\n' "$value" > "$work/src/probe_config.h"
  cmake --build "$work/build" >/dev/null
  got=$("$work/build/pch_probe")
  if [ "$got" != "$value $value" ]; then
    echo "header value $value, program says: $got"
    exit 1
  fi
done
grep -q -- '-include' "$work/build/build.ninja" || { echo "no precompiled header in the probe build"; exit 1; }
echo "header changes seen after each rebuild"
