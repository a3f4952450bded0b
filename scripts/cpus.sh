#!/usr/bin/env bash
# The processors this machine gives us: nproc, lowered to a CPU quota of the
# control group (a container limited to two processors' time still shows
# nproc the host's count, and builds and tests started that many at once
# would crawl).
n=$(nproc)
quota=
if [ -r /sys/fs/cgroup/cpu.max ]; then
  read -r q p < /sys/fs/cgroup/cpu.max || true
  [ "${q:-max}" != max ] && [ "${p:-0}" -gt 0 ] && quota=$(( (q + p - 1) / p ))
elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ] && [ -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]; then
  q=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
  p=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  [ "$q" -gt 0 ] && [ "$p" -gt 0 ] && quota=$(( (q + p - 1) / p ))
fi
if [ -n "$quota" ] && [ "$quota" -ge 1 ] && [ "$quota" -lt "$n" ]; then n=$quota; fi
echo "$n"
