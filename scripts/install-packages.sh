#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet.
# Does nothing (and needs no network) when all of them are present.
#
# usage: scripts/install-packages.sh package...
set -euo pipefail

missing=()
for package in "$@"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  echo "Debian packages present: $*"
  exit 0
fi

as_root=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
echo "installing Debian packages: ${missing[*]}"
# Another apt-get or dpkg at work (an unattended upgrade, a second build
# installing its packages) holds the lock: wait for it rather than fail.
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
