// What a text pane hands on to the window that holds it (the workspace window).
#pragma once

#include <string>
#include <vector>

namespace editor {

class CScriptEdit;

class IScriptEditHost {
 public:
  virtual ~IScriptEditHost() = default;
  // A left double-click, after the pane has selected the word under the pointer.
  virtual void OnPaneDoubleClick(CScriptEdit& pane) = 0;
  // The right button was released over the pane; the pane itself does nothing with it.
  virtual void OnPaneContextMenu(CScriptEdit& pane) = 0;
  // Files dropped on a pane that accepts them, in the order given, as the file system spells
  // them.
  virtual void OnPaneDropFiles(const std::vector<std::string>& paths) = 0;
  // The pane's strip asked for the whole output of which the pane shows a part.
  virtual void OnPaneShowWhole(CScriptEdit& pane) { (void)pane; }
};

}  // namespace editor
