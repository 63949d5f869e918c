#!/bin/sh
# A caller outside the tree builds against libquillant as installed: its one public header and
# the shared library, nothing else of the project. The caller is built and run, and the
# library's buffer calls are exported with the signed 16-bit classes that callers built against
# every release of the header call.
# Usage: check-installed-interface.sh BUILD_DIR CXX CALLER_SOURCE [LAS_FILE]
set -u
build=$1
cxx=$2
caller=$3
las=${4:-}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --component quillant --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; echo "check-installed-interface: the library does not install"; exit 1; }
lib=$(find "$prefix" -name 'libquillant.so' | head -n 1)
[ -n "$lib" ] || { echo "check-installed-interface: no libquillant.so installed under $prefix"; exit 1; }
headers=$(find "$prefix" -name '*.h' | sed "s|^$prefix/||")
[ "$headers" = "include/classification/Calssification_Controll.h" ] \
    || { echo "check-installed-interface: the installed headers are not the one public header:"; echo "$headers"; exit 1; }

# Only the installed header's folder: an include of anything else of the project fails here.
"$cxx" -std=c++20 -Wall -Wextra -I"$prefix/include" "$caller" -L"$(dirname "$lib")" -lquillant \
    -Wl,-rpath,"$(dirname "$lib")" -o "$work/caller" \
    || { echo "check-installed-interface: a caller does not build against the installed header alone"; exit 1; }
"$work/caller" $las || exit 1

failed=0
nm -D -C --defined-only "$lib" >"$work/symbols"
for wanted in 'Calssification_Controll::loadBufferData(float const*, short const*, bool const*, int)' \
              'Calssification_Controll::saveClassesToBuffer(short*, int)'; do
    if ! grep -qF "$wanted" "$work/symbols"; then
        echo "check-installed-interface: libquillant.so does not export $wanted; it exports:"
        grep -E 'loadBufferData|saveClassesToBuffer' "$work/symbols"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "check-installed-interface: the installed library and header serve a caller"
exit "$failed"
