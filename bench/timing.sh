# The timing helpers of the benchmarks, sourced after `work` is set. A
# loaded machine slows some runs many times over, so commands are timed in
# interleaved rounds, each ratio taken within one round, and a figure given
# as the median of the rounds with their range.
now() { date +%s.%N; }
ratio() { awk -v f="$1" -v s="$2" 'BEGIN { printf "%.2f", (s > 0 ? f / s : 0) }'; }

# took COMMAND...: the wall-clock seconds of one run, its output in $work/out.
took() {
  local start=$EPOCHREALTIME
  "$@" >"$work/out" </dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.5f\n", b - a }'
}

# rounds N NAME...: N rounds, each running every NAME (a shell function)
# once, in turn; the seconds of each run go to $work/NAME.times, a line a
# round.
rounds() {
  local n=$1 r name
  shift
  for name in "$@"; do : >"$work/$name.times"; done
  for ((r = 0; r < n; r++)); do
    for name in "$@"; do took "$name" >>"$work/$name.times"; done
  done
}

# spread FILE: the median of the numbers in FILE, one a line, and their
# range: "0.0123 [0.0110-0.0150]".
spread() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f [%.4f-%.4f]", m, v[1], v[NR] }'
}

# median NAME: the median and range of NAME's seconds.
median() { spread "$work/$1.times"; }

# against A B: the ratio of A's seconds to B's within each round, as a
# median and range: "0.85 [0.70-1.02]".
against() {
  paste "$work/$1.times" "$work/$2.times" | awk '{ printf "%.6f\n", ($2 > 0 ? $1 / $2 : 0) }' >"$work/ratio.times"
  sort -g "$work/ratio.times" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f [%.2f-%.2f]", m, v[1], v[NR] }'
}
