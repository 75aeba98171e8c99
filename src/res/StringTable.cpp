/*
 * Serves numbered strings from two maps, one converted to CP932 and one left in UTF-8. Both merge
 * the literal list with the debugger's prompts, which are fetched from the text table by TextId.
 * The two loaders return references into these maps, and the prompt and tool tip functions cut the
 * CP932 text at its first line feed.
 */
#include "res/StringTable.h"

#include <map>

#include "codec/TextCodec.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace res {
namespace {

struct Entry {
  int id;
  const char* utf8;
};

constexpr Entry kStrings[] = {
    {128, "Morvane"},
    {129, "2.45"},
    {61204, "Software\\Quelbrix\\Morvane"},
    {57345, " "},
    {32788, "検索＆置換の 表示/非表示\n検索＆置換の表示切り替え"},
    {32792, "インターネットからヘルプを参照"},
    {32793, "現在のルートディレクトリを表示"},
    {32794, "アドレスバーの 表示/非表示\nアドレスバーの表示切り替え"},
    {32795, "現在のカレントディレクトリを表示"},
    {32817, "分割ウインドウにします。"},
    {32826, "再度、実行します。"},
    {57634, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ"},
    {57635, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n切り取り"},
    {57637, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け"},
    {57643, "直前に行った動作を元に戻す\n元に戻す"},
    {57664, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
    {59392, "ツールバーの 表示/非表示\nツールバーの表示切り替え"},
    {59393, "ステータスバーの 表示/非表示\nステータスバーの表示切り替え"},
    // Syntax check while typing
    {32860, "入力を止めると perl -c でスクリプトの構文をチェック\n入力中の構文チェック"},
};

// The debugger's commands keep their prompts with the rest of its texts.
struct TextEntry {
  int id;
  TextId text;
};
const TextEntry kTextPrompts[] = {
    {ids::ID_DEBUG_RUN, TextId::DebugRunPrompt},
    {ids::ID_DEBUG_STEP_OVER, TextId::DebugStepOverPrompt},
    {ids::ID_DEBUG_STEP_INTO, TextId::DebugStepIntoPrompt},
    {ids::ID_DEBUG_STEP_OUT, TextId::DebugStepOutPrompt},
    {ids::ID_DEBUG_BREAKPOINT, TextId::DebugBreakpointPrompt},
    {ids::ID_DEBUG_STOP, TextId::DebugStopPrompt},
};

const std::map<int, std::string>& Table() {
  // Built on the first call and never changed afterwards, so the references handed out stay valid
  // for the rest of the run.
  static const auto table = [] {
    std::map<int, std::string> t;
    for (const Entry& e : kStrings) t[e.id] = codec::Utf8ToCp932(e.utf8);
    // Runs after the literals, so a prompt would replace a literal string with the same id.
    for (const TextEntry& e : kTextPrompts) t[e.id] = Text(e.text);
    return t;
  }();
  return table;
}

const std::map<int, std::string>& Utf8Table() {
  static const auto table = [] {
    std::map<int, std::string> t;
    for (const Entry& e : kStrings) t[e.id] = e.utf8;
    for (const TextEntry& e : kTextPrompts) t[e.id] = TextUtf8(e.text);
    return t;
  }();
  return table;
}

}  // namespace

const std::string& LoadString(int id) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string empty;
  auto it = Table().find(id);
  return it == Table().end() ? empty : it->second;
}

const std::string& LoadStringUtf8(int id) {
  static const std::string empty;
  auto it = Utf8Table().find(id);
  return it == Utf8Table().end() ? empty : it->second;
}

std::string CommandPrompt(int id) {
  const std::string& s = LoadString(id);
  // Id 32817 has no line feed: find gives npos and the whole text is the prompt. No CP932 trail
  // byte equals a line feed, so the cut cannot fall inside a character.
  return s.substr(0, s.find('\n'));
}

std::string CommandToolTip(int id) {
  const std::string& s = LoadString(id);
  size_t lf = s.find('\n');
  return lf == std::string::npos ? std::string() : s.substr(lf + 1);
}

}  // namespace res
