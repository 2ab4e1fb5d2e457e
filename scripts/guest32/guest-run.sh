#!/bin/bash
# Second stage in the test machine, put in the control folder by run.sh on
# each run: mounts the shared folder (9p tag "work") at the path it has on the
# host, so that a build tree's absolute paths hold in here too, runs the
# command in it with its output on the second serial port, and writes the
# command's exit status to /ctl/rc.
read -r up _ </proc/uptime
echo "$up" >/ctl/boot-seconds
shared="$(cat /ctl/shared-path)"
mkdir -p "$shared"
# cache=loose: with cache=none or cache=mmap Wine faults running large
# programs from 9p ("page fault on execute access").
mount -t 9p -o trans=virtio,version=9p2000.L,msize=1048576,cache=loose work "$shared"
stty -F /dev/ttyS1 raw -echo
cd "$shared"
# The machine's ready Wine prefix, which wine-run.sh copies for each set of
# settings instead of making one (which takes minutes here).
export TT_WINE_TEMPLATE=/root/.wine TT_WINE_PREFIX_ROOT=/root/wine-prefixes
# Through a pipe: on a terminal, Wine's console would add escape sequences.
bash /ctl/cmd </dev/null 2>&1 | cat >/dev/ttyS1
echo "${PIPESTATUS[0]}" >/ctl/rc
cd /
umount "$shared"
