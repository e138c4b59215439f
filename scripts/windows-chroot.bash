# Sourced by scripts/build-windows and the scripts that run the Windows build under Wine: the
# Debian 13 chroot that holds the host tools of the Windows build (Qt 6.8.2's moc, rcc, qsb and
# qmlcachegen, which must match the Windows Qt exactly; mingw-w64 gcc 14; Wine 10; Xvfb; ccache),
# with the Windows Qt unpacked at /opt/qt6-win64.
#
# The chroot is made once and kept outside the checkout, in
#   $BEAMLET_WINDOWS_CACHE (default /var/cache/beamlet)/windows-chroot-<hash of the package list>,
# so that every checkout and every later run reuses it; a changed package list makes a new one.
# The compiler cache of the Windows build sits beside it (windows-ccache/).
#
# Everything runs as root (debootstrap, chroot, mounts) in a mount namespace of its own: the
# checkout is bound at /src inside the chroot, and every mount vanishes when the script ends,
# however it ends.
#
# The scripts that source this file call windows_chroot_enter "$@" first (it re-runs the script
# in its own mount namespace, holding the cache's lock), then windows_chroot_ready.

windows_chroot_packages=(
  # Host tools of exactly the Windows Qt's version, with their CMake packages.
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-shadertools-dev qt6-shader-baker
  # The cross compiler (posix threads: std::thread, std::mutex), the build tools.
  g++-mingw-w64-x86-64-posix cmake ninja-build pkgconf ccache xz-utils file
  # Header-only Boost (Beast's HTTP parser) and the fonts the window carries in its resources.
  libboost-dev fonts-inter fonts-material-design-icons-iconfont
  # Running the program: Wine on a private Xvfb with Mesa's OpenGL; a client for its pages.
  wine wine64 xvfb xauth libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core curl python3
)
# The Windows SDK (Qt 6.8.2 for x86_64-w64-mingw32, QCoro, libqrencode): made by
# shared/windows/build-sdk, pinned by its hash.
windows_sdk_sha256=e82c2224c39e21bb3a84a60d025b9b57813fa55360bdeb52de34f1b2e43252b3

windows_chroot_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows_cache="${BEAMLET_WINDOWS_CACHE:-/var/cache/beamlet}"
windows_chroot_hash="$(printf '%s\n' trixie "${windows_chroot_packages[@]}" | sha256sum | cut -c1-12)"
windows_chroot="$windows_cache/windows-chroot-$windows_chroot_hash"

# Heavy steps yield to everything else on the machine.
windows_heavy() { nice -n 19 ionice -c3 "$@"; }

# Re-runs the calling script (with its arguments) in a private mount namespace, under the cache's
# lock, unless that has happened already. Returns only inside the namespace.
windows_chroot_enter() {
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=BEAMLET_WINDOWS_CACHE,BEAMLET_WINDOWS_SDK "$0" "$@"
  fi
  if [ -z "${BEAMLET_WINDOWS_NAMESPACE:-}" ]; then
    mkdir -p "$windows_cache"
    # flock: one run at a time uses (or makes) the chroot; unshare: mounts of our own. A script
    # started from one already inside inherits both.
    exec flock "$windows_cache/windows.lock" \
      unshare --mount --propagation private env BEAMLET_WINDOWS_NAMESPACE=1 "$0" "$@"
  fi
}

# Prints "name: N s wall, M s CPU" for a command (CPU of every process it waited for).
windows_timed() {
  local name="$1" t0=$SECONDS c0 c1
  shift
  c0="$(windows_children_cpu)"
  "$@"
  c1="$(windows_children_cpu)"
  printf '%s: %d s wall, %d s CPU\n' "$name" $((SECONDS - t0)) $(((c1 - c0) / $(getconf CLK_TCK)))
}
windows_children_cpu() {  # user + system ticks of this shell's waited-for children
  local stat
  read -r -a stat </proc/$$/stat
  echo $((stat[15] + stat[16]))
}

