/*
 * Runs the real Qt dialogs behind CQtPrompts and checks what they hand back. A dialog call blocks
 * in its own event loop until the dialog closes, so a test first arms WhenModal, whose timer then
 * fires inside that loop, works the dialog's widgets and closes it. After the call returns, the
 * test compares the answer and the request struct with what was picked. The look of a message box
 * and the mapping of its buttons to answers are checked without showing anything.
 */
#include "shell/QtPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "editor/CustomFileDlg.h"
#include "res/Texts.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

namespace {

using shell::CQtPrompts;

// Acts once on the modal dialog when it is up; a dialog still open 5 s after the start is
// closed with a failure, so a test never hangs on it.
void WhenModal(std::function<void(QWidget*)> act) {
  // On the heap because WhenModal returns before the dialog is even opened; the timer's slot frees
  // it after the dialog is gone.
  struct State {
    QTimer timer;
    QElapsedTimer clock;
    bool acted = false;
  };
  auto* state = new State;
  state->clock.start();
  QObject::connect(&state->timer, &QTimer::timeout, [state, act] {
    if (!state->acted) {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        // Set before act runs, since act may process events and a tick arriving meanwhile must not
        // act a second time.
        state->acted = true;
        act(modal);
      }
    }
    // Asked again because act may just have closed the dialog.
    QWidget* left = QApplication::activeModalWidget();
    bool late = state->clock.elapsed() >= 5000;
    if (state->acted && !left) {
      state->timer.stop();
      state->timer.disconnect();
      // The timer is still emitting its signal here and belongs to the state, so the deletion
      // waits for the next turn of the event loop.
      QTimer::singleShot(0, [state] { delete state; });
    } else if (late) {
      ADD_FAILURE() << "dialog left open";
      // Rejecting ends the blocked dialog call, so the test runs on to its own checks.
      if (auto* d = qobject_cast<QDialog*>(left)) d->reject();
      if (!left) state->acted = true;  // none ever came: stop on the next tick
    }
  });
  // This only arms the timer: no tick comes before the caller enters an event loop, which the
  // dialog call does.
  state->timer.start(10);
}

