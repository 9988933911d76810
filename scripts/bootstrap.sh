#!/usr/bin/env bash
# Installs the Debian packages the project needs when any is missing.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev libsdl2-dev xvfb xdotool jq
          libx11-dev libxext-dev
          libutf8proc-dev fonts-droid-fallback
          libhyperscan-dev libpcre2-dev
          zlib1g-dev libbz2-dev liblzma-dev libzstd-dev liblz4-dev libuchardet-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
