// The strip at the top of the Run and Server panes, on the real text panes.
#include "editor/PaneStrip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <string>

#include "editor/ScriptEdit.h"
#include "res/Ids.h"

namespace {

using editor::CPaneStrip;
using editor::CScriptEdit;
using editor::StripReport;

StripReport Answer500() {
  StripReport r;
  r.kind = StripReport::Kind::Answer;
  r.nCode = 500;
  r.strStatusLine = "HTTP/1.1 500 Internal Server Error";
  r.strHeaders =
      "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
      "Server: lighttpd/1.4.69\r\n";
  r.nMillis = 12;
  r.nBodyBytes = 365;
  return r;
}

struct StripTest : ::testing::Test {
  QWidget window;
  CScriptEdit pane;
  void SetUp() override {
    ASSERT_TRUE(pane.Create(ids::IDC_SERVER, &window, nullptr));
    window.resize(500, 300);
    pane.setGeometry(10, 20, 480, 260);
    pane.show();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::string text;
    for (int i = 0; i < 100; ++i) text += "body line " + std::to_string(i) + "\r\n";
    pane.SetText(text.c_str());
  }
  CPaneStrip& Strip() { return *pane.Strip(); }
  int ViewportTop() { return pane.viewport()->geometry().top(); }
};

TEST_F(StripTest, OnlyTheRunAndServerPanesHaveOne) {
  CScriptEdit edit, run;
  ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, nullptr));
  ASSERT_TRUE(run.Create(ids::IDC_COMMAND, &window, nullptr));
  EXPECT_EQ(edit.Strip(), nullptr);
  EXPECT_NE(run.Strip(), nullptr);
  const StripReport r = Answer500();
  edit.SetStrip(&r);  // nothing to show it on
}

// Hidden before the first report; then a line inside the pane's frame, above the text, with
// the pane itself where it was and its text untouched.
TEST_F(StripTest, ShownFromTheFirstReportAboveTheTextThePaneKeepsItsPlace) {
  const QRect place = pane.geometry();
  const int top = ViewportTop();
  EXPECT_FALSE(Strip().isVisible());
  pane.SetStrip(nullptr);  // a request under way before any report: still nothing
  EXPECT_FALSE(Strip().isVisible());
  const StripReport r = Answer500();
  pane.SetStrip(&r);
  EXPECT_TRUE(Strip().isVisible());
  EXPECT_EQ(pane.geometry(), place);
  EXPECT_EQ(Strip().geometry().top(), top);
  EXPECT_EQ(ViewportTop(), Strip().geometry().bottom() + 1);
  EXPECT_EQ(pane.GetWholeText().substr(0, 13), "body line 0\r\n");
  EXPECT_EQ(Strip().LineText().toStdString(),
            "500  HTTP/1.1 500 Internal Server Error　　12 ms　　本文 365 バイト");
  EXPECT_EQ(Strip().accessibleName(), Strip().LineText());
  // The scroll bar starts below it too.
  const QWidget* bar = pane.verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_GT(bar->mapTo(&pane, QPoint(0, 0)).y(), Strip().geometry().bottom());
  // A new request marks it out of date; it stays until the next report.
  pane.SetStrip(nullptr);
  EXPECT_TRUE(Strip().IsStale());
  EXPECT_TRUE(Strip().isVisible());
  pane.SetStrip(&r);
  EXPECT_FALSE(Strip().IsStale());
}

TEST_F(StripTest, AClickOrEnterOrSpaceUnfoldsTheHeadersAsTheyCame) {
  const StripReport r = Answer500();
  pane.SetStrip(&r);
  const int folded = Strip().height();
  QTest::mouseClick(&Strip(), Qt::LeftButton, {}, QPoint(40, folded / 2));
  ASSERT_TRUE(Strip().IsUnfolded());
  QPlainTextEdit* headers = Strip().HeaderView();
  EXPECT_TRUE(headers->isVisible());
  EXPECT_EQ(headers->toPlainText().toStdString(),
            "HTTP/1.1 500 Internal Server Error\nContent-Type: text/html\nServer: lighttpd/1.4.69");
  EXPECT_TRUE(headers->isReadOnly());
  EXPECT_GT(Strip().height(), folded + 3 * headers->fontMetrics().lineSpacing());
  EXPECT_EQ(ViewportTop(), Strip().geometry().bottom() + 1);
  EXPECT_GT(pane.verticalScrollBar()->mapTo(&pane, QPoint(0, 0)).y(), Strip().geometry().bottom());
  // Selectable: the text can be taken.
  headers->selectAll();
  EXPECT_EQ(headers->textCursor().selectedText().size(), headers->toPlainText().size());
  QTest::mouseClick(&Strip(), Qt::LeftButton, {}, QPoint(40, folded / 2));
  EXPECT_FALSE(Strip().IsUnfolded());
  EXPECT_FALSE(headers->isVisible());
  EXPECT_EQ(Strip().height(), folded);
  // From the keyboard.
  Strip().setFocus();
  QTest::keyClick(&Strip(), Qt::Key_Return);
  EXPECT_TRUE(Strip().IsUnfolded());
  QTest::keyClick(&Strip(), Qt::Key_Space);
  EXPECT_FALSE(Strip().IsUnfolded());
  // A report without headers has nothing to unfold.
  StripReport failed;
  failed.kind = StripReport::Kind::Failed;
  failed.strMessage = "Couldn't connect to server";
  pane.SetStrip(&failed);
  QTest::keyClick(&Strip(), Qt::Key_Return);
  EXPECT_FALSE(Strip().IsUnfolded());
  EXPECT_EQ(Strip().height(), folded);
}

