#!/bin/sh
# Qt's QTRY_ macros fail no GoogleTest test: on a timeout they return from the test, which
# then passes without its remaining checks. Tests wait with support/WaitFor.h instead.
# Usage: check-no-qt-try.sh TESTS_FOLDER
set -u
# A line kept for a reported failure carries "qtry-kept" on the line above it.
found=$(grep -rnE -B1 '\bQTRY_[A-Z_]+' --include='*.cpp' --include='*.h' "$1" | grep -v -- '--$' \
    | awk '/qtry-kept/ { skip = 1; next } { if (!skip && $0 ~ /QTRY_/) print; skip = 0 }')
if [ -n "$found" ]; then
    echo "$found"
    echo "FAIL: Qt's QTRY_ macros fail no gtest test; wait with VX_EXPECT_WITHIN/VX_ASSERT_WITHIN (support/WaitFor.h)"
    exit 1
fi
echo "no QTRY_ in $1"
