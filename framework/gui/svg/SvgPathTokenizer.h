#pragma once
// Cuts SVG path data and point lists into command letters and numbers.
//
// Derived from the svg_viewer example of Anti-Grain Geometry:
// Anti-Grain Geometry - Version 2.3
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include <cstdint>

namespace agg::svg {

class path_tokenizer {
public:
    path_tokenizer();

    // Starts reading text (NUL-terminated, kept by the caller); null or
    // empty text has nothing to read.
    void set_text(const char* text);

    // The next token: a command letter (which also reads the number after
    // it, 0 when none follows) or a number. False at the end of the text.
    bool next();
    // next(), then the number; throws when there is none or when the last
    // command is not cmd.
    double next(char cmd);

    char command() const { return m_command; }
    double number() const { return m_number; }
    // Path data continues a command implicitly (a move goes on as lines).
    void set_command(char cmd) { m_command = cmd; }

private:
    class char_set {
    public:
        explicit char_set(const char* chars);
        bool contains(unsigned char c) const { return (m_bits[c >> 3] >> (c & 7)) & 1; }

    private:
        uint8_t m_bits[256 / 8] = {};
    };

    bool read_number();

    const char* m_text = nullptr;
    double m_number = 0.0;
    char m_command = 0;

    static const char_set s_separators;
    static const char_set s_commands;
    static const char_set s_numeric;
};

}  // namespace agg::svg
