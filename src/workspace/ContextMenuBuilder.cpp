/*
 * Chooses the menu's command ids by focus, offering the search entry only when text is selected.
 * The outputs are written only in the branches that use them, so otherwise the caller's earlier
 * values remain.
 */
#include "workspace/ContextMenuBuilder.h"

#include "editor/LineNumber.h"
#include "res/Ids.h"

namespace workspace {

std::vector<int> BuildContextMenu(ContextFocus focus, const std::string& selectedText,
                                  std::string& contextText, int& contextLine) {
  using namespace ids;
  std::vector<int> menu;
  switch (focus) {
    case ContextFocus::Edit:
      menu = {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE};
      contextText = selectedText;
      if (!selectedText.empty()) {
        menu.push_back(0);
        menu.push_back(ID_EDIT_SEARCH);
      }
      break;
    case ContextFocus::Command: {
      contextText = selectedText;
      const int n = editor::LineNumberFromText(selectedText);
      if (n > 0) {
        // The number in the text counts from 1 and contextLine from 0, so n = 12 gives 11.
        contextLine = n - 1;
        menu.push_back(ID_EDIT_GOLINE);
        menu.push_back(0);
      }
      if (!selectedText.empty()) {
        menu.push_back(ID_EDIT_SEARCH);
        menu.push_back(0);
      }
      menu.push_back(ID_EDIT_COPY);
      break;
    }
    case ContextFocus::Server:
      contextText = selectedText;
      if (!selectedText.empty()) {
        menu.push_back(ID_EDIT_SEARCH);
        menu.push_back(0);
      }
      menu.push_back(ID_EDIT_COPY);
      break;
    // No selection matters here: both outputs stay untouched and the entries are the pane choices.
    case ContextFocus::Other:
      menu = {ID_SELECT_EDITER, ID_SELECT_COMMAND, ID_SELECT_SERVER, ID_SELECT_BROWSER,
              ID_SELECT_SETTING};
      break;
  }
  return menu;
}

}  // namespace workspace
