#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Kelm's Debian package as a distribution would (dynamic, no tests,
# prefix /usr; in build-package/, or BUILD_DIR), installs it into a scratch
# root with a dpkg database of its own (dpkg --root: the machine's own
# database is neither read nor written, which the script checks), runs the
# programs from there against the machine's libraries: kelm --version, kelm
# add and kelm agenda, and the organiser in tmux up to its introduction and
# its help; then removes the package and checks that the scratch root holds
# nothing but the empty database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh dpkg-dev tmux
build="${BUILD_DIR:-build-package}"
echo "=== building the package in $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_STATIC=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/kelm_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/kelm_*.deb)
echo "Built $deb:"
dpkg-deb --field "$deb" Package Version Depends

scratch=$(mktemp -d)
socket="$scratch/tmux.socket"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

root="$scratch/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
machine_status=$(md5sum /var/lib/dpkg/status 2>/dev/null || true)
# The scratch database knows none of the machine's packages: the libraries
# the package depends on are the machine's, so its dependencies are forced.
dpkg_args=(--root="$root" --log="$scratch/dpkg.log" --force-depends)
[ "$(id -u)" -eq 0 ] || dpkg_args+=(--force-not-root)
echo "=== installing into a scratch root"
dpkg "${dpkg_args[@]}" --install "$deb"
[ "$(dpkg-query --admindir="$admin" -W -f='${Status}' kelm)" = "install ok installed" ] ||
  fail "kelm is not installed in the scratch root"

kelm="$root/usr/bin/kelm"
data="$scratch/data"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$HOME"
"$kelm" --version | grep -q '^kelm [0-9]' || fail "kelm --version"
"$root/usr/bin/kelm-config" --version | grep -q '^kelm-config [0-9]' || fail "kelm-config --version"
KELM_NOW=2026-12-22T09:00:00 "$kelm" -D "$data" add 2026-12-22 3pm Dentist
"$kelm" -D "$data" agenda --date 2026-12-22 | tee "$scratch/agenda"
grep -q 'Dentist' "$scratch/agenda" || fail "kelm agenda does not show the item added"
[ -s "$root/usr/share/man/man1/kelm.1" ] && [ -s "$root/usr/share/man/man1/kelm-config.1" ] &&
  [ -s "$root/usr/share/man/man5/kelm.toml.5" ] || fail "a manual page is missing"
[ -s "$root/usr/share/doc/kelm/README.md" ] && [ -s "$root/usr/share/doc/kelm/LICENSE" ] || fail "docs missing"

echo "=== the organiser in tmux"
screen() { tmux -S "$socket" capture-pane -p -t kelm 2>/dev/null || true; }
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  screen
  fail "the organiser did not show \"$1\""
}
keys() { tmux -S "$socket" send-keys -t kelm "$@"; }
tmux -S "$socket" new-session -d -s kelm -x 80 -y 25 \
  "env TERM=xterm-256color '$kelm' -D '$data'; echo \"kelm ended: \$?\"; sleep 30"
wait_for "Press RETURN."
keys Enter
wait_for "Enter Today's Date"
keys 3/15/85 Enter
wait_for "Press I for introduction"
keys i
wait_for "Welcome to Kelm, your organiser."
keys Escape
wait_for "Select Function 1 thru 4"
keys F10
wait_for "THE FUNCTION MENU"
keys Escape
wait_for "Select Function 1 thru 4"
keys Escape
wait_for "kelm ended: 0"
tmux -S "$socket" kill-server

echo "=== removing the package"
dpkg "${dpkg_args[@]}" --purge kelm
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$admin" \
  -not -path "$admin/*")
[ -z "$left" ] || fail "left in the scratch root after removal: $left"
if ls "$admin/info" | grep -q '^kelm\.'; then fail "the scratch database still lists kelm's files"; fi
[ "$(md5sum /var/lib/dpkg/status 2>/dev/null || true)" = "$machine_status" ] ||
  fail "the machine's own package database changed"
echo "package-test: installed, ran and removed cleanly"
