#include "platform/WebEngineSetup.h"

#include <QCoreApplication>
#include <QMessageLogContext>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <unistd.h>

#include <cstdlib>
#include <string>

// Qt GUI's global share context, which the engine and Qt's own OpenGL widgets share with when
// Qt::AA_ShareOpenGLContexts is set. Exported by Qt GUI (and used so by the engine itself),
// though no public header declares the setter.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace platform {
namespace {

QtMessageHandler g_previousHandler = nullptr;

// Qt warns that the attribute belongs before the application object; here it comes with the
// context Qt would have made then, which is all the attribute does at that point.
void DropLateAttributeWarning(QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
  if (type == QtWarningMsg && text.contains(QLatin1String("must be set before QCoreApplication")))
    return;
  if (g_previousHandler) g_previousHandler(type, context, text);
}

void AddChromiumFlag(const char* flag) {
  const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = current ? current : "";
  if (flags.find(flag) != std::string::npos) return;
  if (!flags.empty()) flags += ' ';
  flags += flag;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

void PrepareWebEngine() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && std::string(qpa) == "offscreen") AddChromiumFlag("--disable-gpu");
}

void PrepareWebEngineLoad() {
  if (!QOpenGLContext::globalShareContext()) {
    // As QGuiApplication makes it; it lives as long as the process, as the engine does.
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
  }
  g_previousHandler = qInstallMessageHandler(DropLateAttributeWarning);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qInstallMessageHandler(g_previousHandler);
}

}  // namespace platform
