# Shared by scripts/run, scripts/test and scripts/check: set-up, configure
# and build the presets named, and the format and tidy checks. Every path
# is quoted: the checkout may live in a folder whose name has spaces.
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

# ebook_preset_hash PRESET: a hash of what PRESET's CMake cache is made
# from and what cmake does not watch itself: the preset files, the
# toolchain files, cmake's version and the compiler flags read from the
# environment at the first configure. (Changes to CMakeLists.txt and the
# files they include make the build re-run cmake on its own.)
ebook_preset_hash() {
  local v f
  {
    echo "preset $1"
    cmake --version | head -n1
    for v in CC CXX CFLAGS CXXFLAGS LDFLAGS; do echo "$v=${!v-}"; done
    for f in "$root/CMakePresets.json" "$root/CMakeUserPresets.json" "$root"/cmake/toolchain-*.cmake; do
      [ -f "$f" ] || continue
      echo "== ${f#"$root/"}"
      cat "$f"
    done
  } | sha256sum | cut -d' ' -f1
}

# ebook_configure PRESET: configures build/PRESET when it never was, or
# afresh (a new cache) when its stamp shows that the preset, the toolchain
# or the environment changed since; built objects are kept, so only what
# the change touches is compiled again.
ebook_configure() {
  local p=$1 dir="$root/build/$1" want log="$root/build/$1.configure.log"
  local stamp="$dir/ebook-preset.stamp"
  want=$(ebook_preset_hash "$p")
  if [ -f "$dir/build.ninja" ] && [ -f "$dir/CMakeCache.txt" ] \
     && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
    return 0
  fi
  local fresh=()
  if [ -f "$dir/CMakeCache.txt" ]; then
    echo "build/$p: the preset, the toolchain or the environment changed: configuring afresh"
    fresh=(--fresh)
  fi
  mkdir -p "$root/build"
  rm -f "$stamp"
  if ! cmake "${fresh[@]}" --preset "$p" -S "$root" >"$log" 2>&1; then
    cat "$log"
    echo "configure $p failed" >&2
    return 1
  fi
  echo "$want" >"$stamp"
}

# ebook_build_preset PRESET [BUILD-TOOL-ARGS...]: configure as needed and
# build PRESET.
ebook_build_preset() {
  local p=$1
  shift
  ebook_configure "$p" || return 1
  cmake --build "$root/build/$p" -j "$jobs" ${1+-- "$@"} || { echo "build $p failed" >&2; return 1; }
}

# ebook_build PRESET...: configure as needed and build each preset; stops at
# the first that fails.
ebook_build() {
  local p
  for p in "$@"; do
    echo "== build: $p"
    ebook_build_preset "$p" || return 1
  done
}

# ebook_xvfb SCREEN COMMAND...: COMMAND in a virtual display of its own
# (xvfb-run -a; SCREEN, when not empty, is the server's -screen argument,
# e.g. "0 1280x1024x24"), with COMMAND's status. Two runs that start at
# the same moment can pick the same display number, and then one display
# never comes up (or goes to the other run): when COMMAND finds no display
# of its own, that is tried again, up to five times, after a pause.
ebook_xvfb() {
  local screen=$1 mark try rc=1
  shift
  mark=$(mktemp /tmp/ebook-xvfb.XXXXXX) || return 1
  for ((try = 1; try <= 5; try++)); do
    rm -f "$mark"
    rc=0
    xvfb-run -a ${screen:+-s "-screen $screen"} \
      bash -c 'xdpyinfo >/dev/null 2>&1 || exit 1; : >"$0"; exec "$@"' "$mark" "$@" || rc=$?
    [ -e "$mark" ] && break
    rc=1
    echo "virtual display: none came up (try $try of 5)" >&2
    sleep $((try + RANDOM % 3))
  done
  rm -f "$mark"
  return "$rc"
}

# ebook_wine_fonts: in the prefix $WINEPREFIX, Times New Roman, Arial and
# Courier New are set in Liberation Serif, Sans and Mono, their metric
# twins, so that pages come out as on Windows (wine has none of the three,
# and its own fallback for a missing face is a sans face). Wine's Marlett,
# in which windows draw their title-bar buttons, goes into the prefix's
# font folder: Debian's wine does not load it from where fonts-wine puts it
# (the buttons show as "0 1 r" then).
ebook_wine_fonts() {
  local f key='HKCU\Software\Wine\Fonts\Replacements'
  local marlett=/usr/share/wine/fonts/marlett.ttf fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f "$marlett" ]; then
    mkdir -p "$fonts" && cp "$marlett" "$fonts/" || return 1
  fi
  for f in "Times New Roman=Liberation Serif" "Arial=Liberation Sans" "Courier New=Liberation Mono"; do
    wine reg add "$key" /v "${f%%=*}" /d "${f#*=}" /f >/dev/null 2>&1 || return 1
  done
}

