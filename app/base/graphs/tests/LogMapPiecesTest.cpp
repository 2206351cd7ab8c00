/*
 * Checks the text conversions of LogMapModMethod: a value without a name gives an empty text,
 * while an unknown text reads as Percentage.
 */
#include "app/base/graphs/LogMapModMethod.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using vorn::String;

TEST(LogMapModMethod, TextsFallBackAndListInTextOrder) {
    EXPECT_EQ(logMapModMethodText(LogMapModMethod::Percentage), String(L"Percentage"));
    EXPECT_EQ(logMapModMethodText(LogMapModMethod::Additive), String(L"Additive"));
    EXPECT_EQ(logMapModMethodText(LogMapModMethod(9)), String());
    EXPECT_EQ(logMapModMethodFromText(String(L"Additive")), LogMapModMethod::Additive);
    EXPECT_EQ(logMapModMethodFromText(String(L"Sideways")), LogMapModMethod::Percentage);
    const auto choices = vorn::EnumRegistry<LogMapModMethod>::instance().choices();
    // Must hold before the two entries are indexed; they are sorted by text, so Additive comes
    // first.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].first, String(L"Additive"));
    EXPECT_EQ(choices[1].first, String(L"Percentage"));
}

