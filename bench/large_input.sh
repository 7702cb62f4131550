#!/usr/bin/env bash
# Feeds each interactive program about 200 MB at one prompt and prints wall time, throughput and
# peak resident memory, beside `wc -w` on the same file; the rows come from registry.json, through
# tools/bench-inputs. Run by hand: bash bench/large_input.sh
set -euo pipefail
cd "$(dirname "$0")/.."

size=${SIZE:-200000000}
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

rows=$(tools/bench-inputs)
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# body CHAR: $size copies of CHAR.
body() { head -c "$size" /dev/zero | tr '\0' "$1"; }

# timed COMMAND...: "seconds peak-kB" of one run on $work/in.
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" <"$work/in" >/dev/null
  cat "$work/time"
}

# run PROGRAM INPUT PREFIX CHAR SUFFIX: PREFIX, then the body, then SUFFIX; one row of figures.
# "vs wc" is wc's time over the program's: 1 or more means the program scans at least as fast.
run() {
  local program=$1 input=$2
  { printf '%b' "$3"; body "$4"; printf '%b' "$5"; } >"$work/in"
  local bytes; bytes=$(stat -c %s "$work/in")
  read -r seconds kb < <(timed "build/bench/$program")
  read -r wc_seconds _ < <(timed wc -w)
  awk -v l="$program: $input" -v s="$seconds" -v w="$wc_seconds" -v b="$bytes" -v k="$kb" '
    function rate(t) { return t > 0 ? b / 1e6 / t : 0 }
    BEGIN { printf "%-52s %6.2f s %7.1f MB/s %9d kB   wc -w %7.1f MB/s   vs wc %5.2f\n",
                   l, s, rate(s), k, rate(w), (s > 0 ? w / s : 0) }'
}

: >"$work/in"
# The first reading program, on nothing to read, is what the rows' memory is measured against.
first=${rows%%|*}
read -r _ baseline < <(timed "build/bench/$first")
echo "baseline peak memory, $first on empty input: $baseline kB"
while IFS='|' read -r program input prefix char suffix; do
  run "$program" "$input" "$prefix" "$char" "$suffix"
done <<<"$rows"
