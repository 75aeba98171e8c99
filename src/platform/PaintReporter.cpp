#include "platform/PaintReporter.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace platform {
namespace {

constexpr int kGiveUpMs = 30000;

bool ReportingOn() {
  static const bool on = std::getenv("MORVANE_REPORT_PAINT") != nullptr;
  return on;
}

double MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A widget that the window's next paint would draw: shown, in the window, and not wholly
// covered by opaque children or siblings (Qt sends such a widget no paint event).
bool CanBeSeen(QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

// Waits for the first paint of every widget of the first window shown that can be seen; the
// window's paint pass then ends with the frame handed to the window system, and the report
// follows from the event loop.
class CPaintReporter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || m_bDone || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    if (!window->isVisible() || (window->windowType() & Qt::Popup) == Qt::Popup) return false;
    if (!m_window) {
      m_window = window;
      Collect(window);
      // A widget that never gets painted must not hang a measurement.
      QTimer::singleShot(kGiveUpMs, this, [this] { Finish("phase incomplete"); });
    }
    if (window != m_window) return false;
    m_pending.erase(widget);
    // Widgets gone, hidden or covered since are no longer waited for.
    for (auto it = m_pending.begin(); it != m_pending.end();)
      it = (it->second.isNull() || !CanBeSeen(it->second)) ? m_pending.erase(it) : std::next(it);
    if (m_pending.empty()) {
      m_bDone = true;
      QTimer::singleShot(0, this, [this] { Finish("phase painted"); });
    }
    return false;
  }

 private:
  void Collect(QWidget* w) {
    if (CanBeSeen(w)) m_pending.emplace(w, w);
    for (QObject* child : w->children())
      if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
        Collect(static_cast<QWidget*>(child));
  }

  void Finish(const char* what) {
    if (m_bFinished) return;
    m_bFinished = true;
    m_bDone = true;
    std::printf("%s %.3f\n", what, MonotonicMs());
    std::fflush(stdout);
    qApp->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> m_window;
  std::map<QWidget*, QPointer<QWidget>> m_pending;  // not painted yet
  bool m_bDone = false;
  bool m_bFinished = false;
};

}  // namespace

void ReportPhase(const char* name) {
  if (!ReportingOn()) return;
  std::printf("phase %s %.3f\n", name, MonotonicMs());
  std::fflush(stdout);
}

void InstallPaintReporter(QApplication& app) {
  if (!ReportingOn()) return;
  ReportPhase("app");
  app.installEventFilter(new CPaintReporter(&app));
}

}  // namespace platform
