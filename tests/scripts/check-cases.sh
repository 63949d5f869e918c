# The helpers of a source check's own cases, sourced by each check's test script: `put`
# writes a file of the small tree `$tree`, `expect` counts a case whose line the last run's
# output ($tree/out) lacks in `failures`.
failures=0
put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/$1"; }
expect() { # expect WHAT TEXT: the last run's output holds TEXT
    if ! grep -qF -- "$2" "$tree/out"; then
        echo "FAIL: $1: no line with: $2"
        sed 's/^/  | /' "$tree/out"
        failures=$((failures + 1))
    fi
}
