#!/usr/bin/env bash
# Builds the organiser and starts it in its own data folder, my-kelm/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
data="${1:-my-kelm}"
mkdir -p "$data"
cd "$data"
exec "$OLDPWD/build/kelm" -D .
