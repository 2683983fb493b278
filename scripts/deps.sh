#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing need, and any named
# on the command line, when they are missing; says which it checks first.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libvterm-dev libtomlplusplus-dev libical-dev
          libcli11-dev libsqlite3-dev scdoc "$@")
echo "Debian packages needed: ${packages[*]}"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
else
  echo "All installed."
fi
