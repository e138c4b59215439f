# Sourced by the scripts that run the Windows program under Wine 10 in the Windows build's chroot
# (after windows_chroot_ready, see windows-chroot.bash): a private Xvfb, a wineserver of our own
# and a fresh Windows 10 prefix, all in one folder that is removed, with every Wine process, when
# the script ends.
#
#   wine_session_start NAME   makes it all; then:
#     $wine_tmp / $wine_inner   the session's folder, as seen here and inside the chroot
#     $wine_prefix              the prefix's folder, as seen here (drive_c is below it)
#     $wine_display             the X display (":N"), reachable from outside the chroot too
#     wine_env                  the variables every Wine command of the session needs
#   wine_run COMMAND...         runs a command in the chroot with wine_env
#   wine_start LOG COMMAND...   the same in the background, its output in LOG; $REPLY is its id
#   wine_wait_for LOG TEXT PID  waits until LOG has TEXT (1 if PID ends first or it never comes)
#   wine_fail MESSAGE           reports, shows every *.log of the session, and exits 1

wine_session_name="wine"
wine_tmp="" wine_inner="" wine_prefix="" wine_display="" wine_xvfb_pid="" wine_server_pid=""
wine_pids=()
wine_env=()

wine_session_end() {
  set +e
  if [ -n "$wine_server_pid" ]; then
    wine_run wineserver -k 2>/dev/null  # every process of the prefix
    wait "$wine_server_pid" 2>/dev/null
  fi
  local pid
  for pid in "${wine_pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -n "$wine_xvfb_pid" ]; then
    kill "$wine_xvfb_pid" 2>/dev/null
    wait "$wine_xvfb_pid" 2>/dev/null
  fi
  [ -n "$wine_tmp" ] && rm -rf "$wine_tmp"
}

wine_fail() {
  echo "$wine_session_name: FAILED: $*"
  local log
  for log in "$wine_tmp"/*.log; do
    [ -e "$log" ] || continue
    echo "--- $(basename "$log"):"
    tail -n 60 "$log"
  done
  exit 1
}

wine_run() {
  windows_in_chroot "${wine_env[@]}" "$@"
}

wine_start() {  # wine_start LOG COMMAND...
  local log="$1"
  shift
  # <&0: a command started in the background would otherwise read /dev/null, not our input.
  "${windows_in_chroot_command[@]}" "${wine_env[@]}" "$@" <&0 >"$log" 2>&1 &
  REPLY=$!
  wine_pids+=("$REPLY")
}

# The limit only ends a wait for a program that hangs; nothing measures time.
wine_wait_for() {  # wine_wait_for LOG TEXT PID
  local _
  for _ in $(seq 1200); do
    grep -qF "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || { grep -qF "$2" "$1" 2>/dev/null; return; }
    sleep 0.1
  done
  return 1
}

wine_session_start() {  # wine_session_start NAME
  wine_session_name="$1"
  trap wine_session_end EXIT
  trap 'exit 130' INT TERM
  wine_tmp="$(mktemp -d "$windows_chroot/tmp/beamlet-wine.XXXXXX")"
  wine_inner="${wine_tmp#"$windows_chroot"}"
  wine_prefix="$wine_tmp/prefix"
  mkdir -p "$wine_tmp/home" "$wine_prefix"

  # A display of our own: Xvfb picks a free number and writes it to the pipe; -noreset, so
  # that one program leaving does not make the server refuse the next while it resets.
  local display
  mkfifo "$wine_tmp/display"
  "${windows_in_chroot_command[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 \
    -nolisten tcp -noreset 3>"$wine_tmp/display" >/dev/null 2>&1 &
  wine_xvfb_pid=$!
  read -r display <"$wine_tmp/display" || true
  [ -n "$display" ] || wine_fail "Xvfb did not start"
  wine_display=":$display"

  # Wine drops QT_* variables: WINEQT_* reach the program as QT_*.
  wine_env=(HOME="$wine_inner/home" WINEPREFIX="$wine_inner/prefix" DISPLAY=":$display"
    WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")

  # A server started here, so that its id is ours and every later Wine command finds it running.
  "${windows_in_chroot_command[@]}" "${wine_env[@]}" wineserver -f -p >/dev/null 2>&1 &
  wine_server_pid=$!
  local _
  for _ in $(seq 100); do
    [ -S "/proc/$wine_server_pid/cwd/socket" ] && break
    kill -0 "$wine_server_pid" 2>/dev/null || wine_fail "wineserver did not start"
    sleep 0.1
  done
  windows_timed "Wine prefix" wine_make_prefix
}

wine_make_prefix() {
  wine_run sh -c "wine wineboot -i && wine winecfg -v win10 &&
    wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f" >"$wine_tmp/boot.log" 2>&1 ||
    wine_fail "the Wine prefix could not be made"
  rm -f "$wine_tmp/boot.log"
}
