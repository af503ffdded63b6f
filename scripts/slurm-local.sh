#!/bin/bash
# A one-node Slurm cluster on this machine, for trying and testing
# distributed runs: munged, slurmctld and slurmd with every local CPU as the
# node's, run as root. Configuration, keys, state, sockets and logs live in
# one folder of its own (TESSARIN_SLURM_DIR, default /tmp/tessarin-slurm);
# /etc/slurm and /etc/munge are left alone. Clients find the cluster through
# SLURM_CONF:
#
#   scripts/slurm-local.sh start && export SLURM_CONF=/tmp/tessarin-slurm/slurm.conf
#   scripts/slurm-local.sh stop
#
# start waits until the node takes jobs; it fails when a cluster is already
# running from the folder. TESSARIN_SLURM_PORT (default 6917) is the
# controller's port, the node's is the next one.
set -euo pipefail

dir=${TESSARIN_SLURM_DIR:-/tmp/tessarin-slurm}
port=${TESSARIN_SLURM_PORT:-6917}

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

stop() {
  local pid
  for daemon in slurmd slurmctld munged; do
    [ -f "$dir/$daemon.pid" ] || continue
    pid=$(cat "$dir/$daemon.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$dir/$daemon.pid"
  done
}

start() {
  for program in munged mungekey slurmctld slurmd sinfo; do
    command -v "$program" >/dev/null || { echo "$program is missing: run scripts/install-deps.sh" >&2; exit 1; }
  done
  if running "$dir/slurmctld.pid"; then
    echo "A cluster is already running from $dir." >&2
    exit 1
  fi
  stop
  mkdir -p "$dir"/state "$dir"/spool "$dir"/munge
  chmod 700 "$dir"/munge
  [ -f "$dir/munge/munge.key" ] || mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null
  chmod 600 "$dir/munge/munge.key"
  munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/munge.seed"

  local host
  host=$(hostname -s)
  cat >"$dir/slurm.conf" <<EOF
ClusterName=tessarin-local
SlurmctldHost=$host
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
ReturnToService=2
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1
MinJobAge=600
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -f "$SLURM_CONF"
  slurmd -f "$SLURM_CONF"
  for _ in $(seq 100); do
    if sinfo -h -o %t 2>/dev/null | grep -qE '^(idle|mix|alloc)'; then
      echo "Slurm runs on $host with $(nproc) CPUs: export SLURM_CONF=$SLURM_CONF"
      return 0
    fi
    sleep 0.2
  done
  echo "The node did not come up; see $dir/slurmctld.log and $dir/slurmd.log." >&2
  stop
  exit 1
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "Usage: $0 start|stop" >&2; exit 2 ;;
esac
