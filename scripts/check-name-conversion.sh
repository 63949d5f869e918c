#!/bin/sh
# Checks that a file's name is converted between its bytes and text in one place,
# viewer/Common/LocalPath, as the test command runs it (CTest NameConversionCheck). Qt's own
# conversions take every name as UTF-8 (or as the locale's encoding) and lose the bytes of a
# name written in a desktop's 8-bit encoding; LocalPath keeps them. A source line fails when
#  - it calls QFile::encodeName or QFile::decodeName, or asks QFile::exists or
#    QFileInfo::exists (which look at Qt's UTF-8 form of the name: LocalPath::exists);
#  - it converts a value named as a path, file, folder or directory (a name ending so, and
#    argv) with toUtf8/toLocal8Bit, or hands such a value whole to fromUtf8/fromLocal8Bit.
# Each failure names the file, the line and LocalPath. The program's sources are checked;
# tests and benchmarks make their own fixtures.
#
# Usage: check-name-conversion.sh [SOURCE_ROOT]
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

folders=""
for f in viewer cindrel classification fileio las laz pointread serverplugin tools; do
    [ -d "$f" ] && folders="$folders $f"
done
[ -n "$folders" ] || { echo "check-name-conversion: no source folders under $root"; exit 2; }

# A name's identifier: ends in path, file, filename, folder, dir or directory (any case, a
# plural too), or is argv.
named='([A-Za-z_]*([Pp]ath|[Ff]ile|[Ff]ile[Nn]ame|[Ff]older|[Dd]ir|[Dd]irectory)s?|argv)'
found=$(grep -rnE --include='*.cpp' --include='*.h' \
    "QFile::(en|de)codeName|QFile(Info)?::exists\(|\b${named}(\(\))?\.(toUtf8|toLocal8Bit)\(\)|(fromUtf8|fromLocal8Bit)\(\s*${named}(\[[^]]*\])?(\.(c_str|constData|data)\(\))?\s*[,)]" \
    $folders | grep -v '^viewer/Common/LocalPath\.[ch]p*:' | grep -vE '^[^:]+:[0-9]+:\s*//' | LC_ALL=C sort -t: -k1,1 -k2,2n || true)
if [ -n "$found" ]; then
    printf '%s\n' "$found" | while IFS= read -r line; do
        echo "$(printf '%s' "$line" | cut -d: -f1-2): a file name converted outside LocalPath:" \
             "$(printf '%s' "$line" | cut -d: -f3- | sed 's/^[[:space:]]*//')"
    done
    echo "FAIL: a file name's bytes and text are converted by LocalPath (viewer/Common/LocalPath.h:" \
         "toBytes, fromBytes, shown, forTerminal) and nowhere else"
    exit 1
fi
echo "every file name is converted by LocalPath"
