#!/bin/sh
# The name-conversion check on a small tree of its own: it passes a clean tree, and on a
# broken one it fails naming each file and line and LocalPath.
# Usage: check-name-conversion-test.sh CHECK_SCRIPT
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

. "$(dirname "$0")/check-cases.sh"
put viewer/Common/LocalPath.cpp 'QByteArray toBytes(const QString& n) { return QFile::encodeName(n); }'
put viewer/Markers/Text.cpp '// QFile::encodeName would lose the bytes
const QByteArray text = message.toUtf8();
const QString why = QString::fromLocal8Bit(std::strerror(errno));
const QString read = QString::fromUtf8(file.readAll());
const QByteArray bytes = LocalPath::toBytes(path);'

if ! sh "$check" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a clean tree is refused"
    sed 's/^/  | /' "$tree/out"
    failures=$((failures + 1))
fi

put cindrel/Run.cpp 'int f() {
    LasReader r(QFile::encodeName(path).toStdString());
    const QString name = QFile::decodeName(bytes);
    const QByteArray name = m_fileName.toLocal8Bit();
    const QString given = QString::fromLocal8Bit(argv[1]);
    GDALOpen(rasterPath().toUtf8().constData(), GA_ReadOnly);
    const QString folder = QString::fromUtf8(folderPath.c_str());
    if (QFileInfo::exists(raster)) return 1;
}'
if sh "$check" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a broken tree passes"
    failures=$((failures + 1))
fi
expect "encodeName" "cindrel/Run.cpp:2: a file name converted outside LocalPath"
expect "decodeName" "cindrel/Run.cpp:3:"
expect "a member name to 8-bit" "cindrel/Run.cpp:4:"
expect "an argument" "cindrel/Run.cpp:5:"
expect "a path to UTF-8" "cindrel/Run.cpp:6:"
expect "a path from UTF-8" "cindrel/Run.cpp:7:"
expect "a look at a name" "cindrel/Run.cpp:8:"
expect "the one place" "viewer/Common/LocalPath.h"
if grep -qE "Markers/Text.cpp|Common/LocalPath.cpp" "$tree/out"; then
    echo "FAIL: texts that are no names, or LocalPath itself, are named"
    sed 's/^/  | /' "$tree/out"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "the name-conversion check holds its cases"
[ "$failures" -eq 0 ]
