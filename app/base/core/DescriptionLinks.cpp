/*
 * Rewrites the keyword elements of a description into hyperlinks and splits "name=value" texts.
 * convertDescriptionLinks feeds the wrapped text through the tokenizer one character at a time,
 * and LinkScan passes the events on to DescriptionLinkBuilder. The builder keeps one copy position
 * in the input: what lies before it is already in the output or has been replaced, and finish()
 * appends the rest.
 */
#include "app/base/core/DescriptionLinks.h"

#include "framework/core/XmlReader.h"

#include <cctype>

namespace vorn {

const std::set<std::wstring>& descriptionLinkKeywords() {
    static const std::set<std::wstring> keywords{L"vparam",  L"voption",       L"vmap",       L"vtable",
                                                 L"vlogmap", L"vlogmaptarget", L"vparamtable"};
    return keywords;
}

DescriptionLinkBuilder::DescriptionLinkBuilder(const wchar_t* begin, const wchar_t* end)
    : m_copied(begin), m_end(end) {}

void DescriptionLinkBuilder::copyTo(const wchar_t* position) {
    if (position > m_copied) m_output.append(m_copied, position);
    m_copied = position;
}

void DescriptionLinkBuilder::onStartTag(const wchar_t* nameBegin, const wchar_t* nameEnd) {
    const std::wstring name(nameBegin, nameEnd);
    m_keyword = descriptionLinkKeywords().count(name) ? name : std::wstring();
    m_linkOpen = false;
    // The "<" is copied; the name is replaced when text follows.
    if (!m_keyword.empty()) copyTo(nameBegin);
}

void DescriptionLinkBuilder::onText(const wchar_t* textBegin, const wchar_t* textEnd) {
    // Later text runs in the element are left to a later copy, since the link already has its
    // address.
    if (m_keyword.empty() || m_linkOpen) return;
    const std::wstring text(textBegin, textEnd);
    // For "<vmap>Ignition</vmap>" the "<" is already copied, so this adds the link's attribute and
    // text, and the copy position then skips the original name and text.
    m_output += L"a href=\"" + m_keyword + L"://" + text + L"\">" + text;
    m_copied = textEnd;
    m_linkOpen = true;
}

void DescriptionLinkBuilder::onEndTag(const wchar_t* position) {
    if (m_keyword.empty()) return;
    m_keyword.clear();
    // An element without text stays as it was written: closing a link that
    // was never opened would break the markup.
    if (!m_linkOpen) return;
    m_linkOpen = false;
    // The closing character is left to the next copy, which starts at position.
    m_output += L"</a";
    m_copied = position;
}

void DescriptionLinkBuilder::finish() { copyTo(m_end); }

namespace {

// The tokenizer's events turned into the builder's, with the position of
// the character being scanned.
struct LinkScan : XmlHandlerBase<wchar_t> {
    static constexpr bool readsTextFlags = false;
    explicit LinkScan(DescriptionLinkBuilder& b) : builder(b) {}
    void startElement(const wchar_t* begin, const wchar_t* end) { builder.onStartTag(begin, end); }
    void endElement() { builder.onEndTag(at); }
    void text(const wchar_t* begin, const wchar_t* end) { builder.onText(begin, end); }

    DescriptionLinkBuilder& builder;
    const wchar_t* at = nullptr;
};

}  // namespace

String convertDescriptionLinks(const String& description) {
    // Must outlive the builder, which keeps raw pointers into it.
    const std::wstring input = L"<span>" + description.ToStdWstring() + L"</span>";
    const wchar_t* begin = input.data();
    const wchar_t* end = begin + input.size();
    DescriptionLinkBuilder builder(begin, end);
    LinkScan scan(builder);
    XmlTokenizer<wchar_t, LinkScan> tokenizer(scan);
    for (const wchar_t* p = begin; p != end; ++p) {
        // Set before step(), because endElement() reads it from inside that call.
        scan.at = p;
        if (tokenizer.step(p) != 0) break;
    }
    builder.finish();
    return String(builder.output());
}

void parseNameValue(const std::string& text, std::size_t offset, long length,
                    std::vector<std::pair<std::string, std::string>>& out) {
    std::string part;
    // An offset at or past the end leaves part empty, so a pair of two empty strings is still
    // appended.
    if (offset < text.size())
        part = length < 0 ? text.substr(offset) : text.substr(offset, std::size_t(length));
    const auto trim = [](std::string s) {
        // isspace needs a value in the range of unsigned char, hence the casts for bytes above
        // 127.
        const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
        std::size_t first = 0;
        while (first < s.size() && blank(static_cast<unsigned char>(s[first]))) ++first;
        return s.substr(first);
    };
    // Only the first "=" splits: " mode = a=b " gives "mode" and "a=b".
    const std::size_t equals = part.find('=');
    if (equals == std::string::npos)
        out.emplace_back(trim(part), std::string());
    else
        out.emplace_back(trim(part.substr(0, equals)), trim(part.substr(equals + 1)));
}

}  // namespace vorn
