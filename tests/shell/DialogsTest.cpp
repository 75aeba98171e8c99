// The About and thanks dialogs and the search bar on their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "res/Config.h"
#include "res/Ids.h"
#include "shell/AboutDlg.h"
#include "shell/SearchBar.h"
#include "shell/ThanksDlg.h"
#include "shell/UiText.h"
#include "support/ScriptedPrompts.h"

namespace {

// Records what the dialogs ask the desktop to open.
class OpenerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The opener captures this fixture, so TearDown has to clear it before the fixture is
    // destroyed.
    platform::SetShellOpener([this](const QUrl& url) { opened.push_back(url); });
  }
  void TearDown() override { platform::SetShellOpener(nullptr); }

  // Calls `act` with the modal dialog once it is up (bounded wait).
  static void WhenModal(std::function<void(QWidget*)> act) {
    // The timer lives on the heap because this call returns before the dialog's own event loop,
    // which delivers the ticks, has started.
    auto* timer = new QTimer;
    // Shared, because a lambda's captured copies are const: the count has to be changed from tick
    // to tick.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal->isVisible()) {
        // Stopped before `act` runs, so that events processed inside `act` cannot bring another
        // tick and a second call. deleteLater is needed because the timer is still emitting its
        // signal.
        timer->stop();
        timer->deleteLater();
        act(modal);
      } else if (++*tries > 500) {
        // Reached on the 501st tick without a visible dialog, about five seconds at 10 ms each.
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "no modal dialog came up";
      }
    });
    timer->start(10);
  }

  std::vector<QUrl> opened;
};

using AboutTest = OpenerFixture;

TEST_F(AboutTest, AboutShowsNameAndVersionAndClosesWithOkOrEsc) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    shell::CAboutDlg dlg;
    std::string version;
    std::string title;
    // Must be set up before DoModal, which returns only once the dialog is closed. The captured
    // locals outlive the call for the same reason.
    WhenModal([&](QWidget* w) {
      auto* label = qobject_cast<QLabel*>(dlg.Control(ids::IDC_ABOUT_VERSION));
      ASSERT_NE(label, nullptr);
      // The texts are copied out while the dialog is up and compared after it has closed.
      version = shell::FromQString(label->text());
      title = w->windowTitle().toStdString();
      QTest::keyClick(w, static_cast<Qt::Key>(key));
    });
    const int result = dlg.DoModal();
    EXPECT_EQ(version, "Morvane  version 2.45");
    EXPECT_EQ(title, "Morvane");
    EXPECT_EQ(result, key == Qt::Key_Return ? platform::IDOK : platform::IDCANCEL);
  }
  EXPECT_TRUE(opened.empty());
}

using ThanksTest = OpenerFixture;

