#!/usr/bin/env bash
# Runs VESKAN, its peers and the floor (bench/floor.c: only the system calls any tool must
# make) side by side on a generated corpus and writes the tables to docs/benchmarks.md and a
# chart of the targets beside them to docs/benchmarks.svg: each VESKAN row against its peer
# and the floor, on all processors and on one (all three held to the first by taskset), its
# processor time and peak memory; VESKAN on 2, 4 and 8 processors; cost against input size;
# peak memory on the largest inputs. Needs hyperfine, GNU time (/usr/bin/time), taskset, a C
# compiler (cc) and python3 (for the processor list and the report); uses the release build.
#
#   bench/run.sh                     everything, about 10 minutes on 15 cores
#   BENCH_BASE=REV bench/run.sh      also the release build of git revision REV ("today"):
#                                    timed in every row beside this build
#   BENCH_DIR=/path                  where the corpus goes (default: a folder under /tmp)
#   BENCH_ROUNDS=6 BENCH_RUNS=5      rounds of paired runs, runs per round (30 in all)
#   BENCH_SCALE_RUNS=5               runs per round in the scaling table
#   BENCH_SIZE_RUNS=5                runs per round in the table of costs against size
#   BENCH_QUICK=1                    two rounds of two runs everywhere: checks the script
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/veskan-bench}
rounds=${BENCH_ROUNDS:-6}
runs=${BENCH_RUNS:-5}
scale_runs=${BENCH_SCALE_RUNS:-5}
size_runs=${BENCH_SIZE_RUNS:-5}
if [[ -n ${BENCH_QUICK:-} ]]; then rounds=2 runs=2 scale_runs=2 size_runs=2; fi
base_rev=${BENCH_BASE:-}

for tool in hyperfine /usr/bin/time taskset cc python3; do
  command -v "$tool" >/dev/null || {
    echo "bench/run.sh needs $tool (apt-get install hyperfine time util-linux gcc python3)" >&2
    exit 1
  }
done
started=$SECONDS

(cd "$root" && cmake --workflow --preset release >/dev/null && cmake --build build/release --target veskan_corpus >/dev/null)
veskan=$root/build/release/src/veskan
corpus=$root/build/release/bench/veskan_corpus
floor=$root/build/release/bench/veskan_floor
cc -O2 -o "$floor" "$root/bench/floor.c"

mkdir -p "$work"
work=$(cd "$work" && pwd)
# The release build of another revision, made from its files alone (git archive), once.
base=""
if [[ -n $base_rev ]]; then
  commit=$(git -C "$root" rev-parse --verify "$base_rev^{commit}")
  base_src=$work/base-$commit
  base=$base_src/build/release/src/veskan
  if [[ ! -x $base ]]; then
    echo "building $base_rev ($commit)" >&2
    rm -rf "$base_src"
    mkdir -p "$base_src"
    git -C "$root" archive "$commit" | tar -x -C "$base_src"
    (cd "$base_src" && cmake --workflow --preset release >/dev/null)
  fi
fi

rm -rf "$work/json" "$work/hyperfine.log"
mkdir -p "$work/json"
cd "$work"
cut -d' ' -f1 /proc/loadavg >load.txt  # the machine's load, at the start and at the end
if [[ ! -f .corpus-done-2 ]]; then
  echo "generating the corpus in $work" >&2
  rm -rf many half flat flat500 flat1000 flat2500 flat100k
  "$corpus" many many 5000 40000000
  "$corpus" many half 2500 20000000
  "$corpus" flat flat 5000 40000000
  "$corpus" flat flat500 500 4000000
  "$corpus" flat flat1000 1000 8000000
  "$corpus" flat flat2500 2500 20000000
  "$corpus" flat flat100k 100000 50000000
  "$corpus" big big.txt 200000000
  "$corpus" big big-half.txt 100000000
  "$corpus" big big50.txt 50000000
  "$corpus" big big25.txt 25000000
  "$corpus" oneline oneline.txt 1073741824
  touch .corpus-done-2
fi

# Inputs that the readers need, made once by the tools themselves.
for name in many half flat flat500 flat1000 flat2500; do
  "$veskan" page "@$name.inc" "$name.pag" >/dev/null
  tar cf "$name.tar" -T "$name.list"
