# Sourced by scripts/setup, scripts/run and scripts/bench-plugin-against: one short line per
# stage on the terminal, with the time it took; what the tools print goes to one log file, whose
# end is shown when a stage fails.

# stages_log <file>: starts a fresh log.
stages_log() {
  stage_log=$1
  mkdir -p "$(dirname "$stage_log")"
  : >"$stage_log"
}

# m:ss of a number of seconds.
stage_clock() {
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# stage_failed <status>: the log's end and its name on standard error, then exit.
stage_failed() {
  {
    echo "---- last lines of $stage_log ----"
    tail -n 40 "$stage_log"
    echo "---- the whole output is in $stage_log"
  } >&2
  exit "$1"
}

# stage <text> <command> [argument...]: runs one command with its output in the log.
stage() {
  local text=$1 start=$SECONDS status=0
  shift
  printf '%s ... ' "$text"
  printf '\n== %s: %s\n' "$text" "$*" >>"$stage_log"
  "$@" >>"$stage_log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "failed"
    stage_failed "$status"
  fi
  echo "done ($(stage_clock $((SECONDS - start))))"
}
