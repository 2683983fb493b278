#!/usr/bin/env bash
# Builds the organiser (Release) and measures it beside calcurse and abook in a
# pseudo-terminal; prints one table. Options are passed on to bench.py
# (for example --keys 50, --idle 10, --only kelm, --no-heavy).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
peers=()
for p in calcurse abook; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || peers+=("$p")
done
if [ ${#peers[@]} -gt 0 ]; then
  echo "Installing: ${peers[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${peers[@]}"
fi
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelm >/dev/null
exec python3 bench/bench.py --kelm "$build/kelm" "$@"
