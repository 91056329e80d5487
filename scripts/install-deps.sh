#!/usr/bin/env bash
# Installs what building and testing Numbo needs, when it is missing.
# Uses apt-get (through sudo when not root).
set -euo pipefail

packages=(g++ cmake make libgtest-dev libsdl2-dev zlib1g-dev "$@")
# numbo-server: Boost.Beast (header-only), OpenSSL, libsodium; cpp-httplib is
# its tests' HTTP client, openssl makes their test certificate; libbrotli
# checks (and in the tests makes) the pages' Brotli copies.
packages+=(pkg-config libboost-dev libssl-dev libsodium-dev libcpp-httplib-dev openssl libbrotli-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
