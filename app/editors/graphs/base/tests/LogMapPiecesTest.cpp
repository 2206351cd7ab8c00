/*
 * Checks the two text helpers of the log map: the modification method's names in both directions,
 * and the message derived from a captured exception.
 */
#include "app/editors/graphs/base/LogMapBuildErrors.h"
#include "app/editors/graphs/base/LogMapModMethod.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using vorn::String;

TEST(LogMapModMethod, TextsFallBackAndListInTextOrder) {
    EXPECT_EQ(logMapModMethodText(LogMapModMethod::Percentage), String(L"Percentage"));
    EXPECT_EQ(logMapModMethodText(LogMapModMethod::Additive), String(L"Additive"));
    // The fallbacks differ by direction: a value outside the enum gives an empty text, while an
    // unknown text gives Percentage.
    EXPECT_EQ(logMapModMethodText(LogMapModMethod(9)), String());
    EXPECT_EQ(logMapModMethodFromText(String(L"Additive")), LogMapModMethod::Additive);
    EXPECT_EQ(logMapModMethodFromText(String(L"Sideways")), LogMapModMethod::Percentage);
    const auto choices = vorn::EnumRegistry<LogMapModMethod>::instance().choices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].first, String(L"Additive"));
    EXPECT_EQ(choices[1].first, String(L"Percentage"));
}

TEST(LogMapBuildErrors, EachKindOfFailureHasItsText) {
    // Throws for real and converts inside the handler, where std::current_exception() refers to
    // the exception just caught.
    auto textOf = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return logMapBuildErrorText(std::current_exception());
        }
        // Reached only if the thrower returns; the text matches none of the expected ones, so the
        // comparison fails.
        return String(L"(nothing thrown)");
    };
    EXPECT_EQ(textOf([] { throw vorn::Exception(String(L"The log file is empty")); }), String(L"The log file is empty"));
    // The literal is split before the final "e" because a hexadecimal escape takes every hex digit
    // that follows, and "\x9fe" would be one escape.
    EXPECT_EQ(textOf([] { throw std::runtime_error("Gr\xc3\xb6\xc3\x9f" "e"); }), String::FromUTF8("Gr\xc3\xb6\xc3\x9f" "e"));
    EXPECT_EQ(textOf([] { throw 42; }), String(L"Unspecified Exception"));
    EXPECT_EQ(logMapBuildErrorText(nullptr), String(L"Unspecified Exception"));
}
