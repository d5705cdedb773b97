# The timing helpers of the benchmarks, sourced after `work` is set.
now() { date +%s.%N; }
# Best wall-clock time of five runs of a command, in seconds.
best() {
  local least= start took
  for _ in 1 2 3 4 5; do
    start=$(now)
    "$@" >"$work/out" </dev/null
    took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$least" ] || awk -v t="$took" -v l="$least" 'BEGIN { exit !(t < l) }'; then least=$took; fi
  done
  echo "$least"
}
ratio() { awk -v f="$1" -v s="$2" 'BEGIN { printf "%.2f", (s > 0 ? f / s : 0) }'; }
