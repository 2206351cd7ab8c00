// The "vornmath" colouring and the maths compiler over the same lines:
// every token the compiler reads gets the style of its kind.

#include "logdata/maths/MathsLexer.h"
#include "logdata/maths/MathCompiler.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvcore {
namespace {

// Feeds the same texts to the highlighter and to the compiler's tokenizer and checks that they
// agree on what the bytes of a token are. The tokenizer leads: the kind of each token it returns
// gives the style expected for its bytes. The helper serves the operators, where the highlighter
// marks just some characters.
bool stylerOperatorChar(char c) { return std::string("&*+-/<=>|").find(c) != std::string::npos; }

TEST(MathsStylerAgreement, StylesEveryCompilerTokenAsItsKind) {
    // The highlighter knows words through these lists, so layer has to be in list 0 to match the
    // compiler's own Layer token. List 2 stays empty, and names after $ are expected in its style
    // even so.
    MathsKeywords keywords;
    keywords.lists[0] = {"layer"};
    keywords.lists[1] = {"max", "abs"};
    const char* const lines[] = {
        "'RPM' * 2 + 'Throttle Pos' / 3 - 1",
        "max('a' [km], $v, $2, y, PI) + layer(2) 'Speed' [m/s]",
        "$count += 1; $count >>= 2 # shift it\n0x1Fu & 10i | 7 ^ 2.5f",
        "abs(-'x') <= 3.25 && !(x != 2) || ~5u % 3 == 0",
        "(a+b)[km] ** 2 << 1 >= $3",
    };
    for (const char* line : lines) {
        const std::string text = line;
        const std::vector<uint8_t> styles = styleMathsText(text, MathsDefault, keywords);
        const std::vector<yev::MathToken> tokens = yev::tokenizeMaths(text);
        ASSERT_FALSE(tokens.empty()) << line;
        for (const yev::MathToken& t : tokens) {
            // begin and end are byte offsets with end excluded. Blanks between tokens belong to
            // none and stay unchecked.
            for (int32_t i = t.begin; i < t.end; ++i) {
                const char c = text[static_cast<std::size_t>(i)];
                int expected = MathsDefault;
                switch (t.kind) {
                case yev::RealLiteral:
                case yev::IntegerLiteral:
                case yev::UnsignedLiteral: expected = MathsNumber; break;
                case yev::SingleQuotedString: expected = MathsQuoted; break;
                case yev::UnitsRequest: expected = MathsBracketed; break;
                case yev::CommentToken: expected = MathsComment; break;
                case yev::VariableRef: expected = i == t.begin ? MathsDollar : MathsKeyword3; break;
                case yev::InputVariableRef: expected = i == t.begin ? MathsDollar : MathsDollarDigits; break;
                case yev::Layer: expected = MathsKeyword1; break;
                case yev::IdentifierToken: {
                    const std::string word = vorn::toUtf8(t.text);
                    expected = keywords.lists[1].count(word) ? MathsKeyword2 : MathsIdentifier;
                    break;
                }
                // One token may carry two styles: in != the ! is plain and the = is an operator,
                // so the character decides here, not the token.
                default:
                    // The styler marks only its own operator characters.
                    expected = stylerOperatorChar(c) ? MathsOperator : MathsDefault;
                    break;
                }
                EXPECT_EQ(int(styles[static_cast<std::size_t>(i)]), expected)
                    << "'" << line << "' at " << i << " ('" << c << "', kind " << int(t.kind) << ")";
            }
        }
    }
}

}  // namespace
}  // namespace qvcore
