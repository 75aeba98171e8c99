// The reference for start-up: a bare Qt main window holding a web view. It reports its first
// paint on standard output, as the program does when MORVANE_REPORT_PAINT is set.
#include <QApplication>
#include <QMainWindow>
#include <QWebEngineView>

#include "platform/PaintReporter.h"
#include "platform/WebEngineSetup.h"

int main(int argc, char** argv) {
  platform::PrepareWebEngine();
  QApplication app(argc, argv);
  platform::InstallPaintReporter(app);
  QMainWindow window;
  window.setCentralWidget(new QWebEngineView(&window));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
