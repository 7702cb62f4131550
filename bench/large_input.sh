#!/usr/bin/env bash
# Feeds each interactive program about 200 MB at one prompt and prints wall time, throughput and
# peak resident memory, beside `wc -w` on the same file. Run by hand: bash bench/large_input.sh
set -euo pipefail
cd "$(dirname "$0")/.."

size=${SIZE:-200000000}
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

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
read -r _ baseline < <(timed build/bench/marklevel)
echo "baseline peak memory, marklevel on empty input: $baseline kB"
for program in marklevel markjoin; do
  run $program "whitespace before the first value" "" " " "Sample 101 Physics 85.5 90 70\n"
  run $program "long word at the name prompt" "" "x" " 101 Physics 85.5 90 70\n"
  run $program "digits at the ID prompt" "Sample " "7" " Physics 85.5 90 70\n"
  run $program "digits at a points prompt" "Sample 101 Physics " "7" " 90 70\n"
done
run shortlist "whitespace before the first value" "" " " "Sample 101 42.5 38 17.25 9 3.5\n"
run shortlist "long word at the name prompt" "" "x" " 101 42.5 38 17.25 9 3.5\n"
run shortlist "digits at the reference prompt" "Sample " "7" " 42.5 38 17.25 9 3.5\n"
run shortlist "digits at a points prompt" "Sample 101 " "7" " 38 17.25 9 3.5\n"
run askrect "whitespace before the first value" "" " " "5 3\n"
run askrect "word at the length prompt (the read stops at once)" "" "x" " 3\n"
run askrect "digits at the length prompt" "" "7" " 3\n"
