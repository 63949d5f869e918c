#!/bin/sh
# Checks the layering of the source folders, as the test command runs it (CTest LayerCheck):
#  - every folder that builds (a CMakeLists.txt beside C++ sources) has a row in the table
#    below; a new folder adds its row, in layer order;
#  - a file includes (#include "...") only from its own folder and from the folders its
#    row names, and from what those may include in turn; a folder of kind "top" (the main
#    window's) may be included only by the rows that name it themselves;
#  - kinds: "noqt" folders include no Qt at all, "core" folders no Qt Widgets and no OpenGL
#    headers (they are linked without a display), "gl" folders OpenGL but no widgets; "gui"
#    and "top" folders include what they like.
# A subfolder without a CMakeLists.txt (detail/, data/) belongs to its parent's row.
# The README's map of the source has one row for each row of the table, with the same kind.
#
# Usage: check-layers.sh [--qt-headers DIR] [SOURCE_ROOT]
# DIR is Qt's include root (the one holding QtWidgets/); by default qtpaths6 or qmake6 is asked.
set -eu

qt_headers=""
if [ "${1:-}" = "--qt-headers" ]; then
    qt_headers=$2
    shift 2
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
if [ -z "$qt_headers" ]; then
    qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
fi
[ -d "$qt_headers/QtWidgets" ] || { echo "check-layers: Qt's headers not found (--qt-headers)"; exit 2; }
cd "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The layers, lowest first. "*" names every folder that is not "top".
cat >"$work/table" <<'EOF'
# folder                                   kind  may include
fileio                                     noqt
laz                                        noqt  fileio
las                                        noqt  laz fileio
classification/pipeline                    noqt  fileio
classification                             noqt  classification/pipeline las
tools/EpsgTables                           core  fileio
tools/SampleSurvey                         core  las
tools/Olvenmark                            core  las viewer/Histograms/Files
tools/Icons                                core  fileio
viewer/Common                              core  fileio
# The one reading of point files below both programs (text, LAS records, colours, origin).
pointread                                  core  viewer/Common las
tools/ClassifyLas                          core  classification viewer/Common
# Histogram files and the counting of a raster's bands, shared with the histogram program.
viewer/Histograms/Files                    core  viewer/Common
viewer/VelkorGeometry                      core  viewer/Common
viewer/Tools                               core  viewer/VelkorGeometry
viewer/Models/Triangulation                core  viewer/VelkorGeometry
viewer/PointsInternal                      core  viewer/VelkorGeometry las pointread
cindrel                                    core  pointread viewer/PointsInternal viewer/Tools
viewer/Settings                            core  viewer/Tools
viewer/SettingsManager                     core  viewer/Settings
viewer/GpuInfo                             gl    viewer/Common
viewer/PointsConversion                    core  viewer/PointsInternal viewer/Settings
tools/SampleSurvey/Cubes                   core  tools/SampleSurvey viewer/PointsInternal
tools/VexalDataServer                      core  tools/SampleSurvey/Cubes
viewer/Server                              core  viewer/Settings
# The point-provider interface shared with the server plug-in, and the plug-in itself (it
# includes nothing else of the viewer but the secret store and the plain message box, whose
# sources it compiles in).
viewer/PointProviders/VexalPP_Generic      gui   viewer/Common
serverplugin                               gui   viewer/PointProviders/VexalPP_Generic viewer/Settings viewer/Widgets
# The viewer's binding to the plug-in: the records, the interface and the download lists.
viewer/Server/Binding                      gui   viewer/Server viewer/PointProviders/VexalPP_Generic viewer/PointsInternal
# The window's layers: headless engine interface, colouring, portions, vertex data and
# scene helpers; the OpenGL engine; cameras; views; the renderer; the tools.
viewer/RenderingEngine                     core  viewer/PointsInternal viewer/SettingsManager viewer/GpuInfo
viewer/RenderingEngine/GL                  gui   viewer/RenderingEngine
viewer/Cameras                             core  viewer/RenderingEngine
viewer/Views                               core  viewer/Cameras
viewer/Renderer                            core  viewer/Views
viewer/Models                              core  viewer/Renderer viewer/Models/Triangulation
viewer/FunctionStack                       core  viewer/Views
viewer/FunctionStack/Dialogs               gui   viewer/FunctionStack viewer/Widgets
viewer/Cameras/UserCameras                 core  viewer/FunctionStack viewer/Renderer
viewer/Cameras/Dock                        gui   viewer/Cameras/UserCameras viewer/Widgets
viewer/Views/Window                        gui   viewer/Cameras/UserCameras viewer/RenderingEngine/GL viewer/Settings viewer/Models
# GUI leaves: small widgets and the dialogs of the folders below them.
viewer/Widgets                             gui   viewer/GpuInfo
viewer/PropertyBrowser                     gui   viewer/Widgets
viewer/Tools/CoordSysDialog                gui   viewer/Tools
viewer/PointsInternal/Dialogs              gui   viewer/PointsInternal viewer/Widgets
viewer/PointsConversion/Dialogs            gui   viewer/PointsConversion viewer/Widgets
# Feature folders (rows of those not built yet: adjust when they are).
viewer/Missions                            core  viewer/Renderer
viewer/Missions/Windows                    gui   viewer/Missions viewer/Widgets
viewer/ProjectManager/Tree                 gui   viewer/Server viewer/WMS viewer/PointsInternal viewer/Widgets viewer/Markers viewer/Missions/Windows
viewer/ProjectManager/Tree/Dialogs         gui   viewer/ProjectManager/Tree
viewer/ProjectManager/PropertyInspectors   gui   viewer/PropertyBrowser viewer/Settings viewer/Documents
viewer/ProjectManager/Dialogs              gui   viewer/Settings viewer/SettingsManager viewer/Widgets
viewer/ProjectManager                      gui   viewer/Histograms/Dialogs viewer/ProjectManager/Tree viewer/ProjectManager/Tree/Dialogs viewer/ProjectManager/PropertyInspectors viewer/ProjectManager/Dialogs viewer/PointsConversion/Dialogs viewer/PointsInternal/Dialogs viewer/Tools/CoordSysDialog viewer/Renderer viewer/FunctionStack viewer/Markers/Dialogs viewer/WMS/Dialogs viewer/Documents
viewer/PointsSelection                     core  viewer/FunctionStack viewer/Renderer
viewer/PointsEdition                       core  viewer/PointsSelection viewer/PointsConversion
viewer/PointsEdition/Dialogs               gui   viewer/PointsEdition viewer/Widgets
viewer/PointsEdition/Editor                gui   viewer/PointsEdition/Dialogs
viewer/AutoClass                           core  viewer/PointsEdition classification
# The classification settings dock, its layouts, the automatic panel and classifier.
viewer/ClassificationDock                  gui   viewer/AutoClass viewer/PointsEdition/Dialogs viewer/Widgets
viewer/CrossSections                       core  viewer/FunctionStack viewer/Renderer
viewer/CrossSections/Dock                  gui   viewer/CrossSections viewer/Widgets
viewer/ClippingBox                         gui   viewer/CrossSections viewer/Widgets
viewer/Markers                             core  viewer/FunctionStack viewer/Renderer
viewer/Markers/Dialogs                     gui   viewer/Markers viewer/FunctionStack/Dialogs viewer/Widgets
# The classification selection tools, over the selection areas and the marker list.
viewer/SelectionTools                      core  viewer/PointsSelection viewer/Markers
viewer/Documents                           core  viewer/FunctionStack viewer/Renderer
viewer/Documents/Dialogs                   gui   viewer/Documents
# The tools that draw on the sheet; the window gives them its text dialog.
viewer/PageTools                           core  viewer/Documents
viewer/Models/Dialogs                      gui   viewer/Models viewer/Widgets
viewer/Rasters                             core  viewer/Renderer
# The WMS client over the renderer and the raster tiles; its source dialog.
viewer/WMS                                 core  viewer/Rasters viewer/Settings
viewer/WMS/Dialogs                         gui   viewer/WMS viewer/Widgets
viewer/Histograms                          core  viewer/Histograms/Files viewer/PointsConversion viewer/Rasters
viewer/Histograms/Dialogs                  gui   viewer/Histograms viewer/Widgets viewer/SettingsManager
# The display options: the start-up pass, the class items and the docks' view of the
# renderer; then their docks and dialogs.
viewer/DisplayOptions                      core  viewer/Renderer viewer/SettingsManager
viewer/DisplayOptions/Dialogs              gui   viewer/DisplayOptions viewer/Widgets viewer/Tools/CoordSysDialog
# On top: the commands, the hot keys and the main window. Only Main/ and Commands/ include
# the main window.
viewer/Commands                            core  * viewer/Main
viewer/Shortcuts                           gui   viewer/Commands
viewer/Main                                top   *
EOF

