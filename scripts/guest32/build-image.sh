#!/usr/bin/env bash
# Builds the emulated 32-bit test machine, once per recipe: a Debian bookworm
# amd64 root with i386 multiarch, 64- and 32-bit Wine, Xvfb and CMake (for
# CTest), made from Debian's packages with mmdebstrap; its own kernel and
# initrd; a raw ext4 image of the root; and a ready Wine prefix made inside
# the machine (32-bit Wine runs nowhere else here). Costs nothing when the
# image of this recipe is already in the cache (machine.sh). Safe when two
# runs start at once: the second waits for the first and reuses its image.
# About 15 minutes on an idle 2-core machine (much longer under load), 4.5 GB
# on disk; images of older recipes are removed.
# Needs root (mmdebstrap --mode=root) and qemu-system-x86, mmdebstrap and
# e2fsprogs (scripts/install-deps.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/machine.sh"

if [ -f "$guest32_image_dir/ready" ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "build-image.sh: building the 32-bit test machine needs root (mmdebstrap --mode=root)" >&2
  exit 1
fi

mkdir -p "$guest32_cache_root"
exec 9>"$guest32_cache_root/.lock"
flock 9
[ -f "$guest32_image_dir/ready" ] && exit 0

start=$(date +%s)
work="$guest32_image_dir.tmp"
rm -rf "$work"
mkdir -p "$work"
nice=(nice -n 10)

mapfile -t packages < <(grep -v '^#' "$guest32_dir/packages.txt" | grep -v '^$')
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list

echo "build-image.sh: building the 32-bit test machine in $guest32_image_dir (about 15 minutes)" >&2
# 1. The root tree, from Debian's packages through the host's apt sources.
"${nice[@]}" mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
  --aptopt='Apt::Install-Recommends "false"' \
  --dpkgopt='path-exclude=/usr/share/doc/*' \
  --dpkgopt='path-exclude=/usr/share/man/*' \
  --dpkgopt='path-exclude=/usr/share/locale/*' \
  --include="$(IFS=,; echo "${packages[*]}")" \
  --customize-hook='echo guest32 > "$1/etc/hostname"' \
  --quiet bookworm "$work/rootfs" "$sources"

# 2. The machine's kernel and initrd, booted by QEMU with -kernel/-initrd.
cp "$(ls "$work"/rootfs/boot/vmlinuz-* | tail -1)" "$work/vmlinuz"
cp "$(ls "$work"/rootfs/boot/initrd.img-* | tail -1)" "$work/initrd.img"

# 3. A raw ext4 image of the tree, with room for the prefixes and the runs.
install -m 755 "$guest32_dir/guest-init.sh" "$work/rootfs/sbin/tt-guest-init"
size_mb=$(($(du -sm "$work/rootfs" | cut -f1) + 2048))
"${nice[@]}" mkfs.ext4 -q -L guest32 -d "$work/rootfs" "$work/guest.img" "${size_mb}M"
rm -rf "$work/rootfs"

# 4. The ready Wine prefix, made by one boot that keeps its changes.
prefix_run="$work/prefix-run"
mkdir -p "$prefix_run"
(cd "$guest32_source_root" && cp --parents "${guest32_prefix_files[@]}" "$prefix_run/")
# Under a heavy load Wine once made the prefix without its 32-bit half
# (make-prefix.sh checks): one more try, which starts from scratch.
for attempt in 1 2; do
  if TT_GUEST32_IMAGE_DIR="$work" TT_GUEST32_PERSIST=1 TT_GUEST32_TIMEOUT=1500 \
    "$guest32_dir/run.sh" "$prefix_run" bash scripts/guest32/make-prefix.sh; then
    break
  fi
  if [ "$attempt" = 2 ]; then
    echo "build-image.sh: the Wine prefix could not be made in the test machine" >&2
    exit 1
  fi
  echo "build-image.sh: making the Wine prefix failed; trying once more" >&2
done
rm -rf "$prefix_run"

touch "$work/ready"
mv "$work" "$guest32_image_dir"
# Images of other recipes are of no more use.
find "$guest32_cache_root" -mindepth 1 -maxdepth 1 -type d ! -path "$guest32_image_dir" \
  -exec rm -rf {} +
echo "build-image.sh: 32-bit test machine built in $(($(date +%s) - start)) s" >&2
