#!/usr/bin/env bash
# The project's one entry point. On a fresh Debian 12 machine, run as root, it installs what is
# missing and then builds:
#   ./zep run     build and start the program (embedded SQLite database by default);
#                 ZEP_PRODUCT=Vexa or Wev builds and starts that product in a build folder of its own
#   ./zep test    build and run every test (ZEP_SANITIZE=1 for the sanitizer build)
#   ./zep tsan    build the threaded test suites with ThreadSanitizer and run them
#   ./zep stress [runs]  run the concurrency and thread tests that many times (30) in a row, every
#                 test process pinned to one core (ZEP_STRESS_CPUS)
#   ./zep deps    only install the missing packages
#   ./zep fuzz [seconds]  build the fuzz targets with clang and libFuzzer and run each that long
#   ./zep bench   build every benchmark (Release), run each in full and write docs/PERFORMANCE.md
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build make python3 pkg-config
  qt6-base-dev qt6-charts-dev qt6-serialport-dev libqt6opengl6-dev libgl-dev
  unixodbc-dev unixodbc libsqliteodbc sqlite3 libsqlite3-dev odbc-postgresql postgresql
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils socat fonts-dejavu-core fonts-liberation2 libc-bin locales ccache
  cups-daemon cups-client libcups2-dev clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

