/*
 * Colours maths text in one pass over its bytes: each byte first ends or continues the current
 * state, then, if the state is back at MathsDefault, the same byte may open a new one, and the
 * resulting state is stored as its style. Words are coloured as identifiers first and repainted
 * when their end is found, because only the whole word can be looked up in the keyword lists. The
 * state is local to the call, so the start style is the one thing carried in from preceding text.
 */
#include "logdata/maths/MathsLexer.h"

namespace qvcore {

namespace {

// Digits count as identifier bytes so that a word can contain them. Bytes above 127 count too,
// which keeps multi-byte UTF-8 letters inside one word.
bool isIdentifier(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c > 127; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isOperator(unsigned char c) {
    return c == '&' || c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' || c == '>' || c == '|';
}
// A dot is absent here: in 1.5 it ends the number, then starts one again because a digit follows,
// so the colour runs through. The exponent in 1e5 passes as a hex letter, but in 1e-5 the minus is
// coloured as an operator.
bool continuesNumber(unsigned char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'U' || c == 'u' || c == 'i' ||
           c == 'I' || c == 'x';
}

}  // namespace

std::vector<uint8_t> styleMathsText(const std::string& text, int startStyle, const MathsKeywords& keywords) {
    const std::size_t n = text.size();
    std::vector<uint8_t> styles(n, MathsDefault);
    int state = startStyle >= 0 && startStyle <= MathsDollarDigits ? startStyle : MathsDefault;
    // Text that starts in MathsIdentifier has its first word measured from byte 0.
    std::size_t wordStart = 0;
    // Reading past the end gives 0, so the one-byte lookaheads need no bounds check.
    const auto at = [&](std::size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(text[i]) : 0; };
    const auto finishWord = [&](std::size_t end) {
        std::string word = text.substr(wordStart, end - wordStart);
        // The lookup uses the first 100 bytes only, while the repainting below still covers the
        // whole word.
        if (word.size() > 100) word.resize(100);
        int found = -1;
        // The first list that holds the word wins, so a word in several lists takes the style of
        // the earliest.
        for (int list = 0; list < 3 && found < 0; ++list)
            if (keywords.lists[list].count(word)) found = list;
        if (found < 0) return;
        const uint8_t style = found == 0 ? MathsKeyword1 : found == 1 ? MathsKeyword2 : MathsKeyword3;
        for (std::size_t i = wordStart; i < end; ++i) styles[i] = style;
    };

    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = at(i);
        switch (state) {
        case MathsQuoted:
        case MathsBracketed:
            if (c == (state == MathsQuoted ? '\'' : ']')) {
                // The closing character keeps the style; the next one starts afresh.
                styles[i] = static_cast<uint8_t>(state);
                state = MathsDefault;
                if (++i >= n) return styles;
                c = at(i);
            }
            break;
        case MathsNumber:
            if (!continuesNumber(c)) state = MathsDefault;
            break;
        case MathsIdentifier:
            if (!isIdentifier(c)) {
                finishWord(i);
                state = MathsDefault;
            }
            break;
        case MathsOperator:
            if (!isOperator(c)) state = MathsDefault;
            break;
        case MathsComment:
            // Up to the line's end: LF, or a CR not followed by LF.
            if (c == '\n' || (c == '\r' && at(i + 1) != '\n')) state = MathsDefault;
            break;
        case MathsDollar:
            if (c == '\n' || c == '\r')
                state = MathsDefault;
            else if (isDigit(c))
                state = MathsDollarDigits;
            else if (isIdentifier(c))
                state = MathsKeyword3;
            else
                state = MathsDefault;
            break;
        case MathsKeyword3:
            if (!isIdentifier(c)) state = MathsDefault;
            break;
        // Digits alone continue this state: in $12a the letter falls back to MathsDefault and
        // starts an ordinary identifier.
        case MathsDollarDigits:
            if (!isDigit(c)) state = MathsDefault;
            break;
        default: break;
        }
        // The byte that ended a state is classified here in the same round. The digit test must
        // precede the identifier test, which would accept digits as well.
        if (state == MathsDefault) {
            if (c == '#')
                state = MathsComment;
            else if (c == '$')
                state = MathsDollar;
            else if (c == '\'')
                state = MathsQuoted;
            else if ((c == '.' && isDigit(at(i + 1))) || isDigit(c))
                state = MathsNumber;
            else if (c == '[')
                state = MathsBracketed;
            else if (isOperator(c))
                state = MathsOperator;
            else if (isIdentifier(c))
                state = MathsIdentifier;
            if (state == MathsIdentifier) wordStart = i;
        }
        styles[i] = static_cast<uint8_t>(state);
    }
    // An identifier at the very end of the text is looked up too.
    if (state == MathsIdentifier) finishWord(n);
    return styles;
}

}  // namespace qvcore
