# The source checks' case tests share these, sourced after setting `tree` (a temporary folder
# the test owns): put FILE TEXT writes TEXT as FILE under the tree; expect WHAT TEXT counts a
# failure, and shows the check's output, when the last run's output ($tree/out) lacks TEXT.
failures=0
put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/$1"; }
expect() {
    if ! grep -qF -- "$2" "$tree/out"; then
        echo "FAIL: $1: no line with: $2"
        sed 's/^/  | /' "$tree/out"
        failures=$((failures + 1))
    fi
}
