// The sample text of the search and replace benchmarks: a Perl CGI script in Shift-JIS with
// CR LF line ends; every four lines hold "param" in its exact case once and twice in other cases.
#pragma once

#include <string>

#include "codec/TextCodec.h"

namespace bench {

// About `bytes` bytes of it.
inline std::string SjisScript(size_t bytes) {
  const std::string block = codec::Utf8ToCp932(
      "my $value = $q->param('name');  # 入力された名前を受け取る\r\n"
      "print \"<p>こんにちは、$value さん</p>\\n\";\r\n"
      "foreach my $key (sort keys %ENV) { print \"$key=$ENV{$key}\\n\"; }\r\n"
      "# 設定ファイルを読み込む PARAM and Param\r\n");
  std::string s;
  s.reserve(bytes + block.size());
  while (s.size() < bytes) s += block;
  return s;
}

}  // namespace bench
