# A throwaway PostgreSQL cluster for the tests and benchmarks, on 127.0.0.1 and a free port.
# Sets DORVOS_TEST_PG_URL. initdb refuses to run as root, so the cluster belongs to postgres.
PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
PG_DIR=""

pg_as() {
  # From a folder the postgres user can enter (the caller's may be private, e.g. under /root).
  if [ "$(id -u)" -eq 0 ]; then (cd /tmp && runuser -u postgres -- "$@"); else "$@"; fi
}

pg_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null && return
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  echo 54329
}

pg_start() {
  if [ -z "$PG_BIN" ]; then
    echo "PostgreSQL is not installed" >&2
    return 1
  fi
  PG_DIR="$(mktemp -d /tmp/dorvos-pg.XXXXXX)"
  [ "$(id -u)" -ne 0 ] || chown postgres "$PG_DIR"
  local port
  port=$(pg_free_port)
  pg_as "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null </dev/null
  if ! pg_as "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_DIR -c fsync=on -c max_connections=100" start >/dev/null </dev/null; then
    cat "$PG_DIR/log" >&2 || true
    return 1
  fi
  export DORVOS_TEST_PG_URL="postgresql://postgres@127.0.0.1:$port/postgres"
  echo "== PostgreSQL on 127.0.0.1:$port"
}

pg_stop() {
  [ -n "$PG_DIR" ] || return 0
  pg_as "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
  PG_DIR=""
}
