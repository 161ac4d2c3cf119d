#!/usr/bin/env bash
# Makes docs/screens/report.png anew: the report page of 2000 simulated players, as headless
# Chromium shows it (the browser test of the report takes it). Needs the Release build, Debian's
# postgresql and chromium. Run from anywhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QH_BUILD_DIR:-$root/build/release}"
QH_SCREENS_OUT="$root/docs/screens" "$build/tests/tools/player-analytics/qh_player_analytics_tests" \
  --gtest_filter='PostgresRun.TheReportPage*' > /dev/null
echo "docs/screens/report.png made anew"
