/*
 * Converts between text and the values that windows show or open: escaped mark-up, colours, link
 * parts and editor command lines. The colour readers accept what the colour writers produce and
 * touch their output only on success. Opening a source file chains three steps: find the editor on
 * PATH, build its argument list, start it detached.
 */
#include "framework/gui/shell/TextHelpers.h"

#include "framework/core/FsPath.h"
#include "framework/core/XmlEntities.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/services/system/Process.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <cctype>

namespace vorn {

bool htmlNeedsEscape(wchar_t c) {
    switch (c) {
    case L'<':
    case L'>':
    case L'&':
    case L'"':
    case L'\'': return true;
    // Listed separately because the default case would otherwise catch them as codes below 0x20.
    case L'\r':
    case L'\n':
    case L'\t': return false;
    default: return c < 0x20 || c > 0x7F;
    }
}

// A null keep becomes an empty view, since a string view must not be built from a null pointer.
String htmlEscape(const String& text, const wchar_t* keep) {
    // The entity encoder escapes exactly what htmlNeedsEscape names.
    return encodeEntities(text, keep ? std::wstring_view(keep) : std::wstring_view());
}

String htmlUnescape(const String& text) { return decodeEntities(text); }

String colourToText(const ColourRgba& c) {
    if (c.alpha == 255) return String::Format("%d, %d, %d", c.red, c.green, c.blue);
    return String::Format("%d, %d, %d, %d", c.red, c.green, c.blue, c.alpha);
}

// Alpha leads when it is written: red 255, green 128, blue 0 gives "#FF8000" when opaque and
// "#80FF8000" with alpha 128.
String colourToHex(const ColourRgba& c) {
    if (c.alpha == 255) return String::Format("#%02X%02X%02X", c.red, c.green, c.blue);
    return String::Format("#%02X%02X%02X%02X", c.alpha, c.red, c.green, c.blue);
}

bool colourFromText(const String& text, ColourRgba& out) {
    if (text.StartsWith("#")) return colourFromHex(text, out);
    // This mode skips empty tokens, so "1,,2,3" reads as three parts.
    wxArrayString parts = wxStringTokenize(text, ",", wxTOKEN_STRTOK);
    if (parts.size() < 3) return false;
    // Written only when every part read: a failure leaves out unchanged.
    ColourRgba result = out;
    // Same order as colourToText writes. Parts after the fourth are not read.
    uint8_t* fields[4] = {&result.red, &result.green, &result.blue, &result.alpha};
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
        wxString part = parts[i];
        // ToLong fails unless the whole string is a number, so a space before a comma would
        // otherwise reject the text.
        part.Trim(true).Trim(false);
        long value = 0;
        if (!part.ToLong(&value, 10)) return false;
        *fields[i] = static_cast<uint8_t>(value & 0xFF);
    }
    out = result;
    return true;
}

bool colourFromHex(const String& text, ColourRgba& out) {
    // The empty test must come first, as the next one reads the first character.
    if (text.empty() || text[0] != '#') return false;
    auto digit = [](wxUniChar c) -> int {
        const unsigned v = c.GetValue();
        if (v >= '0' && v <= '9') return int(v - '0');
        if (v >= 'a' && v <= 'f') return int(v - 'a' + 10);
        if (v >= 'A' && v <= 'F') return int(v - 'A' + 10);
        return -1;
    };
    uint8_t bytes[4];
    int count = 0;
    // Reads up to four digit pairs and stops at the first incomplete or non-hexadecimal one.
    // "#F80" yields a single byte and is refused below.
    for (size_t i = 1; count < 4 && i + 1 < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) break;
        bytes[count++] = static_cast<uint8_t>(high * 16 + low);
    }
    if (count == 3) {
        out = ColourRgba{bytes[0], bytes[1], bytes[2], 255};
        return true;
    }
    // Four bytes mean alpha first, so bytes[0] goes to the last field: "#80FF8000" gives red 255,
    // green 128, blue 0, alpha 128.
    if (count == 4) {
        out = ColourRgba{bytes[1], bytes[2], bytes[3], bytes[0]};
        return true;
    }
    return false;
}

// Scheme and host are lowercased, while path and query keep their case. After the marker,
// "Host/Dir?x=Y" splits into host "host", path "/Dir" and query "x=Y": the path keeps its slash,
// the query loses its question mark.
void UrlParts::parse(const std::string& url) {
    auto lower = [](std::string s) {
        // The cast matters because tolower is undefined for negative char values, which bytes
        // beyond ASCII can be.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // An object may be parsed into again, and the early returns below would otherwise leave parts
    // of the previous link.
    scheme.clear();
    host.clear();
    path.clear();
    query.clear();
    const size_t marker = url.find("://");
    // Without a marker the whole lowercased text becomes the scheme and the other parts stay
    // empty.
    if (marker == std::string::npos) {
        scheme = lower(url);
        return;
    }
    scheme = lower(url.substr(0, marker));
    const std::string rest = url.substr(marker + 3);
    const size_t slash = rest.find('/');
    host = lower(rest.substr(0, slash));
    if (slash == std::string::npos) return;
    const std::string tail = rest.substr(slash);
    const size_t question = tail.find('?');
    path = tail.substr(0, question);
    if (question != std::string::npos) query = tail.substr(question + 1);
}

String findVSCodeExecutable() {
    // PATH is read as the system's bytes: the toolkit would decode it in the
    // C locale, which drops the whole variable when one folder's name goes
    // beyond ASCII.
    const std::string found = platform::findProgramOnPath("code");
    return found.empty() ? String() : fromNativePath(found);
}

std::vector<String> vsCodeArguments(const String& executable, const String& file, int line, int column) {
    String target = file;
    if (line >= 0) {
        target += String::Format(":%d", line);
        if (column >= 0) target += String::Format(":%d", column);
    }
    return {executable, String("-g"), target};
}

bool openInVSCode(const String& file, int line, int column) {
    const String executable = findVSCodeExecutable();
    if (executable.empty() || !wxFileExists(executable)) return false;
    // An argument vector, never a shell command line: the file name is
    // passed as it is and cannot change what runs.
    startDetachedProcess(vsCodeArguments(executable, file, line, column));
    // True means the start call returned; nothing here waits for the editor or looks at its exit
    // code.
    return true;
}

}  // namespace vorn
