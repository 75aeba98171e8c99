#include "platform/QtFsText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeData>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace {

using namespace platform;

TEST(QtFsText, DroppedUrlsGiveTheRawBytesOfTheirPaths) {
  EXPECT_EQ(LocalFileOf(QUrl::fromEncoded("file:///tmp/x%FF.cgi")), "/tmp/x\xFF.cgi");
  EXPECT_EQ(LocalFileOf(QUrl::fromLocalFile(QString::fromUtf8("/tmp/café b.cgi"))),
            "/tmp/caf\xC3\xA9 b.cgi");
  EXPECT_EQ(LocalFileOf(QUrl(QStringLiteral("http://localhost/a.cgi"))), "");
  // As a file manager hands them over: a URI list.
  QMimeData mime;
  mime.setData(QStringLiteral("text/uri-list"),
               "file:///d/%ED%95%9C%EA%B8%80.cgi\r\n"
               "file:///d/x%ff.cgi\r\n");
  ASSERT_EQ(mime.urls().size(), 2);
  EXPECT_EQ(LocalFileOf(mime.urls()[0]), "/d/\xED\x95\x9C\xEA\xB8\x80.cgi");
  EXPECT_EQ(LocalFileOf(mime.urls()[1]), "/d/x\xFF.cgi");
}

TEST(QtFsText, TextShowsAndComesBackWithoutLoss) {
  const std::string bytes = "/d\xFF/caf\xC3\xA9\xF0\x9F\x98\x80";
  const QString shown = FsToQString(bytes);
  EXPECT_EQ(shown.mid(0, 2), QStringLiteral("/d"));
  EXPECT_EQ(shown.mid(4, 4), QStringLiteral("café"));
  EXPECT_EQ(QStringToFs(shown), bytes);
}

// Qt's file dialogs show a name that is not UTF-8 with U+FFFD; the entry it stands for is
// found again in its folder.
TEST(QtFsText, DialogPathsFindTheEntryQtShowsThatWay) {
  test::TempDir dir;
  const std::string root = dir.Path().string();
  std::filesystem::create_directory(root + "/f\xFE");
  std::ofstream(root + "/f\xFE/x\xFF.cgi") << "1";
  std::ofstream(root + "/f\xFE/caf\xC3\xA9.cgi") << "1";
  const QString viaQt = QFile::decodeName(QByteArray::fromStdString(root + "/f\xFE/x\xFF.cgi"));
  ASSERT_TRUE(viaQt.contains(QChar(0xFFFD)));
  EXPECT_EQ(DialogPathToFs(viaQt), root + "/f\xFE/x\xFF.cgi");
  const std::string cafe = root + "/f\xFE/caf\xC3\xA9.cgi";
  EXPECT_EQ(DialogPathToFs(QFile::decodeName(QByteArray::fromStdString(cafe))), cafe);
  // A new name typed in a save dialog stays as typed.
  EXPECT_EQ(DialogPathToFs(QString::fromUtf8("/nowhere/new.cgi")), "/nowhere/new.cgi");
  // Two entries that Qt shows alike: neither is guessed.
  std::ofstream(root + "/f\xFE/x\xFE.cgi") << "1";
  EXPECT_EQ(DialogPathToFs(viaQt), root + "/f\xFE/x\xEF\xBF\xBD.cgi");
}

}  // namespace
