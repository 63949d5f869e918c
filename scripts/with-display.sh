#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb), and ends the display with it.
#
#   with-display.sh [-s WIDTHxHEIGHTxDEPTH]... [-n SCREEN] command [arguments...]
#
# Each -s adds an X screen of its own (screen 0, 1, ...: separate screens, each starting at
# 0, 0); -n names the screen the command runs on (DISPLAY=:N.SCREEN), 0 unless said.
#
# The server chooses a free display number itself (-displayfd) and holds it by its lock file
# as it starts, so displays started together never race for a number as xvfb-run -a does. It
# does not reset when its last client leaves (-noreset): a resetting server refuses the
# clients that connect while it resets, and a test that connects just then fails. The
# command's exit code is this script's; a signal that ends the script ends the command and
# the server too.
set -euo pipefail
screens=()
on=0
while [ "${1:-}" = "-s" ] || [ "${1:-}" = "-n" ]; do
  [ $# -ge 2 ] || { echo "with-display: $1 needs a value (-s 1280x1024x24, -n 1)" >&2; exit 2; }
  if [ "$1" = "-s" ]; then screens+=("$2"); else on=$2; fi
  shift 2
done
[ ${#screens[@]} -gt 0 ] || screens=(1280x1024x24)
if ! [[ "$on" =~ ^[0-9]+$ ]] || [ "$on" -ge ${#screens[@]} ]; then
  echo "with-display: -n $on names no screen of the ${#screens[@]} made" >&2
  exit 2
fi
if [ $# -eq 0 ]; then
  echo "usage: with-display.sh [-s WIDTHxHEIGHTxDEPTH]... [-n SCREEN] command [arguments...]" >&2
  exit 2
fi
screenArgs=()
for i in "${!screens[@]}"; do screenArgs+=(-screen "$i" "${screens[$i]}"); done
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-display: Xvfb is not installed (Debian package xvfb)" >&2
  exit 127
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vx-display.XXXXXX")
server=""
child=""
finish() {
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The server writes its display number into the pipe once it accepts clients.
mkfifo "$work/number"
Xvfb -displayfd 3 -noreset -nolisten tcp "${screenArgs[@]}" 3>"$work/number" 2>"$work/server.log" </dev/null &
server=$!
number=""
read -r -t 60 number <"$work/number" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "with-display: the virtual display did not start:" >&2
  cat "$work/server.log" >&2 || true
  exit 1
fi

# In the background so that a signal reaches the trap at once; stdin stays the caller's.
display=":$number"
[ "$on" -eq 0 ] || display=":$number.$on"
DISPLAY="$display" "$@" <&0 &
child=$!
status=0
wait "$child" || status=$?
child=""
exit "$status"
