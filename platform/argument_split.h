#pragma once
// The one rule by which an arguments text (a system's `args`, a helper's argument line)
// becomes argv elements.
#include <string>
#include <vector>

namespace platform {

// Splits an arguments text into argv elements, never through a shell:
// - blanks and tabs outside quotes separate arguments (runs of them count as one);
// - a double quote starts or ends a quoted run and is dropped; a quoted run may sit inside an
//   argument (ab"c d"e gives one argument "abc de"), and "" alone gives one empty argument;
// - inside a quoted run two double quotes in a row give one literal double quote;
// - a quoted run left open runs to the end of the text;
// - backslashes are literal, so native paths and escapes pass through untouched.
std::vector<std::string> splitArguments(const std::string& text);

}  // namespace platform
