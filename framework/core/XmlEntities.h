#pragma once
// Character references of the XML reader and writer: the entity table (the
// HTML 4.01 character entity names, with nbsp standing for a plain space and
// apos and dollar added), the encoder and decoder of references, and the
// conversion of text to and from bytes in a code page.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorn {

struct XmlEntity {
    const char* name;
    uint16_t code;
};

// The 254 entries; names and codes are unique.
const std::vector<XmlEntity>& xmlEntityTable();

// "&name;" for a code that has a name in the table, else null.
const std::wstring* xmlEntityText(uint32_t code);

// The code of a name (without '&' and ';'), or -1.
int32_t xmlEntityCode(std::wstring_view name);

// A copy of text in which every character that needs escaping and is not in
// leaveAlone becomes a reference: "&name;" when the table names it, else
// "&#x" and the code in upper-case hexadecimal. Double quote, ampersand,
// apostrophe, '<', '>', controls other than tab, line feed and carriage
// return, and everything above U+007F need escaping.
String encodeEntities(const String& text, std::wstring_view leaveAlone);

// A copy of text fit to stand in HTML text or a quoted attribute: '&', '<',
// '>' and '"' become "&amp;", "&lt;", "&gt;" and "&quot;"; all else stays.
String escapeHtml(const String& text);

// Appends the encoded form of [begin, end) to out; with escapeWhitespace tab,
// line feed and carriage return become "&#x9;", "&#xA;" and "&#xD;" too.
void encodeEntities(const wchar_t* begin, const wchar_t* end, std::wstring_view leaveAlone,
                    bool escapeWhitespace, std::wstring& out);

// A copy of text in which "&name;" with a table name, "&#" decimal ";" and
// "&#x" hexadecimal ";" become their characters; every other ampersand stays
// as written. A reference to a high surrogate directly followed by one to a
// low surrogate gives the character of the pair.
String decodeEntities(const String& text);

// Appends the decoded form of [begin, end) to out in one pass. With
// formatNames the XML format's own names "&cr;", "&lf;" and "&tab;" are
// understood as well.
void decodeEntities(const wchar_t* begin, const wchar_t* end, bool formatNames, std::wstring& out);
// The same over the text itself, which no reference outgrows; returns the
// decoded length.
std::size_t decodeEntitiesInPlace(wchar_t* text, std::size_t length, bool formatNames);

// The bytes of text in a code page, without a terminating zero. Returns false
// for a code page the conversion layer does not know.
bool stringToCodePage(const String& text, std::vector<char>& bytes, uint32_t codePage);
bool stringToCodePage(const wchar_t* text, std::size_t count, std::string& bytes, uint32_t codePage);

// The text of length bytes in a code page. Returns false for a code page the
// conversion layer does not know.
bool codePageToString(uint32_t codePage, String& out, const char* bytes, std::size_t length);
// The same as plain characters. UTF-8 is widened here without per-character
// calls: ASCII directly, everything else by the platform's one UTF-8 rule.
bool codePageToWide(uint32_t codePage, const char* bytes, std::size_t length, std::wstring& out);
// UTF-8 widened by that rule onto the end of out.
void appendUtf8ToWide(const char* bytes, std::size_t length, std::wstring& out);

}  // namespace vorn
