#include "shell/StartOptions.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "codec/TextCodec.h"
#include "platform/DisplayCheck.h"
#include "res/Config.h"
#include "res/Texts.h"

namespace shell {
namespace {

// Terminals speak UTF-8. False when the text could not be written whole (a full disk, a
// closed pipe), so that the exit status tells.
bool PutUtf8(std::FILE* stream, const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
         std::fflush(stream) == 0;
}

bool Put(std::FILE* stream, const std::string& cp932) {
  return PutUtf8(stream, codec::Cp932ToUtf8(cp932));
}

}  // namespace

std::optional<int> AnswerBeforeWindow(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--help")
    return Put(stdout, res::Format(res::Text(res::TextId::HelpText), config::kHomePageUrl)) ? 0 : 1;
  // The package's version, as the package, its metadata and the manual page give it (the
  // About box keeps the version text of its own).
  if (first == "--version")
    return Put(stdout, res::Format(res::Text(res::TextId::VersionLine), MORVANE_VERSION)) ? 0 : 1;
  const platform::DisplayVerdict display = platform::CheckDisplay(argc, argv);
  if (display.bReady) return std::nullopt;
  if (display.strUnreachable.empty())
    Put(stderr, res::Text(res::TextId::NoDisplay));
  else  // the names as the environment gives them, not as CP932
    PutUtf8(stderr, res::Format(res::TextUtf8(res::TextId::DisplayUnreachable),
                                display.strUnreachable, display.strUnreachable, {}, {}));
  return 1;
}

}  // namespace shell