# Runs a command inside the chroot with a clean environment (plus the NAME=VALUE words given
# before the command). As an array too, for a command started in the background whose id must be
# the command's own.
windows_in_chroot_command=(chroot "$windows_chroot" /usr/bin/env -i HOME=/root LANG=C.UTF-8
  TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
windows_in_chroot() {
  "${windows_in_chroot_command[@]}" "$@"
}

windows_chroot_make() {
  local partial="$windows_chroot.partial"
  if ! command -v debootstrap >/dev/null; then
    # The lock timeout waits for another apt run (scripts/setup) to finish.
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=1200 \
      --no-install-recommends debootstrap
  fi
  rm -rf "$partial"
  windows_heavy debootstrap --variant=minbase --include=ca-certificates trixie "$partial" \
    >"$windows_cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$windows_cache/debootstrap.log"
    echo "windows-chroot: debootstrap failed (log: $windows_cache/debootstrap.log)" >&2
    return 1
  }
  mount -t proc proc "$partial/proc"
  # The chroot's own apt, with the host's name resolution.
  cp /etc/resolv.conf "$partial/etc/resolv.conf"
  chroot "$partial" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin apt-get update -q
  windows_heavy chroot "$partial" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends "${windows_chroot_packages[@]}"
  chroot "$partial" apt-get clean
  umount "$partial/proc"
  mv "$partial" "$windows_chroot"
}

# Makes (or reuses) the chroot, unpacks the SDK into it when it is new or changed, and mounts what
# the builds and runs need: /proc, /dev (Wine needs /dev/shm), the checkout at /src and the
# compiler cache at /ccache.
windows_chroot_ready() {
  if [ ! -e "$windows_chroot/usr/bin/x86_64-w64-mingw32-g++-posix" ]; then
    echo "windows-chroot: making $windows_chroot"
    windows_timed "chroot made" windows_chroot_make
  fi
  local sdk="${BEAMLET_WINDOWS_SDK:-}"
  if [ -z "$sdk" ]; then
    for sdk in "$windows_chroot_root/../shared/windows" "$windows_chroot_root/../../shared/windows" \
      /work/shared/windows; do
      [ -e "$sdk/qt6-win64-6.8.2.tar.xz" ] && break
    done
    sdk="$sdk/qt6-win64-6.8.2.tar.xz"
  fi
  if [ "$(cat "$windows_chroot/opt/qt6-win64.sha256" 2>/dev/null)" != "$windows_sdk_sha256" ]; then
    [ -e "$sdk" ] || { echo "windows-chroot: the SDK is missing: $sdk" >&2; return 1; }
    echo "$windows_sdk_sha256  $sdk" | sha256sum -c --quiet || {
      echo "windows-chroot: $sdk is not the SDK this script expects" >&2
      return 1
    }
    rm -rf "$windows_chroot/opt/qt6-win64"
    tar -C "$windows_chroot/opt" -xf "$sdk"
    echo "$windows_sdk_sha256" >"$windows_chroot/opt/qt6-win64.sha256"
  fi
  # Boost's headers where the cross compiler looks for its own: the host's /usr/include as a
  # whole must never be seen by it.
  ln -sfn /usr/include/boost "$windows_chroot/usr/x86_64-w64-mingw32/include/boost"

  mkdir -p "$windows_chroot/src" "$windows_chroot/ccache" "$windows_cache/windows-ccache"
  mountpoint -q "$windows_chroot/proc" || mount -t proc proc "$windows_chroot/proc"
  mountpoint -q "$windows_chroot/dev" || mount --rbind /dev "$windows_chroot/dev"
  mountpoint -q "$windows_chroot/src" || mount --bind "$windows_chroot_root" "$windows_chroot/src"
  mountpoint -q "$windows_chroot/ccache" ||
    mount --bind "$windows_cache/windows-ccache" "$windows_chroot/ccache"
}
