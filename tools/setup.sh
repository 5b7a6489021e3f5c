# Shared by tools/run and tools/test: installs what is missing and builds.
# Sourced, not run.

QV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_BUILD="${QV_BUILD:-$QV_ROOT/build}"

QV_PACKAGES=(
  g++ cmake ninja-build pkg-config ccache lld
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev qt6-translations-l10n
  libsqlite3-dev libpq-dev libpugixml-dev nlohmann-json3-dev libsodium-dev
  libcurl4-openssl-dev libssl-dev openssl libqrencode-dev libxlsxwriter-dev libzip-dev
  fonts-dejavu-core poppler-utils libzbar-dev
  libcpp-httplib-dev libgmime-3.0-dev libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils libxml2-dev
  postgresql
  clang libclang-rt-dev
  xvfb openbox libxcb1-dev
)

qv_install_missing() {
  local missing=()
  for p in "${QV_PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures once and builds the targets named (none: all of them, every
# test suite included).
qv_build() {
  export CCACHE_BASEDIR="$QV_ROOT/.."
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  local jobs
  jobs="${QV_JOBS:-$(nproc)}"
  if [ ! -f "$QV_BUILD/CMakeCache.txt" ]; then
    cmake -S "$QV_ROOT" -B "$QV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$QV_BUILD" -j "$jobs" "${targets[@]}"
}

# What the program needs to run: its executable and the mail sender that runs
# beside it (the libraries they link come with them), not the tests.
QV_PROGRAM_TARGETS=(quorvantela quorvantela-mailsender)

# The fuzz targets of tests/fuzz, built with clang's libFuzzer into
# build/fuzz (a project of their own); tools/fuzz runs them on demand.
qv_build_fuzz() {
  if ! command -v clang++ >/dev/null; then
    echo "clang++ is missing: the fuzz targets are not built"
    return 0
  fi
  local dir="$QV_BUILD/fuzz"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    CXX=clang++ cmake -S "$QV_ROOT/tests/fuzz" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  fi
  cmake --build "$dir" -j "${QV_JOBS:-$(nproc)}"
}

# Installs what is missing and builds the targets named (none: all).
qv_setup() {
  qv_install_missing
  qv_build "$@"
}

# An X server of a laptop's screen (1366 x 768) with a window manager on it,
# for the walk of every window as a user sees it: title bars and frames really
# drawn (tools/window-manager/rc.xml). The server takes a display number no
# other server holds; QV_TEST_DISPLAY names it. qv_stop_window_manager ends
# both (by their process ids) and is safe to call whatever happened.
QV_XVFB_PID="" QV_WM_PID="" QV_WM_DIR=""
qv_start_window_manager() {
  QV_WM_DIR="$(mktemp -d /tmp/qv-wm.XXXXXX)"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -dpi 96 -nolisten tcp -noreset \
    3>"$QV_WM_DIR/display" >"$QV_WM_DIR/xvfb.log" 2>&1 &
  QV_XVFB_PID=$!
  local tries=0
  until [ -s "$QV_WM_DIR/display" ]; do # the server writes its number once it listens
    kill -0 "$QV_XVFB_PID" 2>/dev/null && [ $tries -lt 600 ] || { cat "$QV_WM_DIR/xvfb.log"; return 1; }
    sleep 0.1; tries=$((tries + 1))
  done
  export QV_TEST_DISPLAY=":$(tr -dc 0-9 <"$QV_WM_DIR/display")"
  DISPLAY="$QV_TEST_DISPLAY" openbox --sm-disable --config-file "$QV_ROOT/tools/window-manager/rc.xml" \
    --startup "touch $QV_WM_DIR/ready" >"$QV_WM_DIR/openbox.log" 2>&1 &
  QV_WM_PID=$!
  tries=0
  until [ -e "$QV_WM_DIR/ready" ]; do # it runs that once it manages the screen
    kill -0 "$QV_WM_PID" 2>/dev/null && [ $tries -lt 600 ] || { cat "$QV_WM_DIR/openbox.log"; return 1; }
    sleep 0.1; tries=$((tries + 1))
  done
  echo "Window manager for the tests: display $QV_TEST_DISPLAY"
}
qv_stop_window_manager() {
  [ -n "$QV_WM_PID" ] && kill "$QV_WM_PID" 2>/dev/null && wait "$QV_WM_PID" 2>/dev/null
  [ -n "$QV_XVFB_PID" ] && kill "$QV_XVFB_PID" 2>/dev/null && wait "$QV_XVFB_PID" 2>/dev/null
  [ -n "$QV_WM_DIR" ] && rm -rf "$QV_WM_DIR"
  QV_XVFB_PID="" QV_WM_PID="" QV_WM_DIR=""
  return 0
}
