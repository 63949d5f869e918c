#!/bin/sh
# The layer check on a small tree of its own: it passes a clean tree, and on a broken one
# it fails naming each file, include and rule.
# Usage: check-layers-test.sh CHECK_SCRIPT QT_HEADERS
set -u
check=$1
qt=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

. "$(dirname "$0")/check-cases.sh"
for folder in viewer/Common viewer/Settings viewer/Renderer viewer/Main viewer/Commands classification; do
    put "$folder/CMakeLists.txt" "# builds"
done
put viewer/Common/Base.h '#include <QString>'
put viewer/Common/detail/Helper.h '#include "Common/Base.h"'
put viewer/Settings/State.h '#include "Common/Base.h"
#include "Common/detail/Helper.h"
#include "ui_State.h"
#include <vector>'
put viewer/Renderer/Renderer.h '#include "Settings/State.h"'
put viewer/Main/MainWindow.h '#include "Renderer/Renderer.h"
#include <QMainWindow>'
put viewer/Commands/Cmd.h '#include "Main/MainWindow.h"'
put classification/Run.h '#include <vector>'


if ! sh "$check" --qt-headers "$qt" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a clean tree is refused"
    sed 's/^/  | /' "$tree/out"
    failures=$((failures + 1))
fi

put viewer/Common/Up.h '#include "Settings/State.h"'
put viewer/Settings/Window.h '#include "Main/MainWindow.h"'
put viewer/Settings/Box.cpp '#include <QDialog>'
put viewer/Renderer/Gl.cpp '#include <QOpenGLFunctions>'
put classification/Text.h '#include <QString>'
put viewer/NewFolder/CMakeLists.txt "# builds"
put viewer/NewFolder/New.h '#include "Common/Base.h"'
if sh "$check" --qt-headers "$qt" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a broken tree passes"
    failures=$((failures + 1))
fi
expect "an include from a layer above" \
    'viewer/Common/Up.h:1: includes "Settings/State.h" from viewer/Settings, which viewer/Common may not: its row allows fileio (and what those allow)'
expect "the main window below Main and Commands" \
    'viewer/Settings/Window.h:1: includes "Main/MainWindow.h" from viewer/Main, which viewer/Settings may not: its row allows viewer/Tools (only a row naming viewer/Main may include it)'
expect "widgets in a core folder" \
    'viewer/Settings/Box.cpp:1: includes <QDialog>, but viewer/Settings includes no Qt Widgets or OpenGL headers (kind core)'
expect "OpenGL in a core folder" \
    'viewer/Renderer/Gl.cpp:1: includes <QOpenGLFunctions>, but viewer/Renderer includes no Qt Widgets or OpenGL headers'
expect "Qt in the classification library" \
    'classification/Text.h:1: includes <QString>, but classification includes no Qt (kind noqt)'
expect "a folder without a row" \
    'viewer/NewFolder builds sources but has no row in the layer table'
[ "$(grep -c '^check-layers: ' "$tree/out")" -eq 6 ] || {
    echo "FAIL: expected exactly six findings"
    sed 's/^/  | /' "$tree/out"
    failures=$((failures + 1))
}
# The README's map of the source: a clean tree whose map lacks rows and names one of its own.
rm -rf "$tree/viewer/NewFolder" "$tree/viewer/Common/Up.h" "$tree/viewer/Settings/Window.h" \
    "$tree/viewer/Settings/Box.cpp" "$tree/viewer/Renderer/Gl.cpp" "$tree/classification/Text.h"
put README.md '| `fileio` | noqt | the lowest layer |
| `viewer/Common` | gui | the vocabulary |
| `viewer/Nowhere` | core | a folder the table lacks |'
if sh "$check" --qt-headers "$qt" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a README whose map differs from the table passes"
    failures=$((failures + 1))
fi
expect "the README's map" "the README's map of the source differs from the layer table"
expect "a row the map lacks" "< laz noqt"
expect "a kind the table does not give" "> viewer/Common gui"
expect "a folder the table lacks" "> viewer/Nowhere core"

[ "$failures" -eq 0 ] && echo "check-layers-test: all cases hold"
exit "$failures"
