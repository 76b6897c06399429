#!/usr/bin/env bash
# Runs scripts/run-fuzzers over stand-ins for every fuzz target that record
# how they are started: each must be given a -max_len that holds its largest
# seed, or libFuzzer would try nothing longer than that seed (or 4 KiB), and
# a time and a memory limit, or a hang would go unreported for 20 minutes;
# each runs once in the caller's clock and once in one with daylight saving,
# for a time of its own (0 would be no limit). Then over stand-ins that all
# fail: every one must still be started, each failure named, and the run
# must end non-zero. A run whose locale is not on the machine starts nothing
# and fails, naming the locale.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tests/fuzz"
names="$(sed -n 's/^lumora_add_fuzz(\([a-z0-9_]*\) .*/\1/p' "$root/tests/fuzz/CMakeLists.txt")"
# A locale every machine has, whatever the caller's own variables name.
export LC_ALL=C
export TZ=Asia/Tokyo
daylight_saving=America/Los_Angeles

# Stand-ins that record their clock and arguments, a line a start, and end
# with the given status.
stand_ins() {
  rm -f "$work"/*.options
  for name in $names; do
    printf '#!/bin/sh\necho "TZ=$TZ $*" >> "%s/%s.options"\nexit %s\n' "$work" "$name" "$1" \
      > "$work/tests/fuzz/fuzz_$name"
    chmod +x "$work/tests/fuzz/fuzz_$name"
  done
}

stand_ins 0
FUZZ_SECONDS=1 "$root/scripts/run-fuzzers" "$work" > /dev/null
status=0
for name in $names; do
  largest="$(find "$root/tests/fuzz/corpus/$name" -type f -printf '%s\n' | sort -n | tail -n 1)"
  # Two starts, one in each clock; each with a -max_len that holds the
  # largest seed, and each limit a number above 0.
  faults="$(awk -v largest="${largest:-0}" -v name="$name" -v clocks="TZ=$TZ TZ=$daylight_saving" '
    {
      started[$1]++
      for (i = 2; i <= NF; ++i)
        if (split($i, pair, "=") == 2 && pair[2] ~ /^[1-9][0-9]*$/)
          given[pair[1]] = pair[2]
      if (!("-max_len" in given))
        print name ": started without -max_len: " $0
      else if (given["-max_len"] + 0 < largest + 0)
        print name ": -max_len=" given["-max_len"] " is shorter than its largest seed (" largest " bytes)"
      split("-max_total_time -timeout -rss_limit_mb", limits, " ")
      for (l in limits)
        if (!(limits[l] in given))
          print name ": started without a " limits[l] ": " $0
      delete given
    }
    END {
      split(clocks, wanted, " ")
      for (c in wanted)
        if (started[wanted[c]] != 1)
          print name ": started " started[wanted[c]] + 0 " times in " wanted[c] ", not once"
      if (NR != 2)
        print name ": started " NR " times, not twice"
    }' "$work/$name.options")"
  if [ -n "$faults" ]; then
    echo "$faults"
    status=1
  fi
done

stand_ins 3
if FUZZ_SECONDS=1 "$root/scripts/run-fuzzers" "$work" > /dev/null 2> "$work/errors"; then
  echo "run-fuzzers ended with status 0 although every target failed"
  status=1
fi
for name in $names; do
  if [ "$(wc -l < "$work/$name.options" 2> /dev/null)" != 2 ]; then
    echo "$name: not started twice after another target failed"
    status=1
  elif ! grep -qx "  $name (exit status 3)" "$work/errors" \
    || ! grep -qxF "  $name in $daylight_saving's clock (exit status 3)" "$work/errors"; then
    echo "$name: its failures are not both reported"
    status=1
  fi
done

# A locale the environment names that the machine lacks: the targets would
# fuzz in the C locale.
stand_ins 0
if LC_ALL=xx_XX.UTF-8 FUZZ_SECONDS=1 "$root/scripts/run-fuzzers" "$work" > /dev/null 2> "$work/errors"; then
  echo "run-fuzzers ended with status 0 in a locale that is not on the machine"
  status=1
elif ! grep -qF "LC_ALL=xx_XX.UTF-8" "$work/errors"; then
  echo "run-fuzzers did not name the missing locale:"
  cat "$work/errors"
  status=1
fi
if [ -n "$(find "$work" -maxdepth 1 -name '*.options')" ]; then
  echo "run-fuzzers started targets in a locale that is not on the machine"
  status=1
fi

# Nothing to run is no success: a missing or empty build folder, a target
# that cannot be run and one that is a dangling symbolic link fail the run
# and are named.
expect_named_failure() {
  if FUZZ_SECONDS=1 "$root/scripts/run-fuzzers" "$1" > /dev/null 2> "$work/errors"; then
    echo "run-fuzzers ended with status 0 over $1: $2 should have failed it"
    status=1
  elif ! grep -qxF "  $2" "$work/errors"; then
    echo "run-fuzzers did not name: $2"
    status=1
  fi
}
mkdir -p "$work/empty"
for folder in "$work/missing" "$work/empty"; do
  expect_named_failure "$folder" "no fuzz target in $folder/tests/fuzz"
done
stand_ins 0
first="$(echo "$names" | head -n 1)"
chmod -x "$work/tests/fuzz/fuzz_$first"
expect_named_failure "$work" "$first (cannot be run)"
stand_ins 0
ln -sf "$work/gone" "$work/tests/fuzz/fuzz_$first"
expect_named_failure "$work" "$first (a dangling symbolic link)"
exit "$status"
