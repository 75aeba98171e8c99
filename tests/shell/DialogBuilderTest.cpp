/*
 * Checks the path from a dialog template to working Qt widgets. CDialogUnits turns dialog units
 * into pixels from a base width and height, and the template tests check the stored data before
 * anything is built from it. The builder tests then hand a template and a host widget to Build and
 * read the result back by id, by template position and by tab order. Build has to succeed before
 * any control is looked up, and a builder takes only one template. The bare numbers in the
 * expected lists are control ids.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <set>

#include "codec/TextCodec.h"
#include "platform/DialogUnits.h"
#include "res/Config.h"
#include "res/DialogTemplates.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "shell/DialogBuilder.h"
#include "support/ScriptedPrompts.h"

namespace {

using res::ControlKind;

// Throwing lets callers use a reference without a null check. The test framework reports the
// exception as a failure of that test alone.
const res::DialogTemplate& Template(int id) {
  const res::DialogTemplate* t = res::FindDialogTemplate(id);
  if (!t) throw std::runtime_error("no template");
  return *t;
}

// The order of the widgets is kept, so one comparison covers both which controls there are and how
// they are arranged.
std::vector<int> Ids(const std::vector<QWidget*>& widgets) {
  std::vector<int> ids;
  for (QWidget* w : widgets) ids.push_back(shell::ControlId(w));
  return ids;
}

TEST(DialogUnitsTest, ConvertsCornersWithTheDialogRounding) {
  // With this base, x becomes x * 7 / 4 and y becomes y * 17 / 8, each rounded to the nearest
  // pixel.
  const platform::CDialogUnits units(7, 17);
  EXPECT_EQ(units.X(4), 7);
  EXPECT_EQ(units.Y(8), 17);
  EXPECT_EQ(units.X(1), 2);    // 1.75
  EXPECT_EQ(units.X(3), 5);    // 5.25
  EXPECT_EQ(units.Y(13), 28);  // 27.6
  // Corners convert, so two controls that touch in dialog units touch in pixels.
  const QRect a = units.Rect(15, 24, 150, 13), b = units.Rect(165, 24, 3, 13);
  // QRect's right edge is the last pixel inside, so touching neighbours differ by one. Here the
  // shared edge at 165 units is 288.75, which gives 289 for both.
  EXPECT_EQ(a.right() + 1, b.left());
  EXPECT_EQ(a, QRect(26, 51, 289 - 26, 79 - 51));
  // A half rounds up: 250 units are 437.5 pixels and become 438.
  EXPECT_EQ(units.Size(250, 269), QSize(438, 572));
}

TEST(DialogUnitsTest, DialogFontIsAJapaneseFaceMeasuredByItsLatinLetters) {
  const QFont font = platform::DialogFont("ＭＳ Ｐゴシック", 9);
  const QFontMetrics metrics(font);
  // The stand-in must carry kana itself, not borrow them from another face.
  EXPECT_TRUE(metrics.inFont(QChar(0x3042))) << QFontInfo(font).family().toStdString();
  EXPECT_EQ(QFontInfo(font).pointSize(), 9);
  const platform::CDialogUnits units(font);
  // The vertical base is the font's full line height, so eight vertical units make one line of
  // text.
  EXPECT_EQ(units.BaseY(), metrics.height());
  // Half-width letters, not the full-width average that CJK fonts report.
  EXPECT_LT(units.BaseX(), metrics.horizontalAdvance(QChar(0x3042)));
  EXPECT_GT(units.BaseX(), 2);
}

TEST(DialogTemplatesTest, EveryTemplateIsWellFormed) {
  for (int id : {ids::IDD_ABOUTBOX, ids::IDD_SETTING, ids::IDD_SEARCHBAR, ids::IDD_CHARSET,
                 ids::IDD_THANKS}) {
    const res::DialogTemplate& t = Template(id);
    EXPECT_EQ(t.strFontFace, "ＭＳ Ｐゴシック");
    EXPECT_EQ(t.nPointSize, 9);
    std::set<int> seen;
    for (const res::ControlTemplate& c : t.controls) {
      // Static controls may share one id, so only the other ids have to be unique within a
      // template.
      if (c.nId != res::IDC_STATIC) {
        EXPECT_TRUE(seen.insert(c.nId).second) << id << ": " << c.nId;
      }
      EXPECT_LE(c.x + c.cx, t.cx) << id << ": " << c.strText;
      // A drop-down list's height is that of its open list and may pass the edge.
      if (c.kind != ControlKind::DropDownList) {
        EXPECT_LE(c.y + c.cy, t.cy) << id << ": " << c.strText;
      }
      // Every text must survive the trip to CP932.
      EXPECT_EQ(codec::Cp932ToUtf8(codec::Utf8ToCp932(c.strText)), c.strText);
    }
  }
  EXPECT_EQ(res::FindDialogTemplate(999), nullptr);
}

TEST(DialogTemplatesTest, TextsAgreeWithTheTextTable) {
  // The index is a position in the template's control list, so inserting a control there shifts
  // the numbers below. A position past the end throws instead of reading stray memory.
  auto text = [](int tmpl, size_t index) {
    return codec::Utf8ToCp932(Template(tmpl).controls.at(index).strText);
  };
  EXPECT_EQ(text(ids::IDD_THANKS, 0),
            res::Text(res::TextId::ThanksLinkPrefix) + config::kHomePageUrl);
  EXPECT_EQ(text(ids::IDD_THANKS, 2), res::Text(res::TextId::ThanksBody));
  EXPECT_EQ(codec::Utf8ToCp932(Template(ids::IDD_THANKS).strTitle),
            res::Text(res::TextId::ThanksTitle));
  EXPECT_EQ(text(ids::IDD_CHARSET, 1), res::Text(res::TextId::CharsetLabel));
  EXPECT_EQ(text(ids::IDD_ABOUTBOX, 2), res::Text(res::TextId::AboutNotice));
  // The wide blanks are ideographic spaces; the stream group has three plain ones.
  EXPECT_NE(Template(ids::IDD_SETTING).controls.at(6).strText.find("ライン\u3000（"),
            std::string::npos);
  EXPECT_NE(Template(ids::IDD_SETTING).controls.at(18).strText.find("ストリーム   ("),
            std::string::npos);
}

TEST(DialogBuilderTest, SettingsTemplateBuildsInTemplateAndTabOrder) {
  QWidget host;
  host.resize(600, 700);
  shell::CDialogBuilder builder;
  // The offset moves each control within the host. The client size checked further down does not
  // include it.
  const QPoint origin(2, 2);
  ASSERT_TRUE(builder.Build(Template(ids::IDD_SETTING), &host, origin));
  // A second Build on the same builder is refused, and the controls of the first stay as they were
  // for the checks that follow.
  EXPECT_FALSE(builder.Build(Template(ids::IDD_SETTING), &host));

  std::vector<int> expected;
  for (const res::ControlTemplate& c : Template(ids::IDD_SETTING).controls)
    expected.push_back(c.nId);
  EXPECT_EQ(Ids(builder.Controls()), expected);
  const std::vector<int> tabs = {32772, 1017, 1015, 1016, 1019, 32773, 1021, 1022, 1023,
                                 1033,  1070, 1072, 1071, 1034, 1060,  1035, 1041, 1040};
  EXPECT_EQ(Ids(builder.TabOrder()), tabs);

  // Qt's own focus chain follows the same order.
  std::vector<int> chain;
  QWidget* w = builder.Control(32772);
  // Qt's focus chain is a ring, so the walk is capped at 200 steps and cannot run forever when a
  // control is missing. Widgets without strong focus or a positive id are passed over.
  for (size_t i = 0; i < 200 && chain.size() < tabs.size(); ++i, w = w->nextInFocusChain())
    if (w->focusPolicy() == Qt::StrongFocus && shell::ControlId(w) > 0)
      chain.push_back(shell::ControlId(w));
  EXPECT_EQ(chain, tabs);

  const platform::CDialogUnits& u = builder.Units();
  EXPECT_EQ(builder.Control(32772)->geometry(), u.Rect(15, 24, 150, 13).translated(origin));
  EXPECT_EQ(builder.Control(1033)->geometry(), u.Rect(10, 190, 230, 51).translated(origin));
  EXPECT_EQ(builder.ClientSize(), u.Size(250, 377));

  EXPECT_NE(builder.ControlAs<QLineEdit>(32772), nullptr);
  EXPECT_NE(builder.ControlAs<QComboBox>(1015), nullptr);
  EXPECT_NE(builder.ControlAs<QPushButton>(1016), nullptr);
  auto* stream = builder.ControlAs<QPlainTextEdit>(1033);
  ASSERT_NE(stream, nullptr);
  // Tab must leave the multi-line field for the next control instead of typing a tab into it.
  EXPECT_TRUE(stream->tabChangesFocus());
  EXPECT_EQ(stream->lineWrapMode(), QPlainTextEdit::NoWrap);

  // The labels and group titles as the template has them.
  auto* group = qobject_cast<QGroupBox*>(builder.Controls().at(2));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), QString::fromUtf8("デフォルトの環境"));
  auto* label = qobject_cast<QLabel*>(builder.Controls().at(10));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("サーバー名"));
  EXPECT_EQ(label->font(), builder.Font());

  // A group box is drawn behind the fields it frames and never takes their clicks.
  for (int id : {32772, 1017, 1019, 1033}) {
    QWidget* field = builder.Control(id);
    // childAt answers with the widget on top at that point, so a group box raised above its fields
    // would be returned in their place.
    EXPECT_EQ(host.childAt(field->geometry().center()), field) << id;
  }
}

TEST(DialogBuilderTest, StylesOfTheOtherTemplates) {
  QWidget about, thanks, charset;
  shell::CDialogBuilder a, t, c;
  ASSERT_TRUE(a.Build(Template(ids::IDD_ABOUTBOX), &about));
  ASSERT_TRUE(t.Build(Template(ids::IDD_THANKS), &thanks));
  ASSERT_TRUE(c.Build(Template(ids::IDD_CHARSET), &charset));
  EXPECT_TRUE(a.ControlAs<QPushButton>(ids::IDOK_BUTTON)->isDefault());
  EXPECT_FALSE(t.ControlAs<QPushButton>(ids::IDOK_BUTTON)->isDefault());
  EXPECT_FALSE(t.ControlAs<QPushButton>(ids::IDCANCEL_BUTTON)->isDefault());
  // Cancel comes before OK here, so the tab order has to follow the template and not the usual
  // button order.
  EXPECT_EQ(Ids(t.TabOrder()), (std::vector<int>{ids::IDCANCEL_BUTTON, ids::IDOK_BUTTON}));
  // A control that the template hides is still created and can be found by its id; it is just not
  // shown.
  EXPECT_TRUE(c.Control(1119)->isHidden());
  EXPECT_FALSE(c.Control(ids::IDC_CHARSET_LIST)->isHidden());
  EXPECT_EQ(shell::ToCp932(a.ControlAs<QLabel>(ids::IDC_ABOUT_VERSION)->text()), "Morvane");
  // The search bar keeps its replacement edit under the id it shares with the host field.
  QWidget bar;
  shell::CDialogBuilder s;
  ASSERT_TRUE(s.Build(Template(ids::IDD_SEARCHBAR), &bar));
  // Ids 32773 and 1019 are also in the settings template. An id is unique only within its own
  // template, so a control has to be looked up through the builder that made it.
  EXPECT_EQ(Ids(s.TabOrder()), (std::vector<int>{1026, 1025, 1020, 32773, 1018, 1019}));
}

}  // namespace
