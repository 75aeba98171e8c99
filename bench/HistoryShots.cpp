// Shows the history panel and a comparison over sample entries, in the light or the dark
// palette, for scripts/history_screenshots.sh to photograph under Xvfb.
//   HistoryShots light|dark FOLDER
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>

#include <string>

#include "history/HistoryDatabase.h"
#include "shell/HistoryCompareWnd.h"
#include "shell/HistoryWnd.h"

namespace {

// Gives each role one colour for all colour groups, then the loop overrides three text roles for
// the Disabled group. The order matters: a two-argument setColor made later would overwrite the
// grey again.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
  p.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
  p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::AlternateBase, QColor(0x2F, 0x2F, 0x2F));
  p.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
  p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
  p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xE6));
  p.setColor(QPalette::Highlight, QColor(0x3D, 0x6F, 0xB4));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  return p;
}

// Builds an entry without storing it, so the caller can change fields before Insert. The `second`
// argument keeps samples apart: it shifts the time stamp, the duration and, for a request, the
// cookie. With 31, the time is 31000 ms past the base and nMillis is 12 + 31 % 30 = 13.
history::Entry Sample(history::Kind kind, const std::string& body, int second) {
  history::Entry e;
  e.kind = kind;
  e.strScript = "/var/www/html/cgi-bin/ログイン.cgi";
  e.nCharSet = 65001;
  e.body = body;
  e.nSize = body.size();
  e.nWhenMs = 1767250800000 + second * 1000;
  e.nMillis = 12 + second % 30;
  // Other kinds keep Entry's own defaults for the end, status and headers unless the caller sets
  // them.
  if (kind == history::Kind::Request) {
    e.end = history::End::Answered;
    e.nStatus = 200;
    e.strStatusLine = "HTTP/1.1 200 OK";
    e.strResponseHeaders =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
        "Set-Cookie: visited=" +
        std::to_string(second) + "\r\n\r\n";
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  if (std::string(argv[1]) == "dark") QApplication::setPalette(DarkPalette());
  const std::string path = std::string(argv[2]) + "/history.sqlite3";
  {
    // The inner block destroys the database object, with all samples inserted, before the panel
    // opens the same path.
    history::CHistoryDatabase db;
    if (db.Open(path).opened == history::CHistoryDatabase::Opened::Failed) return 1;
    const std::string page =
        "<html>\n<head><title>ログイン</title></head>\n<body>\n<h1>ログイン</h1>\n";
    history::Entry run = Sample(history::Kind::Run, "Content-Type: text/html\n\n" + page, 1);
    db.Insert(run);
    history::Entry failed = Sample(history::Kind::Run, "syntax error at line 12\n", 5);
    failed.nStatus = 255;
    db.Insert(failed);
    history::Entry a =
        Sample(history::Kind::Request, page + "<p>ようこそ、ゲストさん</p>\n</body>\n</html>\n", 9);
    db.Insert(a);
    history::Entry b =
        Sample(history::Kind::Request, page + "<p>ようこそ、taro さん</p>\n</body>\n</html>\n", 14);
    db.Insert(b);
    history::Entry missing = Sample(history::Kind::Request, "Not Found\n", 20);
    missing.nStatus = 404;
    missing.strStatusLine = "HTTP/1.1 404 Not Found";
    db.Insert(missing);
    history::Entry nav = Sample(history::Kind::Browser, "", 25);
    nav.end = history::End::Navigated;
    db.Insert(nav);
    history::Entry slow = Sample(history::Kind::Run, "", 31);
    slow.end = history::End::Timeout;
    db.Insert(slow);
  }
  shell::CHistoryWnd panel(path, nullptr);
  panel.show();
  panel.Reload();
  QTreeWidget* list = panel.List();
  // Widths are measured from the rows present, so this has to follow Reload.
  for (int i = 0; i < list->columnCount(); ++i) list->resizeColumnToContents(i);
  // The two answers that differ in a line and a header.
  list->topLevelItem(3)->setSelected(true);
  // Rows count from the newest: slow is 0, nav 1, missing 2, b 3 and a 4. Inserting another sample
  // after `a` moves these positions.
  list->topLevelItem(4)->setSelected(true);
  // A null result ends the program with code 3, distinct from 2 for wrong arguments and 1 for a
  // database that did not open.
  shell::CHistoryCompareWnd* cmp = panel.CompareSelected();
  if (!cmp) return 3;
  cmp->resize(900, 360);
  // With a height of 360 from y 520, the comparison reaches about y 880, which the virtual screen
  // must hold.
  cmp->move(0, 520);
  panel.move(0, 0);
  // Ends the event loop after a minute, so the process exits even if nobody closes the windows.
  QTimer::singleShot(60000, &app, &QApplication::quit);
  return app.exec();
}
