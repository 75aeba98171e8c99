// A start-up reference: a bare Qt main window holding a QsciScintilla as it comes, no web view.
// It reports its start and its first complete painted frame as the program does when
// MORVANE_REPORT_PAINT is set.
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMainWindow>

#include "platform/PaintReporter.h"

int main(int argc, char** argv) {
  platform::ReportPhase("main");
  QApplication app(argc, argv);
  platform::InstallPaintReporter(app);
  QMainWindow window;
  window.setCentralWidget(new QsciScintilla(&window));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
