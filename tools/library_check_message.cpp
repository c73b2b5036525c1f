/*
 * Words the two counts of a library check as one line of text.
 */
#include "tools/library_check_message.h"

namespace tools {

std::string libraryCheckMessage(size_t missing, size_t changed) {
    if (missing + changed == 0) return "";
    std::string text;
    if (missing > 0) {
        text = std::to_string(missing) + " game" + (missing == 1 ? " is" : "s are") + " missing";
    }
    if (changed > 0) {
        // The comma comes only after a first part: 0 missing and 2 changed begins "2 changed since
        // last time".
        if (!text.empty()) text += ", ";
        text += std::to_string(changed) + " changed";
    }
    return text + " since last time. See Settings > Library check";
}

}  // namespace tools
