# Sourced by build-image.sh and run.sh: where the test machine's image lives.
# The image is kept in the user's cache folder, outside any clone, under a key
# made of its recipe (the package list and the scripts that go into it), so
# that every clone on this computer shares it and a changed recipe makes a
# new one.
guest32_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
guest32_cache_root="${TT_GUEST32_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessarintest/guest32}"
guest32_recipe=(packages.txt build-image.sh guest-init.sh make-prefix.sh)
guest32_key="$(cd "$guest32_dir" && cat "${guest32_recipe[@]}" | sha256sum | cut -c1-16)"
guest32_image_dir="$guest32_cache_root/$guest32_key"