// SetUpBox fills a box that is not shown, so buttons, icon and Esc button can be read directly for
// each type value.
TEST(QtPrompts, BoxTakesButtonsAndIconFromTheType) {
  using B = QMessageBox;
  struct Case {
    unsigned type;
    B::StandardButtons buttons;
    B::Icon icon;
    B::StandardButton escape;  // NoButton: cannot be escaped
  } cases[] = {
      {platform::MB_OK | platform::MB_ICONEXCLAMATION, B::Ok, B::Warning, B::Ok},
      {platform::MB_OKCANCEL, B::Ok | B::Cancel, B::NoIcon, B::Cancel},
      {platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION, B::Yes | B::No | B::Cancel,
       B::Warning, B::Cancel},
      {platform::MB_YESNO | platform::MB_ICONINFORMATION, B::Yes | B::No, B::Information,
       B::NoButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QMessageBox box;
    CQtPrompts::SetUpBox(box, res::TextUtf8(res::TextId::ReloadQuestion), "Morvane", c.type);
    EXPECT_EQ(box.standardButtons(), c.buttons);
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(
        box.text(),
        QString::fromUtf8("他のアプリケーションでファイルが更新されました。再度読み込みますか？"));
    EXPECT_EQ(box.windowTitle(), "Morvane");
    // With Yes and No alone neither button may stand for Esc, so the box must report no escape
    // button at all.
    if (c.escape == B::NoButton) {
      EXPECT_EQ(box.escapeButton(), nullptr);
    } else {
      EXPECT_EQ(box.escapeButton(), box.button(c.escape));
    }
  }
  EXPECT_EQ(CQtPrompts::AnswerOf(QMessageBox::Ok), platform::IDOK);
  EXPECT_EQ(CQtPrompts::AnswerOf(QMessageBox::Cancel), platform::IDCANCEL);
  EXPECT_EQ(CQtPrompts::AnswerOf(QMessageBox::Yes), platform::IDYES);
  EXPECT_EQ(CQtPrompts::AnswerOf(QMessageBox::No), platform::IDNO);
}

TEST(QtPrompts, MessageBoxReturnsTheButtonPressed) {
  CQtPrompts prompts;
  for (auto [button, answer] : {std::pair{QMessageBox::No, platform::IDNO},
                                {QMessageBox::Yes, platform::IDYES},
                                {QMessageBox::Cancel, platform::IDCANCEL}}) {
    QString shown;
    // The init-capture turns the structured binding into an ordinary variable, which a lambda can
    // capture under older language rules too.
    WhenModal([&, button = button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // A failed ASSERT leaves just this lambda, with the dialog still open; the 5 s limit in
      // WhenModal then closes it.
      ASSERT_NE(box, nullptr);
      shown = box->text();
      box->button(button)->click();
    });
    EXPECT_EQ(prompts.MessageBox("新規ファイルの内容を保存しますか？", "Morvane",
                                 platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION),
              answer);
    EXPECT_EQ(shown, QString::fromUtf8("新規ファイルの内容を保存しますか？"));
  }
}

TEST(QtPrompts, FileDialogGivesPathAndChosenCode) {
  test::TempDir dir;
  QWidget window;
  window.show();
  // The dialog is expected to take the active window as its parent, which is compared after the
  // call.
  QApplication::setActiveWindow(&window);

  CQtPrompts prompts;
  // The path comes back as the file system spells it, also with a byte that is no UTF-8 (which
  // the dialog shows as U+FFFD).
  for (const std::string& file : {dir.Write("漢字.pl", "x"), dir.Write("x\xFF.pl", "x")}) {
    SCOPED_TRACE(file);
    QApplication::setActiveWindow(&window);
    platform::FileDialogRequest request;
    request.bOpen = true;
    request.strFilter = res::TextUtf8(res::TextId::FileFilter);
    request.strInitialDir = dir.Path().string();
    // Ascii must come up preselected as entry 2 of the list; the lambda then picks entry 0, which
    // must come back as Euc.
    request.nCharSet = codec::CharSet::Ascii;
    QWidget* parent = nullptr;
    int preselected = -1;
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<editor::CCustomFileDlg*>(w);
      ASSERT_NE(dialog, nullptr);
      parent = dialog->parentWidget();
      preselected = dialog->CharSetList()->currentIndex();
      dialog->CharSetList()->setCurrentIndex(0);
      // As the user picks it: the name as the dialog lists it, in the name field.
      const QString shown = QFile::decodeName(QByteArray::fromStdString(file));
      dialog->selectFile(shown);
      // This is the object name Qt's own file dialog gives its name field; a native dialog would
      // have no such child.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(QFileInfo(shown).fileName());
      // QFileDialog makes accept protected, so it is called through the meta object, and directly,
      // so that it is done before the lambda ends.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    ASSERT_TRUE(prompts.FileDialog(request));
    EXPECT_EQ(parent, &window);
    EXPECT_EQ(preselected, 2);
    // Encoding a shown U+FFFD again would give the bytes EF BF BD instead of FF, so equality means
    // the name was traced back to the real directory entry.
    EXPECT_EQ(request.strPath.Bytes(), file);
    EXPECT_EQ(request.nCharSet, codec::CharSet::Euc);
  }

  // Cancelling returns false and leaves the path of the request empty.
  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  platform::FileDialogRequest cancelled;
  EXPECT_FALSE(prompts.FileDialog(cancelled));
  EXPECT_EQ(cancelled.strPath.Bytes(), "");
}

TEST(QtPrompts, PathDialogChoosesProgramOrFolder) {
  test::TempDir dir;
  std::string program = dir.Write("perl", "");
  std::filesystem::create_directories(dir.Path() / "フォルダ");
  std::string folder = (dir.Path() / "フォルダ").string();
  CQtPrompts prompts;
  struct Case {
    platform::PathDialogRequest::Kind kind;
    std::string pick;
  } cases[] = {{platform::PathDialogRequest::OpenFile, program},
               {platform::PathDialogRequest::Folder, folder}};
  for (const Case& c : cases) {
    platform::PathDialogRequest request;
    request.kind = c.kind;
    request.strFilter = res::TextUtf8(res::TextId::ProgramFilter);
    // The request's path goes in as the temporary folder and is overwritten with the choice.
    request.strPath = codec::FsPath(dir.Path().string());
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      if (c.kind == platform::PathDialogRequest::Folder) {
        // A folder is chosen by moving the dialog into it and accepting, with no entry selected.
        dialog->setDirectory(QString::fromStdString(c.pick));
      } else {
        // The program filter's second entry ("*.*") lets a program without extension show.
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        dialog->selectFile(QString::fromStdString(c.pick));
      }
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    ASSERT_TRUE(prompts.PathDialog(request));
    EXPECT_EQ(request.strPath.Bytes(), c.pick);
  }
}

// The name is typed with real keys; blanks alone cannot be confirmed, and Esc gives no name.
TEST(QtPrompts, NameDialogGivesTheTypedNameAndTheBox) {
  CQtPrompts prompts;
  platform::NameRequest request;
  request.strCaption = "組";
  request.strLabel = "名前:";
  request.strName = "old";
  request.strCheck = "このスクリプトだけ";
  bool okWithBlanks = true;
  WhenModal([&](QWidget* w) {
    auto* name = w->findChild<QLineEdit*>();
    auto* box = w->findChild<QCheckBox*>();
    QPushButton* ok = w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(name && box && ok);
    EXPECT_EQ(name->text(), QStringLiteral("old"));
    EXPECT_EQ(box->text().toStdString(), "このスクリプトだけ");
    QTest::keyClicks(name, "   ");  // replaces the selected proposal
    // Read while the field holds just three blanks and checked after the dialog has closed.
    okWithBlanks = ok->isEnabled();
    // Japanese comes from the input method as committed text.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("新しい組 "));
    QApplication::sendEvent(name, &commit);
    // The field now holds three blanks, the committed text and one more blank, so the trimming is
    // tested at both ends.
    box->setChecked(true);
    QTest::keyClick(name, Qt::Key_Return);
  });
  ASSERT_TRUE(prompts.NameDialog(request));
  EXPECT_FALSE(okWithBlanks);
  EXPECT_EQ(request.strName, "新しい組");  // without the blanks around it
  EXPECT_TRUE(request.bChecked);

  // Without a text for the check box the dialog must not have one at all.
  request.strCheck.clear();
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(w->findChild<QCheckBox*>(), nullptr);
    QTest::keyClick(w->findChild<QLineEdit*>(), Qt::Key_Escape);
  });
  EXPECT_FALSE(prompts.NameDialog(request));
  // The request is reused, so this is the name from the first pass, which Esc must leave alone.
  EXPECT_EQ(request.strName, "新しい組");
}

}  // namespace
