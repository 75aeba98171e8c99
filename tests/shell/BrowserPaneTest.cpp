// The Browser pane without a page: creation, status text, mouse, state reports, addresses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "platform/WebViewLoader.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "shell/BrowserPane.h"
#include "shell/DialogBuilder.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

namespace {

using test::Sj;

class BrowserPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.resize(400, 300);
    ASSERT_TRUE(m_pane.Create(QRect(0, 0, 300, 100), &m_host, ids::IDC_BROWSER));
    QPalette pal;
    pal.setColor(QPalette::Dark, Qt::red);
    pal.setColor(QPalette::Shadow, Qt::green);
    pal.setColor(QPalette::Light, Qt::yellow);
    pal.setColor(QPalette::Midlight, Qt::cyan);
    pal.setColor(QPalette::Button, Qt::blue);
    pal.setColor(QPalette::Window, Qt::magenta);
    pal.setColor(QPalette::WindowText, Qt::black);
    m_pane.setPalette(pal);
    m_host.show();
    m_pane.show();
    QApplication::setActiveWindow(&m_host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
  }

  QImage Grab() { return m_pane.grab().toImage(); }
  static QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
  // Pixels in `r` that are not `fill`.
  static int Marks(const QImage& image, const QRect& r, const QColor& fill) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += At(image, x, y) != fill;
    return n;
  }

  QWidget m_host;
  shell::CBrowserPane m_pane;
};

TEST_F(BrowserPaneTest, CreationMakesAHiddenPaneWithTheBrowserShownInside) {
  QWidget parent;
  shell::CBrowserPane pane;
  EXPECT_FALSE(pane.Create(QRect(), nullptr, ids::IDC_BROWSER));
  ASSERT_TRUE(pane.Create(QRect(5, 6, 70, 80), &parent, ids::IDC_BROWSER));
  EXPECT_TRUE(pane.isHidden());
  EXPECT_EQ(pane.geometry(), QRect(5, 6, 70, 80));
  EXPECT_EQ(shell::ControlId(&pane), ids::IDC_BROWSER);
  EXPECT_EQ(shell::ControlId(&pane.m_browser), ids::IDC_CUSTOM_GRID);
  EXPECT_EQ(pane.m_browser.parentWidget(), &pane);
  EXPECT_FALSE(pane.m_browser.isHidden());
  EXPECT_EQ(pane.m_bShown, 0);
  EXPECT_EQ(pane.m_bCanBack, 0);
  EXPECT_EQ(pane.m_bCanForward, 0);
  EXPECT_EQ(pane.cursor().shape(), Qt::ArrowCursor);
  // The web engine waits for the first page.
  EXPECT_EQ(pane.m_browser.View(), nullptr);
}

TEST_F(BrowserPaneTest, ShowBrowserSetsTheFlagOnlyForShow) {
  struct Case {
    int cmd;
    int shown;
    bool visible;
  } cases[] = {{5, 1, true}, {0, 0, false}, {8, 0, true}, {1, 0, true}, {5, 1, true}};
  for (const Case& c : cases) {
    m_pane.ShowBrowser(c.cmd);
    EXPECT_EQ(m_pane.m_bShown, c.shown) << c.cmd;
    EXPECT_EQ(m_pane.m_browser.isVisible(), c.visible) << c.cmd;
  }
  EXPECT_EQ(m_pane.m_browser.geometry(), m_pane.rect());
}

TEST_F(BrowserPaneTest, StatusTextShowsInASunkenFrameWhileTheBrowserIsHidden) {
  m_pane.SetWindowText(Sj("Msg: ファイルを保存してください。"));
  EXPECT_EQ(m_pane.GetWindowText(), Sj("Msg: ファイルを保存してください。"));
  m_pane.ShowBrowser(0);
  QImage image = Grab();
  EXPECT_EQ(At(image, 0, 0), QColor(Qt::red));
  EXPECT_EQ(At(image, 1, 1), QColor(Qt::green));
  EXPECT_EQ(At(image, 299, 99), QColor(Qt::yellow));
  EXPECT_EQ(At(image, 298, 98), QColor(Qt::cyan));
  EXPECT_EQ(At(image, 290, 90), QColor(Qt::yellow));  // the highlight fill
  const int line = QFontMetrics(m_pane.font()).height();
  EXPECT_GT(Marks(image, QRect(2, 2, 200, line), Qt::yellow), 20);  // the text, top left
  // One line only (fallback glyphs may reach below the face's own line height).
  EXPECT_EQ(Marks(image, QRect(2, 2 + 2 * line, 296, 96 - 2 * line), Qt::yellow), 0);

  // Lines break only at the text's own line ends; a resize repaints in the new frame.
  m_pane.SetWindowText("one\r\ntwo");
  m_pane.resize(200, 90);
  image = Grab();
  EXPECT_EQ(image.size(), QSize(200, 90));
  EXPECT_EQ(At(image, 199, 89), QColor(Qt::yellow));
  EXPECT_GT(Marks(image, QRect(2, 2 + line, 100, line), Qt::yellow), 5);
  EXPECT_EQ(Marks(image, QRect(2, 2 + 3 * line, 196, 86 - 3 * line), Qt::yellow), 0);

  // Shown, the pane paints nothing of its own.
  m_pane.ShowBrowser(5);
  image = Grab();
  EXPECT_EQ(Marks(image, QRect(0, 0, 200, 90), Qt::yellow), 200 * 90);
  EXPECT_NE(At(image, 0, 0), QColor(Qt::red));
}

