#include "shell/StartOptions.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "codec/TextCodec.h"
#include "platform/DisplayCheck.h"
#include "res/Config.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace shell {
namespace {

// Terminals speak UTF-8. False when the text could not be written whole (a full disk, a
// closed pipe), so that the exit status tells.
bool Put(std::FILE* stream, const std::string& cp932) {
  const std::string utf8 = codec::Cp932ToUtf8(cp932);
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> AnswerBeforeWindow(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--help")
    return Put(stdout, res::Format(res::Text(res::TextId::HelpText), config::kHomePageUrl)) ? 0 : 1;
  if (first == "--version")
    return Put(stdout, res::Format(res::Text(res::TextId::VersionLine),
                                   res::LoadString(ids::IDS_VERSION)))
               ? 0
               : 1;
  if (!platform::DisplayAvailable(argc, argv)) {
    Put(stderr, res::Text(res::TextId::NoDisplay));
    return 1;
  }
  return std::nullopt;
}

}  // namespace shell
