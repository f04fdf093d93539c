# Sourced by the demo's parts (scripts/demo.d/*.sh): the simulated logs they
# share and how they write the registry.
LOGS="$DEMO/logs"

# set_value 'HKLM\KEY' NAME VALUE: one REG_SZ value through qvnreg.
set_value() {
  "$BIN/qvnreg" add "$1" /v "$2" /d "$3" /f >/dev/null
}

# Four weeks of both monitor logs in $LOGS, written once by qvnsim.
simulate_logs() {
  if ! ls "$LOGS"/ST-*.tab >/dev/null 2>&1; then
    echo "== qvnsim writes four weeks of the monitor's logs (2 maps, 6 devices each) into $LOGS"
    "$BIN/qvnsim" --dir "$LOGS" --start 20010304 --weeks 4 --maps 2 --devices 6 --seed 7 \
      --outage-rate 0.003 >/dev/null
  fi
}

# LogPath, where the report programs find the monitor's logs.
set_log_path() {
  set_value 'HKLM\SOFTWARE\Keldane\Quorvane\LogSettings' LogPath "$1"
  echo "== LogPath in HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings is $1"
}
