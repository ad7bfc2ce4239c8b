# A throwaway PostgreSQL cluster for the tests and benchmarks, on 127.0.0.1 and a free port.
# Sets DORVOS_TEST_PG_URL. initdb refuses to run as root, so the cluster belongs to postgres.
PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
PG_DIR=""

pg_as() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg_start() {
  if [ -z "$PG_BIN" ]; then
    echo "PostgreSQL is not installed" >&2
    return 1
  fi
  PG_DIR="$(mktemp -d /tmp/dorvos-pg.XXXXXX)"
  [ "$(id -u)" -ne 0 ] || chown postgres "$PG_DIR"
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 54329)
  pg_as "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  pg_as "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_DIR -c fsync=on -c max_connections=100" start >/dev/null
  export DORVOS_TEST_PG_URL="postgresql://postgres@127.0.0.1:$port/postgres"
  echo "== PostgreSQL on 127.0.0.1:$port"
}

pg_stop() {
  [ -n "$PG_DIR" ] || return 0
  pg_as "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
  PG_DIR=""
}