done
for name in big big-half big50 big25; do "$veskan" page "$name.txt" "$name.pag" >/dev/null; done
echo big.txt >big.list
"$floor" pack flat.list flat.fpk  # the floor's own paged file, with the sizes, for its unpage

# Each set of commands is timed in rounds, one round after the other, every command once
# per round in turn, so that a change in the load of this shared machine falls on all of
# them alike; report.py takes the median of all runs. A set is timed on each of the given
# processor sets in every round: hyperfine itself runs under taskset, so the commands it
# starts are held to those processors without a taskset of their own to start.
mapfile -t cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
pinned() {  # processor set ("all", or a count of the first processors): a taskset prefix
  local IFS=,
  [[ $1 == all ]] || echo "taskset -c ${cpus[*]:0:$1}"
}
bench() {  # name, runs per round, processor sets (e.g. "all 1"), then hyperfine's arguments
  local name=$1 per_round=$2 sets=$3 set prefix
  shift 3
  rm -f "json/$name".*.json
  for round in $(seq "$rounds"); do
    for set in $sets; do
      read -ra prefix <<<"$(pinned "$set")"
      # hyperfine's warnings about outliers go to a log; its failures show.
      "${prefix[@]}" hyperfine --style none --warmup 1 --runs "$per_round" \
        --export-json "json/$name.$set.$round.json" "$@" >/dev/null 2>>hyperfine.log || {
        tail -n 20 hyperfine.log >&2
        exit 1
      }
    done
  done
}
lap() {  # the stage that begins: the time the one before took goes to the log
  printf '%s from %d s\n' "$1" "$((SECONDS - started))" >&2
}

fresh='rm -rf x && mkdir -p x/flat x/flat500 x/flat1000 x/flat2500'

# The rows of the targets, each VESKAN command with {V} for the program, its peer and the
# floor. Every run of a command that writes starts without its output, as a tool that could
# not write over one would be timed: the prepare command removes them all.
# name | prepare | veskan | peer | floor
rows=(
  "page-big|rm -f out.pag out.cat floor.out|{V} page big.txt out.pag|cat big.txt > out.cat|$floor page big.list floor.out"
  "page-many|rm -f out.pag out.tar floor.out|{V} page @many.inc out.pag|tar cf out.tar -T many.list|$floor page many.list floor.out"
  "unpage-flat|$fresh|cd x && {V} unpage ../flat.pag|cd x && tar xf ../flat.tar|cd x && $floor unpage ../flat.fpk"
  "include-many|rm -f out.inc out.list floor.out|{V} include many.pag out.inc|tar tf many.tar > out.list|$floor include many.pag many.list floor.out"
  "list-big||{V} list big.pag|wc -l big.pag|$floor read big.pag"
  "list-many||{V} list many.pag|tar tf many.tar|$floor read many.pag"
  "check-big||{V} check big.txt|cksum big.txt|$floor read big.txt"
)
with() {  # template, program: the command
  local template=$1
  printf '%s' "${template//\{V\}/$2}"
}
prepare_args() {  # prepare or nothing
  [[ -z $1 ]] || printf '%s\0%s\0' --prepare "$1"
}

# Every row on all processors and on the first one, in the same rounds, and today's build
# after this one's.
lap targets
for row in "${rows[@]}"; do
  IFS='|' read -r name prepare ours peer low <<<"$row"
  mapfile -d '' extra < <(prepare_args "$prepare")
  bench "$name" "$runs" "all 1" "${extra[@]}" "$(with "$ours" "$veskan")" "$peer" "$low" \
    ${base:+"$(with "$ours" "$base")"}
done
bench startup $((runs * 10)) "all 1" -N "$veskan exit" ${base:+"$base exit"}

# Peak memory of each row's VESKAN command, on all processors and on one.
for row in "${rows[@]}" "startup||{V} exit||"; do
  IFS='|' read -r name prepare ours _ _ <<<"$row"
  for set in all 1; do
    read -ra prefix <<<"$(pinned "$set")"
    [[ -z $prepare ]] || sh -c "$prepare"
    "${prefix[@]}" /usr/bin/time -f '%M' -o peak.kib sh -c "$(with "$ours" "exec $veskan")" >/dev/null 2>&1
    printf '%s\t%s\t%s\n' "$name" "$set" "$(tail -1 peak.kib)"
  done
done >memory-rows.tsv

