#include "framework/gui/controls/NumberValidators.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

struct Case {
    const char* what;
    std::function<RCPtr<Validator>()> make;
    const char* text;
    int state;
};

constexpr int I = Validator::Invalid;
constexpr int M = Validator::Intermediate;
constexpr int A = Validator::Acceptable;

Validator* intWithRange(int minimum, int maximum) {
    auto* v = new IntValidator(10);
    v->setRange(minimum, maximum);
    return v;
}

Validator* uintWithRange(int base, uint64_t minimum, uint64_t maximum) {
    auto* v = new UIntValidator(base);
    v->setRange(minimum, maximum);
    return v;
}

TEST(NumberValidators, StatesOfTypedTexts) {
    const std::vector<Case> cases = {
        {"int decimal", [] { return new IntValidator(10); }, "123", A},
        {"int negative", [] { return new IntValidator(10); }, "-45", A},
        {"int lone minus with a negative minimum", [] { return new IntValidator(10); }, "-", M},
        {"int lone minus with minimum 0", [] { return intWithRange(0, 100); }, "-", I},
        {"int letter while typing", [] { return new IntValidator(10); }, "12a", M},
        {"int space", [] { return new IntValidator(10); }, "1 2", I},
        {"int empty", [] { return new IntValidator(10); }, "", M},
        {"int punctuation", [] { return new IntValidator(10); }, "1.5", I},
        {"int below minimum may grow", [] { return intWithRange(10, 100); }, "1", M},
        {"int above maximum", [] { return intWithRange(10, 100); }, "1000", I},
        {"int negative above a negative maximum", [] { return intWithRange(-100, -10); }, "-5", M},
        {"int negative below minimum", [] { return intWithRange(-100, -10); }, "-500", I},
        {"int outside 32 bits", [] { return new IntValidator(10); }, "3000000000", I},
        {"int hex with prefix", [] { return new IntValidator(16); }, "0x1F", A},
        {"uint hex", [] { return new UIntValidator(16); }, "ff", A},
        {"uint hex prefix", [] { return new UIntValidator(16); }, "0xff", A},
        {"uint hex non-digit letter while typing", [] { return new UIntValidator(16); }, "fg", M},
        {"uint decimal minus", [] { return new UIntValidator(10); }, "-1", I},
        {"uint letter while typing", [] { return new UIntValidator(10); }, "12a", M},
        {"uint max 64 bits", [] { return new UIntValidator(10); }, "18446744073709551615", A},
        {"uint above 64 bits", [] { return new UIntValidator(10); }, "18446744073709551616", I},
        {"byte 255", []() -> RCPtr<Validator> { return UIntValidator::byteValidator(10); }, "255", A},
        {"byte 256", []() -> RCPtr<Validator> { return UIntValidator::byteValidator(10); }, "256", I},
        {"uint below minimum", [] { return uintWithRange(10, 50, 100); }, "5", M},
        {"double plain", [] { return new DoubleValidator(); }, "3.25", A},
        {"double exponent", [] { return new DoubleValidator(); }, "1e-3", A},
        {"double exponent while typing", [] { return new DoubleValidator(); }, "1e", M},
        {"double trailing point", [] { return new DoubleValidator(); }, "1.", M},
        {"double letter", [] { return new DoubleValidator(); }, "1x", I},
        // Every part of the full pattern is optional: a lone sign passes and the
        // edit's parse refuses it on commit.
        {"double lone minus", [] { return new DoubleValidator(); }, "-", A},
        {"double lone minus with a negative minimum", [] { return new DoubleValidator(-5, 5); }, "-", M},
        {"double range above", [] { return new DoubleValidator(0, 100); }, "250", I},
        {"double range below may grow", [] { return new DoubleValidator(10, 100); }, "5", M},
        {"double range negative with minimum 0", [] { return new DoubleValidator(0, 100); }, "-1", I},
        {"double range inside", [] { return new DoubleValidator(0, 100); }, "42.5", A},
    };
    for (const Case& c : cases) {
        RCPtr<Validator> validator = c.make();
        String text(c.text);
        int position = int(text.length());
        EXPECT_EQ(validator->validate(text, position), c.state) << c.what << ": \"" << c.text << '"';
    }
}

TEST(NumberValidators, EmptyIsAcceptableOnlyWhenAllowed) {
    RCPtr<IntValidator> i(new IntValidator(10));
    RCPtr<UIntValidator> u(new UIntValidator(10));
    RCPtr<DoubleValidator> d(new DoubleValidator());
    i->setAllowEmpty(true);
    u->setAllowEmpty(true);
    d->setAllowEmpty(true);
    for (Validator* v : {static_cast<Validator*>(i.get()), static_cast<Validator*>(u.get()),
                         static_cast<Validator*>(d.get())}) {
        String text;
        int position = 0;
        EXPECT_EQ(v->validate(text, position), A);
    }
}

TEST(NumberValidators, MinimumDigitsPadOnFixupAndBaseSwitchRebuildsPatterns) {
    RCPtr<UIntValidator> v(new UIntValidator(16));
    v->setMinimumDigits(4);
    String text("A");
    int position = 1;
    EXPECT_EQ(v->validate(text, position), M);
    v->fixup(text);
    EXPECT_EQ(text, "000A");
    EXPECT_EQ(v->validate(text, position), A);

    v->setBase(10);
    v->setMinimumDigits(0);
    text = "ff";
    EXPECT_EQ(v->validate(text, position), M);  // letters kept while typing, refused on commit
    text = "0xff";
    EXPECT_EQ(v->validate(text, position), M);
    text = "0x-1";
    EXPECT_EQ(v->validate(text, position), I);
}

}  // namespace
}  // namespace vorn::gui::wx
