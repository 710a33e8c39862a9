#!/usr/bin/env bash
# Builds everything and runs every test: the engine, controller and command
# line tests natively (ctest), then the real Windows program under Wine.
# On a fresh Debian 12 machine, as root, it first installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh wine
scripts/build.sh all

echo "== native tests"
ctest --test-dir build/linux --output-on-failure -j "$(nproc)"

echo "== sanitizers and fuzzing"
scripts/sanitize.sh 5

echo "== Windows program under Wine"
tests/wine/run_e2e.sh build/windows
