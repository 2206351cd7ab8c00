/*
 * Turns byte format text into bytes and compares replies with masks. Both public functions run the
 * text through one tokenizer, which accepts '?' only for masks, and then work on the resulting
 * tokens. Problems travel back as a translated message in an optional string. That string is
 * written only when there is something to report and is not cleared on success, so a caller should
 * pass in an empty one.
 */
#include "app/base/sequencer/SeqByteFormat.h"

#include "framework/core/Translator.h"

#include <cwctype>

namespace vorn {
namespace {

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Limited to ASCII, so a no-break space does not separate tokens but is reported as an invalid
// character.
bool isSpace(wchar_t c) { return c < 128 && std::iswspace(static_cast<wint_t>(c)); }

String tooManyDigits() { return tr("Invalid byte format string (too many consecutive digits)."); }
String invalidCharacter() { return tr("Invalid byte format string (invalid hex character)."); }

void setError(String* error, const String& text) {
    if (error) *error = text;
}

// One token of a format: its byte, or a wildcard when it held a '?'.
struct Token {
    uint8_t value = 0;
    bool wildcard = false;
};

// Splits format into tokens; '?' is accepted only when wildcards is true.
// False, with the message in *error, on a malformed format.
bool tokenize(const String& format, bool wildcards, std::vector<Token>& tokens, String* error) {
    Token pending;
    int digits = 0;
    // Tells a token in progress from a run of white space. Without it, the second space in "0A  1"
    // would add a zero byte.
    bool open = false;
    for (wchar_t c : format.ToStdWstring()) {
        if (isSpace(c)) {
            if (open) tokens.push_back(pending);
            pending = Token();
            digits = 0;
            open = false;
            continue;
        }
        // A '?' makes the whole byte a wildcard and does not count as a digit, so "1?" matches any
        // byte, not just 10 to 1F.
        if (wildcards && c == L'?') {
            pending.wildcard = true;
            open = true;
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0) {
            setError(error, invalidCharacter());
            return false;
        }
        if (++digits > 2) {
            setError(error, tooManyDigits());
            return false;
        }
        // The first digit moves up when a second follows: "1F" gives 1, then 1 * 16 + 15 = 31,
        // while "5" alone stays 5.
        pending.value = static_cast<uint8_t>((pending.value << 4) | digit);
        open = true;
    }
    // The last token has no white space after it to close it.
    if (open) tokens.push_back(pending);
    return true;
}

String hexByte(uint8_t value) {
    static const char digits[] = "0123456789ABCDEF";
    const char text[] = {digits[value >> 4], digits[value & 0xF], 0};
    return String(text);
}

}  // namespace

std::vector<uint8_t> parseByteFormat(const String& format, String* error) {
    std::vector<Token> tokens;
    // An empty format also gives an empty result, so only the error text tells the two apart.
    if (!tokenize(format, false, tokens, error)) return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(tokens.size());
    for (const Token& token : tokens) bytes.push_back(token.value);
    return bytes;
}

bool matchByteFormat(const String& format, const std::vector<uint8_t>& reply, String* error) {
    // Comes before the mask is read, so an empty reply returns false without a message, even for a
    // malformed mask.
    if (reply.empty()) return false;
    std::vector<Token> tokens;
    if (!tokenize(format, true, tokens, error)) return false;
    for (std::size_t position = 0; position < tokens.size(); ++position) {
        // A short reply cannot show the bytes the mask asks for.
        if (position >= reply.size()) {
            setError(error, tr("Fewer bytes in reply than in format string."));
            return false;
        }
        const Token& token = tokens[position];
        // Positions count from zero: the mask "62 ? 05" against 62 10 06 reports byte 2, was 06,
        // expected 05.
        if (!token.wildcard && reply[position] != token.value) {
            setError(error, String(tr("Unexpected value in byte %0.  Was %1, expected %2"))
                                .arg(position)
                                .arg(hexByte(reply[position]))
                                .arg(hexByte(token.value)));
            return false;
        }
    }
    return true;
}

}  // namespace vorn
