#!/usr/bin/env bash
# A replay replays something or fails, naming why: run over no folder, a
# missing folder, an empty one, one holding only folders, and a missing
# folder after a good one, it must end non-zero; over one input it replays
# that input and the empty one, each in one of its two clocks. A target that writes its input to a file
# writes it in the folder TMPDIR names: one that names no folder stops it,
# and one that does is left as it was.
# Arguments: a replay program, and the replay program of a target that
# writes its input to a file.
set -uo pipefail
replay="$1"
writes="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

expect_failure() {
  local expected="$1"
  shift
  if "$@" > /dev/null 2> "$work/errors"; then
    echo "ended with status 0: $*"
    status=1
  elif ! grep -qF -- "$expected" "$work/errors"; then
    echo "did not say \"$expected\": $*"
    cat "$work/errors"
    status=1
  fi
}

mkdir -p "$work/empty" "$work/folders/a/b" "$work/one" "$work/tmp"
printf 'x' > "$work/one/input"
expect_failure "usage:" "$replay"
expect_failure "replay: no corpus folder: $work/missing" "$replay" "$work/missing"
expect_failure "replay: no input in the corpus: $work/empty" "$replay" "$work/empty"
expect_failure "replay: no input in the corpus: $work/folders" "$replay" "$work/folders"
expect_failure "replay: no corpus folder: $work/missing" "$replay" "$work/one" "$work/missing"
expected="replayed 2 inputs: 1 in Asia/Tokyo's clock, 1 in America/Los_Angeles's"
if ! output="$("$replay" "$work/one")" || [ "$output" != "$expected" ]; then
  echo "one input: \"$output\""
  status=1
fi

expect_failure "no temporary file" env TMPDIR="$work/missing" "$writes" "$work/one"
if ! TMPDIR="$work/tmp" "$writes" "$work/one" > /dev/null; then
  echo "did not replay with TMPDIR=$work/tmp"
  status=1
elif [ -n "$(ls -A "$work/tmp")" ]; then
  echo "left files in TMPDIR: $(ls -A "$work/tmp")"
  status=1
fi
exit "$status"
