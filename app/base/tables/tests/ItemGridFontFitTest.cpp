// The item grids' automatic font size against a fixed text measure: ten
// pixels per character per ten points.
#include "app/base/tables/ItemGridFontFit.h"

#include <gtest/gtest.h>

using vorn::String;

namespace {

int widthAt(const String& text, double points) { return int(text.length() * points); }

ItemGridFontFit twoColumns(int width) {
    ItemGridFontFit fit;
    fit.factors = {2.0, 1.8, 1.0};
    fit.usableWidth = width;
    fit.valueColumn = 1;
    fit.texts = {{String(), String(L"Engine Speed")}, {String(L"12345678901234567890")}, {String(L"rpm")}};
    return fit;
}

}  // namespace

TEST(ItemGridFontFit, TheFirstColumnLeavesThirtyPixelsAndAtLeastSixteen) {
    ItemGridFontFit fit = twoColumns(480);
    EXPECT_EQ(itemGridColumnSpace(fit, 0), 170) << "2 / 4.8 of 480, less 30";
    EXPECT_EQ(itemGridColumnSpace(fit, 2), 100);
    fit.usableWidth = 40;
    EXPECT_EQ(itemGridColumnSpace(fit, 0), 16);
    EXPECT_EQ(itemGridColumnSpace(fit, 5), 0);
}

TEST(ItemGridFontFit, GrowsOnTheFirstNameShrinksOnOtherColumnsAndKeepsItsLimits) {
    // The name column has 170 px: "Engine Speed" (12 characters) fits below
    // 170 / 12 points; "rpm" in 100 px never limits; the long value text
    // is not looked at.
    ItemGridFontFit fit = twoColumns(480);
    EXPECT_DOUBLE_EQ(fitItemGridFont(fit, widthAt), 14.0);

    // The maximum stops the growth; the floor setting raises both limits.
    fit.maximum = 10.0;
    EXPECT_DOUBLE_EQ(fitItemGridFont(fit, widthAt), 10.0);
    fit.floorSize = 12.0;
    EXPECT_DOUBLE_EQ(fitItemGridFont(fit, widthAt), 12.0);
    fit.floorSize = 0.0;
    fit.maximum = 0.0;
    EXPECT_DOUBLE_EQ(fitItemGridFont(fit, widthAt), 14.0) << "no maximum";

    // A units text that does not fit shrinks the size, down to the minimum
    // at most.
    fit.texts[2] = {String(L"revs/minute!")};  // 12 characters in 100 px
    EXPECT_DOUBLE_EQ(fitItemGridFont(fit, widthAt), 8.0);
    fit.texts[2] = {String(L"revolutions per minute")};
    EXPECT_DOUBLE_EQ(fitItemGridFont(fit, widthAt), 7.0);

    // Nothing to measure: the minimum.
    ItemGridFontFit empty;
    EXPECT_DOUBLE_EQ(fitItemGridFont(empty, widthAt), 7.0);
}