# The folders that build, and every include line of their sources.
roots=$(for d in viewer cindrel pointread fileio las laz classification tools serverplugin; do if [ -d "$d" ]; then echo "$d"; fi; done)
find $roots -name CMakeLists.txt | sort | while read -r cmake; do
    dir=${cmake%/CMakeLists.txt}
    if ls "$dir" | grep -qE '\.(h|hpp|cpp|cu|cuh)$'; then echo "$dir"; fi
done >"$work/folders"
find $roots -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cu' -o -name '*.cuh' \) \
    -exec grep -HnE '^[[:space:]]*#[[:space:]]*include' {} + >"$work/includes" || true

awk -v qt="$qt_headers" -v tablefile="$work/table" -v foldersfile="$work/folders" '
function exists(path,   line, r) {
    r = (getline line < path)
    if (r >= 0) close(path)
    return r >= 0
}
function dirname(path) {
    if (path !~ /\//) return ""
    sub(/\/[^\/]*$/, "", path)
    return path
}
function normalize(path,   n, parts, out, i, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; ++i) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && k > 0 && out[k] != "..") { --k; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
}
function folderOf(path,   d) {
    d = dirname(path)
    while (d != "" && !(d in built)) d = dirname(d)
    return d
}
# may[f, g]: f may include g. Rows name their direct neighbours; through them, f reaches
# what they may include, except "top" folders, which only a row naming them reaches.
function reach(f,   n, parts, i, g, h, add, cnt) {
    if (f in reached) return
    reached[f] = 1
    n = split(allow[f], parts, " ")
    for (i = 1; i <= n; ++i) {
        g = parts[i]
        if (g == "*") { for (h in kind) if (kind[h] != "top") may[f, h] = 1; continue }
        may[f, g] = 1
    }
    for (i = 1; i <= n; ++i) {
        g = parts[i]
        if (g == "*" || kind[g] == "top") continue
        reach(g)
        cnt = 0
        for (h in kind) if (kind[h] != "top" && ((g, h) in may)) add[++cnt] = h
        while (cnt > 0) may[f, add[cnt--]] = 1
    }
}
function fail(text) {
    print "check-layers: " text
    failed = 1
}
BEGIN {
    while ((getline line < tablefile) > 0) {
        if (line ~ /^[[:space:]]*(#|$)/) continue
        n = split(line, w, " ")
        if (w[1] in kind) fail("the layer table has two rows for " w[1])
        kind[w[1]] = w[2]
        if (w[2] !~ /^(noqt|core|gl|gui|top)$/) fail("row " w[1] ": unknown kind " w[2])
        allow[w[1]] = ""
        for (i = 3; i <= n; ++i) allow[w[1]] = allow[w[1]] " " w[i]
    }
    for (f in kind) {
        n = split(allow[f], parts, " ")
        for (i = 1; i <= n; ++i)
            if (parts[i] != "*" && !(parts[i] in kind))
                fail("row " f " names " parts[i] ", which has no row")
    }
    while ((getline line < foldersfile) > 0) {
        built[line] = 1
        if (!(line in kind))
            fail(line " builds sources but has no row in the layer table of scripts/check-layers.sh: add one, in layer order")
    }
}
{
    # path:line:text (paths hold no colon)
    path = $0; sub(/:.*/, "", path)
    rest = substr($0, length(path) + 2)
    lineNo = rest; sub(/:.*/, "", lineNo)
    text = substr(rest, length(lineNo) + 2)
    src = folderOf(path)
    if (src == "" || !(src in kind)) next
    where = path ":" lineNo ": "
    if (match(text, /"[^"]+"/)) {
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        target = ""
        split(normalize(dirname(path) "/" inc) " " normalize(inc) " " normalize("viewer/" inc), cands, " ")
        for (i = 1; i <= 3; ++i) if (exists(cands[i])) { target = cands[i]; break }
        if (target == "") next  # generated (ui_*.h, moc) or outside the tree
        dst = folderOf(target)
        if (dst == "" || dst == src) next
        reach(src)
        if (!((src, dst) in may))
            fail(where "includes \"" inc "\" from " dst ", which " src " may not: its row allows" \
                 (allow[src] == "" ? " nothing" : allow[src]) \
                 (kind[dst] == "top" ? " (only a row naming " dst " may include it)" : " (and what those allow)"))
        next
    }
    if (!match(text, /<[^>]+>/)) next
    inc = substr(text, RSTART + 1, RLENGTH - 2)
    k = kind[src]
    isQt = inc ~ /^Q[A-Za-z]/
    isWidgets = inc ~ /^(QtWidgets|QtOpenGLWidgets|QtUiTools|QtMultimediaWidgets)\// \
        || exists(qt "/QtWidgets/" inc) || exists(qt "/QtOpenGLWidgets/" inc) \
        || exists(qt "/QtMultimediaWidgets/" inc) || exists(qt "/QtUiTools/" inc)
    isGl = inc ~ /^(GL\/|QtOpenGL\/|QOpenGL|qopengl|QtGui\/qopengl)/ || exists(qt "/QtOpenGL/" inc)
    if (k == "noqt" && isQt)
        fail(where "includes <" inc ">, but " src " includes no Qt (kind noqt)")
    else if ((k == "core" || k == "noqt") && (isWidgets || isGl))
        fail(where "includes <" inc ">, but " src " includes no Qt Widgets or OpenGL headers (kind core): move it to a GUI leaf")
    else if (k == "gl" && isWidgets)
        fail(where "includes <" inc ">, but " src " includes no Qt Widgets (kind gl)")
}
END {
    if (failed) exit 1
    print "check-layers: every folder keeps to its layer"
}
' "$work/includes" || exit 1

# The README's map of the source names every row of the table, with its kind, once, and no
# folder the table lacks: a row "| `folder` | kind | what it holds |".
if [ -f README.md ]; then
    grep -vE '^[[:space:]]*(#|$)' "$work/table" | awk '{ print $1, $2 }' | sort >"$work/rows"
    sed -n 's/^| `\([^`]*\)` | \([a-z]*\) |.*/\1 \2/p' README.md | sort >"$work/map"
    if ! cmp -s "$work/rows" "$work/map"; then
        echo "check-layers: the README's map of the source differs from the layer table (< table, > README):"
        diff "$work/rows" "$work/map" | grep '^[<>]'
        exit 1
    fi
fi
