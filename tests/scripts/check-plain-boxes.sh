#!/bin/sh
# Message boxes and text prompts are built one way, by viewer/Widgets/PlainMessageBox, which
# shows every text in them as plain text. QMessageBox's static functions, a QMessageBox made
# directly and QInputDialog's static prompts decide the format by the text itself: a file
# name holding "<img src=...>" would be shown as rich text and its image opened.
# Usage: check-plain-boxes.sh SOURCE_FOLDER...
set -u
found=$(grep -rnE \
    -e '\bQMessageBox::(information|warning|critical|question|about|aboutQt)[[:space:]]*\(' \
    -e '(^|[^A-Za-z_])QMessageBox([[:space:]]*\(|[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*[({;])' \
    -e '\bnew[[:space:]]+QMessageBox\b' \
    -e '\bQInputDialog::get[A-Za-z]*[[:space:]]*\(' \
    --include='*.cpp' --include='*.h' "$@" | grep -v 'Widgets/PlainMessageBox\.\(h\|cpp\):')
if [ -n "$found" ]; then
    echo "$found"
    echo "FAIL: build message boxes and prompts with PlainMessageBox / askPlainText (viewer/Widgets/PlainMessageBox.h)"
    exit 1
fi
echo "every message box in $* is a PlainMessageBox"
