#pragma once
// Text helpers of the windows: mark-up escaping for HTML views, colours as
// text, the parts of a link, and opening a source file at a line in the
// external code editor. (Base64 lives in framework/services/text/Base64.h.)
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <string>

namespace vorn {

// '<', '>', '&', '"', '\'' and every code below 0x20 or above 0x7F except
// carriage return, line feed and tab.
bool htmlNeedsEscape(wchar_t c);
// Named references where the entity table has a name, else "&#x" hex ";".
String htmlEscape(const String& text, const wchar_t* keep = nullptr);
// Named, decimal and hexadecimal references back to characters; anything
// that is no known reference stays as written.
String htmlUnescape(const String& text);

// "r, g, b" when opaque, else "r, g, b, a".
String colourToText(const ColourRgba& colour);
// "#RRGGBB" when opaque, else "#AARRGGBB".
String colourToHex(const ColourRgba& colour);
// "#..." as colourFromHex; else three or four comma-separated decimals (with
// three the alpha is left as it was).
bool colourFromText(const String& text, ColourRgba& out);
bool colourFromHex(const String& text, ColourRgba& out);

struct UrlParts {
    std::string scheme, host, path, query;
    void parse(const std::string& url);
};

// The editor's program: "code" found on PATH; empty when there is none.
String findVSCodeExecutable();
// The arguments that open file at line and column (-1: not given).
std::vector<String> vsCodeArguments(const String& executable, const String& file, int line, int column);
// Starts the editor on the file; false when it is not installed, so that
// the caller shows the file itself. Throws WinApiException "CreateProcess"
// when the editor cannot be started.
bool openInVSCode(const String& file, int line, int column);

}  // namespace vorn
