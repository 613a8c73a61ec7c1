#!/usr/bin/env bash
# Why tests failed, from the output of one or more ctest runs made with
# --output-on-failure: each GoogleTest failure's place and the first lines
# of its message, the sanitizers' reports and the sandboxes kept for a look,
# at most COUNT lines in all (the end of a long run's output is often all
# there is to read).   Usage: scripts/failed-tests.sh COUNT LOG...
set -euo pipefail
count=${1:?usage: failed-tests.sh COUNT LOG...}
shift
for log in "$@"; do
  [ -f "$log" ] || continue
  awk '
    / Test +#[0-9]+: .*\*\*\*/ { sub(/^ *[0-9]+\/[0-9]+ /, ""); sub(/ \.\.\.+.*\*+/, ":"); print "  " $0; next }
    /: Failure$/ { left = 5; sub(/^.*\//, ""); print "    " $0; next }
    left > 0 && /^\[ +(FAILED|OK) +\]/ { left = 0; next }
    left > 0 { left--; print "      " substr($0, 1, 200); next }
    /(ERROR|WARNING): [A-Za-z]+Sanitizer|runtime error:/ { print "    " substr($0, 1, 200) }
    /sandbox and pictures are kept in|is kept in / { print "    " $0 }
  ' "$log"
done | awk -v n="$count" 'NR <= n { print } NR == n + 1 { print "  ..." }'
