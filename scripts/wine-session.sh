#!/usr/bin/env bash
# Runs Windows programs under wine in a way that holds up when many run at
# once (CTest -j, the cross build's test discovery):
#
#   wine-session.sh [--prefix DIR] start            start the session
#   wine-session.sh [--prefix DIR] run PROGRAM ARG... run one program in it
#   wine-session.sh [--prefix DIR] stop             end the session
#
# The wine prefix is DIR, else $WINEPREFIX, else wine's default (~/.wine);
# it is created on first use. `run` starts the session itself when none is
# running, so `start` is only needed to pay the start-up cost up front.
#
# What this works around, all seen with Debian 12's wine:
# - several wine programs starting while no session runs can exit 1
#   silently: the session is started by one caller at a time, under a lock;
# - the first program of a session leaves wine's service processes holding
#   its standard output and error open until the session ends, which makes
#   whoever reads them (CTest) wait: the session is started by a throw-away
#   `cmd.exe /c exit` whose output goes to /dev/null;
# - a session ends as soon as its last program does, so the next program
#   starts it again: the server is started first, staying up 30 seconds
#   after the last program;
# - about one start in a few thousand fails to map wine's shared memory at
#   its fixed address and exits 1 silently when the address space is
#   randomised: every program runs under `setarch -R`.
#
# The exit status of `run` is the program's.
set -euo pipefail

usage() {
  echo "usage: ${0##*/} [--prefix DIR] start | run PROGRAM [ARG...] | stop" >&2
  exit 2
}

if [[ ${1-} == --prefix ]]; then
  (($# >= 2)) || usage
  export WINEPREFIX=$2
  shift 2
fi
(($# >= 1)) || usage
command=$1
shift

# wine accepts only an absolute prefix.
prefix=$(realpath -m "${WINEPREFIX:-$HOME/.wine}")
export WINEPREFIX=$prefix
# No wine diagnostics mixed into the programs' output (this also silences
# the wrapper's hint that the 32-bit wine is missing, which these 64-bit
# programs do not need); no prompts to download Mono or Gecko into a new
# prefix.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

no_aslr=(setarch "$(uname -m)" -R)

# Starts the session unless one is running. The lock is held on descriptor
# 9, which the started processes must not inherit: wine's services would
# otherwise hold the lock for the life of the session.
ensure_session() {
  mkdir -p "$prefix"
  exec 9>"$prefix.session-lock"
  flock 9
  # Exits non-zero without starting anything when a server already runs.
  if wineserver -p30 9>&- </dev/null >/dev/null 2>&1; then
    "${no_aslr[@]}" wine cmd.exe /c exit 9>&- </dev/null >/dev/null 2>&1 || {
      flock -u 9
      echo "${0##*/}: wine did not start in $prefix" >&2
      return 1
    }
  fi
  flock -u 9
  exec 9>&-
}

case $command in
  start)
    (($# == 0)) || usage
    ensure_session
    ;;
  run)
    (($# >= 1)) || usage
    ensure_session
    exec "${no_aslr[@]}" wine "$@"
    ;;
  stop)
    (($# == 0)) || usage
    # Ends only this prefix's session; no-op when none runs.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    ;;
  *)
    usage
    ;;
esac