TEST_F(StripTest, OutputAsItComesReplacesThenAppends) {
  pane.ShowLiveBytes("Msg", 3, true, false);
  EXPECT_EQ(pane.GetWholeText(), "Msg");
  pane.ShowLiveBytes("\x82\xA0\r\n", 4, false, false);
  EXPECT_EQ(pane.GetWholeText(), "Msg\x82\xA0\r\n");
  pane.ShowLiveBytes("x", 1, true, false);
  EXPECT_EQ(pane.GetWholeText(), "x");
}

// Each tone keeps its text readable on light and dark paper, and no two look alike.
TEST(StripColours, ReadableAndApart) {
  using editor::StripTone;
  const StripTone tones[] = {StripTone::Success,     StripTone::Redirect, StripTone::ClientError,
                             StripTone::ServerError, StripTone::Failure,  StripTone::Ended};
  for (bool dark : {false, true}) {
    for (StripTone a : tones) {
      const QColor c = CPaneStrip::ToneColour(a, dark);
      EXPECT_EQ(c.lightness() > 128, dark) << static_cast<int>(a);
      for (StripTone b : tones) {
        if (a != b) {
          EXPECT_NE(c, CPaneStrip::ToneColour(b, dark));
        }
      }
    }
  }
}

// The header text is made at the first report; the pane's font, changed before and after,
// reaches it all the same.
TEST_F(StripTest, TheHeadersTakeThePanesFontBeforeAndAfterTheFirstReport) {
  EXPECT_EQ(Strip().HeaderView(), nullptr);
  pane.SetPointSize(17);
  const StripReport r = Answer500();
  pane.SetStrip(&r);
  ASSERT_NE(Strip().HeaderView(), nullptr);
  EXPECT_EQ(Strip().HeaderView()->font(), pane.font());
  EXPECT_EQ(Strip().HeaderView()->font().pointSize(), 17);
  pane.SetPointSize(11);
  EXPECT_EQ(Strip().HeaderView()->font(), pane.font());
  EXPECT_EQ(Strip().HeaderView()->font().pointSize(), 11);
}

}  // namespace

// An answer that is no valid CGI response: a second line says why, under the first, and its
// detail unfolds below the headers; a valid answer after it takes one line again.
TEST_F(StripTest, ADiagnosisAddsALineAndItsDetailUnfoldsBelowTheHeaders) {
  const StripReport valid = Answer500();
  pane.SetStrip(&valid);
  const int oneLine = Strip().height();
  const QString validText = Strip().LineText();
  StripReport r = Answer500();
  r.strDiagnosis = "die: boom";
  r.strDiagnosisDetail = "log:\r\nboom at a.cgi line 2.";
  pane.SetStrip(&r);
  EXPECT_EQ(Strip().height(), oneLine + Strip().LineHeight());
  EXPECT_EQ(ViewportTop(), Strip().geometry().bottom() + 1);
  EXPECT_EQ(Strip().LineText(), validText + QString::fromUtf8("\n原因  die: boom"));
  EXPECT_EQ(Strip().accessibleName(), Strip().LineText());
  // A click on the second line unfolds too.
  QTest::mouseClick(&Strip(), Qt::LeftButton, {}, QPoint(40, Strip().LineHeight() * 3 / 2));
  ASSERT_TRUE(Strip().IsUnfolded());
  EXPECT_EQ(Strip().HeaderView()->toPlainText().toStdString(),
            "HTTP/1.1 500 Internal Server Error\nContent-Type: text/html\nServer: lighttpd/1.4.69"
            "\n\nlog:\nboom at a.cgi line 2.");
  EXPECT_GE(Strip().HeaderView()->geometry().top(), 2 * Strip().LineHeight());
  pane.SetStrip(&valid);
  EXPECT_EQ(Strip().HeaderView()->toPlainText().toStdString(),
            "HTTP/1.1 500 Internal Server Error\nContent-Type: text/html\nServer: lighttpd/1.4.69");
  Strip().SetUnfolded(false);
  EXPECT_EQ(Strip().height(), oneLine);
  EXPECT_EQ(Strip().LineText(), validText);

  // A run without headers whose detail is all there is to unfold.
  StripReport run;
  run.kind = StripReport::Kind::Exited;
  run.nCode = 255;
  run.strDiagnosis = "nothing printed";
  run.strDiagnosisDetail = "start:\r\nx";
  pane.SetStrip(&run);
  Strip().setFocus();
  QTest::keyClick(&Strip(), Qt::Key_Return);
  ASSERT_TRUE(Strip().IsUnfolded());
  EXPECT_EQ(Strip().HeaderView()->toPlainText().toStdString(), "start:\nx");
}

TEST(StripColours, TheDiagnosisBadgeIsApartFromEveryTone) {
  using editor::StripTone;
  for (bool dark : {false, true}) {
    const QColor c = CPaneStrip::DiagnosisColour(dark);
    EXPECT_EQ(c.lightness() > 128, dark);
    for (StripTone t : {StripTone::Success, StripTone::Redirect, StripTone::ClientError,
                        StripTone::ServerError, StripTone::Failure, StripTone::Ended})
      EXPECT_NE(c, CPaneStrip::ToneColour(t, dark)) << static_cast<int>(t);
  }
}
