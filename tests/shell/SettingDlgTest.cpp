/*
 * Exercises the Settings pane as a live child of a shown window, addressing its controls by
 * number. Text goes in and out through two pairs of accessors, one in CP932 and one in native
 * UTF-8 or raw path bytes, and is compared with what the widgets hold. Simulated keys and clicks
 * then show which changes call the recompose callback, how focus and scrolling move, and when a
 * message appears. The choosers and messages go to the scripted prompts, so a test queues its
 * answers before the click and reads the recorded requests afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "codec/TextCodec.h"
#include "platform/Prompts.h"
#include "res/Ids.h"
#include "shell/SettingDlg.h"
#include "support/ScriptedPrompts.h"

namespace {

using test::Sj;

// Gives each test a fresh pane in an active window, with a counter that goes up by one per
// recompose call.
class SettingDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripted prompts are shared between tests, so answers and records left by an earlier one
    // must go first.
    test::Prompts().Clear();
    m_host.resize(700, 800);
    ASSERT_TRUE(m_dlg.Create(ids::IDD_SETTING, &m_host));
    m_dlg.SetRecomposeCallback([this] { ++m_nRecompose; });
    m_host.show();
    m_dlg.show();
    // Focus and key handling depend on an active window, so the setup waits until the host is one.
    QApplication::setActiveWindow(&m_host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
  }

  QWidget* Field(int id) { return m_dlg.Control(id); }
  void Click(int id) { QTest::mouseClick(Field(id), Qt::LeftButton); }

  // Declared before the pane, so it is destroyed after it. The other way round the host would
  // delete its child, which is a member and not a heap object.
  QWidget m_host;
  shell::CSettingDlg m_dlg;
  int m_nRecompose = 0;
};

TEST_F(SettingDlgTest, IsAHiddenChildUntilShownAndHoldsTheMethods) {
  QWidget parent;  // outlives its child, as the workspace does
  shell::CSettingDlg fresh;
  parent.show();
  ASSERT_TRUE(fresh.Create(ids::IDD_SETTING, &parent));
  // The parent is already shown, so the pane is hidden by its own state and not merely because its
  // parent is.
  EXPECT_TRUE(fresh.isHidden());
  EXPECT_EQ(fresh.parentWidget(), &parent);
  // A second Create on the same pane is refused.
  EXPECT_FALSE(fresh.Create(ids::IDD_SETTING, &parent));

  ASSERT_NE(m_dlg.m_cbMethod, nullptr);
  EXPECT_EQ(m_dlg.m_cbMethod, Field(1015));
  ASSERT_EQ(m_dlg.m_cbMethod->count(), 2);
  EXPECT_EQ(m_dlg.m_cbMethod->itemText(0), "GET");
  EXPECT_EQ(m_dlg.m_cbMethod->itemText(1), "POST");
  EXPECT_EQ(m_dlg.GetFieldText(1015), "GET");
  m_dlg.m_cbMethod->setCurrentIndex(1);
  EXPECT_EQ(m_dlg.GetFieldText(1015), "POST");
  m_dlg.SetFieldText(1015, "GET");
  EXPECT_EQ(m_dlg.m_cbMethod->currentIndex(), 0);
  // An unknown method leaves the selection as it was instead of clearing it.
  m_dlg.SetFieldText(1015, "HEAD");  // not in the list
  EXPECT_EQ(m_dlg.GetFieldText(1015), "GET");
}

TEST_F(SettingDlgTest, FieldsKeepCp932TextAndTheStreamItsLineEnds) {
  const std::string path = Sj("/home/ユーザー/表示.pl");
  m_dlg.SetFieldText(32772, path);
  EXPECT_EQ(m_dlg.GetFieldText(32772), path);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Field(32772))->text(),
            QString::fromUtf8("/home/ユーザー/表示.pl"));
  // The accessors speak CRLF while the widget holds bare LF, so the line ends are converted both
  // ways, the last one included.
  m_dlg.SetFieldText(1033, Sj("a=1\r\nb=あ\r\n"));
  EXPECT_EQ(m_dlg.GetFieldText(1033), Sj("a=1\r\nb=あ\r\n"));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(Field(1033))->toPlainText(),
            QString::fromUtf8("a=1\nb=あ\n"));
  // A number with no control reads as empty text.
  EXPECT_EQ(m_dlg.GetFieldText(4242), "");
  m_dlg.SetFieldText(4242, "x");  // ignored
}

// Native text: what the field holds, in UTF-8, and a path's bytes that are no UTF-8 exactly.
TEST_F(SettingDlgTest, NativeFieldsKeepEveryCharacterAndByte) {
  const std::string path = "/home/한글/café x\xFF.cgi";
  m_dlg.SetFieldNative(1017, path);
  EXPECT_EQ(m_dlg.GetFieldNative(1017), path);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Field(1017))->text().left(15),
            QString::fromUtf8("/home/한글/café x"));
  EXPECT_EQ(m_dlg.GetFieldText(1017), "/home/?\?/caf? x?.cgi");  // what CP932 holds of it
  m_dlg.SetFieldNative(1033, "a=é\r\nb=😀\r\n");
  EXPECT_EQ(m_dlg.GetFieldNative(1033), "a=é\r\nb=😀\r\n");
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(Field(1033))->toPlainText(),
            QString::fromUtf8("a=é\nb=😀\n"));
  // Setting CP932 text must also replace the native value, with nothing left of the earlier text.
  m_dlg.SetFieldText(1033, Sj("あ"));
  EXPECT_EQ(m_dlg.GetFieldNative(1033), "あ");
}

TEST_F(SettingDlgTest, EnterAndEscNeverCloseThePane) {
  // The single-line fields. Return is the main key and Enter the one on the keypad; neither they
  // nor Esc may hide the pane or alter the typed text.
  for (int id : {32772, 1017, 32773, 1019, 1022, 1023}) {
    Field(id)->setFocus();
    QTest::keyClicks(Field(id), "x");
    QTest::keyClick(Field(id), Qt::Key_Return);
    QTest::keyClick(Field(id), Qt::Key_Enter);
    QTest::keyClick(Field(id), Qt::Key_Escape);
    EXPECT_TRUE(m_dlg.isVisible()) << id;
    EXPECT_EQ(m_dlg.GetFieldText(id), "x") << id;
  }
  // In the stream Enter starts a new line.
  Field(1033)->setFocus();
  QTest::keyClicks(Field(1033), "a");
  QTest::keyClick(Field(1033), Qt::Key_Return);
  QTest::keyClicks(Field(1033), "b");
  QTest::keyClick(Field(1033), Qt::Key_Escape);
  EXPECT_EQ(m_dlg.GetFieldText(1033), "a\r\nb");
  EXPECT_TRUE(m_dlg.isVisible());
  EXPECT_TRUE(m_host.isVisible());
}

// Counts callbacks for typing, deleting and setting text, in fields that recompose and in fields
// that do not.
TEST_F(SettingDlgTest, OnlyTheThreeKeyFieldsRecomposeOnEveryChange) {
  struct Case {
    int id;
    bool recomposes;
  } cases[] = {{32772, true}, {1017, true},  {32773, true}, {1019, false},
               {1022, false}, {1023, false}, {1033, false}};
  for (const Case& c : cases) {
    m_nRecompose = 0;
    QTest::keyClicks(Field(c.id), "abc");
    QTest::keyClick(Field(c.id), Qt::Key_Backspace);
    // Three typed letters and one Backspace make four changes.
    EXPECT_EQ(m_nRecompose, c.recomposes ? 4 : 0) << c.id;
    m_nRecompose = 0;
    m_dlg.SetFieldText(c.id, "set");
    // Replacing "ab" with "set" must count as one change, so the setter may not clear the field
    // first and then fill it.
    EXPECT_EQ(m_nRecompose, c.recomposes ? 1 : 0) << c.id;
    m_dlg.SetFieldText(c.id, "");  // clearing is a change too
    EXPECT_EQ(m_nRecompose, c.recomposes ? 2 : 0) << c.id;
  }
  m_nRecompose = 0;
  m_dlg.m_cbMethod->setCurrentIndex(1);
  EXPECT_EQ(m_nRecompose, 0);
}

TEST_F(SettingDlgTest, ProgramChooserReplacesTheWholeCommandLine) {
  m_dlg.SetFieldText(32772, "/usr/bin/perl -wc");
  m_nRecompose = 0;
  // An empty path in the script stands for a cancelled dialog.
  test::Prompts().QueuePath("");  // cancelled
  Click(1016);
  EXPECT_EQ(m_dlg.GetFieldText(32772), "/usr/bin/perl -wc");
  EXPECT_EQ(m_nRecompose, 0);

  test::Prompts().QueuePath("/usr/bin/perl");
  Click(1016);
  EXPECT_EQ(m_dlg.GetFieldText(32772), "/usr/bin/perl");  // the switch is gone
  EXPECT_EQ(m_nRecompose, 1);

  // The cancelled call is recorded too, so there are two requests and index 1 is the second click.
  const auto requests = test::Prompts().PathRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, platform::PathDialogRequest::OpenFile);
  // The texts as given; the all-files entry matches names without a dot.
  EXPECT_EQ(requests[1].strFilter, "実行可能ファイル(*.exe)|*.exe|すべてのファイル(*.*)|*||");
  EXPECT_EQ(requests[1].strDefaultExt, "");
}

TEST_F(SettingDlgTest, FolderBrowserSetsTheDocumentRoot) {
  m_dlg.SetFieldText(1017, "/var/www/html");
  m_nRecompose = 0;
  test::Prompts().QueuePath("");
  Click(1021);
  EXPECT_EQ(m_dlg.GetFieldText(1017), "/var/www/html");
  EXPECT_EQ(m_nRecompose, 0);
  test::Prompts().QueuePath("/srv/ウェブ x\xFF");
  Click(1021);
  // Read natively because CP932 text would lose the byte FF.
  EXPECT_EQ(m_dlg.GetFieldNative(1017), "/srv/ウェブ x\xFF");
  EXPECT_EQ(m_nRecompose, 1);
  const auto requests = test::Prompts().PathRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, platform::PathDialogRequest::Folder);
}

// The hook returns false for every key here, which lets the key go on to the field.
TEST_F(SettingDlgTest, AcceleratorHookSeesTheKeyBeforeTheField) {
  struct Seen {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::string fieldText;
  };
  std::vector<Seen> seen;
  m_dlg.SetAcceleratorHook([&](QKeyEvent* e) {
    if (e->key() == Qt::Key_Control) return false;  // the modifier's own press
    // The field's text is taken at the moment of the call, which is how the order of hook and
    // field is proved.
    seen.push_back({e->key(), e->modifiers(), m_dlg.GetFieldText(32773)});
    return false;
  });
  QWidget* host = Field(32773);
  host->setFocus();
  QTest::keyClick(host, Qt::Key_X);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].key, Qt::Key_X);
  EXPECT_EQ(seen[0].fieldText, "");  // not yet typed
  EXPECT_EQ(m_dlg.GetFieldText(32773), "x");

  // Ctrl+C goes to the frame once and still copies in the field.
  m_dlg.SetFieldText(32773, "localhost");
  qobject_cast<QLineEdit*>(host)->setSelection(0, 5);
  // Emptied first so that text from elsewhere cannot pass for the copy.
  QApplication::clipboard()->clear();
  seen.clear();
  QTest::keyClick(host, Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].key, Qt::Key_C);
  EXPECT_EQ(seen[0].modifiers, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "local");

  // A key the field passes up (Enter, F5) is still reported once, and from every field kind.
  seen.clear();
  QTest::keyClick(host, Qt::Key_Return);
  QTest::keyClick(host, Qt::Key_F5);
  QTest::keyClick(Field(1033), Qt::Key_F5);
  QTest::keyClick(Field(1015), Qt::Key_F5);
  QTest::keyClick(Field(1016), Qt::Key_F5);
  // Two keys in the host field and one in each of three other controls. A key that a control
  // ignores travels on to its parents, where it must not be reported again.
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(SettingDlgTest, TabGoesRoundThePaneInTemplateOrder) {
  QLineEdit beside(&m_host);  // a control of the window outside the pane
  beside.show();
  std::vector<int> seen;
  Field(32772)->setFocus();
  // The ring has 17 controls: the 17th Tab is back at the start and the 18th shows that the round
  // begins again.
  for (int i = 0; i < 18; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Taken from the focus widget after each key, so focus slipping out to the control beside the
    // pane would show up in the list.
    seen.push_back(shell::ControlId(QApplication::focusWidget()));
  }
  EXPECT_EQ(seen, (std::vector<int>{1017, 1015, 1016, 1019, 32773, 1021, 1022, 1023, 1033, 1070,
                                    1072, 1071, 1034, 1060, 1035, 1041, 32772, 1017}));
  // Nine steps back from 1017 pass 32772, 1041, 1035, 1060, 1034, 1071, 1072 and 1070 and end on
  // 1033.
  for (int i = 0; i < 9; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(shell::ControlId(QApplication::focusWidget()), 1033);
  EXPECT_EQ(m_dlg.GetFieldText(1033), "");  // Tab moved on, it typed nothing
}

TEST_F(SettingDlgTest, PaintsTheClientEdgeAndARaisedEdge) {
  // One distinct colour per palette role lets a single pixel tell which edge line was drawn there.
  QPalette pal = m_dlg.palette();
  pal.setColor(QPalette::Dark, Qt::red);
  pal.setColor(QPalette::Shadow, Qt::green);
  pal.setColor(QPalette::Light, Qt::blue);
  pal.setColor(QPalette::Midlight, Qt::cyan);
  m_dlg.setPalette(pal);
  m_dlg.resize(500, 600);
  const QImage image = m_dlg.grab().toImage();
  const int r = image.width() - 1, b = image.height() - 1;
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::red));    // sunken, outer
  EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::green));  // sunken, inner
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::cyan));   // raised, outer
  EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(Qt::blue));   // raised, inner
  // At the bottom right corner the raised edge shows its dark sides, Shadow outside and Dark
  // inside, the reverse of the light pair at the top left.
  EXPECT_EQ(QColor(image.pixel(r - 2, b - 2)), QColor(Qt::green));
  EXPECT_EQ(QColor(image.pixel(r - 3, b - 3)), QColor(Qt::red));
  // The fields keep their template places inside the client edge.
  EXPECT_EQ(Field(32772)->mapTo(&m_dlg, QPoint(0, 0)),
            m_dlg.Builder().Units().Rect(15, 24, 150, 13).topLeft() + QPoint(2, 2));
}

TEST_F(SettingDlgTest, ASmallerPaneScrollsToEveryFieldALargerOneOnlyShowsMoreBorder) {
  // Positions are computed with the pane's own dialog units, so the test does not depend on the
  // font's pixel size.
  const platform::CDialogUnits& u = m_dlg.Builder().Units();
  QScrollArea* scroll = m_dlg.ScrollArea();
  ASSERT_NE(scroll, nullptr);
  // Both rectangles are brought into the pane's coordinates; a field counts as shown when it lies
  // wholly inside the viewport.
  auto shown = [&](int id) {
    const QWidget* viewport = scroll->viewport();
    const QRect visible(viewport->mapTo(&m_dlg, QPoint(0, 0)), viewport->size());
    return visible.contains(QRect(Field(id)->mapTo(&m_dlg, QPoint(0, 0)), Field(id)->size()));
  };
  const QSize whole = m_dlg.sizeHint();
  // The extra 4 pixels are the client edge, 2 on either side.
  EXPECT_EQ(whole, u.Size(250, 375) + QSize(4, 4));
  // At its hinted size and at twice that the pane needs no scroll bars, and the fields stay where
  // they are.
  for (const QSize size : {whole, whole * 2}) {
    m_dlg.resize(size);
    QApplication::processEvents();  // the scroll bars come and go through queued calls
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(shown(1033));
    EXPECT_EQ(Field(1033)->mapTo(&m_dlg, QPoint(0, 0)),
              u.Rect(10, 190, 230, 65).topLeft() + QPoint(2, 2));
  }

  // Half as high: the stream box is below the visible part until Tab reaches it.
  m_dlg.resize(whole.width(), whole.height() / 2);
  QApplication::processEvents();
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_FALSE(shown(1033));
  // Focus starts on the field before the stream box, so that it is the Tab key that brings the box
  // into view.
  Field(1023)->setFocus();
  QTest::keyClick(Field(1023), Qt::Key_Tab);
  EXPECT_TRUE(Field(1033)->hasFocus());
  EXPECT_TRUE(shown(1033));
  // A value above zero shows that the view has really scrolled down.
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
  // Inside the scrolled area every control keeps its template place.
  EXPECT_EQ(Field(32772)->pos(), u.Rect(15, 24, 150, 13).topLeft());
  EXPECT_EQ(Field(1033)->geometry(), u.Rect(10, 190, 230, 51));
  // On to the fields below it, then round to the first field, and the view back to the top.
  QTest::keyClick(Field(1033), Qt::Key_Tab);
  // The keys follow the tab order 1033, 1070, 1072, 1071, 1034, 1060, 1035.
  QTest::keyClick(Field(1070), Qt::Key_Tab);
  QTest::keyClick(Field(1072), Qt::Key_Tab);
  QTest::keyClick(Field(1071), Qt::Key_Tab);
  QTest::keyClick(Field(1034), Qt::Key_Tab);
  QTest::keyClick(Field(1060), Qt::Key_Tab);
  EXPECT_TRUE(Field(1035)->hasFocus());
  EXPECT_TRUE(shown(1035));
  QTest::keyClick(Field(1035), Qt::Key_Tab);
  EXPECT_TRUE(Field(1041)->hasFocus());
  EXPECT_TRUE(shown(1041));
  QTest::keyClick(Field(1041), Qt::Key_Tab);
  EXPECT_TRUE(Field(32772)->hasFocus());
  EXPECT_TRUE(shown(32772));
}

// Below the fields of before: the server's environment box and the extra variables.
TEST_F(SettingDlgTest, TheServersEnvironmentBoxAndTheExtraVariables) {
  auto* box = qobject_cast<QCheckBox*>(Field(1034));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QString::fromUtf8("CGI/1.1 の環境変数をすべて渡す"));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(m_dlg.GetFieldText(1034), "0");
  // Clicked near the left edge, on the box itself, since a check box wider than its label does not
  // react over its whole width.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_EQ(m_dlg.GetFieldText(1034), "1");
  m_dlg.SetFieldText(1034, "0");
  EXPECT_FALSE(box->isChecked());
  // The value 7 checks the box just as 1 does.
  m_dlg.SetFieldText(1034, "7");
  EXPECT_TRUE(box->isChecked());
  ASSERT_NE(qobject_cast<QPlainTextEdit*>(Field(1035)), nullptr);
  m_dlg.SetFieldText(1035, Sj("HTTP_COOKIE=a=1\r\nX=値"));
  EXPECT_EQ(m_dlg.GetFieldText(1035), Sj("HTTP_COOKIE=a=1\r\nX=値"));
  // Below every field of before.
  const int below = Field(1033)->geometry().bottom();
  EXPECT_GT(Field(1034)->geometry().top(), below);
  EXPECT_GT(Field(1035)->geometry().top(), Field(1034)->geometry().bottom());
}

// Leaving the extra variables with bad lines names them at once; good lines, or the window
// losing the focus, say nothing.
TEST_F(SettingDlgTest, LeavingTheExtraVariablesNamesTheBadLines) {
  // Clears the records, sets the text and leaves by Tab, so the returned messages belong to this
  // one departure. Events are processed before reading them so that a queued message is caught
  // too.
  auto leave = [&](const std::string& text) {
    test::Prompts().Clear();
    m_dlg.SetFieldText(1035, text);
    Field(1035)->setFocus();
    QTest::keyClick(Field(1035), Qt::Key_Tab);
    QApplication::processEvents();
    return test::Prompts().Messages();
  };
  // An empty line between two good ones is no error.
  EXPECT_TRUE(leave("A=1\r\n\r\nHTTP_COOKIE=x").empty());
  const auto shown = leave("A=1\r\nNO EQUALS\r\nHTTP_=x");
  // Both bad lines share a single message.
  ASSERT_EQ(shown.size(), 1u);
  const std::string& text = shown[0].text;
  EXPECT_NE(text.find("2 行目「NO EQUALS」"), std::string::npos) << text;
  EXPECT_NE(text.find("3 行目「HTTP_=x」"), std::string::npos) << text;
  EXPECT_EQ(text.find("1 行目"), std::string::npos) << text;
  EXPECT_EQ(shown[0].caption, "Morvane");
  EXPECT_EQ(shown[0].type, platform::MB_ICONEXCLAMATION);
  EXPECT_TRUE(m_dlg.GetFieldText(1033).empty());                       // the stream is not touched
  EXPECT_EQ(m_dlg.GetFieldText(1035), "A=1\r\nNO EQUALS\r\nHTTP_=x");  // kept to be mended

  // Another window taking the focus is no leaving.
  test::Prompts().Clear();
  // The field still holds the bad lines from before, so silence here comes from the way the focus
  // was lost and not from good text.
  Field(1035)->setFocus();
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::processEvents();
  EXPECT_TRUE(test::Prompts().Messages().empty());
}

}  // namespace
