#!/usr/bin/env bash
# The folders of src/ stand on floors, and every include between folders points to a lower
# floor; no two modules (a header and its source) include each other.
set -euo pipefail
src=$1
# From the bottom floor up; folders on one line share a floor and do not include each other.
floors=(
  "general"
  "text"
  "lines"
  "platform"
  "pipeline"
  "editor"
  "console"
  "files"
  "paged cli"
  "shell"
)
declare -A floor_of
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do floor_of[$folder]=$i; done
done
failed=0
declare -A includes  # "module included-module" pairs, modules as folder/name
while IFS= read -r file; do
  relative=${file#"$src"/}
  folder=${relative%%/*}
  module=${relative%.*}
  if [[ -z ${floor_of[$folder]+set} ]]; then
    echo "$relative: the folder $folder stands on no floor" >&2
    failed=1
    continue
  fi
  while IFS= read -r included; do
    target=${included%%/*}
    [[ -z ${floor_of[$target]+set} ]] && continue
    if [[ $target != "$folder" && ${floor_of[$target]} -ge ${floor_of[$folder]} ]]; then
      echo "$relative includes $included, which is not on a lower floor" >&2
      failed=1
    fi
    [[ ${included%.*} != "$module" ]] && includes["$module ${included%.*}"]=1
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cc' | sort)
for pair in "${!includes[@]}"; do
  read -r from to <<<"$pair"
  if [[ -n ${includes["$to $from"]+set} && $from < $to ]]; then
    echo "$from and $to include each other" >&2
    failed=1
  fi
done
[[ $failed == 0 ]] && echo "layering: every include points down, none goes in a circle"
exit $failed
