#!/bin/sh
# Installs what CI needs beyond install-deps.sh: clang with its libFuzzer and
# sanitizer runtimes for the fuzzing build. (The gcc sanitizer runtimes come
# with g++.)
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
