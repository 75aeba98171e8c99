// Makes the two panes of the workspace window that are windows of the shell: the Browser pane
// and the Settings pane. The main frame hands one to the workspace.
#pragma once

#include <QRect>

#include <memory>

#include "workspace/IBrowserPane.h"
#include "workspace/ISettingPane.h"

class QWidget;

namespace workspace {

class IPaneFactory {
 public:
  virtual ~IPaneFactory() = default;
  // The Browser pane, a hidden child of `parent` at `rect` with control id `id`, the embedded
  // browser inside it; null when it cannot be made.
  virtual std::unique_ptr<IBrowserPane> CreateBrowserPane(const QRect& rect, QWidget* parent,
                                                          int id) = 0;
  // The Settings pane from dialog template `templateId`, a hidden child of `parent`; null when
  // it cannot be made.
  virtual std::unique_ptr<ISettingPane> CreateSettingPane(int templateId, QWidget* parent) = 0;
};

}  // namespace workspace
