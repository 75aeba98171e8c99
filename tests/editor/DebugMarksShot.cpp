// Paints the Edit pane with two breakpoints and a stopped run's current line, on light or dark
// paper, into a PNG: the pictures of docs/ (scripts/debug-marks-shots.sh runs it under Xvfb).
// Usage: DebugMarksShot light|dark OUT.png
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

#include "codec/TextCodec.h"
#include "editor/ScriptEdit.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace {

// A pane needs a host to report to; nothing is clicked or dropped while the picture is taken, so
// each answer is empty.
struct Host : editor::IScriptEditHost {
  void OnPaneDoubleClick(editor::CScriptEdit&) override {}
  void OnPaneContextMenu(editor::CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

// main names lines of this text by number, so a line added or removed here moves the marks in the
// picture.
const char kScript[] =
    "#!/usr/bin/perl\n"
    "# お問い合わせフォームの受付: 本文を読んで確認ページを返す\n"
    "use strict;\n"
    "use warnings;\n"
    "\n"
    "my $in = '';\n"
    "read(STDIN, $in, $ENV{CONTENT_LENGTH} // 0);\n"
    "my %form = map { split /=/, $_, 2 } split /&/, $in;\n"
    "my $name = $form{name} // '名無し';\n"
    "\n"
    "print \"Content-Type: text/html; charset=Shift_JIS\\r\\n\\r\\n\";\n"
    "print \"<h1>受け付けました</h1>\\n\";\n"
    "print \"<p>$name さん、ありがとうございます。</p>\\n\";\n"
    "exit 0;\n";

// Window, Base and Text are the same values as the dark paper in DebugMarksTest.cpp. Roles not set
// here keep QPalette's defaults.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8));
  p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: DebugMarksShot light|dark OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // Any first argument other than "dark" gives light paper.
  const bool dark = std::string(argv[1]) == "dark";
  QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
  QWidget window;
  Host host;
  // Declared after the window and the host it is given, so it is destroyed before them.
  editor::CScriptEdit edit;
  if (!edit.Create(ids::IDC_EDITER, &window, &host)) return 1;
  edit.SetFaceName(res::Text(res::TextId::DefaultFontName));
  edit.SetPointSize(11);
  const std::string script = codec::Utf8ToCp932(kScript);
  edit.SetScriptSyntaxBefore("/cgi-bin/form.cgi", script);
  edit.SetTextBytes(script.data(), static_cast<int>(script.size()));
  // The first line is read back from the pane, so this has to follow SetTextBytes.
  edit.SetScriptSyntax("/cgi-bin/form.cgi", edit.GetLine(0, 127));
  window.resize(620, 330);
  edit.setGeometry(0, 0, 620, 330);
  edit.show();
  window.show();
  // Lines count from 1: 8 is the "my %form" line, 12 the "<h1>" one. With the current line on 8
  // too, the picture shows the arrow over a dot and, on 12, a dot alone. The text has to be in
  // first, as lines it does not have are left out.
  edit.SetBreakpoints({8, 12});
  edit.SetDebugLine(8);
  // Stays 1, a failure, unless the picture is saved.
  int result = 1;
  // Once the window has been shown and painted on the screen.
  QTimer::singleShot(500, [&] {
    result = edit.grab().toImage().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    app.quit();
  });
  app.exec();
  return result;
}
