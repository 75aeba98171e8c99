// Not a benchmark: renders the README's pictures of a stopped debug run (docs/debug-light.png,
// docs/debug-dark.png) through the real main frame under the display it is given (Xvfb in
// scripts/screenshots.sh), once on the light palette and once on a dark one. Usage:
// DebugPictures OUTPUT_FOLDER WORK_FOLDER (where the script goes, shown in the pictures).
#include <QPalette>
#include <QStyleFactory>

#include "FrameBench.h"
#include "res/Ids.h"
#include "shell/DebugController.h"
#include "shell/DebugPanel.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

// A palette of the kind a dark desktop theme gives.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x2B, 0x2D, 0x30), base(0x1E, 0x1F, 0x22), text(0xDF, 0xE1, 0xE5);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x8C, 0x8F, 0x94));
  p.setColor(QPalette::Highlight, QColor(0x35, 0x74, 0xF0));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x3C, 0x3F, 0x41));
  p.setColor(QPalette::Midlight, QColor(0x34, 0x36, 0x38));
  p.setColor(QPalette::Mid, QColor(0x24, 0x25, 0x27));
  p.setColor(QPalette::Dark, QColor(0x19, 0x1A, 0x1C));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Link, QColor(0x6C, 0xA0, 0xFF));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6E, 0x70, 0x74));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E, 0x70, 0x74));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6E, 0x70, 0x74));
  return p;
}

// Waits (bounded) for the panel to show a stop.
void WaitView(shell::CDebugController& debug) {
  QEventLoop loop;
  QObject::connect(&debug, &shell::CDebugController::ViewShown, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
}

void Picture(const std::string& script, const QString& path) {
  auto app = bench::StartProgram(script);
  shell::CMainFrame& frame = *app->MainFrame();
  frame.resize(1180, 760);
  bench::Settle(300);
  editor::CScriptEdit& edit = frame.Workspace().EditPane();
  edit.SetBreakpoints({9});
  shell::CDebugController& debug = frame.Debugger();
  debug.Panel().WatchField()->setText(QStringLiteral("$in{name}"));
  emit debug.Panel().WatchField()->returnPressed();
  debug.Panel().WatchField()->setText(QStringLiteral("scalar keys %in"));
  emit debug.Panel().WatchField()->returnPressed();
  QTest::keyClick(frame.windowHandle(), Qt::Key_F5, Qt::ControlModifier);
  WaitView(debug);
  QTest::keyClick(frame.windowHandle(), Qt::Key_F10);
  WaitView(debug);
  debug.Panel().ConsoleField()->setText(QStringLiteral("p \"$who: \", length $text"));
  emit debug.Panel().ConsoleField()->returnPressed();
  WaitView(debug);
  debug.Panel().VariableTree()->expandAll();
  bench::Settle(500);
  frame.grab().save(path);
  debug.Stop();
  bench::Settle(500);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  bench::ConfigHome home;
  // A Shift-JIS CGI that reads a form: its values show as Japanese.
  const std::string script = std::string(argv[2]) + "/greet.cgi";
  std::ofstream(script, std::ios::binary)
      << "#!/usr/bin/perl -w\n"
         "use strict;\n"
         "my %in = map { split /=/, $_, 2 } split /&/, ($ENV{QUERY_STRING} // '');\n"
         "$in{name} = '\x91\xbe\x98\x59';\n"                      // 太郎
         "my @items = ('\x83\x8a\x83\x93\x83\x53', 'banana');\n"  // リンゴ
         "print \"Content-Type: text/html; charset=Shift_JIS\\r\\n\\r\\n\";\n"
         "sub greet {\n"
         "  my ($who, $list) = @_;\n"
         "  my $text = \"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41$who\";\n"  // こんにちは、
         "  return \"<p>$text (\" . scalar(@$list) . \")</p>\\n\";\n"
         "}\n"
         "print greet($in{name}, \\@items);\n";
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette light = QApplication::palette();
  Picture(script, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/debug-light.png"));
  QApplication::setPalette(DarkPalette());
  Picture(script, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/debug-dark.png"));
  QApplication::setPalette(light);
  return 0;
}
