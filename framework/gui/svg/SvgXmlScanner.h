#pragma once
// A small XML scanner for the SVG reader: cuts the text into start tags,
// attributes, text, CDATA sections and end tags, one byte at a time, and
// hands them to a receiver in text order. It skips the XML declaration,
// processing instructions, comments and document type declarations, decodes
// no entity references and stops at the first byte that breaks the rules;
// what the receiver built until then stays.

namespace agg::svg {

class xml_receiver {
public:
    virtual ~xml_receiver() = default;
    virtual void element(const char* begin, const char* end) = 0;
    virtual void attribute(const char* begin, const char* end) = 0;
    virtual void attribute_value(const char* begin, const char* end) = 0;
    virtual void text(const char* begin, const char* end) = 0;
    virtual void cdata(const char* begin, const char* end) = 0;
    // An empty name stands for the element just started (an empty-element
    // tag "/>").
    virtual void end_element(const char* begin, const char* end) = 0;
};

class xml_scanner {
public:
    struct result {
        bool ok = false;
        const char* position = nullptr;
        int line = 1;
        int column = 0;
    };

    explicit xml_scanner(xml_receiver& receiver) : m_receiver(receiver) {}

    result parse(const char* begin, const char* end);
    // Called by the receiver: the scan ends after the current call.
    void stop() { m_continue = false; }

private:
    enum state_e {
        s_text,
        s_markup,
        s_start_name,
        s_in_tag,
        s_attr_name,
        s_after_attr_name,
        s_before_value,
        s_value,
        s_empty_slash,
        s_end_name_start,
        s_end_name,
        s_after_end_name,
        s_pi,
        s_pi_question,
        s_bang,
        s_comment,
        s_cdata,
        s_doctype,
    };

    xml_receiver& m_receiver;
    state_e m_state = s_text;
    const char* m_name = nullptr;
    const char* m_name_end = nullptr;
    const char* m_value = nullptr;
    const char* m_text = nullptr;
    bool m_text_has_content = false;
    int m_line = 1;
    int m_column = 0;
    int m_depth = 0;
    char m_quote = 0;
    // Bytes after "<!" compared against "--" and "[CDATA[".
    char m_buffer[8] = {};
    int m_buffered = 0;
    int m_run = 0;
    int m_doctype_brackets = 0;
    bool m_continue = true;
};

}  // namespace agg::svg
