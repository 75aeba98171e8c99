#include "platform/PaintReporter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

class CPaintReporter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Any widget of a shown window: a window fully covered by its children gets no paint.
      if (widget && widget->window()->isVisible()) {
        std::printf("painted\n");
        std::fflush(stdout);
        qApp->removeEventFilter(this);
        deleteLater();
      }
    }
    return false;
  }
};

}  // namespace

void InstallPaintReporter(QApplication& app) {
  if (!std::getenv("MORVANE_REPORT_PAINT")) return;
  app.installEventFilter(new CPaintReporter(&app));
}

}  // namespace platform
