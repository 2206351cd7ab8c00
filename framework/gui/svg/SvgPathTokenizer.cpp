// Derived from the svg_viewer example of Anti-Grain Geometry:
// Anti-Grain Geometry - Version 2.3
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include "framework/gui/svg/SvgPathTokenizer.h"

#include "framework/gui/svg/SvgException.h"
#include "framework/gui/svg/SvgNumbers.h"

namespace agg::svg {

const path_tokenizer::char_set path_tokenizer::s_separators(" ,\t\n\r");
const path_tokenizer::char_set path_tokenizer::s_commands("+-MmZzLlHhVvCcSsQqTtAaFfPp");
const path_tokenizer::char_set path_tokenizer::s_numeric(".Ee0123456789");

path_tokenizer::char_set::char_set(const char* chars) {
    for (; *chars; ++chars) {
        const unsigned char c = static_cast<unsigned char>(*chars);
        m_bits[c >> 3] |= uint8_t(1u << (c & 7));
    }
}

path_tokenizer::path_tokenizer() = default;

void path_tokenizer::set_text(const char* text) {
    m_text = text;
    m_command = 0;
    m_number = 0.0;
}

bool path_tokenizer::next() {
    if (!m_text) return false;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*m_text);
        if (c == 0 || s_commands.contains(c) || s_numeric.contains(c)) break;
        if (!s_separators.contains(c)) throw exception("path_tokenizer::next : Invalid Character %c", c);
        ++m_text;
    }
    if (*m_text == 0) return false;
    if (*m_text != '-' && *m_text != '+' && s_commands.contains(static_cast<unsigned char>(*m_text))) {
        m_command = *m_text++;
        while (*m_text && s_separators.contains(static_cast<unsigned char>(*m_text))) ++m_text;
        if (*m_text == 0) return true;
    }
    return read_number();
}

bool path_tokenizer::read_number() {
    char* end = nullptr;
    const double value = c_strtod(m_text, &end);
    if (end == m_text) {
        // Nothing numeric here: after a command letter that is simply a
        // command without a number; a sign or digit run that does not read
        // as a number is broken input, and skipping it silently would lose
        // a coordinate.
        const unsigned char c = static_cast<unsigned char>(*m_text);
        if (c == '+' || c == '-' || s_numeric.contains(c)) throw exception("path_tokenizer::next : Invalid Character %c", c);
        m_number = 0.0;
        return true;
    }
    m_number = value;
    m_text = end;
    return true;
}

double path_tokenizer::next(char cmd) {
    if (!next()) throw exception("parse_path: Unexpected end of path");
    if (m_command != cmd) throw exception("parse_path: Command %c: bad or missing parameters", cmd);
    return m_number;
}

}  // namespace agg::svg