TEST_F(ThanksTest, LinkButtonEscAndCloseBoxOpenTheHomePageOkOnlyCloses) {
  const QUrl home(QString::fromUtf8(config::kHomePageUrl));
  struct Case {
    const char* name;
    std::function<void(shell::CThanksDlg&)> act;
    // Whether this way of closing must open the home page.
    bool opens;
  } cases[] = {
      {"link",
       [](shell::CThanksDlg& d) {
         // The link button carries the cancel id.
         QTest::mouseClick(qobject_cast<QPushButton*>(d.Control(ids::IDCANCEL_BUTTON)),
                           Qt::LeftButton);
       },
       true},
      {"esc", [](shell::CThanksDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, true},
      {"close box", [](shell::CThanksDlg& d) { d.close(); }, true},
      {"ok",
       [](shell::CThanksDlg& d) {
         QTest::mouseClick(qobject_cast<QPushButton*>(d.Control(ids::IDOK_BUTTON)), Qt::LeftButton);
       },
       false},
  };
  for (const Case& c : cases) {
    // The list belongs to the fixture and would otherwise carry over the previous case's address.
    opened.clear();
    shell::CThanksDlg dlg;
    WhenModal([&](QWidget*) { c.act(dlg); });
    // All four ways return IDOK, so the result does not tell them apart; only the recorded
    // addresses do.
    EXPECT_EQ(dlg.DoModal(), platform::IDOK) << c.name;
    // Fatal on a mismatch, because the first element is read next.
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << c.name;
    if (c.opens) {
      EXPECT_EQ(opened[0], home) << c.name;
    }
  }
}

TEST_F(ThanksTest, TextsAndNoDefaultButton) {
  shell::CThanksDlg dlg;
  EXPECT_EQ(shell::FromQString(dlg.windowTitle()), test::Sj("お使いくださっている方へ"));
  auto* link = qobject_cast<QPushButton*>(dlg.Control(ids::IDCANCEL_BUTTON));
  auto* ok = qobject_cast<QPushButton*>(dlg.Control(ids::IDOK_BUTTON));
  ASSERT_TRUE(link && ok);
  EXPECT_EQ(shell::FromQString(link->text()), test::Sj("Go ♪　") + config::kHomePageUrl);
  // In a Qt dialog the default button is the one Enter presses; neither button may have that role.
  EXPECT_FALSE(link->isDefault());
  EXPECT_FALSE(ok->isDefault());
}

TEST_F(ThanksTest, TheLinkShowsItsWholeCaptionAndTheLayoutStays) {
  shell::CThanksDlg dlg;
  auto* link = qobject_cast<QPushButton*>(dlg.Control(ids::IDCANCEL_BUTTON));
  auto* ok = qobject_cast<QPushButton*>(dlg.Control(ids::IDOK_BUTTON));
  auto* text = dlg.Control(res::IDC_STATIC);
  ASSERT_TRUE(link && ok && text);
  dlg.show();
  // The size hint covers the button's frame as well; the next check measures the caption alone.
  EXPECT_GE(link->width(), link->sizeHint().width());
  EXPECT_GE(link->width(), link->fontMetrics().horizontalAdvance(link->text()));
  // Only the link is wider; OK and the dialog's right edge move by as much, the rest stays.
  const platform::CDialogUnits& u = dlg.Units();
  // In dialog units the link ends at 5 + 115 = 120, five short of OK at 125; that gap must survive
  // the widening.
  const QRect linkPlace = u.Rect(5, 10, 115, 18);
  const QRect okPlace = u.Rect(125, 10, 25, 18);
  // Taken from the real width in pixels, so the checks below hold for whatever font is in use.
  const int grow = link->width() - linkPlace.width();
  EXPECT_EQ(link->geometry(), linkPlace.adjusted(0, 0, grow, 0));
  EXPECT_EQ(ok->geometry(), okPlace.translated(grow, 0));
  // A negative growth would not count here: the expected width never falls below the 159 units.
  EXPECT_EQ(dlg.size(), u.Size(159, 75) + QSize(std::max(grow, 0), 0));
  EXPECT_EQ(text->geometry(), u.Rect(5, 35, 150, 35));
}

TEST(SearchBarTest, ControlsAtTheirIdsAndButtonsSendTheirIds) {
  // Declared before the bar, so destroyed after it. Docking makes the bar a child of the host, and
  // a host destroyed first would delete a child that lives on the stack.
  QMainWindow host;
  shell::CSearchBar bar;
  std::vector<int> sent;
  ASSERT_TRUE(bar.Create(&host, ids::IDD_SEARCHBAR, [&](int id) { sent.push_back(id); }));
  host.addDockWidget(Qt::TopDockWidgetArea, &bar);
  host.show();
  EXPECT_EQ(bar.allowedAreas(), Qt::TopDockWidgetArea);
  EXPECT_TRUE(bar.features() & QDockWidget::DockWidgetFloatable);
  EXPECT_TRUE(bar.features() & QDockWidget::DockWidgetMovable);

  for (int id :
       {ids::IDC_SEARCH_FIRST, ids::IDC_SEARCH_NEXT, ids::IDC_REPLACE, ids::IDC_REPLACE_ALL}) {
    auto* b = qobject_cast<QPushButton*>(bar.Control(id));
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The ids arrive in click order, one per click: first 1025, next 1020, replace 1018, replace all
  // 1019. Literal numbers pin the values themselves.
  EXPECT_EQ(sent, (std::vector<int>{1025, 1020, 1018, 1019}));

  // The fields are used exactly as they stand.
  QTest::keyClicks(bar.SearchField(), " abc ");
  bar.ReplaceField()->setText(shell::ToQString(test::Sj("置換")));
  // The blanks at both ends must survive; nothing is trimmed.
  EXPECT_EQ(bar.SearchText(), " abc ");
  EXPECT_EQ(bar.ReplaceText(), test::Sj("置換"));
  bar.SetSearchText(test::Sj("検索語"));
  EXPECT_EQ(bar.SearchText(), test::Sj("検索語"));
  host.removeDockWidget(&bar);
}

}  // namespace
