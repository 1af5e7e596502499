#!/usr/bin/env bash
# tools/install-deps on machines faked with stand-in commands: nothing missing, no apt-get,
# no network, no root. It installs only what is missing, and otherwise names what is
# missing and fails.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work" || true' EXIT  # a leftover never fails the test
failures=0

# A machine: dpkg-query knows the packages in $work/installed; apt-get, when there, logs
# its calls and its install ends with the given status; id -u prints the given user.
machine() {  # name, apt-get status or "none", uid
  local bin=$work/$1
  mkdir -p "$bin"
  cat >"$bin/dpkg-query" <<EOS
#!/bin/bash
/bin/grep -qx "\${@: -1}" "$work/installed" && printf installed
exit 0
EOS
  if [[ $2 != none ]]; then
    # update works; install ends with the status
    printf '#!/bin/bash\necho "apt-get $*" >>%q\n[[ $* != *install* ]] || exit %s\n' \
      "$work/apt.log" "$2" >"$bin/apt-get"
  fi
  printf '#!/bin/bash\necho %s\n' "$3" >"$bin/id"
  chmod +x "$bin"/*
  echo "$bin"
}

expect() {  # what, expected status, text the output must hold, command...
  local what=$1 status=$2 text=$3 got=0 output
  shift 3
  rm -f "$work/apt.log"
  output=$("$@" 2>&1) || got=$?
  if [[ $got -ne $status || $output != *"$text"* ]]; then
    echo "install-deps, $what: status $got, printed:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
}

run() { PATH=$1 /bin/bash "$script" "${@:2}"; }

printf '%s\n' cmake ninja-build g++ libedit-dev >"$work/installed"
bin=$(machine all-there 0 0)
expect "nothing missing" 0 "all 4 packages are installed" run "$bin" release
[[ ! -e $work/apt.log ]] || { echo "install-deps ran apt-get with nothing missing" >&2; failures=$((failures + 1)); }

printf '%s\n' cmake g++ >"$work/installed"
bin=$(machine no-apt none 0)
expect "no apt-get" 1 "missing: ninja-build libedit-dev" run "$bin" release
expect "no apt-get, said why" 1 "no apt-get here" run "$bin" release

bin=$(machine no-network 100 0)
expect "no network" 1 "apt-get failed (no network?); still missing: ninja-build libedit-dev" \
  run "$bin" release
grep -q 'install -y --no-install-recommends ninja-build libedit-dev$' "$work/apt.log" ||
  { echo "install-deps asked apt-get for more than what is missing" >&2; failures=$((failures + 1)); }

bin=$(machine not-root 0 1000)
expect "not root, no sudo" 1 "not root and no sudo" run "$bin" release

expect "an unknown set" 2 "usage" run "$bin" everything

[[ $failures -eq 0 ]] || exit 1
echo "install-deps: installs only what is missing, and fails with the reason otherwise"
