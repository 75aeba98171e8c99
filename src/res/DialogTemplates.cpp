/*
 * Describes the program's dialogs as plain data and looks them up by id. MakeTemplates fills a
 * vector with one DialogTemplate for each dialog, and FindDialogTemplate builds that vector on its
 * first call, keeps it for the rest of the run and returns pointers into it. No window is created
 * here: positions, styles and UTF-8 texts are only recorded for whoever asks for a template. A new
 * dialog needs just another push_back, because the lookup scans whatever the vector holds.
 */
#include "res/DialogTemplates.h"

#include "res/Config.h"
#include "res/Ids.h"
#include "res/Texts.h"

namespace res {
namespace {

// Shared by all the templates, each at 9 points. Dialog units scale with the font, so another face
// or size would change the real size of every dialog and could cut off labels that just fit.
constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";
// Works out to 1 | 2 | 4 = 7. The multi-line edits spell out these same three flags and add their
// own, so a change here does not reach them.
constexpr unsigned kLineEdit = kTabStop | kBorder | kAutoHScroll;
// Carries no kDefault; a template adds that itself, as the About box does for its OK button.
// Control and dialog styles reuse the same bits (kTabStop and kChild are both 1), and the compiler
// accepts a mix-up.
constexpr unsigned kButton = kTabStop;

// Control order within a template is behaviour, not layout: in the Settings pane Tab goes from the
// command edit to the root directory, then to the method list and only then to the first browse
// button, so sorting entries by position would change it. Control ids are unique only inside one
// template: 32773 is the server name in the Settings pane and the replacement text in the search
// bar, and 1019 is the run line in one and the replace-all button in the other. IDC_STATIC repeats
// freely.
std::vector<DialogTemplate> MakeTemplates() {
  using K = ControlKind;
  // Coordinates are absolute, so a new row means moving everything below it and raising the
  // template's height. In the Settings pane the extra-variables group ends at 278 + 56 = 334, its
  // next label starts at 337, and the last check box ends at 365 + 10 = 375 of 377.
  std::vector<DialogTemplate> t;

  // The Settings pane; the server's environment, the extra variables, the server's error log and
  // the check while typing below the rest.
  t.push_back(
      {ids::IDD_SETTING,
       "",
       250,
       377,
       kDialogFont,
       9,
       kChild | kClientEdge,
       {
           {ids::IDC_SET_COMMAND, K::Edit, "", 15, 24, 150, 13, kLineEdit},
           {ids::IDC_SET_ROOTDIR, K::Edit, "", 15, 54, 150, 13, kLineEdit},
           {IDC_STATIC, K::GroupBox, "デフォルトの環境", 5, 4, 240, 70, 0},
           {ids::IDC_SET_METHOD, K::DropDownList, "", 190, 154, 46, 51,
            kSorted | kVScroll | kTabStop},
           {ids::IDC_SET_BROWSE_PROGRAM, K::PushButton, ".....", 168, 24, 10, 14, kButton},
           {ids::IDC_SET_RUNLINE, K::Edit, "", 10, 98, 225, 13, kLineEdit},
           {IDC_STATIC, K::Label, "実行するコマンドライン　（編集するファイル名は除く）", 15, 14,
            160, 8, 0},
           {IDC_STATIC, K::Label, "WEBサーバーのルートディレクトリ", 15, 44, 150, 8, 0},
           {ids::IDC_SET_SERVER, K::Edit, "", 185, 54, 55, 13, kLineEdit},
           {ids::IDC_SET_BROWSE_ROOT, K::PushButton, ".....", 168, 54, 10, 14, kButton},
           {IDC_STATIC, K::Label, "サーバー名", 185, 44, 55, 8, 0},
           {ids::IDC_SET_URL, K::Edit, "", 10, 126, 225, 13, kLineEdit},
           {ids::IDC_SET_OPTION, K::Edit, "", 10, 154, 175, 13, kLineEdit},
           {IDC_STATIC, K::Label, "実行される コマンドライン", 10, 89, 135, 8, 0},
           {IDC_STATIC, K::Label, "実行される WEBサーバーのＵＲＬ", 10, 117, 150, 8, 0},
           {IDC_STATIC, K::Label, "オプション　（メソッドがＨＥＡＤの場合に有効）", 10, 145, 140, 8,
            0},
           {IDC_STATIC, K::Label, "メソッド", 190, 145, 45, 8, 0},
           {IDC_STATIC, K::GroupBox, "現在の環境", 5, 77, 240, 98, 0},
           {IDC_STATIC, K::GroupBox, "ストリーム   (メソッドがGET、POSTの場合に有効)", 5, 180, 240,
            80, 0},
           {ids::IDC_SET_STREAM, K::Edit, "", 10, 190, 230, 51,
            kTabStop | kBorder | kMultiLine | kWantReturn | kVScroll | kHScroll | kAutoHScroll},
           // How the stream goes: as a form with files, and to the server as well.
           {ids::IDC_SET_MULTIPART, K::CheckBox, TextUtf8(TextId::SetMultipart), 10, 245, 80, 10,
            kTabStop},
           {ids::IDC_SET_BROWSE_UPLOAD, K::PushButton, ".....", 91, 244, 10, 12, kButton},
           {ids::IDC_SET_SERVERSTREAM, K::CheckBox, TextUtf8(TextId::SetServerStream), 110, 245,
            130, 10, kTabStop},
           {ids::IDC_SET_CGIENV, K::CheckBox, "CGI/1.1 の環境変数をすべて渡す", 10, 264, 130, 10,
            kTabStop},
           {ids::IDC_SET_CARRYCOOKIES, K::CheckBox, TextUtf8(TextId::SetCarryCookies), 145, 264, 95,
            10, kTabStop},
           {IDC_STATIC, K::GroupBox, "追加の環境変数　（名前=値、HTTP_～ はヘッダーにも）", 5, 278,
            240, 56, 0},
           {ids::IDC_SET_EXTRAENV, K::Edit, "", 10, 288, 230, 41,
            kTabStop | kBorder | kMultiLine | kWantReturn | kVScroll | kHScroll | kAutoHScroll},
           // The server's error log, read to tell why an answer failed.
           {IDC_STATIC, K::Label, "サーバーのエラーログ", 10, 337, 230, 8, 0},
           {ids::IDC_SET_ERRORLOG, K::Edit, "", 10, 347, 230, 13, kLineEdit},
           {ids::IDC_SET_CHECKTYPING, K::CheckBox, "入力中に構文をチェックする", 10, 365, 230, 10,
            kTabStop},
       }});

  // The search bar.
  t.push_back({ids::IDD_SEARCHBAR,
               "",
               267,
               41,
               kDialogFont,
               9,
               kChild,
               {
                   {IDC_STATIC, K::Label, "検索文字列", 8, 7, 37, 8, 0},
                   {ids::IDC_SEARCH_TEXT, K::Edit, "", 46, 3, 150, 13, kLineEdit},
                   {ids::IDC_SEARCH_FIRST, K::PushButton, "検索", 199, 3, 27, 14, kButton},
                   {ids::IDC_SEARCH_NEXT, K::PushButton, "次を検索", 228, 3, 35, 14, kButton},
                   {IDC_STATIC, K::Label, "置換文字列", 8, 26, 37, 8, 0},
                   {ids::IDC_REPLACE_TEXT, K::Edit, "", 46, 23, 150, 13, kLineEdit},
                   {ids::IDC_REPLACE, K::PushButton, "置換", 199, 23, 27, 14, kButton},
                   {ids::IDC_REPLACE_ALL, K::PushButton, "全て置換", 228, 23, 35, 14, kButton},
               }});

  // The character-set part of the file dialog; 1119 marks where the file dialog's own
  // controls go.
  t.push_back(
      {ids::IDD_CHARSET,
       "",
       222,
       36,
       kDialogFont,
       9,
       kChild,
       {
           {1119, K::Frame, "", 0, 0, 220, 20, kHidden},
           {ids::IDC_CHARSET_LABEL, K::Label, "文字コードセット", 0, 22, 50, 10, 0},
           {ids::IDC_CHARSET_LIST, K::DropDownList, "", 50, 20, 160, 45, kVScroll | kTabStop},
       }});

  // About.
  t.push_back({ids::IDD_ABOUTBOX,
               "Morvane",
               139,
               71,
               kDialogFont,
               9,
               kPopup | kCaption | kSysMenu | kModalFrame,
               {
                   {IDC_STATIC, K::Icon, "", 11, 17, 20, 20, 0, ids::IDR_MAINFRAME},
                   {ids::IDC_ABOUT_VERSION, K::Label, "Morvane", 40, 10, 95, 8, kNoPrefix},
                   {ids::IDC_ABOUT_NOTICE, K::Label, "Copyright (C) Quelbrix", 40, 25, 85, 8, 0},
                   {ids::IDOK_BUTTON, K::PushButton, "OK", 55, 50, 30, 15, kButton | kDefault},
               }});

  // Thanks; the link button carries the cancel id, and neither button is the default.
  t.push_back({ids::IDD_THANKS,
               "お使いくださっている方へ",
               159,
               75,
               kDialogFont,
               9,
               kPopup | kCaption | kSysMenu | kModalFrame,
               {
                   {ids::IDCANCEL_BUTTON, K::PushButton,
                    std::string("Go ♪　") + config::kHomePageUrl, 5, 10, 115, 18, kButton},
                   {ids::IDOK_BUTTON, K::PushButton, "OK", 125, 10, 25, 18, kButton},
                   {IDC_STATIC, K::Label,
                    "Morvaneをご使用くださいまして本当にありがとうございます。Quelbrix では "
                    "ソフトウエア、アイデアの発表をしています。ぜひ Quelbrix "
                    "のホームページまでお越しください。",
                    5, 35, 150, 35, 0},
               }});
  return t;
}

}  // namespace

// The result points into storage owned by this function: it stays valid until the program exits,
// repeated calls for one id give the same address, and the caller must not free it.
const DialogTemplate* FindDialogTemplate(int id) {
  // Built once, so texts taken from TextUtf8 are fixed at the first call. Being const, the vector
  // never reallocates, which keeps the returned pointers good.
  static const std::vector<DialogTemplate> templates = MakeTemplates();
  // Binding by reference matters: with a copy, &t would dangle after the return. If two templates
  // shared an id, the first one added would win.
  for (const DialogTemplate& t : templates)
    if (t.nId == id) return &t;
  // Reached for ids without a layout, such as 128, so callers have to check for null.
  return nullptr;
}

}  // namespace res
