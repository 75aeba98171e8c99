/*
 * Holds the pane context menu's labels as UTF-8 literals and hands them out in CP932, converting
 * the whole table once, on the first lookup.
 */
#include "res/ContextMenu.h"

#include <map>

#include "codec/TextCodec.h"
#include "res/Ids.h"

namespace res {
namespace {

struct Entry {
  int id;
  const char* utf8;
};

constexpr Entry kEntries[] = {
    {ids::ID_EDIT_UNDO, "元に戻す(&U)\tCtrl+Z"},
    {ids::ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
    {ids::ID_EDIT_COPY, "ｺﾋﾟｰ(&C)\tCtrl+C"},
    {ids::ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
    {ids::ID_EDIT_SEARCH, "選択文字の検索(&S)"},
    {ids::ID_EDIT_GOLINE, "選択された行番号へ移動(&G)"},
    {ids::ID_SELECT_EDITER, "編集\tF4"},
    {ids::ID_SELECT_COMMAND, "実行\tF5"},
    {ids::ID_SELECT_SERVER, "サーバー\tF6"},
    {ids::ID_SELECT_BROWSER, "ブラウザ\tF7"},
    {ids::ID_SELECT_SETTING, "設定\tF8"},
    // The history
    {ids::ID_VIEW_WHOLE_OUTPUT, "すべて表示(&A)"},
};

}  // namespace

const std::string& ContextMenuText(int id) {
  static const auto table = [] {
    std::map<int, std::string> t;
    // Assignment through [] means a repeated id would silently keep the later text.
    for (const Entry& e : kEntries) t[e.id] = codec::Utf8ToCp932(e.utf8);
    return t;
  }();
  // A miss also returns a reference, so its empty string has to outlive the call.
  static const std::string empty;
  auto it = table.find(id);
  return it == table.end() ? empty : it->second;
}

}  // namespace res
