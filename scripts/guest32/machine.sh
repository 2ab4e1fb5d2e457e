# Sourced by build-image.sh and run.sh: where the test machine's image lives.
# The image is kept in the user's cache folder, outside any clone, under a key
# made of its recipe (the package list and the scripts that go into it), so
# that every clone on this computer shares it and a changed recipe makes a
# new one.
guest32_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
guest32_source_root="$(cd "$guest32_dir/../.." && pwd)"
guest32_cache_root="${TT_GUEST32_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessarintest/guest32}"
# The files of the boot that makes the machine's ready Wine prefix, as paths
# in the source tree: build-image.sh copies them at the same paths.
guest32_prefix_files=(scripts/guest32/make-prefix.sh cmake/wine-prefix.sh cmake/wine-paths.sh)
guest32_recipe=(scripts/guest32/packages.txt scripts/guest32/build-image.sh
  scripts/guest32/guest-init.sh "${guest32_prefix_files[@]}")
guest32_key="$(cd "$guest32_source_root" && cat "${guest32_recipe[@]}" | sha256sum | cut -c1-16)"
guest32_image_dir="$guest32_cache_root/$guest32_key"
