#!/usr/bin/env bash
# The progress tests on a machine without pseudo-terminals (a plain chroot or
# a build sandbox without /dev/pts): in a mount namespace of its own, with
# /dev/ptmx turned into /dev/null and an empty /dev/pts, they must be skipped
# with the reason, and the test program must still succeed.
# Exit status 77 (skipped) where no mount namespace can be made (not root).
# Arguments: TEST_PROGRAM
set -euo pipefail

tests=$1
if ! unshare --mount true 2>/dev/null; then
  echo "no mount namespace can be made here (needs root); skipping"
  exit 77
fi
status=0
output=$(unshare --mount bash -c '
  mount --bind /dev/null /dev/ptmx && mount -t tmpfs none /dev/pts || exit 77
  exec "$1" --gtest_filter="ProgressEndToEndTest.*"' bash "$tests" 2>&1) || status=$?
echo "$output"
if [ "$status" -eq 77 ]; then echo "the pseudo-terminals cannot be hidden here; skipping"; exit 77; fi
failures=0
check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}
check "the test program succeeds without pseudo-terminals (status $status)" test "$status" -eq 0
check "no progress test ran or failed" grep -q '^\[  PASSED  \] 0 tests\.$' <<< "$output"
check "every progress test was skipped" \
  test "$(grep -c '^\[  SKIPPED \] ProgressEndToEndTest\.[A-Za-z]* ([0-9]* ms)$' <<< "$output")" -ge 3
check "with the reason" grep -q '^no pseudo-terminal can be opened here' <<< "$output"
[ "$failures" -eq 0 ]
