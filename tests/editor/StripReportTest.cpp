/*
 * Checks the texts that sum up how a request or a run ended: a tone, a short badge, a full line
 * and a line of timings. Tables pair each report or set of time marks with the exact wording
 * expected. The expectations are written in UTF-8 while the functions return CP932, so results are
 * converted before they are compared.
 */
#include "editor/StripReport.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "codec/TextCodec.h"

namespace {

using editor::StripReport;
using editor::StripTone;
using Kind = StripReport::Kind;

std::string U(const std::string& cp932) { return codec::Cp932ToUtf8(cp932); }

TEST(StripReport, BadgeLineAndToneOfEachKind) {
  struct Case {
    // The number after the kind depends on it: the HTTP status for Answer, the exit code for
    // Exited, the signal number for Signalled. The last two values are the milliseconds and the
    // body's bytes.
    StripReport report;
    // An answer's tone follows its status class, and 999, which has none, is a Failure. A run's
    // tone follows the exit code: exit 0 stays Success even when its CGI header says 404.
    StripTone tone;
    const char* badge;  // UTF-8
    // Starts with the badge, followed by the CGI status if there is one, as in "終了 0 404". Header
    // lines are joined into one with "／", and a process that never started shows no time.
    const char* line;
  } cases[] = {
      {{Kind::Answer, 200, "HTTP/1.1 200 OK", "", 0, "", 12, 1234567},
       StripTone::Success,
       "200",
       "200  HTTP/1.1 200 OK　　12 ms　　本文 1,234,567 バイト"},
      {{Kind::Answer, 302, "HTTP/1.1 302 Found", "", 0, "", 3, 0},
       StripTone::Redirect,
       "302",
       "302  HTTP/1.1 302 Found　　3 ms　　本文 0 バイト"},
      {{Kind::Answer, 404, "HTTP/1.1 404 Not Found", "", 0, "", 1, 5},
       StripTone::ClientError,
       "404",
       "404  HTTP/1.1 404 Not Found　　1 ms　　本文 5 バイト"},
      {{Kind::Answer, 500, "HTTP/1.1 500 Internal Server Error", "", 0, "", 1500, 365},
       StripTone::ServerError,
       "500",
       "500  HTTP/1.1 500 Internal Server Error　　1,500 ms　　本文 365 バイト"},
      {{Kind::Answer, 999, "HTTP/1.1 999 X", "", 0, "", 0, 0},
       StripTone::Failure,
       "999",
       "999  HTTP/1.1 999 X　　0 ms　　本文 0 バイト"},
      {{Kind::Failed, 0, "", "", 0, "Couldn't connect to server", 2, 0},
       StripTone::Failure,
       "失敗",
       "失敗  Couldn't connect to server　　2 ms"},
      {{Kind::Exited, 0, "", "", 0, "", 35, 0},
       StripTone::Success,
       "終了 0",
       "終了 0  終了コード 0　　35 ms"},
      {{Kind::Exited, 255, "", "", 0, "", 4, 0},
       StripTone::ServerError,
       "終了 255",
       "終了 255  終了コード 255　　4 ms"},
      {{Kind::Exited, 0, "", "Status: 404 Not Found\r\nContent-Type: text/html\n", 404, "", 9, 0},
       StripTone::Success,
       "終了 0",
       "終了 0 404  終了コード 0　　9 ms　　CGI ヘッダー: Status: 404 Not Found　／　Content-Type: text/html"},
      {{Kind::Signalled, SIGKILL, "", "", 0, "", 7, 0},
       StripTone::ServerError,
       "SIGKILL",
       "SIGKILL  シグナル SIGKILL で終了しました　　7 ms"},
      {{Kind::Timeout, 0, "", "", 0, "", 2000, 0},
       StripTone::Ended,
       "タイムアウト",
       "タイムアウト  タイムアウトしたため終了させました　　2,000 ms"},
      {{Kind::Break, 0, "", "", 0, "", 80, 0},
       StripTone::Ended,
       "ブレーク",
       "ブレーク  ブレークしたため終了させました　　80 ms"},
      {{Kind::Restart, 0, "", "", 0, "", 80, 0},
       StripTone::Ended,
       "リスタート",
       "リスタート  リスタートのため終了させました　　80 ms"},
      // Stopped by the user: the time and the body so far; the headers that came only unfold.
      {{Kind::Cancelled, 200, "HTTP/1.1 200 OK", "HTTP/1.1 200 OK\r\n", 0, "", 3456, 12345},
       StripTone::Ended,
       "中止",
       "中止  受信を中止しました　　3,456 ms　　本文 12,345 バイト"},
      {{Kind::NotStarted, 0, "", "", 0, "", 0, 0},
       StripTone::Failure,
       "失敗",
       "失敗  プロセスを起動できませんでした"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(editor::ToneOf(c.report), c.tone);
    EXPECT_EQ(U(editor::StripBadge(c.report)), c.badge);
    EXPECT_EQ(U(editor::StripText(c.report)), c.line);
  }
  EXPECT_EQ(editor::SignalName(SIGSEGV), "SIGSEGV");
  // The two sides of the first separator: three digits take none, four take one.
  EXPECT_EQ(editor::GroupDigits(999), "999");
  EXPECT_EQ(editor::GroupDigits(1000), "1,000");
}

// The shown phases are differences of marks rounded alike: they add up to the shown total,
// also when the client left later marks at 0 (a connection that failed).
TEST(StripReport, RequestPhasesAddUpToTheTotalAsShown) {
  struct Case {
    // Marks are microseconds since the start, not durations. In the first case they round to 0.1,
    // 0.4, 2.0 and 2.5 ms, and their differences 0.1, 0.3, 1.6 and 0.5 add up to 2.5. Rounding
    // each duration by itself would give 1.7 for the third and a sum of 2.6. In the third case the
    // marks left at 0 count as the mark before them, so the last phase is 3.0 - 0.2 = 2.8.
    editor::RequestTimes times;
    std::string line;
  } cases[] = {
      {{120, 380, 2049, 2520},
       "名前解決 0.1 ms　／　接続 0.3 ms　／　最初のバイトまで 1.6 ms　／　"
       "受信 0.5 ms　／　合計 2.5 ms"},
      {{40, 40, 40, 40},
       "名前解決 0.0 ms　／　接続 0.0 ms　／　最初のバイトまで 0.0 ms　／　"
       "受信 0.0 ms　／　合計 0.0 ms"},
      {{150, 0, 0, 3000},
       "名前解決 0.2 ms　／　接続 0.0 ms　／　最初のバイトまで 0.0 ms　／　"
       "受信 2.8 ms　／　合計 3.0 ms"},
      {{1000, 2000, 1234567, 1250000},
       "名前解決 1.0 ms　／　接続 1.0 ms　／　最初のバイトまで "
       "1,232.6 ms　／　受信 15.4 ms　／　合計 1,250.0 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(codec::Cp932ToUtf8(editor::RequestTimingLine(c.times)), c.line);
  }
}

TEST(StripReport, RunMarksSayWhenNoOutputOrNoHeadersCame) {
  // Unlike the request's phases, these are shown as times since the start: 1560 gives 1.6 ms, not
  // the 0.1 ms after the first output.
  EXPECT_EQ(codec::Cp932ToUtf8(editor::RunTimingLine({300, 1500, 1560, 2040, true})),
            "起動 0.3 ms　／　最初の出力 1.5 ms　／　CGI ヘッダーの終わり 1.6 ms　／　終了 2.0 ms");
  // A mark of -1 means that the event did not happen and is shown as "なし"; the end time is still
  // given.
  EXPECT_EQ(codec::Cp932ToUtf8(editor::RunTimingLine({300, -1, -1, 2040, true})),
            "起動 0.3 ms　／　最初の出力 なし　／　CGI ヘッダーの終わり なし　／　終了 2.0 ms");
}

}  // namespace
