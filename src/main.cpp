// Morvane: start-up.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <signal.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ExitGuard.h"
#include "platform/PaintReporter.h"
#include "platform/WebEngineSetup.h"
#include "shell/CgiApp.h"
#include "shell/QtPrompts.h"
#include "shell/StartOptions.h"

namespace {

void OnFileSizeLimit(int) {}

}  // namespace

int main(int argc, char** argv) {
  platform::ReportPhase("main");  // the program's libraries are loaded
  // --help, --version and a missing or unreachable display are answered before any window exists.
  if (const std::optional<int> status = shell::AnswerBeforeWindow(argc, argv)) return *status;
  // Beyond the file-size limit (ulimit -f) a write then fails with EFBIG and the save reports
  // it, instead of the signal ending the program with the edit. Caught rather than ignored, so
  // that every program started from here gets the default back at exec.
  struct sigaction onLimit = {};
  onLimit.sa_handler = OnFileSizeLimit;
  sigemptyset(&onLimit.sa_mask);
  onLimit.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &onLimit, nullptr);
  // The web engine, loaded at the first page, needs these before the application object exists.
  platform::PrepareWebEngine();
  QApplication app(argc, argv);
  platform::InstallPaintReporter(app);
  // The program speaks Japanese: Qt's own buttons and dialogs follow (はい, いいえ, キャンセル).
  QTranslator qtTranslator;
  if (qtTranslator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtTranslator);
  platform::SetPrompts(std::make_shared<shell::CQtPrompts>());
  // The platform hands over the arguments already split and unquoted: the script's path is
  // the first one, its bytes as given (the workspace still takes a quoted text as the same path).
  const std::string commandLine = argc > 1 ? std::string(argv[1]) : std::string();
  int status = 1;
  {
    shell::CCgiApp theApp;
    if (theApp.InitInstance(commandLine)) status = app.exec();
  }
  // The windows are gone. A request still under way is stopped, and the exit waits until no
  // thread of ours is left inside a library: one still setting libcurl up while the exit cleans
  // up OpenSSL would crash.
  platform::CExitGuard::Shared().End();
  return status;
}
