# Services and data the tests need, set up by ./zep test and stopped when it ends. Sourced by ./zep.
# services_start <build dir>

services_start() {
  local build=$1
  # A comma-decimal locale for the tests that prove numbers never follow the process locale;
  # compiled into the build folder so the machine's own locales are left alone.
  if [ ! -d "$build/locale/de_DE.UTF-8" ] && command -v localedef >/dev/null; then
    mkdir -p "$build/locale"
    localedef -i de_DE -f UTF-8 "$build/locale/de_DE.UTF-8" >/dev/null 2>&1 || true
  fi
  export ZEP_TEST_LOCPATH="$build/locale"
}

services_stop() { :; }
