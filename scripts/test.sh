#!/usr/bin/env bash
# Builds everything and runs every test. Widget tests use the offscreen platform;
# the few that need a real OpenGL context get a virtual X display with Mesa.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"

# laz-perf decodes our LAZ files as a second opinion in the LAZ tests (skipped without it).
lazperf=$build/npm-lazperf
if command -v npm >/dev/null 2>&1 && [ ! -d "$lazperf/node_modules/laz-perf" ]; then
  npm install --prefix "$lazperf" --no-audit --no-fund --loglevel=error laz-perf@0.0.7 \
    || echo "test: could not install laz-perf from npm; its comparisons will skip"
fi

# The suite runs with a decimal comma in the C library's numbers, as on a Polish desktop, where
# Qt sets the user's locale at start-up: a number a program reads or writes through the locale
# (atof, printf's "%f") fails here, not on the user's machine. The desktops the tests play
# (support/MadeLocale.h: Turkish and Azerbaijani letters, names in ISO-8859-1 and EUC-JP) need
# their locales too, made here before any test starts: a process sees only the locales that
# were there when it began, so a locale a test makes for itself serves the next run, and the
# first run on a fresh machine (CI's only one) would skip those tests. The locales are made
# where the machine lacks them: into the system's locales as root (or through sudo, as
# install-deps.sh installs packages), else into a folder of the build's own, which then also
# holds C.UTF-8.
numbers=pl_PL.UTF-8
locales="$numbers de_DE.ISO-8859-1 ja_JP.EUC-JP tr_TR.UTF-8 az_AZ.UTF-8"
has_numbers() { LC_ALL=$numbers locale decimal_point 2>/dev/null | grep -qx ','; }
has_locale() { [ "$(LC_ALL=$1 locale charmap 2>/dev/null)" = "${1#*.}" ]; }
missing_locales() { for l in $locales; do has_locale "$l" || echo "$l"; done; }
# localedef says warnings with a non-zero code although it made the locale: each is judged after.
make_locale() { $2 localedef -i "${1%%.*}" -f "${1#*.}" "$3$1" >/dev/null 2>&1 || true; }
if [ -n "$(missing_locales)" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null && sudo="sudo"; }
  if [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; then
    for l in $(missing_locales); do make_locale "$l" "$sudo" ""; done
  fi
fi
if [ -n "$(missing_locales)" ]; then
  mkdir -p "$build/locale"
  for l in $locales; do [ -d "$build/locale/$l" ] || make_locale "$l" "" "$build/locale/"; done
  [ -d /usr/lib/locale/C.utf8 ] && cp -r /usr/lib/locale/C.utf8 "$build/locale/"
  export LOCPATH="$build/locale"
  # LOCPATH replaces the system's locales: a LANG or LC_* naming any other locale would make
  # setlocale(LC_ALL, "") fail in every program, which then runs in C, without its comma.
  export LANG=C.UTF-8
  for v in $(env | sed -n 's/^\(LC_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
fi
for l in $(missing_locales); do
  [ "$l" = "$numbers" ] || echo "test: cannot make the $l locale (localedef, package locales); its desktop's tests skip"
done
has_numbers || { echo "test: cannot make the $numbers locale (localedef, package locales)" >&2; exit 1; }
# LC_ALL would overrule LC_NUMERIC: what it set becomes the default of every other category.
if [ -n "${LC_ALL:-}" ]; then
  export LANG=$LC_ALL
  for v in $(env | sed -n 's/^\(LC_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
fi
export LC_NUMERIC=$numbers
# The check the programs make: setlocale(LC_ALL, "") under this whole environment, as `locale`
# does it, must succeed for every category and give the decimal comma. A LANG or LC_* naming a
# locale the machine lacks makes every category fail, so the programs would run in C: the other
# categories then fall back to C.UTF-8, and the run stops when even that gives no comma.
locale_errors() { locale 2>&1 >/dev/null; }
if [ -n "$(locale_errors)" ]; then
  echo "test: $(locale_errors | head -n 1 | sed 's/^locale: //'); the other categories run in C.UTF-8"
  export LANG=C.UTF-8
  for v in $(env | sed -n 's/^\(LC_[A-Z_]*\)=.*/\1/p'); do [ "$v" = LC_NUMERIC ] || unset "$v"; done
fi
if [ -n "$(locale_errors)" ] || [ "$(locale decimal_point 2>/dev/null)" != "," ]; then
  echo "test: the suite's environment (LANG=${LANG:-} LC_NUMERIC=$LC_NUMERIC${LOCPATH:+ LOCPATH=$LOCPATH})" \
       "does not give the C library the decimal comma: $(locale_errors | head -n 1)" >&2
  exit 1
fi

# Every test runs from a temporary folder as users have them: a long path, with spaces and
# letters outside ASCII. A name in a URL, a message or a library's argument that is cut, split
# at a space or taken as ASCII then fails here, not on the user's machine. Where the run's own
# TMPDIR is short or plain, nothing else would show it. A test that truly needs a short or
# ASCII path (a pipe named in a PROJ string, which splits at spaces) says so and makes one of
# its own (tests/support/PlainTempDir.h). The folder goes with the run.
scratch_root=$(mktemp -d "${TMPDIR:-/tmp}/vx-test.XXXXXX")
# What a test left there goes too (the test's own failure says why); a leftover that cannot be
# removed (a file system a test left mounted) is said, and the run's result stays the tests'.
finish_scratch() {
  chmod -R u+rwx "$scratch_root" 2>/dev/null || true
  rm -rf --one-file-system "$scratch_root" 2>/dev/null \
    || echo "test: $scratch_root could not be removed whole: $(ls -A "$scratch_root" 2>/dev/null | head -n 3 | tr '\n' ' ')" >&2
}
trap finish_scratch EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
scratch="$scratch_root/a temporary folder/ściśle tajne pomiary — zadanie 17"
# Its length in characters, whatever the shell's own locale counts.
characters() { printf '%s' "$1" | LC_ALL=C.UTF-8 wc -m; }
while [ "$(characters "$scratch")" -lt 120 ]; do scratch="$scratch/łąka przy drodze nr 5"; done
mkdir -p "$scratch"
# As /tmp is: every folder on the way may be passed by any user and the last written by any, for
# the tests whose children run as another user (nobody) in a folder of their own there.
( dir=$scratch; while [ "$dir" != "$scratch_root" ]; do chmod 0755 "$dir"; dir=$(dirname "$dir"); done )
chmod 0755 "$scratch_root"
chmod 1777 "$scratch"
export TMPDIR=$scratch

cd "$build"
export LIBGL_ALWAYS_SOFTWARE=1
jobs=$(nproc)
if command -v Xvfb >/dev/null 2>&1; then
  # One virtual display for the whole run, which never resets between its clients; tests that
  # need a screen of another size start displays of their own the same way (bin/vx-with-display).
  bash "$root/scripts/with-display.sh" -s 1280x1024x24 ctest --output-on-failure --timeout 600 -j "$jobs"
else
  ctest --output-on-failure --timeout 600 -j "$jobs"
fi
