#!/usr/bin/env bash
# The main job: build the tool and convert the committed UCS-2BE sample to
# Big5-HKSCS:2008, showing input and output as hex so a person can check it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh demo
if ! build_output=$(cmake --workflow --preset demo 2>&1); then
  echo "$build_output" >&2
  exit 1
fi

sample=samples/hello.ucs2be
out=build/demo/hello.big5hkscs
build/demo/cli/icvconv -f UCS-2BE -t BIG5-HKSCS2008 -o "$out" "$sample"
echo "UCS-2BE input ($sample):"
xxd -g2 "$sample"
echo "Big5-HKSCS:2008 output ($out):"
xxd -g1 "$out"
echo "The output read back as text (decoded by our own BIG5-HKSCS2008%UTF-8 module):"
build/demo/cli/icvconv -f BIG5-HKSCS2008 -t UTF-8 "$out"
if cmp -s "$out" samples/hello.big5hkscs; then
  echo "matches samples/hello.big5hkscs"
else
  echo "DIFFERS from samples/hello.big5hkscs" >&2
  exit 1
fi
