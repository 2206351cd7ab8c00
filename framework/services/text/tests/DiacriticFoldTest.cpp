#include "framework/services/text/DiacriticFold.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(DiacriticFold, LettersLoseTheirMarksAndEverythingElseStays) {
    const std::pair<const char*, const char*> cases[] = {
        {"K\xC3\xBChlmittel", "Kuhlmittel"},                          // ü
        {"\xC3\x84\xC3\x96\xC3\x9C \xC3\xA9\xC3\xA8\xC3\xAA", "AOU eee"},  // ÄÖÜ éèê
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x81" "odz"},                 // Ł has no decomposition: kept
        {"e\xCC\x81", "e"},                                           // e + combining acute
        {"\xE1\xBA\xA0", "A"},                                        // Ạ (Latin Extended Additional)
        {"Stra\xC3\x9F" "e \xE2\x82\xAC 12", "Stra\xC3\x9F" "e \xE2\x82\xAC 12"},  // ß and € stay
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vorn::toUtf8(vorn::foldDiacritics(vorn::DecodeString(in, 65001))), out) << in;
}

}  // namespace
