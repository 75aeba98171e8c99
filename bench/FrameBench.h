// What the run and request benchmarks share: the program as a user has it (the real main frame,
// offscreen, a script open), a key pressed through the window, Qt's own event loop left to run
// until a text pane has painted its final text and strip, and the counters of a repetition
// timed beside its bare reference.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ConfigHome.h"
#include "NoPrompts.h"
#include "editor/PaneStrip.h"
#include "editor/ScriptEdit.h"
#include "platform/Prompts.h"
#include "shell/CgiApp.h"
#include "shell/MainFrame.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Millis(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Lets the program's event loop run for `ms`: queued work, timers and painting.
inline void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Watches a text pane until it shows what a run or request ends with: its viewport painted
// with `final` as its text, and its strip painted with a report that is not out of date. The
// pane is made blank and its strip out of date first (untimed), so that neither the text nor
// the strip of the repetition before can pass for the result.
class FinalPaint : public QObject {
 public:
  FinalPaint(editor::CScriptEdit& pane, std::string final)
      : m_pane(pane), m_final(std::move(final)) {
    m_pane.viewport()->installEventFilter(this);
    m_pane.Strip()->installEventFilter(this);
  }
  ~FinalPaint() override {
    m_pane.viewport()->removeEventFilter(this);
    m_pane.Strip()->removeEventFilter(this);
  }
  void SetFinal(std::string final) { m_final = std::move(final); }

  void Blank() {
    m_pane.SetStrip(nullptr);
    m_pane.SetTextBytes("", 0);
  }

  // Paints count from here on, also those made while the key is still being handled (a key
  // click runs the queued work and painting before it returns).
  void Arm() {
    m_bText = m_bStrip = false;
    m_bArmed = true;
  }

  // Runs Qt's event loop until both are painted since Arm (false after `limitMs`).
  bool Wait(int limitMs) {
    if (m_bText && m_bStrip) {
      m_bArmed = false;
      return true;
    }
    QEventLoop loop;
    m_loop = &loop;
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
      late = true;
      loop.quit();
    });
    limit.start(limitMs);
    loop.exec();
    m_loop = nullptr;
    m_bArmed = false;
    return !late;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || !m_bArmed) return false;
    // The paint itself runs after this filter; the loop returns once it has.
    if (object == m_pane.viewport() && m_pane.GetWholeText() == m_final) m_bText = true;
    if (object == m_pane.Strip() && m_pane.Strip()->HasReport() && !m_pane.Strip()->IsStale())
      m_bStrip = true;
    if (m_bText && m_bStrip && m_loop) m_loop->quit();
    return false;
  }

 private:
  editor::CScriptEdit& m_pane;
  std::string m_final;
  bool m_bText = false;
  bool m_bStrip = false;
  bool m_bArmed = false;
  QEventLoop* m_loop = nullptr;
};

// The program started on `script` as the user starts it, its window shown (offscreen) and active.
inline std::unique_ptr<shell::CCgiApp> StartProgram(const std::string& script) {
  auto app = std::make_unique<shell::CCgiApp>();
  if (!app->InitInstance(script)) std::abort();
  app->MainFrame()->activateWindow();
  if (!QTest::qWaitForWindowActive(app->MainFrame())) std::abort();
  Settle(300);
  return app;
}

// A key as the window system delivers it to the main window.
inline void PressKey(shell::CMainFrame& frame, Qt::Key key) {
  QTest::keyClick(frame.windowHandle(), key);
}

// One repetition of ours beside the reference, each in turn first: the counters that
// bench_report.py reads (`ours_ms`, `ref_ms`) and their ratio. The iteration's time is ours.
class Paired {
 public:
  explicit Paired(benchmark::State& state) : m_state(state) {}
  template <typename Ours, typename Ref>
  void Repetition(Ours ours, Ref ref) {
    double o = 0, r = 0;
    if (m_bOursFirst) {
      o = ours();
      r = ref();
    } else {
      r = ref();
      o = ours();
    }
    m_bOursFirst = !m_bOursFirst;
    m_state.SetIterationTime(o / 1000.0);
    m_state.counters["ours_ms"] = o;
    m_state.counters["ref_ms"] = r;
    m_state.counters["ratio"] = r > 0 ? o / r : 0;
  }

 private:
  benchmark::State& m_state;
  static inline bool m_bOursFirst = true;
};

}  // namespace bench