TEST_F(BrowserPaneTest, APaneUnderThreePixelsIsButtonFaceOnly) {
  m_pane.SetWindowText("text");
  m_pane.ShowBrowser(0);
  for (int height : {1, 2}) {
    m_pane.resize(120, height);
    const QImage image = Grab();
    EXPECT_EQ(Marks(image, QRect(0, 0, 120, height), Qt::blue), 0) << height;
  }
  m_pane.resize(120, 3);
  EXPECT_EQ(At(Grab(), 0, 0), QColor(Qt::red));
}

TEST_F(BrowserPaneTest, RightButtonGoesToTheHostAndLeftButtonTakesTheFocus) {
  std::vector<QPoint> points;
  m_pane.SetRightButtonUpHook([&](const QPoint& p) { points.push_back(p); });
  m_pane.ShowBrowser(0);
  QTest::mousePress(&m_pane, Qt::RightButton, {}, QPoint(30, 40));
  EXPECT_TRUE(points.empty());  // the release opens the menu
  QTest::mouseRelease(&m_pane, Qt::RightButton, {}, QPoint(30, 40));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], QPoint(30, 40));
  QTest::mouseClick(&m_pane, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(points.size(), 1u);
  EXPECT_TRUE(m_pane.hasFocus());
}

TEST_F(BrowserPaneTest, BackAndForwardFollowTheBrowserReports) {
  struct Report {
    int command;
    bool enable;
    int back, forward;
  } reports[] = {{2, true, 1, 0},   {1, true, 1, 1},  {3, false, 1, 1},
                 {-1, false, 1, 1}, {2, false, 0, 1}, {1, false, 0, 0}};
  for (const Report& r : reports) {
    emit m_pane.m_browser.CommandStateChange(r.command, r.enable);
    EXPECT_EQ(m_pane.m_bCanBack, r.back) << r.command;
    EXPECT_EQ(m_pane.m_bCanForward, r.forward) << r.command;
  }
}

// Without its web view plugin (not there, or a file that does not load) the pane says so in
// its status line at every navigation, keeps the browser hidden, and the program goes on.
TEST_F(BrowserPaneTest, WithoutTheWebViewPluginThePaneSaysWhyInsteadOfAPage) {
  const std::string plugin = platform::WebViewPluginCandidates().front();
  test::TempDir dir;
  const std::string missing = dir.File("none/morvane_webview.so");
  const std::string broken = dir.Write("morvane_webview.so", "not a shared library");
  const std::string format = res::Text(res::TextId::ErrWebView);
  const std::string lead = format.substr(0, format.find("%s"));
  for (const std::string& path : {missing, broken}) {
    SCOPED_TRACE(path);
    platform::SetWebViewPluginPath(path);
    shell::CBrowserPane pane;
    ASSERT_TRUE(pane.Create(QRect(0, 0, 300, 100), &m_host, ids::IDC_BROWSER));
    pane.show();
    for (int round = 0; round < 2; ++round) {
      // As the workspace navigates: wait text, the page, then the browser shown.
      pane.ShowBrowser(0);
      pane.SetWindowText("Msg: wait");
      pane.Navigate("http://127.0.0.1:9/x.cgi");
      pane.ShowBrowser(shell::CBrowserPane::SW_SHOW);
      const std::string text = pane.GetWindowText();
      EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
      EXPECT_NE(text.find(path), std::string::npos) << text;
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;  // one line
      EXPECT_EQ(pane.m_browser.View(), nullptr);
      EXPECT_FALSE(pane.m_browser.isVisible());
      EXPECT_EQ(pane.m_bShown, 0);  // the status text is painted
    }
    EXPECT_FALSE(platform::IsWebViewLoaded());
  }
  platform::SetWebViewPluginPath(plugin);
}

TEST(WebBrowserAddressTest, AnAddressWithoutSchemeIsHttp) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"localhost/cgi-bin/test.cgi?a=1&b=2", "http://localhost/cgi-bin/test.cgi?a=1&b=2"},
      {"localhost:8080/x.cgi", "http://localhost:8080/x.cgi"},
      {"127.0.0.1/x.cgi?", "http://127.0.0.1/x.cgi?"},
      {"http://localhost/x", "http://localhost/x"},
      {"https://example.org/", "https://example.org/"},
      {"about:blank", "about:blank"},
      // Encoded form data passes as it is; other text is encoded as UTF-8.
      {"localhost/t.cgi?%A4%A2=1", "http://localhost/t.cgi?%A4%A2=1"},
      {"localhost/テスト.cgi", "http://localhost/%E3%83%86%E3%82%B9%E3%83%88.cgi"},
      {"localhost/x\xFF.cgi", "http://localhost/x%FF.cgi"},  // a name's byte that is no UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::CWebBrowser::AddressToUrl(c.in).toEncoded().toStdString(), c.out) << c.in;
    // Nothing in these that the address would lose: the exact form is the same.
    EXPECT_EQ(shell::CWebBrowser::ExactAddress(c.in).toStdString(), c.out) << c.in;
  }
}

// QUrl writes escaped letters, digits and - . _ ~ back plainly; the exact form keeps the query
// as given (and encodes only what a URL cannot carry).
TEST(WebBrowserAddressTest, TheExactAddressKeepsEveryEscapeOfTheQuery) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"localhost/t.cgi?a=x%2Dy%2Ez%5Fw%7Ev", "http://localhost/t.cgi?a=x%2Dy%2Ez%5Fw%7Ev"},
      {"http://localhost/t.cgi?%41=%7e#top", "http://localhost/t.cgi?%41=%7e#top"},
      {"localhost/テ.cgi?q=%2D テ", "http://localhost/%E3%83%86.cgi?q=%2D%20%E3%83%86"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::CWebBrowser::ExactAddress(c.in).toStdString(), c.out) << c.in;
    EXPECT_NE(shell::CWebBrowser::AddressToUrl(c.in).toEncoded().toStdString(), c.out) << c.in;
  }
}

}  // namespace
