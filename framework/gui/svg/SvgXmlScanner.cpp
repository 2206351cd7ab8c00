/*
 * A state machine over the bytes of an XML text that reports elements, attributes, text and CDATA
 * to a receiver as pointer ranges into the caller's buffer. Nothing is copied or decoded, so
 * entity references arrive as written and the ranges live only as long as that buffer. The state,
 * the start of the current piece and the nesting depth are kept in members, which parse resets on
 * entry. For one element the calls run: element, then attribute and attribute_value in pairs, then
 * content, then end_element. Comments, processing instructions and declarations are passed over
 * without a call.
 */
#include "framework/gui/svg/SvgXmlScanner.h"

#include <cstring>

namespace agg::svg {

namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// XML 1.0 name characters, byte by byte: bytes above 127 count as letters,
// so names in UTF-8 (or any single-byte code page) pass whole.
bool is_name_start(unsigned char c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// Digits, '-' and '.' may continue a name but not begin one: "stop-color" is one name, while "<1a"
// fails at the '1'.
bool is_name_char(unsigned char c) {
    return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

}  // namespace

xml_scanner::result xml_scanner::parse(const char* begin, const char* end) {
    m_state = s_text;
    m_text = begin;
    m_text_has_content = false;
    m_line = 1;
    // Lines count from 1 and columns from 0. Columns count bytes, so a two-byte UTF-8 letter adds
    // 2.
    m_column = 0;
    m_depth = 0;
    m_continue = true;

    result r;
    const char* p = begin;
    // Captures by reference, so the result holds the position at the moment of the call: normally
    // the byte that did not fit.
    auto fail = [&]() {
        r.ok = false;
        r.position = p;
        r.line = m_line;
        r.column = m_column;
        return r;
    };

    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // No state that receives a byte handed on sets the flag again, so a byte is handled at
        // most twice.
        bool again = true;
        // A few states hand the byte on to the next state ("again").
        while (again) {
            again = false;
            switch (m_state) {
            case s_text:
                if (c == '<') {
                    // The range keeps its surrounding blanks, but a run of blanks alone is not
                    // reported. A comment splits text: "a<!--x-->b" gives two calls, "a" and "b".
                    if (m_text_has_content) m_receiver.text(m_text, p);
                    m_text_has_content = false;
                    m_state = s_markup;
                } else if (!is_space(c)) {
                    m_text_has_content = true;
                }
                break;
            case s_markup:
                if (is_name_start(c)) {
                    m_name = p;
                    m_state = s_start_name;
                } else if (c == '/') {
                    m_state = s_end_name_start;
                } else if (c == '?') {
                    m_state = s_pi;
                } else if (c == '!') {
                    m_buffered = 0;
                    m_state = s_bang;
                } else {
                    return fail();
                }
                break;
            case s_start_name:
                if (!is_name_char(c)) {
                    // The name ends at the first byte outside it, which still has a meaning of its
                    // own: in "<g>" the '>' must be read again to close the tag.
                    m_receiver.element(m_name, p);
                    ++m_depth;
                    m_state = s_in_tag;
                    again = true;
                }
                break;
            case s_in_tag:
                // The receiver gets no call when a start tag closes. One that gathers attributes
                // learns that they are complete only from the next element, text, cdata or
                // end_element call.
                if (c == '>') {
                    m_state = s_text;
                    m_text = p + 1;
                } else if (c == '/') {
                    m_state = s_empty_slash;
                } else if (is_name_start(c)) {
                    m_name = p;
                    m_state = s_attr_name;
                } else if (!is_space(c)) {
                    return fail();
                }
                break;
            case s_attr_name:
                if (!is_name_char(c)) {
                    m_name_end = p;
                    m_state = s_after_attr_name;
                    again = true;
                }
                break;
            case s_after_attr_name:
                if (c == '=')
                    m_state = s_before_value;
                else if (!is_space(c))
                    return fail();
                break;
            case s_before_value:
                if (c == '"' || c == '\'') {
                    m_quote = static_cast<char>(c);
                    m_value = p + 1;
                    m_state = s_value;
                } else if (!is_space(c)) {
                    return fail();
                }
                break;
            case s_value:
                if (c == static_cast<unsigned char>(m_quote)) {
                    // The name is held back until the closing quote, so an attribute cut off by
                    // the end of input is not reported at all. The receiver may stop the scan
                    // during the first call, hence the test before the second.
                    m_receiver.attribute(m_name, m_name_end);
                    if (m_continue) m_receiver.attribute_value(m_value, p);
                    m_state = s_in_tag;
                }
                break;
            case s_empty_slash:
                if (c != '>') return fail();
                // An empty-element tag still yields an end_element call, with an empty name range,
                // so that it balances its element call.
                m_receiver.end_element(p, p);
                --m_depth;
                m_state = s_text;
                m_text = p + 1;
                break;
            case s_end_name_start:
                if (!is_name_start(c)) return fail();
                m_name = p;
                m_state = s_end_name;
                break;
            case s_end_name:
                if (!is_name_char(c)) {
                    m_name_end = p;
                    m_state = s_after_end_name;
                    again = true;
                }
                break;
            case s_after_end_name:
                if (c == '>') {
                    m_receiver.end_element(m_name, m_name_end);
                    --m_depth;
                    m_state = s_text;
                    m_text = p + 1;
                } else if (!is_space(c)) {
                    return fail();
                }
                break;
            case s_pi:
                if (c == '?') m_state = s_pi_question;
                break;
            case s_pi_question:
                if (c == '>') {
                    m_state = s_text;
                    m_text = p + 1;
                } else if (c != '?') {
                    m_state = s_pi;
                }
                break;
            case s_bang: {
                static const char comment[] = "--";
                static const char cdata[] = "[CDATA[";
                m_buffer[m_buffered++] = static_cast<char>(c);
                // The length tests come first to keep memcmp within both literals. "<!D" matches
                // neither at its first byte; "<![" stays a CDATA candidate until a byte differs or
                // all seven have matched.
                const bool may_be_comment = m_buffered <= 2 && std::memcmp(m_buffer, comment, m_buffered) == 0;
                const bool may_be_cdata = m_buffered <= 7 && std::memcmp(m_buffer, cdata, m_buffered) == 0;
                if (may_be_comment && m_buffered == 2) {
                    // The dashes that open the comment are not counted, so "<!-->" does not close
                    // it.
                    m_run = 0;
                    m_state = s_comment;
                } else if (may_be_cdata && m_buffered == 7) {
                    m_value = p + 1;
                    m_run = 0;
                    m_state = s_cdata;
                } else if (!may_be_comment && !may_be_cdata) {
                    // A document type declaration (or other declaration):
                    // the bytes read so far hold no quote or bracket of
                    // interest except the last one, read again.
                    m_quote = 0;
                    m_doctype_brackets = 0;
                    m_state = s_doctype;
                    again = true;
                }
                break;
            }
            case s_comment:
                if (c == '-') {
                    ++m_run;
                } else {
                    // Two or more dashes directly before '>' end the comment; any other byte
                    // restarts the count.
                    if (c == '>' && m_run >= 2) {
                        m_state = s_text;
                        m_text = p + 1;
                    }
                    m_run = 0;
                }
                break;
            case s_cdata:
                if (c == ']') {
                    ++m_run;
                } else {
                    if (c == '>' && m_run >= 2) {
                        // Only the last two brackets belong to the terminator: "a]]]>" passes on
                        // "a]".
                        m_receiver.cdata(m_value, p - 2);
                        m_state = s_text;
                        m_text = p + 1;
                    }
                    m_run = 0;
                }
                break;
            case s_doctype:
                // Here a zero quote means outside a quoted string. Inside one, brackets and '>'
                // are plain text; inside the brackets of an internal subset, '>' ends only an
                // inner declaration.
                if (m_quote) {
                    if (c == static_cast<unsigned char>(m_quote)) m_quote = 0;
                } else if (c == '"' || c == '\'') {
                    m_quote = static_cast<char>(c);
                } else if (c == '[') {
                    ++m_doctype_brackets;
                } else if (c == ']') {
                    if (m_doctype_brackets > 0) --m_doctype_brackets;
                } else if (c == '>' && m_doctype_brackets == 0) {
                    m_state = s_text;
                    m_text = p + 1;
                }
                break;
            }
        }
        // Tested after the byte is fully handled, so the reported position is one past it, while
        // line and column do not count it yet. A stopped scan is never ok, even on the last byte.
        if (!m_continue) {
            ++p;
            return fail();
        }
        if (c == '\n') {
            ++m_line;
            m_column = 0;
        } else if (c != '\r') {
            ++m_column;
        }
    }
    // Input ending inside markup or with an element open is not ok: "<g>" leaves the depth at 1.
    // Empty input is ok.
    r.ok = m_state == s_text && m_depth == 0;
    r.position = p;
    r.line = m_line;
    r.column = m_column;
    return r;
}

}  // namespace agg::svg
