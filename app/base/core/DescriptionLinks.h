#pragma once
// Links in the description texts of ECU definition objects. A description
// names another object with a small element per object kind
// ("<vmap>Ignition</vmap>"); before it is shown, each such element becomes a
// hyperlink whose address names the kind and the object
// ("<a href=\"vmap://Ignition\">Ignition</a>"), so that a click can open it.
// Everything else is copied unchanged.

#include "framework/core/String.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The link keywords, one per linkable object kind: "vparam", "voption",
// "vmap", "vtable", "vlogmap", "vlogmaptarget", "vparamtable".
const std::set<std::wstring>& descriptionLinkKeywords();

// The handler of the markup scan that copies the input to the output and
// turns keyword elements into links. Only the first text run inside a
// keyword element becomes a link; another start tag inside it ends the
// keyword, and any end tag closes the link.
class DescriptionLinkBuilder {
public:
    DescriptionLinkBuilder(const wchar_t* begin, const wchar_t* end);

    // The scan's events: a start tag's name, a text run holding a non-blank
    // character (ended by the next "<"), and the end of an end tag at the
    // given position (its closing ">" or what ends it).
    void onStartTag(const wchar_t* nameBegin, const wchar_t* nameEnd);
    void onText(const wchar_t* textBegin, const wchar_t* textEnd);
    void onEndTag(const wchar_t* position);

    // The output so far and the input position copied up to.
    const std::wstring& output() const { return m_output; }
    const wchar_t* copyPosition() const { return m_copied; }
    // Appends what is left of the input after the copy position.
    void finish();

private:
    void copyTo(const wchar_t* position);

    std::wstring m_output;
    std::wstring m_keyword;
    bool m_linkOpen = false;
    const wchar_t* m_copied;
    const wchar_t* m_end;
};

// The description as the descriptions panel shows it: wrapped in "<span>"
// and "</span>", keyword elements turned into links; from the first
// character that breaks the markup on, the rest is copied as it is.
String convertDescriptionLinks(const String& description);

// Splits the text (length characters from offset; -1 for the rest) at its
// first "=" into a key and a value, each trimmed of white space; without
// "=", the whole trimmed text is the key and the value is empty. Appends the
// pair.
void parseNameValue(const std::string& text, std::size_t offset, long length,
                    std::vector<std::pair<std::string, std::string>>& out);

}  // namespace vorn
