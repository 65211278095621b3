#!/bin/bash
# Makes sure the Debian packages the build and the tests need are installed. As root it installs
# what is missing; otherwise it prints the one command that would. Quick when nothing is missing.
#
#   ensure-packages.sh          everything the build and every test use
#   ensure-packages.sh verify   what `make verify-release` needs: the toolchain and git
#   ensure-packages.sh front-door
#                               what CI's guard of the two commands needs to make a fresh
#                               Debian root and clone into it
set -euo pipefail

verify=(cmake make python3 git g++-mingw-w64-i686 g++-mingw-w64-x86-64 osslsigncode)
if [ "${1:-}" = verify ]; then
  packages=("${verify[@]}")
elif [ "${1:-}" = front-door ]; then
  packages=(debootstrap debian-archive-keyring git)
else
  packages=(
    "${verify[@]}" g++
    googletest
    wine wine32:i386 wine64 fonts-wine
    # What the tests need of what Wine only recommends: XRandR, through which Wine sees more
    # than one monitor (without it 32-bit Wine reports one, whatever the desktop has).
    libxrandr2:amd64 libxrandr2:i386
    xvfb xdotool imagemagick fonts-wqy-microhei faketime
    # The locale sources from which the kit's case on a Chinese Windows builds zh_CN.
    locales
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    clang clang-format libclang-rt-14-dev valgrind
    qemu-system-x86 linux-image-amd64 busybox-static cpio kmod
    openssl
  )
fi

# Installed without what they recommend: Xorg would bring a login manager's seat service, which
# the tests' dummy screen has no use for.
without_recommends=" xserver-xorg-core xserver-xorg-video-dummy "

missing_packages() {
  missing=()
  while read -r name status; do
    [ "$status" = "installed" ] || missing+=("$name")
  done < <(
    for package in "${packages[@]}"; do
      state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
      echo "$package ${state:-absent}"
    done
  )
}

missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=false
for package in "${missing[@]}"; do
  [[ $package == *:i386 ]] && needs_i386=true
done

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  if $needs_i386; then
    echo "  sudo sh -c 'dpkg --add-architecture i386 && apt-get update && apt-get install -y ${missing[*]}'" >&2
  else
    echo "  sudo sh -c 'apt-get update && apt-get install -y ${missing[*]}'" >&2
  fi
  exit 1
fi

# One set-up at a time: another clone's `make` may be installing the same packages, and apt
# takes its lock for each step. Wait for it, saying so, and look again at what is missing.
mkdir -p /var/lock
exec 9>>/var/lock/kelvorn-packages.lock
if ! flock -n 9; then
  echo "Waiting for another Kelvorn set-up that is installing packages (up to 20 minutes)..."
  flock -w 1200 9 || { echo "The other set-up did not finish in 20 minutes." >&2; exit 1; }
fi
missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0

# apt-get, waiting while another program holds one of apt's locks: dpkg's lock apt waits for
# itself when told, the lock of the package lists it does not.
apt_get() {
  local waited=0 status log
  log=$(mktemp)
  while :; do
    status=0
    apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ $status -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    if ! grep -q -e "Could not get lock" -e "Unable to acquire" -e "Unable to lock" "$log" ||
      [ $waited -ge 1200 ]; then
      rm -f "$log"
      return $status
    fi
    echo "Waiting for the package manager, which another program is using (up to 20 minutes)..."
    sleep 10
    waited=$((waited + 10))
  done
}

echo "Installing missing Debian packages: ${missing[*]}"
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt_get update -q
plain=()
bare=()
for package in "${missing[@]}"; do
  if [[ $without_recommends == *" $package "* ]]; then bare+=("$package"); else plain+=("$package"); fi
done
[ ${#plain[@]} -eq 0 ] || apt_get install -y -q "${plain[@]}"
[ ${#bare[@]} -eq 0 ] || apt_get install -y -q --no-install-recommends "${bare[@]}"
