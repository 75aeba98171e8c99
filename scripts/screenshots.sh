#!/usr/bin/env bash
# Renders the README's pictures of the panes (the Edit pane, the strip above the Server and Run
# panes folded and unfolded, the Browser pane, the Settings pane, a failed answer's diagnosis) through the real program: its own Xvfb and openbox, a
# lighttpd with CGI on 127.0.0.1:80 (under the port-80 lock the tests use), real key and mouse
# events. Usage: scripts/screenshots.sh [path/to/morvane] (default build/normal/morvane).
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/normal/morvane}")
out=$(realpath docs)
# A fixed folder, so that the pictures show a plain path.
work=/tmp/morvane-docs
rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 9>/tmp/morvane-port80.lock
flock 9

# The web server and the script, in Shift_JIS like every script of the program.
mkdir -p "$work/public_html/cgi-bin" "$work/config/morvane" "$work/home"
cat >"$work/lighttpd.conf" <<CONF
server.modules = ("mod_access", "mod_cgi")
server.document-root = "$work/public_html"
server.bind = "127.0.0.1"
server.port = 80
server.errorlog = "$work/error.log"
cgi.assign = (".cgi" => "/usr/bin/perl")
CONF
iconv -f UTF-8 -t SHIFT_JIS >"$work/public_html/cgi-bin/login.cgi" <<'CGI'
#!/usr/bin/perl
# ログインのサンプル: user=taro ならマイページへ、それ以外はフォームを表示する
use strict;
use warnings;
my %param = map { split /=/, $_, 2 } split /&/, ($ENV{QUERY_STRING} // '');
if (($param{user} // '') eq 'taro') {
  print "Status: 302 Found\r\n";
  print "Location: http://localhost/cgi-bin/mypage.cgi\r\n";
  print "Set-Cookie: session=8f3a2c91; path=/; HttpOnly\r\n";
  print "Content-Type: text/html; charset=Shift_JIS\r\n\r\n";
  print "<p>マイページへ移動します。</p>\n";
  exit 0;
}
print "Content-Type: text/html; charset=Shift_JIS\r\n";
print "Set-Cookie: visited=1; path=/\r\n\r\n";
print "<html><head><title>ログイン</title></head>\n<body>\n";
print "<h1>ログイン</h1>\n<form method=\"GET\" action=\"login.cgi\">\n";
print "ユーザー名 <input name=\"user\"> <input type=\"submit\" value=\"送信\">\n";
print "</form>\n</body></html>\n";
CGI
iconv -f UTF-8 -t SHIFT_JIS >"$work/public_html/cgi-bin/mypage.cgi" <<'CGI'
#!/usr/bin/perl
# ログインの行き先: クッキーを表示する
use strict;
use warnings;
print "Content-Type: text/html; charset=Shift_JIS\r\n\r\n";
print "<html><head><title>マイページ</title></head>\n<body>\n";
print "<h1>ようこそ、taro さん</h1>\n";
print "<p>クッキー: ", ($ENV{HTTP_COOKIE} // 'なし'), "</p>\n";
print "<p><a href=\"login.cgi\">ログインページへ戻る</a></p>\n</body></html>\n";
CGI
cat >"$work/public_html/cgi-bin/order.cgi" <<'CGI'
#!/usr/bin/perl
use strict;
use warnings;
open(my $db, '<', '/var/lib/shop/orders.db') or die "cannot open orders.db: $!\n";
print "Content-Type: text/plain\r\n\r\n", <$db>;
CGI
chmod 755 "$work/public_html/cgi-bin/login.cgi" "$work/public_html/cgi-bin/mypage.cgi" \
  "$work/public_html/cgi-bin/order.cgi"
# Its standard error, and so the scripts', goes to the error log, as a daemon's does.
/usr/sbin/lighttpd -D -f "$work/lighttpd.conf" >"$work/lighttpd.log" 2>>"$work/error.log" &
pids+=($!)

{
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n'
  printf '"Command"="/usr/bin/perl"\n"RootDir"="%s"\n"Server"="localhost"\n' "$work/public_html"
  printf '"Stream"="user=taro"\n"CgiEnvironment"=dword:00000001\n'
  printf '"ExtraEnvironment"="HTTP_COOKIE=visited=1\\r\\nHTTP_ACCEPT_LANGUAGE=ja"\n'
  printf '"SplitCommand"=dword:00000000\n"ServerErrorLog"="%s"\n' "$work/error.log"
} >"$work/config/morvane/registry.reg"

Xvfb :93 -screen 0 1600x1100x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:93
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

start() {  # script: the program with that script, its window 1066 by 733
  env -i DISPLAY=:93 XDG_CONFIG_HOME="$work/config" HOME="$work/home" TMPDIR="$work" \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$binary" "$1" >>"$work/morvane.log" 2>&1 &
  pids+=($!)
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "Morvane" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the program's window did not appear" >&2; cat "$work/morvane.log" >&2; exit 1; }
  xdotool windowsize --sync "$window" 1066 733
  xdotool windowactivate --sync "$window"
  sleep 1
}
start "$work/public_html/cgi-bin/login.cgi"

shot() {  # name: the main window as the screen shows it
  sleep 1.2
  window=$(xdotool search --onlyvisible --name "Morvane" | head -1)
  import -window "$window" "$out/$1.png"
  echo "docs/$1.png"
}
# The strip's line, at the top left of the pane: a click there unfolds and folds it.
strip() { xdotool mousemove --window "$window" 300 72 click 1; }

shot pane-edit
xdotool key --clearmodifiers F6
shot strip-server
strip
shot strip-server-headers
strip
xdotool key --clearmodifiers F5
shot strip-run
strip
shot strip-run-headers
xdotool key --clearmodifiers F7
sleep 3  # the web engine starts at the first page
shot pane-browser
xdotool windowsize --sync "$window" 1066 900  # room for the whole Settings pane
xdotool key --clearmodifiers F8
shot pane-settings

# A script that dies behind the server: the strip's diagnosis line with the error log's line,
# then its detail unfolded.
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
start "$work/public_html/cgi-bin/order.cgi"
xdotool key --clearmodifiers F6
shot strip-server-diagnosis
strip
shot strip-server-diagnosis-details

# The pictures of a stopped debug run, light and dark, through the real main frame on this
# display; the program that takes them is built with the benchmarks.
pictures="$(dirname "$binary")/bench/DebugPictures"
if [ -x "$pictures" ]; then
  env XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb "$pictures" "$out" "$work" >"$work/pictures.log" 2>&1
  echo "docs/debug-light.png docs/debug-dark.png"
fi
