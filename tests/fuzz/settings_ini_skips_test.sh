#!/usr/bin/env bash
# The settings target says each input whose QSettings reading it could not
# compare, with why, and counts them as it ends: over a file QSettings ends
# its process on and one it reads, and over a file whose reading gives no
# answer in the time allowed (here a millisecond).
# Arguments: the settings target's replay program and its seed folder.
set -uo pipefail
replay="$1"
seeds="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# Runs the replay over the named seeds; its messages go to $work/said.
replay_seeds() {
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds"
  for seed in "$@"; do
    cp "$seeds/$seed" "$work/seeds/"
  done
  if ! "$replay" "$work/seeds" > /dev/null 2> "$work/said"; then
    echo "the replay failed over $*:"
    cat "$work/said"
    status=1
  fi
}

expect_said() {
  if ! grep -qF -- "$1" "$work/said"; then
    echo "did not say \"$1\":"
    cat "$work/said"
    status=1
  fi
}

replay_seeds a-picture-qsettings-cannot-make hand-written
expect_said "settings_ini: an input not compared with QSettings (1 of "
expect_said "QSettings' process ended by signal"
expect_said "settings_ini: 1 inputs compared with QSettings, 1 not"

LUMORA_QSETTINGS_MS=1 replay_seeds hand-written
expect_said "settings_ini: an input not compared with QSettings (1 of 1 so far): QSettings gave no answer in 1 ms"
expect_said "settings_ini: 0 inputs compared with QSettings, 1 not"
exit "$status"
