#!/usr/bin/env bash
# The converter stands on the point cache and the LAS layer alone: it holds no symbol of the
# viewer's application state, loads no keychain or D-Bus library, and makes none of the
# viewer's folders (its cache above all) when it runs.
# Usage: check_no_application_state.sh <Cindrel program> <cindrel_core library>
set -u
program=$1
library=$2
failed=0

for file in "$program" "$library"; do
  if symbols=$(nm -C "$file" | grep -E "ViewerState|\bappstate\b"); then
    echo "$file holds application state:"
    echo "$symbols" | head -5
    failed=1
  fi
done
if libraries=$(ldd "$program" | grep -Ei "keychain|dbus"); then
  echo "$program loads:"
  echo "$libraries"
  failed=1
fi

# A run with a home of its own: a conversion leaves the home as it was, with only its output
# beside the input.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/work"
printf '1 2 3\n4 5 6\n7 8 9\n' > "$home/work/a.txt"
HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  "$program" -i "$home/work/a.txt" -o "$home/work/out.txt" > /dev/null 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "the conversion in the scratch home ended with exit code $status"
  failed=1
fi
made=$(cd "$home" && find . -mindepth 1 ! -path "./work" ! -path "./work/a.txt" ! -path "./work/out.txt" | sort)
if [ -n "$made" ]; then
  echo "the converter made in its home:"
  echo "$made"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "no application state, no keychain or D-Bus, no folders made"
exit "$failed"
