#!/usr/bin/env bash
# The demo: what the installer can do so far.
set -euo pipefail
bin=${1:?usage: demo.sh BIN_DIR}
echo "Varnel demo"
echo "binaries in $bin:"
ls "$bin"
