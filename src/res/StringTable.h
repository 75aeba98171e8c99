// The numbered string table: title, version, settings key and command prompts (CP932).
#pragma once

#include <string>

namespace res {

// The string of resource `id`, or an empty text when there is none.
const std::string& LoadString(int id);
// The same in UTF-8, as its source holds it (message boxes).
const std::string& LoadStringUtf8(int id);
// A command's status-bar prompt: its text up to the line feed.
std::string CommandPrompt(int id);
// A command's tool tip: its text after the line feed, empty when there is none.
std::string CommandToolTip(int id);

}  // namespace res
