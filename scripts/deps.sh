#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs them
# when run as root, otherwise prints the apt-get line to run.
set -euo pipefail
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
for p in cmake g++ make libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux valgrind lcov nlohmann-json3-dev; do
  have_pkg "$p" || need+=("$p")
done
if [ "${#need[@]}" -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
else
  echo "Missing packages. Run:  sudo apt-get install -y ${need[*]}" >&2
  exit 1
fi
