// A start-up reference: a bare Qt main window holding a web view, made as Qt WebEngine asks
// (contexts shared from the start). It reports its start and its first complete painted frame
// as the program does when MORVANE_REPORT_PAINT is set.
#include <QApplication>
#include <QMainWindow>
#include <QWebEngineView>

#include "platform/PaintReporter.h"
#include "platform/WebEngineSetup.h"

int main(int argc, char** argv) {
  platform::ReportPhase("main");
  platform::PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  platform::InstallPaintReporter(app);
  QMainWindow window;
  window.setCentralWidget(new QWebEngineView(&window));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
