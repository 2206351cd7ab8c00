#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need;
# with --fuzz also clang and its libFuzzer runtime, which only the fuzz
# targets use. Safe to run again: packages already present are skipped by
# apt, and the V8 fallback folder is only unpacked once.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

packages=(
  build-essential cmake ninja-build ccache pkg-config mold
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libwxgtk-media3.2-dev libgtk-3-dev
  libboost-dev libboost-thread-dev libboost-regex-dev libboost-date-time-dev
  libboost-filesystem-dev libboost-system-dev
  libsqlite3-dev libpcre2-dev libexpat1-dev zlib1g-dev libminizip-dev
  liblzma-dev libpng-dev libjpeg-dev libagg-dev libfreetype-dev
  portaudio19-dev libportmidi-dev libusb-dev libxxhash-dev
  libcurl4-openssl-dev libssl-dev libhidapi-dev libudev-dev
  libpugixml-dev
  xvfb xauth openbox xdotool rapidjson-dev libmuparser-dev libx11-dev libxtst-dev fonts-dejavu-core
  xdg-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-x
  libuv1 libc-ares2 libnghttp2-14 libbrotli1 libicu72 libssl3
  python3-canmatrix
  # The test launcher prints the threads' stacks of a test that is stuck.
  gdb
)
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ] || [ "${CALVIX_FORCE_APT_UPDATE:-0}" = 1 ]; then
  "${sudo_cmd[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# V8 comes from Debian's Node.js library. Where Node.js itself came from
# another source, installing libnode-dev is refused for a conflict: then the
# two packages are unpacked into a folder of the build tree instead. Once
# they are, a start asks apt nothing more: apt would refuse again, with a
# screen of unmet dependencies each time.
v8dir="$here/third_party/libnode"
if ! dpkg-query -W -f='${Status}' libnode-dev 2>/dev/null | grep -q "install ok installed" &&
  [ ! -f "$v8dir/.unpacked" ]; then
  apt_log="$(mktemp)"
  if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends libnode-dev libnode108 > "$apt_log" 2>&1; then
    echo "libnode-dev conflicts with the installed Node.js; unpacking it into $v8dir"
    rm -rf "$v8dir" && mkdir -p "$v8dir/debs"
    # What apt said, for whoever wants to know why.
    mv "$apt_log" "$v8dir/apt-install.log"
    (cd "$v8dir/debs" && apt-get download libnode108 libnode-dev)
    for deb in "$v8dir"/debs/*.deb; do dpkg -x "$deb" "$v8dir/root"; done
    touch "$v8dir/.unpacked"
  else
    echo "Installed libnode-dev."
  fi
  rm -f "$apt_log"
fi
echo "All packages are installed."
