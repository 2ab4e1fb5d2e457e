# The one recipe of this project's Wine prefixes and of the display they run
# on, sourced by cmake/wine-run.sh (the build trees' prefixes), by
# scripts/guest32/make-prefix.sh (the ready prefix baked into the 32-bit test
# machine, which its runs copy) and by the scripts that start Wine programs:
#   virtual_display   the command that runs a command inside a virtual X
#                     display (Xvfb) as large as the prefixes' virtual desktop:
#                     "${virtual_display[@]}" CMD...
#   use_wine_environment    exports WINEDEBUG and WINEDLLOVERRIDES: Wine
#                     quiet, no Mono or Gecko installers when a prefix is
#                     made, and no debugger holding a crashed program open,
#                     so that a crash ends the process and its test fails
#   boot_wine_prefix WINE   makes a new prefix in $WINEPREFIX with the loader
#                     WINE (one of wine-paths.sh)
#   configure_wine_prefix WINE [LOGPIXELS [DECIMAL]]  gives the prefix in
#                     $WINEPREFIX its settings: the virtual desktop, the
#                     screen resolution (default 96 pixels per inch), the
#                     decimal separator of the user locale (default ".") and
#                     Wine's own fonts
. "$(dirname "${BASH_SOURCE[0]}")/wine-paths.sh"

wine_desktop_size=1600x1200

virtual_display=(xvfb-run -a -s "-screen 0 ${wine_desktop_size}x24 -nolisten tcp")

use_wine_environment() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
}

boot_wine_prefix() {
  local wine="$1" attempt
  # A new prefix was once seen left unfinished by wineboot, its system
  # folder empty, and every program then failed in it: such a prefix is
  # made again.
  for attempt in 1 2 3; do
    "$wine" wineboot -i >/dev/null 2>&1 || true
    [ -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && return 0
    echo "wine-prefix.sh: wineboot left $WINEPREFIX unfinished (attempt $attempt); making it again" >&2
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  done
  return 1
}

configure_wine_prefix() {
  local wine="$1" logpixels="${2:-96}" decimal="${3:-.}"
  # A virtual desktop: without a window manager on the X display, closing a
  # message box stalls the program for seconds. All settings in one Wine
  # process: each start costs seconds in the 32-bit test machine. The file
  # is removed once read: a prefix copied from a template shares the
  # template's files as hard links, and must not write into them.
  local settings="$WINEPREFIX/drive_c/tt-settings.reg"
  rm -f "$settings"
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' "\"Default\"=\"$wine_desktop_size\"" '' \
    '[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf %08x "$logpixels")" '' \
    '[HKEY_CURRENT_USER\Control Panel\International]' "\"sDecimal\"=\"$decimal\"" '' \
    >"$settings"
  # On a loaded machine a fresh prefix's import was once seen to fail (the
  # file left unread, and the test that made the prefix ended with status 1
  # and no output): it gets two more tries once the server has ended.
  local attempt status
  for attempt in 1 2 3; do
    status=0
    "$wine" reg import 'C:\tt-settings.reg' >/dev/null 2>&1 || status=$?
    # Until the server has written the registry to disk.
    "$wineserver" -w || true
    [ "$status" -eq 0 ] && break
    echo "wine-prefix.sh: importing the settings into $WINEPREFIX ended with status $status" \
      "(attempt $attempt)" >&2
  done
  [ "$status" -eq 0 ] || return 1
  rm -f "$settings"
  # Wine's own Tahoma and Marlett (package fonts-wine) are not seen by a new
  # prefix unless they lie in its Fonts folder.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  mkdir -p "$fonts"
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$font" ] && ln -sf "$font" "$fonts/"
  done
  return 0
}
