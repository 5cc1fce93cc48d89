#!/usr/bin/env bash
# The virtual display that every script of the project runs its programs
# under, with its server's arguments kept in this one place.
#
#   bash tools/virtual-display.sh WIDTH HEIGHT COMMAND [ARGS...]
#     runs COMMAND under a display of its own (xvfb-run picks a free number)
#     whose one screen is WIDTH x HEIGHT, and exits with COMMAND's status;
#   . tools/virtual-display.sh
#     defines virtual_display_args WIDTH HEIGHT, which prints the arguments
#     for a server the sourcing script starts itself (after its display).
#
# -noreset: without it the server resets each time its last client
# disconnects and refuses connections while it does, so a program that
# closes its only connection and opens a new one at once (as the shell does
# when it restarts its video subsystem) can find no display at all.

virtual_display_args() {
  echo "-screen 0 ${1}x${2}x24 -nolisten tcp -noreset"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -lt 3 ]; then
    echo "usage: $0 WIDTH HEIGHT COMMAND [ARGS...]" >&2
    exit 2
  fi
  width=$1
  height=$2
  shift 2
  exec xvfb-run -a -s "$(virtual_display_args "$width" "$height")" "$@"
fi
