#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# Does nothing when all of them are present. Uses sudo when not run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt-get waits for the dpkg lock itself (DPkg::Lock::Timeout) but not for
# the package lists lock of "update": retry that while another package
# manager holds it, for up to ten minutes as well.
waited=0
until out=$($sudo apt-get update -q -o DPkg::Lock::Timeout=600 2>&1); do
  if ! grep -q "Could not get lock" <<<"$out" || ((waited >= 600)); then
    echo "$out" >&2
    exit 1
  fi
  ((waited == 0)) && echo "Waiting for another package manager to release its lock..."
  sleep 5
  waited=$((waited + 5))
done
echo "$out"
$sudo apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
