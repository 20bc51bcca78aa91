# Shared by scripts/run and scripts/test: set-up, then configure and build
# the presets named.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${EBOOK_JOBS:-$(nproc)}

# Wine: a prefix in the build tree, quiet, no offer to install Mono or
# Gecko (nothing here needs them), and no debugger that would wait for
# input after a crash: a crashing program just ends with an error.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

ebook_setup() {
  if [ "$(id -u)" = 0 ]; then
    "$root/scripts/setup"
  else
    sudo "$root/scripts/setup"
  fi
}

# ebook_build PRESET...: configure (once) and build each preset.
ebook_build() {
  local p
  for p in "$@"; do
    echo "== build: $p"
    if [ ! -f "$root/build/$p/build.ninja" ]; then
      cmake --preset "$p" -S "$root" >"$root/build/$p.configure.log" 2>&1 \
        || { cat "$root/build/$p.configure.log"; echo "configure $p failed" >&2; return 1; }
    fi
    cmake --build "$root/build/$p" -j "$jobs" || { echo "build $p failed" >&2; return 1; }
  done
}

# ebook_wine_prefix DIR: a fresh wine prefix.
# Windows are left unmanaged: with no window manager in a virtual display,
# wine otherwise waits about two seconds for every window it shows or hides.
ebook_wine_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  WINEPREFIX="$1" xvfb-run -a bash -c 'wineboot -i && wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f && wineserver -w' >/dev/null 2>&1 || true
}
