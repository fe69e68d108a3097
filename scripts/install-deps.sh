#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building (and, with "test", testing; with "bench", the
# benchmarks; with "windows", the Windows build) needs, only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(g++ cmake make pkg-config
  libsdl2-dev libx11-dev libfluidsynth-dev librtmidi-dev libasound2-dev libpulse-dev libpipewire-0.3-dev libfreetype-dev libfontconfig-dev libpng-dev
  fonts-dejavu-core timgm6mb-soundfont
  ableton-link-dev libasio-dev)
if [[ "${1:-}" == "test" || "${1:-}" == "bench" ]]; then
  # openbox: a real window manager for the window's tests; dpkg-dev: the Debian package's
  # computed dependencies (dpkg-shlibdeps) and its hardening flags (dpkg-buildflags);
  # desktop-file-utils and appstream: the validators of the installed desktop entry and
  # AppStream description; lintian: Debian's judge of the package; man-db: apropos, which finds
  # the installed manual page; librsvg2-bin: the scalable icon drawn as a desktop draws it.
  # The Link tests run their peers in a network namespace of their own (iproute2's ip netns),
  # with a firewall in one of them (nftables): LinkHut, Link's reference peer, which needs a
  # JACK server (jackd1's, whose libjack0 FluidSynth already brings: jackd2's library would
  # replace it and take librtmidi-dev with it); a peer of announcements alone, a Python script.
  # The sound is heard through both servers users have: PulseAudio, and PipeWire as Debian 12's
  # desktop runs it (its session manager and its PulseAudio service, on a D-Bus session bus of
  # their own: dbus's daemon).
  packages+=(libgtest-dev xvfb xdotool imagemagick x11-utils pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus
    openbox dpkg-dev desktop-file-utils appstream lintian man-db librsvg2-bin
    iproute2 nftables ableton-link-utils jackd1 python3)
fi
# The Windows build: the cross compiler, wine to run its tests and the program under, and
# GoogleTest's sources for its tests. (The soundfont its drum kit comes from is fetched by
# scripts/build-windows.sh, not installed.)
if [[ "${1:-}" == "test" || "${1:-}" == "windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev)
fi
# What the benchmark watches the lamp on the screen with (the X server's DAMAGE extension).
if [[ "${1:-}" == "bench" ]]; then
  packages+=(libxdamage-dev)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
