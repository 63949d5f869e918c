#!/bin/sh
# Our programs, tests and plug-ins use Qt's public interface only. Qt promises nothing for its
# private symbols (exported under the version "Qt_6_PRIVATE_API") from one patch release to
# the next: a binary importing one may not start after a security update of the
# distribution's Qt. Checks
#  - every ELF file in the build's output folder: no symbol it imports is Qt's private one;
#  - the sources and CMake files: no private Qt header (QtGui/private/..., qpa/...) and no
#    private Qt target (Qt6::GuiPrivate...), which would need a private package to build.
# Usage: check-qt-public.sh OUTPUT_DIR SOURCE_ROOT
set -u
bin=$1
root=$2
[ -d "$bin" ] || { echo "check-qt-public: no folder $bin"; exit 2; }
failed=0
checked=0
for f in "$bin"/* "$bin"/*/*; do
    [ -f "$f" ] || continue
    [ "$(head -c 4 "$f" | tail -c 3)" = "ELF" ] || continue
    checked=$((checked + 1))
    imported=$(objdump -T "$f" 2>/dev/null | grep -E '\*UND\*.*Qt_[0-9]+_PRIVATE_API')
    if [ -n "$imported" ]; then
        echo "$f imports Qt's private symbols:"
        echo "$imported"
        failed=1
    fi
done
[ "$checked" -gt 0 ] || { echo "check-qt-public: no program in $bin"; exit 2; }

# The patterns are spelt so that this file does not match them.
named=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='CMakeLists.txt' \
            --include='*.cmake' --exclude-dir='build*' --exclude-dir='.git' \
            -e '#[[:space:]]*include[[:space:]]*[<"](Qt[A-Za-z]+/)?(private|qpa)/' \
            -e 'Qt6::[A-Za-z]+Privat[e]' "$root")
if [ -n "$named" ]; then
    echo "$named"
    echo "private Qt headers or targets named"
    failed=1
fi
if grep -qE '^qt6-[a-z0-9-]*-privat[e]-dev' "$root/scripts/debian-packages.txt"; then
    echo "scripts/debian-packages.txt installs a private Qt package"
    failed=1
fi

[ "$failed" -eq 0 ] || { echo "FAIL: Qt's public interface only"; exit 1; }
echo "$checked programs and libraries in $bin import no private Qt symbol; no private Qt header or target named"