# The same VESKAN rows on the first 2, 4 and 8 of the processors this script may use; the
# columns of one and all of them come from the targets.
lap scaling
for row in "${rows[@]}" "startup||{V} exit||"; do
  IFS='|' read -r name prepare ours _ _ <<<"$row"
  mapfile -d '' extra < <(prepare_args "$prepare")
  [[ $name != startup ]] || extra=(-N)  # too short to time through a shell
  sets=""
  for n in 2 4 8; do [[ $n -ge ${#cpus[@]} ]] || sets+=" $n"; done
  [[ -z $sets ]] || bench "scale-$name" "$scale_runs" "$sets" "${extra[@]}" "$(with "$ours" "$veskan")"
done

# Cost against the number of files and against the bytes.
lap sizes
bench size-page-files "$size_runs" all --prepare "rm -f out.pag" -n 500 "$veskan page @flat500.inc out.pag" -n 1000 "$veskan page @flat1000.inc out.pag" \
  -n 2500 "$veskan page @flat2500.inc out.pag" -n 5000 "$veskan page @flat.inc out.pag"
bench size-unpage-files "$size_runs" all --prepare "$fresh" -n 500 "cd x && $veskan unpage ../flat500.pag" \
  -n 1000 "cd x && $veskan unpage ../flat1000.pag" -n 2500 "cd x && $veskan unpage ../flat2500.pag" \
  -n 5000 "cd x && $veskan unpage ../flat.pag"
bench size-list-files "$size_runs" all -n 500 "$veskan list flat500.pag" -n 1000 "$veskan list flat1000.pag" \
  -n 2500 "$veskan list flat2500.pag" -n 5000 "$veskan list flat.pag"
for command in page list check; do
  commands=()
  for name in big25 big50 big-half big; do
    case $command in
      page) commands+=(-n "$name" "$veskan page $name.txt out.pag") ;;
      list) commands+=(-n "$name" "$veskan list $name.pag") ;;
      check) commands+=(-n "$name" "$veskan check $name.txt") ;;
    esac
  done
  mapfile -d '' extra < <([[ $command != page ]] || prepare_args "rm -f out.pag")
  bench "size-$command-bytes" "$size_runs" all "${extra[@]}" "${commands[@]}"
done

# Peak memory (maximum resident set size, KiB) of every command on the largest inputs; that
# of the rows above is in memory-rows.tsv.
lap memory
peak() {  # label, then the command
  local label=$1
  shift
  /usr/bin/time -f '%M' -o peak.kib "$@" >/dev/null 2>&1 || true
  printf '%s\t%s\n' "$label" "$(tail -1 peak.kib)"
}
{
  peak "check, 1 GiB without a line feed" "$veskan" check oneline.txt
  peak "page, 1 GiB without a line feed" "$veskan" page oneline.txt oneline.pag
  peak "list, 1 GiB without a line feed" "$veskan" list oneline.pag
  peak "include, 1 GiB without a line feed" "$veskan" include oneline.pag out.inc
  rm -rf y && mkdir y
  peak "unpage, 1 GiB without a line feed" sh -c "cd y && exec $veskan unpage ../oneline.pag"
  rm -rf y oneline.pag
  peak "page, 100000 components" "$veskan" page @flat100k.inc flat100k.pag
  peak "list, 100000 components" "$veskan" list flat100k.pag
  peak "include, 100000 components" "$veskan" include flat100k.pag out.inc
  peak "check, 100000 components" "$veskan" check flat100k.pag
  rm -rf y && mkdir -p y/flat100k
  peak "unpage, 100000 components" sh -c "cd y && exec $veskan unpage ../flat100k.pag"
  rm -rf y flat100k.pag
  peak "cat, 200 MB (peer)" sh -c "exec cat big.txt > out.cat"
  peak "tar cf, 5000 files (peer)" tar cf out.tar -T many.list
} >memory.tsv

cut -d' ' -f1 /proc/loadavg >>load.txt
lap report
# The tables, and beside them the chart docs/benchmarks.svg; report.py can be run again on
# the same folder to write both anew.
python3 "$root/bench/report.py" "$work" "${#cpus[@]}" --base "$base_rev" --out "$root/docs/benchmarks.md"
echo "wrote docs/benchmarks.md and docs/benchmarks.svg in $((SECONDS - started)) s" >&2
