#!/bin/bash
# PID 1 of the test machine (kernel argument init=/sbin/tt-guest-init): no
# service manager. Mounts the basics and the host's control folder (9p tag
# "ctl"), hands over to the second stage that run.sh puts there, then powers
# the machine off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root USER=root LANG=C.UTF-8 TERM=dumb
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
mount -o remount,rw /
hostname -F /etc/hostname
modprobe -a 9pnet_virtio 9p
mkdir -p /ctl
mount -t 9p -o trans=virtio,version=9p2000.L,msize=1048576 ctl /ctl
bash /ctl/guest-run.sh
sync
mount -o remount,ro / 2>/dev/null
echo o >/proc/sysrq-trigger
sleep 10
