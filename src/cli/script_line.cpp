/*
 * Splits a script line into words at spaces, tabs and carriage returns, and quotes text for
 * printed output. Both work on the string alone and share no state.
 */
#include "cli/script_line.h"

namespace pyrelume {

// Gives an empty list for a blank line and nullopt for a quote left open. A quote opens a quoted
// word only at a word's start; inside an unquoted word it is an ordinary character.
std::optional<std::vector<ScriptWord>> splitScriptLine(std::string_view line) {
    std::vector<ScriptWord> words;
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) {
            ++pos;
        }
        if (pos == line.size()) {
            return words;
        }
        ScriptWord word;
        if (line[pos] == '"') {
            word.quoted = true;
            ++pos;
            while (true) {
                if (pos == line.size()) {
                    return std::nullopt;
                }
                const char c = line[pos++];
                if (c == '"') {
                    break;
                }
                if (c == '\\' && pos < line.size() && (line[pos] == '"' || line[pos] == '\\')) {
                    word.text += line[pos++];
                } else {
                    word.text += c;
                }
            }
        } else {
            while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' &&
                   line[pos] != '\r') {
                word.text += line[pos++];
            }
        }
        // An empty pair of quotes still counts as a word, with empty text.
        words.push_back(std::move(word));
    }
}

// A newline becomes \n so that a value stays on one output line; splitScriptLine does not turn it
// back.
std::string quoteForPrint(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace pyrelume
