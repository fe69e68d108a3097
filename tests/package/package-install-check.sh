#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package as a user would, checks that the system then finds Pendulix where
# people look for a metronome (apropos, through man-db's index; appstreamcli search, through
# the AppStream pool; the desktop entry and the icon in their places), and removes it again,
# leaving the system as it was. Needs root; with another copy of pendulix installed it leaves
# that alone and skips.
#   package-install-check.sh FOLDER    the folder that holds pendulix_<version>_<arch>.deb
set -euo pipefail
readonly skip=77
package=$(echo "$1"/pendulix_*.deb)
[[ -f "$package" ]] || { echo "no package in $1: run package_build first"; exit 1; }
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing a package needs root"
  exit $skip
fi
if [[ $(dpkg-query -W -f='${Status}' pendulix 2>/dev/null || true) != "" ]]; then
  echo "skipped: a pendulix package is on this system already; remove it to run this check"
  exit $skip
fi

# apt waits for another package manager that holds the lock instead of failing at once, and
# installs nothing but the package: its dependencies are installed for building it.
apt_get=(apt-get -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends)
remove() {
  "${apt_get[@]}" purge pendulix >/dev/null || echo "could not remove pendulix: dpkg --purge it"
  # man-db's trigger adds pages to its index but leaves removed ones to its daily run; the
  # AppStream cache is made anew as a package manager's hook would.
  mandb -q || true
  appstreamcli refresh-cache --force >/dev/null 2>&1 || true
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install "$(realpath "$package")" >/dev/null

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# man-db's trigger brought its index up to date as the package was installed.
apropos metronome | grep -q '^pendulix (1) ' || fail "apropos metronome does not find pendulix(1): $(apropos metronome 2>&1)"
man -w pendulix >/dev/null || fail "man pendulix finds no page"
appstreamcli refresh-cache --force >/dev/null 2>&1 || true
found=$(appstreamcli search metronome 2>&1 || true)
grep -q 'Identifier: org.pendulix.pendulix ' <<<"$found" || fail "appstreamcli search metronome does not find Pendulix: $found"
[[ -x /usr/bin/pendulix ]] || fail "no /usr/bin/pendulix"
[[ -f /usr/share/applications/org.pendulix.pendulix.desktop ]] || fail "no desktop entry"
[[ -f /usr/share/icons/hicolor/scalable/apps/pendulix.svg ]] || fail "no scalable icon"
pendulix --version | head -1 | grep -q '^pendulix ' || fail "pendulix --version: $(pendulix --version 2>&1)"
# The package marks the copy installed: root's settings, too, go to root's own folder, never
# beside /usr/bin/pendulix.
[[ -f /usr/share/pendulix/installed ]] || fail "no /usr/share/pendulix/installed"
home=$(mktemp -d)
settings=$(HOME="$home" XDG_CONFIG_HOME='' pendulix --help | grep -A1 '^Settings file:' || true)
grep -qF "$home/.config/pendulix/pendulix.ini" <<<"$settings" ||
  fail "the installed copy does not keep root's settings in $home/.config: $settings"
rm -rf "$home"

if ((failures > 0)); then
  exit 1
fi
echo "apropos metronome and appstreamcli search metronome find Pendulix"
