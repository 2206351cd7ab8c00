#include "framework/services/text/ColourText.h"

#include <charconv>
#include <string>
#include <vector>

namespace vorn {

namespace {

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

String colourToHex(const ColourRgba& colour) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    auto put = [&](uint8_t v) {
        text += digits[v >> 4];
        text += digits[v & 15];
    };
    if (colour.alpha != 255) put(colour.alpha);
    put(colour.red);
    put(colour.green);
    put(colour.blue);
    return String(text.c_str());
}

bool colourFromHex(const String& text, ColourRgba& out) {
    const std::wstring s = text.ToStdWstring();
    if (s.empty() || s[0] != L'#') return false;
    uint8_t pairs[4];
    int count = 0;
    for (std::size_t i = 1; count < 4 && i + 1 < s.size(); i += 2) {
        const int hi = hexDigit(s[i]);
        const int lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) break;
        pairs[count++] = uint8_t(hi << 4 | lo);
    }
    if (count == 3) {
        out = ColourRgba{pairs[0], pairs[1], pairs[2], 255};
        return true;
    }
    if (count == 4) {
        out = ColourRgba{pairs[1], pairs[2], pairs[3], pairs[0]};
        return true;
    }
    return false;
}

bool colourFromText(const String& text, ColourRgba& out) {
    if (text.StartsWith(L"#")) return colourFromHex(text, out);
    std::vector<std::string> parts;
    std::string part;
    for (wchar_t c : text.ToStdWstring()) {
        if (c == L',') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            // Only ASCII can be part of a number; anything else fails below.
            part += c < 128 ? char(c) : '?';
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.size() < 3) return false;
    ColourRgba colour = out;
    uint8_t* fields[4] = {&colour.red, &colour.green, &colour.blue, &colour.alpha};
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i) {
        std::string p = parts[i];
        const std::size_t b = p.find_first_not_of(" \t\r\n");
        const std::size_t e = p.find_last_not_of(" \t\r\n");
        if (b == std::string::npos) return false;
        p = p.substr(b, e - b + 1);
        long long value = 0;
        const char* first = p.data();
        if (*first == '+') ++first;
        const auto [end, ec] = std::from_chars(first, p.data() + p.size(), value);
        if (ec != std::errc() || end != p.data() + p.size()) return false;
        *fields[i] = uint8_t(value & 0xFF);
    }
    out = colour;
    return true;
}

}  // namespace vorn
