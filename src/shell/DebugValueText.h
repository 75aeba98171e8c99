// How the debugger panel shows what perl sent: the script's bytes converted from its character
// set as the panes convert them, strings in quotes with their line breaks and control
// characters written out, and long values cut with an ellipsis (the tool tip has them whole).
#pragma once

#include <QString>

#include <string>

#include "codec/CharSet.h"
#include "exec/DebugValue.h"

namespace shell {

// Longest text a row shows before it is cut.
constexpr int kValueShown = 120;

// The script's bytes as text: UTF-8 as it is, EUC-JP through Shift-JIS, the rest as CP932.
QString ScriptText(const std::string& bytes, codec::CharSet charSet);
// What the user typed, in the script's bytes (a watch or a debugger command goes to perl so).
std::string ScriptBytes(const QString& text, codec::CharSet charSet);

// A name or a value whole, as its tool tip shows it.
QString NameText(const exec::DebugValue& value, codec::CharSet charSet);
QString ValueText(const exec::DebugValue& value, codec::CharSet charSet);
// `text` cut to `shown` characters, the last of them an ellipsis, when it is longer.
QString Elided(const QString& text, int shown = kValueShown);

}  // namespace shell
