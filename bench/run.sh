#!/usr/bin/env bash
# Runs VESKAN and its peers side by side on a generated corpus and writes the table to
# docs/benchmarks.md. Needs hyperfine and GNU time (/usr/bin/time); uses the release build.
#
#   bench/run.sh            full corpus (about 40 MB of small files, 200 MB and 1 GiB files)
#   BENCH_DIR=/path bench/run.sh    where the corpus goes (default: a folder under /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/veskan-bench}
runs=${BENCH_RUNS:-10}
rounds=${BENCH_ROUNDS:-3}

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool (apt-get install hyperfine time)" >&2; exit 1; }
done

(cd "$root" && cmake --workflow --preset release >/dev/null && cmake --build build/release --target veskan_corpus >/dev/null)
veskan=$root/build/release/src/veskan
corpus=$root/build/release/bench/veskan_corpus

rm -rf "$work/json"
mkdir -p "$work" "$work/json"
cd "$work"
if [ ! -f .corpus-done ]; then
  echo "generating the corpus in $work" >&2
  rm -rf many half flat
  "$corpus" many many 5000 40000000
  "$corpus" many half 2500 20000000
  "$corpus" flat flat 5000 40000000
  "$corpus" big big.txt 200000000
  "$corpus" big big-half.txt 100000000
  "$corpus" oneline oneline.txt 1073741824
  touch .corpus-done
fi

# Inputs that the readers need, made once by the tools themselves.
"$veskan" page @many.inc many.pag >/dev/null
"$veskan" page @half.inc half.pag >/dev/null
"$veskan" page @flat.inc flat.pag >/dev/null
"$veskan" page big.txt big.pag >/dev/null
"$veskan" page big-half.txt big-half.pag >/dev/null
tar cf many.tar -T many.list
tar cf half.tar -T half.list
tar cf flat.tar -T flat.list

# Each pair is measured in a few rounds, one after the other, so that a change in the load of
# this shared machine falls on both sides alike; report.py takes the median of all runs.
bench() {  # name, then commands
  local name=$1
  shift
  rm -f "json/$name".*.json
  for round in $(seq "$rounds"); do
    hyperfine --style basic --warmup 1 --runs "$runs" --export-json "json/$name.$round.json" \
      "$@" >/dev/null
  done
}

fresh='rm -rf x && mkdir -p x/flat'
bench page-many "$veskan page @many.inc out.pag" "tar cf out.tar -T many.list" \
  'cat $(cat many.list) > out.cat'
bench page-half "$veskan page @half.inc out.pag" "tar cf out.tar -T half.list" \
  'cat $(cat half.list) > out.cat'
bench page-big "$veskan page big.txt out.pag" "cat big.txt > out.cat"
bench page-big-new --prepare 'rm -f out.pag out.cat' "$veskan page big.txt out.pag" "cat big.txt > out.cat"
bench page-big-half "$veskan page big-half.txt out.pag" "cat big-half.txt > out.cat"
bench unpage-flat --prepare "$fresh" "cd x && $veskan unpage ../flat.pag" "cd x && tar xf ../flat.tar"
bench list-many "$veskan list many.pag" "tar tf many.tar" "wc -l many.pag"
bench list-big "$veskan list big.pag" "wc -l big.pag"
bench list-big-half "$veskan list big-half.pag" "wc -l big-half.pag"
bench check-big "$veskan check big.txt" "cksum big.txt"
bench check-big-half "$veskan check big-half.txt" "cksum big-half.txt"

# Peak memory (maximum resident set size, KiB) of each command on the largest inputs.
peak() {  # label, then the command
  local label=$1
  shift
  local kib
  kib=$( { /usr/bin/time -v "$@" >/dev/null 2>/dev/null; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
  if [ -z "$kib" ]; then
    kib=$( ( /usr/bin/time -v "$@" >/dev/null ) 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
  fi
  echo "$label	$kib"
}
{
  peak "check, 1 GiB without a line feed" "$veskan" check oneline.txt
  peak "page, 1 GiB without a line feed" "$veskan" page oneline.txt oneline.pag
  peak "list, the 1 GiB paged file" "$veskan" list oneline.pag
  peak "unpage, 5000 components" sh -c "rm -rf x && mkdir -p x/flat && cd x && exec $veskan unpage ../flat.pag"
  peak "page, 200 MB" "$veskan" page big.txt out.pag
  peak "cat, 200 MB" sh -c "exec cat big.txt > out.cat"
  peak "tar cf, 5000 files" tar cf out.tar -T many.list
} >memory.tsv
rm -f oneline.pag

python3 "$root/bench/report.py" "$work" "$(nproc)" >"$root/docs/benchmarks.md"
echo "wrote docs/benchmarks.md" >&2
