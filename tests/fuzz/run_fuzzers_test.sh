#!/usr/bin/env bash
# Runs scripts/run-fuzzers over stand-ins for every fuzz target that record
# how they are started: each must be given a -max_len that holds its largest
# seed, or libFuzzer would try nothing longer than that seed (or 4 KiB), and
# a time and a memory limit, or a hang would go unreported for 20 minutes.
# Then over stand-ins that all fail: every one must still be started, each
# failure named, and the run must end non-zero.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tests/fuzz"
names="$(sed -n 's/^lumora_add_fuzz(\([a-z0-9_]*\) .*/\1/p' "$root/tests/fuzz/CMakeLists.txt")"

# Stand-ins that record their arguments and end with the given status.
stand_ins() {
  rm -f "$work"/*.options
  for name in $names; do
    printf '#!/bin/sh\necho "$@" > "%s/%s.options"\nexit %s\n' "$work" "$name" "$1" > "$work/tests/fuzz/fuzz_$name"
    chmod +x "$work/tests/fuzz/fuzz_$name"
  done
}

stand_ins 0
FUZZ_SECONDS=1 "$root/scripts/run-fuzzers" "$work" > /dev/null
status=0
for name in $names; do
  length="$(sed -n 's/.*-max_len=\([0-9]*\).*/\1/p' "$work/$name.options")"
  largest="$(find "$root/tests/fuzz/corpus/$name" -type f -printf '%s\n' | sort -n | tail -n 1)"
  if [ -z "$length" ]; then
    echo "$name: started without -max_len"
    status=1
  elif [ "$length" -lt "${largest:-0}" ]; then
    echo "$name: -max_len=$length is shorter than its largest seed ($largest bytes)"
    status=1
  fi
  for limit in timeout rss_limit_mb; do
    if ! grep -Eq -- "(^| )-$limit=[1-9][0-9]*( |$)" "$work/$name.options"; then
      echo "$name: started without a -$limit"
      status=1
    fi
  done
done

stand_ins 3
if FUZZ_SECONDS=1 "$root/scripts/run-fuzzers" "$work" > /dev/null 2> "$work/errors"; then
  echo "run-fuzzers ended with status 0 although every target failed"
  status=1
fi
for name in $names; do
  if [ ! -f "$work/$name.options" ]; then
    echo "$name: not started after another target failed"
    status=1
  elif ! grep -qx "  $name (exit status 3)" "$work/errors"; then
    echo "$name: its failure is not reported"
    status=1
  fi
done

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
