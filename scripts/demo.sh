#!/bin/sh
# Shows Tessarin at work on this machine: the menu it adds and its version.
set -e
cd "$(dirname "$0")/.."
./build/tessarin menu
./build/tessarin about
