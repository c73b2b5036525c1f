/*
 * Walks the text once, building one argument at a time in a buffer; two flags record whether an
 * argument has begun and whether a quote is open.
 */
#include "platform/argument_split.h"

namespace platform {

std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // a quote alone makes an argument, so emptiness can't tell
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                current += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // For "a""b" the second quote of the pair is skipped here, so the run stays open
                // and gives a"b.
                current += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"') {
                quoted = true;
            } else {
                current += c;
            }
        }
    }
    // The last argument has no blank after it to push it.
    if (inArgument) arguments.push_back(current);
    return arguments;
}

}  // namespace platform
