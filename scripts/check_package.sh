#!/usr/bin/env bash
# Checks the Debian package of a build folder: lintian, desktop-file-validate and appstreamcli
# on its contents, then (as root) installs it, starts the installed program under its own Xvfb
# and removes it again, leaving nothing behind. Exits non-zero on any finding.
# Usage: scripts/check_package.sh build/normal
set -euo pipefail
build="${1:?usage: $0 BUILD_DIR}"
shopt -s nullglob
debs=("$build"/morvane_*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "expected one morvane_*.deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb="$(realpath "${debs[0]}")"
tmp="$(mktemp -d)"
installed=""
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  if [ -n "$installed" ]; then
    echo "removing the package after a failure" >&2
    dpkg -r morvane >/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "package check: $*" >&2; exit 1; }

# --- The package's contents -------------------------------------------------------------------
echo "lintian $deb"
# Info tags count as findings too. (As root lintian warns on its standard error; not a finding.)
lintian --info --display-info --fail-on error,warning,info "$deb" 2> >(grep -v 'running with root privileges' >&2)

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for desktop in "$root"/usr/share/applications/*.desktop; do
  out="$(desktop-file-validate "$desktop" 2>&1)" || true
  [ -z "$out" ] || fail "desktop-file-validate: $out"
done
# The maker's domain is quelbrix.example; the validator does not know the reserved top-level
# domain "example" and would report the id as possibly not reverse DNS.
as=(--no-net --strict --override=cid-maybe-not-rdns=pedantic)
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ "${#metainfo[@]}" -eq 1 ] || fail "expected one AppStream metainfo file"
appstreamcli validate "${as[@]}" "${metainfo[0]}"
appstreamcli validate-tree "${as[@]}" "$root"
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/morvane.png" ] || fail "no ${size}px icon"
done

# The desktop entry claims the Perl and CGI types only: a desktop without a default for plain
# text would otherwise open every text file with Morvane. AppStream names the same types.
check_types() {  # desktop-entry metainfo
  local types t
  types="$(sed -n 's/^MimeType=//p' "$1" | tr ';' '\n' | grep -v '^$' | sort)"
  echo "$types" | grep -qx 'application/x-perl' || fail "$1 does not claim application/x-perl"
  for t in $types; do
    case "$t" in
      application/x-perl | text/x-perl | application/x-cgi) ;;
      *) fail "$1 claims $t: only the Perl and CGI types are Morvane's" ;;
    esac
  done
  [ "$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$2" | sort)" = "$types" ] ||
    fail "the media types of $2 are not the desktop entry's: $types"
}
check_types "$root/usr/share/applications/"*.desktop "${metainfo[0]}"

# One version everywhere: the package's (without the Debian revision) is what --version, the
# manual pages and AppStream say.
package_version="$(dpkg-deb -f "$deb" Version)"
upstream="${package_version%-*}"
[ "$("$build/morvane" --version)" = "Morvane $upstream" ] ||
  fail "--version says '$("$build/morvane" --version)', the package is $upstream"
for page in "$root"/usr/share/man/man1/morvane.1.gz "$root"/usr/share/man/ja/man1/morvane.1.gz; do
  zcat "$page" | grep -q "^\.TH MORVANE 1 \"[0-9-]*\" \"Morvane $upstream\"" ||
    fail "$page does not give version $upstream: $(zcat "$page" | grep '^\.TH')"
done
grep -q "<release version=\"$upstream\"" "${metainfo[0]}" || fail "AppStream names no release $upstream"

# Any Japanese Gothic font will do; the emoji font is only recommended.
depends="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')"
echo "$depends" | grep -qx 'fonts-noto-cjk | fonts-japanese-gothic' ||
  fail "Depends allows no other Japanese Gothic font than fonts-noto-cjk: $depends"
! echo "$depends" | grep -q 'fonts-noto-color-emoji' || fail "Depends names the emoji font"
dpkg-deb -f "$deb" Recommends | grep -q 'fonts-noto-color-emoji' ||
  fail "Recommends does not name fonts-noto-color-emoji"

# --- Install, start, remove -------------------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "package install check skipped: installing a package needs root (run as root to include it)"
  exit 0
fi
# Other checkouts on this machine may run the same check.
exec 9>/tmp/morvane-package-check.lock
flock 9
status="$(dpkg-query -W -f='${db:Status-Status}' morvane 2>/dev/null || true)"
if [ -n "$status" ] && [ "$status" != "not-installed" ]; then
  echo "package install check skipped: morvane is already on this machine ($status); it needs a machine without it"
  exit 0
fi

# Which of the package's folders exist already: those stay after removal, the others must go.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^$' >"$tmp/paths"
while read -r p; do [ -e "$p" ] && echo "$p"; done <"$tmp/paths" >"$tmp/existing"

echo "dpkg -i $(basename "$deb")"
installed=yes
for attempt in $(seq 60); do
  if dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1; then break; fi
  # Only a lock held by another package manager is worth waiting for.
  grep -q 'lock' "$tmp/dpkg.log" && [ "$attempt" -lt 60 ] || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i failed"; }
  sleep 2
done

[ -x /usr/bin/morvane ] || fail "/usr/bin/morvane is not installed"
desktop_id="$(basename "$root"/usr/share/applications/*.desktop)"
check_types "/usr/share/applications/$desktop_id" "/usr/share/metainfo/${desktop_id%.desktop}.metainfo.xml"
# What desktops fall back on where no default is set: the database the package's trigger makes.
if [ -f /usr/share/applications/mimeinfo.cache ]; then
  ! grep -q "^text/plain=.*$desktop_id" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database offers Morvane for text/plain"
fi
version="$(env -i /usr/bin/morvane --version)" || fail "installed morvane --version failed"
[ "$version" = "$("$build/morvane" --version)" ] || fail "installed version '$version' is not the build's"
echo "installed: $version"

# The installed program under a private X server, with a private home and settings.
mkdir -m 700 "$tmp/home" "$tmp/run"
Xvfb -displayfd 8 -screen 0 1280x900x24 -nolisten tcp 8>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 500); do [ -s "$tmp/display" ] && break; sleep 0.02; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
display=":$(tr -d '\n' <"$tmp/display")"
# A saved script, so that the Browser pane navigates (to a server that need not be there).
printf '#!/usr/bin/perl\nprint "Content-Type: text/plain\\n\\nok\\n";\n' >"$tmp/home/t.cgi"
env -i DISPLAY="$display" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
  XDG_RUNTIME_DIR="$tmp/run" PATH=/usr/bin:/bin LANG=C.UTF-8 /usr/bin/morvane "$tmp/home/t.cgi" \
  >"$tmp/morvane.log" 2>&1 &
program=$!
pids+=("$program")
window=""
for _ in $(seq 1500); do
  window="$(DISPLAY="$display" xdotool search --all --onlyvisible --pid "$program" --name '^Morvane' 2>/dev/null || true)"
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || { cat "$tmp/morvane.log" >&2; fail "the installed program ended at start"; }
  sleep 0.02
done
[ -n "$window" ] || { cat "$tmp/morvane.log" >&2; fail "no window named Morvane... appeared"; }
echo "the installed program shows its window"
# The installed program starts without the web engine and loads its plugin from the installed
# library folder at the Browser pane's first page (F7).
plugin="$(dpkg-deb -c "$deb" | grep -o '/usr/lib/.*/morvane_webview\.so$')" || fail "no web view plugin in the package"
! grep -q 'libQt6WebEngine' "/proc/$program/maps" || fail "the program has the web engine loaded at start"
DISPLAY="$display" xdotool windowfocus --sync "${window%%$'\n'*}" key F7
for _ in $(seq 750); do grep -qF "$plugin" "/proc/$program/maps" && break; sleep 0.02; done
grep -qF "$plugin" "/proc/$program/maps" || { cat "$tmp/morvane.log" >&2; fail "F7 did not load $plugin"; }
grep -q 'libQt6WebEngineCore' "/proc/$program/maps" || fail "the plugin is loaded without the web engine"
echo "the installed program loads $plugin at its first page"
kill "$program"
wait "$program" 2>/dev/null || true

echo "dpkg -r morvane"
dpkg -r morvane >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -r failed"; }
installed=""
status="$(dpkg-query -W -f='${db:Status-Status}' morvane 2>/dev/null || true)"
[ -z "$status" ] || [ "$status" = "not-installed" ] || fail "after dpkg -r the package is '$status'"
left="$(while read -r p; do
  if { [ -e "$p" ] || [ -L "$p" ]; } && ! grep -qxF "$p" "$tmp/existing"; then echo "$p"; fi
done <"$tmp/paths")"
[ -z "$left" ] || fail "dpkg -r left behind: $left"
echo "package check passed"