njobs() { echo "${ZEP_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# build <dir> [cmake options] [-- targets]
build() {
  local dir=$1; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$(njobs)" "${targets[@]}"
}

# run_tests <build dir> [ctest options]: the services the tests need, then CTest (started through
# TEST_RUNNER when set). A failed test is never run again: a fault that shows once in two runs is
# a fault. Sets rc.
TEST_RUNNER=()
run_tests() {
  local dir=$1; shift
  source tests/support/services.sh
  services_start "$PWD/$dir"
  trap 'services_stop' EXIT
  set +e
  (cd "$dir" && "${TEST_RUNNER[@]}" ctest --output-on-failure -j "$(njobs)" --timeout 600 "$@")
  rc=$?
  set -e
}

# The tests of code that runs threads or processes against one database: the pool, transactions,
# record-set locks, the thread base and the instrument links.
STRESS_TESTS='ConnectionPool\.|TransactionScope|SystemParameters|RecordsetTest\.(LockFlag|ReportsWait)|DataSourceStepping'
STRESS_TESTS+='|ThreadForMfc|LogTest\.ManyThreads|FileUtils\.(TempFilesAreExclusive|MakeTempFilePathTakes)'
STRESS_TESTS+='|SerialToolPort|SerialToolManager|SerialToolDownload|ZRigLink|ZRigSocket|ListMergeTest|ReceiveResults'
STRESS_TESTS+='|SerialToolFaults\.AllFaultsInOneDownload'

cmd=${1:-}
case "$cmd" in
  deps)
    install_missing
    ;;
  run)
    shift
    install_missing
    # One product per build folder: Zep (the default) in build, Vexa and Wev in their own.
    case "$(echo "${ZEP_PRODUCT:-Zep}" | tr '[:upper:]' '[:lower:]')" in
      zep) build build -DEDITION_PRODUCT=Zep; exec ./build/zep "$@" ;;
      vexa) dir=build-vexa; product=Vexa ;;
      wev) dir=build-wev; product=Wev ;;
      *) echo "ZEP_PRODUCT must be Zep, Vexa or Wev" >&2; exit 2 ;;
    esac
    build "$dir" -DEDITION_PRODUCT="$product" -DZEP_BUILD_TESTS=OFF -DZEP_BUILD_BENCH=OFF
    exec "./$dir/zep" "$@"
    ;;
  test)
    shift
    install_missing
    t0=$(date +%s)
    if [ "${ZEP_SANITIZE:-0}" = 1 ]; then
      dir=build-asan
      build "$dir" -DZEP_SANITIZE=ON -DZEP_BUILD_BENCH=ON
      # intercept_tls_get_addr=0: the leak checker's exit scan of the main thread's dynamic TLS
      # crashed ("Tracer caught signal 11") after Qt's print plugins had been loaded and unloaded;
      # static TLS and every stack and heap are still scanned.
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0}
      export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    else
      dir=build
      build "$dir" -DZEP_BUILD_BENCH=ON
    fi
    t1=$(date +%s)
    run_tests "$dir" "$@"
    t2=$(date +%s)
    echo "Build took $((t1 - t0)) s, tests took $((t2 - t1)) s (wall clock, $(njobs) jobs)."
    exit $rc
    ;;
  tsan)
    shift
    install_missing
    t0=$(date +%s)
    # Only the libraries and the suites whose code starts threads are built (tests/CMakeLists.txt).
    build build-tsan -DZEP_TSAN=ON -DZEP_BUILD_BENCH=OFF -- foundation_tests database_tests instruments_tests
    t1=$(date +%s)
    # Any report fails its test (exit code 66); tests/tsan.supp names what is Qt's own.
    export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1:history_size=4}
    run_tests build-tsan "$@"
    t2=$(date +%s)
    echo "Build took $((t1 - t0)) s, tests took $((t2 - t1)) s (wall clock, $(njobs) jobs)."
    exit $rc
    ;;
  stress)
    shift
    install_missing
    runs=${1:-30}
    [ $# -gt 0 ] && shift
    build build -DZEP_BUILD_BENCH=ON -- foundation_tests database_tests instruments_tests
    # Each test runs again at once until it has passed `runs` times in a row or failed once; the
    # parallel jobs share the pinned cores, so threads are preempted at every turn.
    cpus=${ZEP_STRESS_CPUS:-0}
    echo "Running the concurrency and thread tests $runs times each on CPU(s) $cpus, $(njobs) at a time."
    t0=$(date +%s)
    TEST_RUNNER=(taskset -c "$cpus")
    run_tests build -R "$STRESS_TESTS" --repeat "until-fail:$runs" "$@"
    echo "Stress run took $(($(date +%s) - t0)) s."
    exit $rc
    ;;
  fuzz)
    shift
    install_missing
    seconds=${1:-60}
    dir=build-fuzz
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_FUZZ=ON \
      -DZEP_BUILD_BENCH=OFF >/dev/null
    targets=$(sed -n 's/^zep_fuzz_target(\([a-z0-9_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
    cmake --build "$dir" -j "$(njobs)" --target $(for t in $targets; do echo "fuzz_$t"; done)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1
    rc=0
    for t in $targets; do
      # New inputs go to a work corpus beside the build; the checked-in seeds are only read.
      work="$dir/corpus/$t"
      mkdir -p "$work" "$dir/crashes/$t"
      echo "== fuzz_$t for $seconds s"
      if ! "./$dir/tests/fuzz/fuzz_$t" "$work" "tests/fuzz/corpus/$t" -max_total_time="$seconds" \
          -rss_limit_mb=2048 -timeout=1 -print_final_stats=1 -artifact_prefix="$dir/crashes/$t/" \
          2>"$dir/fuzz_$t.log"; then
        rc=1
        echo "fuzz_$t found a fault: see $dir/fuzz_$t.log and $dir/crashes/$t/"
      fi
      grep -E "^stat::(number_of_executed_units|peak_rss_mb)|cov: " "$dir/fuzz_$t.log" | tail -3
    done
    exit $rc
    ;;
  bench)
    shift
    install_missing
    dir=${ZEP_BENCH_DIR:-build-bench}
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEP_BUILD_BENCH=ON >/dev/null
    benches=$(sed -n 's/^zep_bench(\([a-z0-9_]*\).*/\1/p' bench/CMakeLists.txt)
    cmake --build "$dir" -j "$(njobs)" --target $benches
    results="$dir/results"
    rm -rf "$results" && mkdir -p "$results"
    export QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1
    # db_bench runs its operations on PostgreSQL too, on a private server of its own.
    source tests/support/services.sh
    pg_start
    trap 'pg_stop' EXIT
    rc=0
    for b in $benches; do
      echo "== $b"
      if ! "./$dir/bench/$b" --benchmark_out="$results/$b.json" --benchmark_out_format=json "$@" \
          >"$results/$b.txt" 2>"$results/$b.log"; then
        rc=1
        echo "$b failed: see $results/$b.log"
      fi
      grep -v "^QWidget::\|^This plugin" "$results/$b.txt" | tail -n +1
    done
    python3 bench/performance_report.py "$results" docs/PERFORMANCE.md
    echo "docs/PERFORMANCE.md written"
    exit $rc
    ;;
  *)
    echo "usage: ./zep run | test [ctest options] | tsan [ctest options] | stress [runs] | deps | fuzz [seconds] | bench" >&2
    exit 2
    ;;
esac
