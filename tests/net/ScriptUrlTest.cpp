/*
 * Checks how a script's path, a server name and a document root are joined into the address that
 * reaches the script. One parameterized body passes each row of the table to ComposeServerUrl and
 * compares the result with the address the row expects. An empty expected string means that no
 * address can be derived, as for a path outside the root or an input that trims to nothing.
 */
#include "net/ScriptUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase {
  const char* name;
  // The row order is path, server, root, expected. For kScript under kRoot the part after the
  // root, "/cgi-bin/test.cgi", is appended to "localhost".
  std::string path, server, root, expected;
};

class ScriptUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ScriptUrlTest, Composes) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(net::ComposeServerUrl(codec::FsPath(c.path), c.server, c.root), c.expected);
}

const std::string kScript = "/var/www/html/cgi-bin/test.cgi";
// Has no trailing slash, so rows that add one, blanks or other letter case show that these do not
// change the result.
const std::string kRoot = "/var/www/html";

// The lambda at the end names each test after its row, so names must be unique and hold only
// letters, digits or underscores. NeighbourFolder guards the folder boundary: "/var/www/htmlroot"
// starts with the root's characters but lies outside it.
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
        UrlCase{"BlanksAroundPathAndRoot", "\v " + kScript + " \f", "localhost",
                "  " + kRoot + "\t", "localhost/cgi-bin/test.cgi"},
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
        // Names are the file system's bytes: only A to Z fold, every other byte compares exactly.
        UrlCase{"Utf8Root", "/srv/表示/cgi/a.cgi", "localhost", "/srv/表示", "localhost/cgi/a.cgi"},
        UrlCase{"Utf8KeptInAddress", "/var/www/html/한글/café.cgi", "localhost", kRoot,
                "localhost/한글/café.cgi"},
        UrlCase{"NonAsciiLettersKeepTheirCase", "/srv/café/a.cgi", "localhost", "/SRV/CAFÉ", ""},
        UrlCase{"RawBytes", "/srv/x\xFF/y\xFE.cgi", "localhost", "/srv/X\xFF",
                "localhost/y\xFE.cgi"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

}  // namespace
