#!/usr/bin/env bash
# The test command's virtual display: displays started together each get one of their own, the
# command's exit code is the launcher's, the server takes many short clients at once without a
# refusal (it does not reset between them), a second screen runs the command beside the first
# (its own size, DISPLAY naming it), and a launcher ended by a signal leaves neither its
# command nor its server behind.
# Usage: with-display-test.sh LAUNCHER
set -u
launcher=$1
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
    echo "Xvfb or xprop is not installed: nothing to test"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Four displays at once, each held until all four have started (however long a busy machine
# takes to start them): a display given up before the last starts could be handed out again.
for i in 1 2 3 4; do
    "$launcher" -s 640x480x24 sh -c 'xprop -root >/dev/null; echo "$DISPLAY" >"$1.part" && mv "$1.part" "$1"
        for k in $(seq 600); do [ "$(ls "$2" | grep -c "^d.$")" -ge 4 ] && exit 0; sleep 0.1; done' \
        sh "$work/d$i" "$work" &
done
wait
numbers=$(cat "$work"/d? | sort -u | wc -l)
[ "$numbers" -eq 4 ] || fail "four displays started together: $(cat "$work"/d? | tr '\n' ' ')"

"$launcher" sh -c 'exit 7'
status=$?
[ "$status" -eq 7 ] || fail "the command's exit code 7 came back as $status"

# Two X screens, the command on the second: DISPLAY names it and it has its own size.
said=$("$launcher" -s 800x600x24 -s 640x480x24 -n 1 sh -c 'echo "$DISPLAY $(xwininfo -root | sed -n "s/.*Width: //p")"')
case "$said" in
    :*.1\ 640) ;;
    *) fail "the command on the second screen of 640 x 480 saw: $said" ;;
esac
"$launcher" -s 800x600x24 -n 1 true 2>/dev/null && fail "-n 1 with one screen was taken"

# Eight clients connecting 60 times each: a server that resets when its last client leaves
# refuses some of them.
cat >"$work/clients.sh" <<'EOF'
for j in 1 2 3 4 5 6 7 8; do
    (for i in $(seq 60); do xprop -root >/dev/null 2>&1 || echo refused; done) &
done | grep -c refused
wait
EOF
refused=$("$launcher" bash "$work/clients.sh")
[ "$refused" = "0" ] || fail "$refused of 480 connections were refused"

# Ended by a signal: the command and the server go with it.
"$launcher" sh -c 'echo $$ >"$1"; echo "$DISPLAY" >"$2"; exec sleep 60' sh "$work/pid" "$work/display" &
launched=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(cat "$work/display")
server=$(pgrep -P "$launched" -x Xvfb)
[ -n "$server" ] || fail "no server for the display $display"
sleep_pid=$(cat "$work/pid")
kill -TERM "$launched"
wait "$launched"
for i in $(seq 50); do
    kill -0 "$sleep_pid" 2>/dev/null || { [ -n "$server" ] && kill -0 "$server" 2>/dev/null; } || break
    sleep 0.1
done
kill -0 "$sleep_pid" 2>/dev/null && fail "the command outlived its launcher"
[ -n "$server" ] && kill -0 "$server" 2>/dev/null && fail "the server of $display outlived its launcher"

[ "$failures" -eq 0 ] && echo "with-display: all cases pass"
exit "$failures"
