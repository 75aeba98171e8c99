#include "net/ScriptUrl.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/TextCodec.h"

namespace {

struct UrlCase {
  const char* name;
  std::string path, server, root, expected;
};

class ScriptUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ScriptUrlTest, Composes) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(net::ComposeServerUrl(c.path, c.server, c.root), c.expected);
}

const std::string kScript = "/var/www/html/cgi-bin/test.cgi";
const std::string kRoot = "/var/www/html";

std::string Sj(const char* utf8) { return platform::Utf8ToCp932(utf8); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptUrlTest,
    ::testing::Values(
        UrlCase{"Plain", kScript, "localhost", kRoot, "localhost/cgi-bin/test.cgi"},
        UrlCase{"RootOtherCaseTrailingSlash", kScript, "localhost", "/VAR/Www/HTML/",
                "localhost/cgi-bin/test.cgi"},
        UrlCase{"PathKeepsItsCase", "/var/www/html/CGI-Bin/Test.CGI", "localhost", "/VAR/www/html",
                "localhost/CGI-Bin/Test.CGI"},
        UrlCase{"ServerTrailingSlashesAndBlanks", kScript, " \tlocalhost// \r\n", kRoot,
                "localhost/cgi-bin/test.cgi"},
        UrlCase{"BlanksAroundPathAndRoot", "\v " + kScript + " \f", "localhost", "  " + kRoot + "\t",
                "localhost/cgi-bin/test.cgi"},
        UrlCase{"OtherTree", "/home/user/a.cgi", "localhost", kRoot, ""},
        UrlCase{"NeighbourFolder", "/var/www/htmlroot/a.cgi", "localhost", kRoot, ""},
        UrlCase{"PathIsTheRoot", "/var/www/html/", "localhost", kRoot, ""},
        UrlCase{"PathShorterThanRoot", "/var", "localhost", kRoot, ""},
        // "/" trims to nothing, like a root of only separators: no address is derived.
        UrlCase{"RootOnlySeparators", "/a.cgi", "localhost", "///", ""},
        UrlCase{"RootOnlyBlanks", kScript, "localhost", "  \t", ""},
        UrlCase{"EmptyPath", "", "localhost", kRoot, ""},
        UrlCase{"EmptyServer", kScript, "", kRoot, ""},
        UrlCase{"ServerOnlyBlanksAndSlashes", kScript, " / ", kRoot, ""},
        UrlCase{"EmptyRoot", kScript, "localhost", "", ""},
        UrlCase{"SpaceUnencoded", "/var/www/html/my dir/a.cgi", "localhost", kRoot,
                "localhost/my dir/a.cgi"},
        UrlCase{"ServerWithPort", kScript, "localhost:8080", kRoot,
                "localhost:8080/cgi-bin/test.cgi"},
        UrlCase{"BackslashIsAFileNameCharacter", "/var/www/html/a\\b.cgi", "localhost", kRoot,
                "localhost/a\\b.cgi"},
        // Japanese folder names: whole characters compare exactly, trail bytes are not letters.
        UrlCase{"JapaneseRoot", Sj("/srv/表示/cgi/a.cgi"), "localhost", Sj("/srv/表示"),
                "localhost/cgi/a.cgi"},
        UrlCase{"JapaneseKeptInAddress", Sj("/var/www/html/ソフト/a.cgi"), "localhost", kRoot,
                "localhost/" + Sj("ソフト") + "/a.cgi"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// "ア" is 83 41 and "a" folds to "A" (41): a trail byte must not compare as a letter.
TEST(ScriptUrl, TrailByteIsNotFoldedAsALetter) {
  const std::string ka = Sj("ア");
  ASSERT_EQ(ka, "\x83\x41");
  const std::string root = "/srv/\x83\x61";  // lead 83 with the lower-case letter as trail
  EXPECT_EQ(net::ComposeServerUrl("/srv/" + ka + "/a.cgi", "localhost", root), "");
  EXPECT_EQ(net::ComposeServerUrl("/srv/" + ka + "/a.cgi", "localhost", "/srv/" + ka),
            "localhost/a.cgi");
}

}  // namespace
