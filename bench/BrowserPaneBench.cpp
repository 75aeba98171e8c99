// What the Browser pane costs before its first page, against making the web view at once.
// The first benchmark runs once, cold: it is the engine's start (helper processes included)
// that the pane defers to the first navigation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdlib>

#include "platform/WebEngineSetup.h"
#include "platform/WebViewLoader.h"
#include "res/Ids.h"
#include "shell/BrowserPane.h"

namespace {

// Child processes of this process (the engine's zygotes and renderers), and their resident
// memory in kB.
int HelperProcesses(double* rssKb = nullptr) {
  int n = 0;
  if (rssKb) *rssKb = 0;
  const QString self = QString::number(getpid());
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QStringList fields =
        QString(stat.readAll()).section(')', 1).split(' ', Qt::SkipEmptyParts);
    if (fields.size() < 2 || fields[1] != self) continue;
    ++n;
    QFile status("/proc/" + entry + "/status");
    if (rssKb && status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) *rssKb += line.mid(6).trimmed().split(' ').at(0).toDouble();
  }
  return n;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void BM_Ours_PaneCreateShown(benchmark::State& state) {
  for (auto _ : state) {
    QWidget host;
    shell::CBrowserPane pane;
    pane.Create(QRect(0, 0, 640, 480), &host, ids::IDC_BROWSER);
    host.show();
    pane.show();
    Settle();
  }
  double rss = 0;
  state.counters["helpers"] = HelperProcesses(&rss);
  state.counters["helper_rss_kB"] = rss;
}

void BM_Reference_ViewCreateShownCold(benchmark::State& state) {
  for (auto _ : state) {
    QWidget host;
    auto* view = new QWebEngineView(&host);
    view->resize(640, 480);
    host.show();
    Settle();
  }
  double rss = 0;
  state.counters["helpers"] = HelperProcesses(&rss);
  state.counters["helper_rss_kB"] = rss;
}

void BM_Reference_ViewCreateShownWarm(benchmark::State& state) {
  for (auto _ : state) {
    QWidget host;
    auto* view = new QWebEngineView(&host);
    view->resize(640, 480);
    host.show();
    Settle();
  }
}

// Ours first, so that nothing has started the engine before it is measured.
BENCHMARK(BM_Ours_PaneCreateShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_ViewCreateShownCold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_ViewCreateShownWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::PrepareWebEngine();
  // The references make their views at once, linked to the engine, as a program of their kind
  // does: contexts shared from the start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  platform::SetWebViewPluginPath(MORVANE_WEBVIEW_PLUGIN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