# ebook_wine_prefix DIR: a fresh wine prefix, with the font replacements of
# ebook_wine_fonts. Windows are left unmanaged: with no window manager in a
# virtual display, wine otherwise waits about two seconds for every window
# it shows or hides.
ebook_wine_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  WINEPREFIX="$1" ebook_xvfb "" bash -c 'wineboot -i && wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f && wineserver -w' >/dev/null 2>&1 || true
  (export WINEPREFIX="$1"; ebook_wine_fonts; wineserver -w) || true
}

# --- the print queue: a CUPS scheduler of the test run's own ---
# Everything it keeps lives in one folder DIR: its configuration (etc),
# spool, cache, state, logs and the printed output (out/NAME.ps for a queue
# NAME; a file device, so each job replaces the file). Clients reach it
# through a local socket named by CUPS_SERVER, which libcups reads (in wine
# too), so the machine's own printing is neither used nor touched.

# ebook_print_start DIR: starts the scheduler and adds the queue "Ebook", a
# generic PostScript printer at 300 dpi, as its default (and so the default
# printer of a wine prefix made while CUPS_SERVER names it). Exports
# CUPS_SERVER and EBOOK_PRINT_DIR; fails, saying why, when the scheduler
# does not come up.
ebook_print_start() {
  local dir sock i
  mkdir -p "$1" || return 1
  dir=$(cd "$1" && pwd) || return 1
  ebook_print_stop "$dir"
  rm -rf "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" || return 1
  # A socket's path has room for about 100 bytes.
  sock="$dir/cups.sock"
  if [ ${#sock} -gt 100 ]; then
    sock="$(mktemp -d /tmp/ebook-cups.XXXXXX)/cups.sock" || return 1
  fi
  rm -f "$sock"
  echo "$sock" >"$dir/socket"
  printf '%s\n' "FileDevice Yes" "ServerRoot $dir/etc" "RequestRoot $dir/spool" \
    "TempDir $dir/spool/tmp" "CacheDir $dir/cache" "StateDir $dir/state" \
    "ServerKeychain $dir/etc/ssl" "CreateSelfSignedCerts no" "AccessLog $dir/log/access_log" \
    "ErrorLog $dir/log/error_log" "PageLog $dir/log/page_log" "Printcap $dir/state/printcap" \
    "SystemGroup root" \
    >"$dir/etc/cups-files.conf"
  # Open to whoever reaches the socket, that is this machine's users who may
  # enter DIR. One page-log line per job: its id, pages and name.
  printf '%s\n' "Listen $sock" "LogLevel info" "PageLogFormat %j %C %{job-name}" \
    "Browsing No" "DefaultShared No" "WebInterface No" \
    "<Location />" "  Order allow,deny" "  Allow all" "</Location>" \
    "<Policy default>" "  <Limit All>" "    Order deny,allow" "  </Limit>" "</Policy>" \
    >"$dir/etc/cupsd.conf"
  cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/cupsd.log" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  export CUPS_SERVER="$sock" EBOOK_PRINT_DIR="$dir"
  for ((i = 0; i < 100; i++)); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
    sleep 0.1
  done
  if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    echo "print queue: cupsd did not start (see $dir/log/cupsd.log and $dir/log/error_log)" >&2
    tail -n 5 "$dir/log/cupsd.log" "$dir/log/error_log" >&2 2>/dev/null
    ebook_print_stop "$dir"
    return 1
  fi
  ebook_print_queue Ebook && lpadmin -d Ebook
}

# ebook_print_queue NAME [PPD]: adds a queue NAME of the scheduler in
# $EBOOK_PRINT_DIR that prints PostScript into out/NAME.ps there, as the
# generic PostScript printer or as the printer the file PPD describes.
ebook_print_queue() {
  local model=(-m drv:///sample.drv/generic.ppd)
  [ -z "${2:-}" ] || model=(-P "$2")
  # lpadmin warns that printer drivers are deprecated; only errors matter.
  lpadmin -p "$1" -E -v "file://$EBOOK_PRINT_DIR/out/$1.ps" "${model[@]}" 2>&1 \
    | grep -v 'drivers are deprecated' >&2
  lpstat -v "$1" >/dev/null 2>&1 || { echo "print queue: cannot add the queue $1" >&2; return 1; }
}

# ebook_print_stop DIR: stops the scheduler that ebook_print_start started
# in DIR; nothing when none runs.
ebook_print_stop() {
  local dir pid sock i
  dir=$(cd "$1" 2>/dev/null && pwd) || return 0
  pid=$(cat "$dir/cupsd.pid" 2>/dev/null) || return 0
  rm -f "$dir/cupsd.pid"
  # The file may be left from a run that was killed: its number may since
  # name another program. Only a scheduler with DIR's configuration is ours.
  if tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF -- "-c $dir/etc/cupsd.conf" \
    && kill "$pid" 2>/dev/null; then
    for ((i = 0; i < 50; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
  fi
  sock=$(cat "$dir/socket" 2>/dev/null) || return 0
  case "$sock" in /tmp/ebook-cups.*) rm -rf "$(dirname "$sock")" ;; *) rm -f "$sock" ;; esac
  rm -f "$dir/socket"
  return 0
}

# --- format and tidy checks ---
# Both report through the caller's pass NAME [N] and fail NAME [N].

# ebook_check_files changed|all [BASE]: the C and C++ files to check, one
# per line, relative to the root: the whole tree's, or those changed
# (committed, staged, unstaged or new) since the merge base of HEAD with
# BASE (default: main, else origin/main). Fails when git cannot say.
ebook_check_files() {
  local scope=$1 base=${2:-} mb
  (
    cd "$root" || exit 1
    if [ "$scope" = all ]; then
      git ls-files -co --exclude-standard -- '*.c' '*.cpp' '*.h'
      exit
    fi
    if [ -z "$base" ]; then
      for base in main origin/main ""; do
        git rev-parse -q --verify "$base^{commit}" >/dev/null 2>&1 && break
      done
    fi
    [ -n "$base" ] || { echo "no branch main or origin/main to compare with" >&2; exit 1; }
    mb=$(git merge-base HEAD "$base") || { echo "no merge base of HEAD and $base" >&2; exit 1; }
    {
      git diff --name-only --diff-filter=d "$mb" -- '*.c' '*.cpp' '*.h'
      git ls-files --others --exclude-standard -- '*.c' '*.cpp' '*.h'
    } | sort -u
  )
}


# ebook_check_format FILE...: clang-format --dry-run --Werror with the
# checked-in .clang-format; each file that differs is a failure.
ebook_check_format() {
  local f out
  for f in "$@"; do
    if out=$(cd "$root" && clang-format --dry-run --Werror -- "$f" 2>&1); then
      pass "format $f"
    else
      echo "format: $f differs from .clang-format in $(grep -c ': error: ' <<<"$out") places" \
           "(clang-format -i $f)"
      fail "format $f"
    fi
  done
}

# The ERE matching a literal text.
ebook_ere() { sed 's/[][\.|$(){}?+*^]/\\&/g' <<<"$1"; }

# ebook_includers HEADER: the tree's files that include HEADER by its path
# from the root, or by its bare name from its own folder.
ebook_includers() {
  local h=$1 dir name
  dir=$(dirname "$h") name=$(basename "$h")
  local inc='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'
  (
    cd "$root" || exit 1
    git ls-files -co --exclude-standard -z -- '*.c' '*.cpp' '*.h' \
      | xargs -0 -r grep -lE -- "$inc$(ebook_ere "$h")\"" 2>/dev/null
    git ls-files -co --exclude-standard -z -- "$dir/*.c" "$dir/*.cpp" "$dir/*.h" \
      | xargs -0 -r grep -lE -- "$inc$(ebook_ere "$name")\"" 2>/dev/null
  ) | sort -u
}

# ebook_tidy_unit FILE SOURCES: the native source that clang-tidy reads to
# check FILE: FILE itself, or for a header the first source that includes
# it, directly or through other headers. Nothing when there is none.
ebook_tidy_unit() {
  local f=$1 sources=$2
  if grep -qxF -- "$f" "$sources"; then echo "$f"; return; fi
  case "$f" in *.h) ;; *) return ;; esac
  local level=("$f") next h s seen=$'\n'"$f"$'\n'
  while [ ${#level[@]} -gt 0 ]; do
    next=()
    for h in "${level[@]}"; do
      while IFS= read -r s; do
        if grep -qxF -- "$s" "$sources"; then echo "$s"; return; fi
        case "$s" in
          *.h) [[ "$seen" == *$'\n'"$s"$'\n'* ]] || { seen+="$s"$'\n'; next+=("$s"); } ;;
        esac
      done < <(ebook_includers "$h")
    done
    level=(${next[@]+"${next[@]}"})
  done
}

# ebook_check_tidy changed|all FILE...: clang-tidy with .clang-tidy and the
# native build's compile_commands.json. Findings count in the FILEs given
# (with "all": in every file of the tree) and each file with findings is a
# failure. Win32 files are not compiled natively: they are left to the
# win32 build's warnings.
ebook_check_tidy() {
  local scope=$1
  shift
  local native="$root/build/native" work="$root/build/tidy"
  local db="$native/compile_commands.json"
  if [ ! -f "$db" ]; then
    echo "tidy: no $db (the native preset is not configured)"
    fail "tidy (no compile_commands.json)"
    return
  fi
  rm -rf "$work"
  mkdir -p "$work"
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | sort -u \
    | while IFS= read -r s; do
        [[ "$s" == "$root/"* && "$s" != "$root/build/"* ]] && echo "${s#"$root/"}"
      done >"$work/sources"
  local f u units=() checked=() left=()
  for f in "$@"; do
    case "$f" in *_win.* | *_win_test.*) left+=("$f"); continue ;; esac
    u=$(ebook_tidy_unit "$f" "$work/sources")
    if [ -n "$u" ]; then
      units+=("$u")
      checked+=("$f")
    else
      left+=("$f")
    fi
  done
  [ ${#left[@]} -eq 0 ] || echo "tidy: leaving out ${#left[@]} files the native build does not compile"
  [ ${#units[@]} -gt 0 ] || return 0

  local filter
  if [ "$scope" = all ]; then
    local dirs
    dirs=$(cd "$root" && git ls-files | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u | grep -vx build \
           | while IFS= read -r d; do ebook_ere "$d"; done | paste -sd'|')
    filter="^$(ebook_ere "$root")/($dirs)/"
  else
    filter="^($(for f in "${checked[@]}"; do ebook_ere "$root/$f"; done | paste -sd'|'))\$"
  fi
  echo "tidy: checking ${#checked[@]} files (through $(printf '%s\n' "${units[@]}" | sort -u | wc -l) sources)"
  # One log per source; a source clang-tidy fails on also leaves a .failed.
  # GCC-only warning flags in the compile commands are no error for clang.
  printf '%s\0' "${units[@]}" | sort -zu \
    | (cd "$root" && xargs -0 -r -n1 -P "$jobs" bash -c '
         log="$3/$(tr / _ <<<"$4")"
         clang-tidy --quiet -p "$2" --header-filter="$1" --extra-arg=-Wno-unknown-warning-option "$4" >"$log.log" 2>&1 || echo "$4" >"$log.failed"' \
         _ "$filter" "$native" "$work") || true
  cat "$work"/*.log 2>/dev/null | grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' \
    | while IFS= read -r line; do echo "${line#"$root/"}"; done | sort -u >"$work/findings"
  local n
  for f in "${checked[@]}"; do
    n=$(awk -F: -v f="$f" '$1 == f' "$work/findings" | wc -l)
    if [ "$n" -eq 0 ]; then
      pass "tidy $f"
    else
      awk -F: -v f="$f" '$1 == f' "$work/findings" | sed 's/^/tidy: /'
      fail "tidy $f ($n finding$([ "$n" -eq 1 ] || echo s))"
    fi
  done
  # A source clang-tidy could not read fails too, unless its errors are
  # findings in the files checked, counted above.
  local errs
  for f in "$work"/*.failed; do
    [ -e "$f" ] || continue
    u=${f%.failed}
    errs=$(grep -E '(^|: )error: ' "$u.log" | while IFS= read -r line; do echo "${line#"$root/"}"; done)
    if [ -n "$errs" ] && awk -F: 'NR == FNR { c[$0] = 1; next } !($1 in c) { bad = 1 } END { exit bad }' \
         <(printf '%s\n' "${checked[@]}") - <<<"$errs"; then
      continue
    fi
    tail -n 20 "$u.log" | sed 's/^/tidy: /'
    fail "tidy: clang-tidy failed on $(cat "$f")"
  done
}
