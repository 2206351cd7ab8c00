#pragma once
// Text helpers of the readers: UTF-8 to the program's string type, and the
// comma-separated lists that several languages write.

#include "framework/core/String.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn::parsers {

// Decodes UTF-8 as the readers do (a broken sequence gives U+FFFD, a NUL is
// a character). A surrogate becomes U+FFFD; characters above U+FFFF are kept,
// since the string type holds code points here.
String utf8ToString(std::string_view utf8);

// Drops every white-space byte (C isspace), items included, then splits at
// ",". Every item a comma ends is kept, even an empty one; the last item is
// kept only when it is not empty: "a, b,,c" gives a, b, "", c and "a,b,"
// gives a, b.
std::vector<std::string> splitCommaList(std::string_view text);

}  // namespace vorn::parsers
