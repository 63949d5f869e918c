#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt (or in the list named
# as the argument, e.g. scripts/fuzz-packages.txt) that are not installed yet. Idempotent,
# and quick when everything is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/debian-packages.txt}
mapfile -t lines < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')
wanted=()
optional=()
for l in "${lines[@]}"; do
  case "$l" in
    *:*) command -v "${l#*:}" >/dev/null 2>&1 || optional+=("${l%%:*}") ;;
    *) wanted+=("$l") ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ${#optional[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -qq --no-install-recommends "${optional[@]}" \
    || echo "install-deps: could not install ${optional[*]}; the tests that need them will skip"
fi
