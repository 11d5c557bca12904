#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyrelume {

struct ScriptWord {
    std::string text;
    bool quoted = false;
};

// Splits one script line into words: spaces separate them, a word in double
// quotes may hold spaces, and inside quotes \" and \\ stand for " and \.
// Nothing when a quote is left open.
std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line);

// A text in double quotes with ", \ and line breaks escaped, as print writes it.
std::string quoteForPrint(std::string_view text);

}  // namespace pyrelume
