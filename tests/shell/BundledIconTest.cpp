#include "shell/BundledIcon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

#include "res/Commands.h"
#include "res/Ids.h"

// The pictures live in the windows' library: the program links them, a test names them.
void LinkPictures() { Q_INIT_RESOURCE(Icons); }

namespace {

// Every picture the program shows from its resources looks as QIcon(path) shows it, in every
// mode and state a tool button draws.
TEST(BundledIcon, ShowsThePictureAsQIconOfThePathDoes) {
  LinkPictures();
  std::vector<QString> paths = {QStringLiteral(":/icons/morvane.png")};
  for (int bar : {ids::IDR_MAINFRAME, ids::IDR_BROWSERBAR})
    for (const res::ToolButton& b : res::ToolBarButtons(bar))
      if (b.szPicture) paths.push_back(QString::fromLatin1(b.szPicture));
  ASSERT_GT(paths.size(), 5u);
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFile::exists(path));
    const QIcon expected(path);
    const QIcon icon = shell::BundledIcon(path);
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
      for (int size : {16, 24, 32})
        EXPECT_EQ(icon.pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage())
            << "mode " << mode << ", size " << size;
  }
}

TEST(BundledIcon, AMissingPictureGivesANullIcon) {
  EXPECT_TRUE(shell::BundledIcon(QStringLiteral(":/icons/none.png")).isNull());
}

}  // namespace
