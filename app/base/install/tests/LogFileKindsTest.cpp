// The log file kind tests: comma-separated text at the line and size
// limits, the store type code of real store documents, the logger variant
// by kind identifier and brand, and the log type by name over given tables.

#include "app/base/install/LogFileKinds.h"

#include "ecu/session/base/Corvane5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using vorn::String;

namespace {

std::string lines(int count, const char* line) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line;
    return out;
}

// Sets the sources for one test and clears them after.
struct ScopedSources {
    explicit ScopedSources(qvcore::LogTypeSources sources) { qvcore::setLogTypeSources(std::move(sources)); }
    ~ScopedSources() { qvcore::setLogTypeSources({}); }
};

}  // namespace

TEST(LogFileKinds, CommaSeparatedTextNeedsMoreThan128LinesMostlyWithCommas) {
    const struct {
        std::string text;
        bool csv;
        const char* why;
    } cases[] = {
        {lines(128, "a,b\n"), false, "128 lines are not enough"},
        {lines(129, "a,b\n"), true, "129 lines with commas"},
        {lines(65, "a,b\n") + lines(65, "ab\n"), false, "half with commas is not more than half"},
        {lines(66, "a,b\n") + lines(65, "ab\n"), true, "just over half"},
        {lines(200, "a;b\n"), false, "no commas"},
        {std::string(2000, ','), false, "no line ends"},
        {std::string(), false, "empty"},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.text);
        stream.seekg(5);
        EXPECT_EQ(qvcore::looksLikeCsv(stream), c.csv) << c.why;
    }
    // Only the first 1 MiB counts: comma lines past it are not seen.
    std::string big(1048576 - 1, 'x');
    big += '\n';
    big += lines(40000, "a,b,c,d,e\n");
    std::istringstream past(big);
    EXPECT_FALSE(qvcore::looksLikeCsv(past));
    std::string inside = lines(200, "a,b\n") + std::string(2 * 1048576, 'y');
    std::istringstream within(inside);
    EXPECT_TRUE(qvcore::looksLikeCsv(within));
}

TEST(LogFileKinds, TheStoreTypeCodeIsThirtyThreeAtOnceElseTheLastSmallOne) {
    const struct {
        std::vector<uint16_t> types;
        uint16_t code;
    } cases[] = {{{5, 9, 12}, 12}, {{5, 33}, 33}, {{33, 5}, 33}, {{9}, 0}, {{40, 200}, 0}, {{}, 0}, {{12, 5, 40}, 5}};
    for (const auto& c : cases) {
        Corvane5::Session session;
        for (uint16_t tid : c.types) session.root().appendChild(tid);
        EXPECT_EQ(qvcore::storeTypeCode(session.root()), c.code) << c.types.size();
    }
}

TEST(LogFileKinds, TheLoggerVariantFollowsItsSetupItemsKindIdentifierAndBrand) {
    const auto make = [](bool setupItems, const char* identifier, const wchar_t* brand, bool detachedIdentifier) {
        auto session = std::make_unique<Corvane5::Session>();
        Corvane5::Item root = session->root();
        Corvane5::Item setup = root.appendChild(12);
        if (setupItems) setup.appendChild(135);
        if (brand) setup.setUtf16(2020, String(brand));
        if (identifier) {
            Corvane5::Item kind = root.appendChild(227);
            kind.setData(identifier, uint32_t(std::strlen(identifier)));
            if (detachedIdentifier) kind.remove();
        }
        root.setValue<uint32_t>(10057, 77);
        return session;
    };
    const struct {
        bool setupItems;
        const char* identifier;
        const wchar_t* brand;
        bool detached;
        int32_t variant;
    } cases[] = {
        {true, nullptr, L"other", false, 2},
        {true, qvcore::kPartnerKindIdentifier, nullptr, false, 3},
        {true, "21C9DD287038401590AD853002161778", nullptr, false, 2},
        {true, qvcore::kPartnerKindIdentifier, nullptr, true, 2},
        {true, nullptr, L"WUX", false, 3},
        {false, nullptr, L"Wux", false, 16},
        {false, nullptr, nullptr, false, 15},
    };
    for (const auto& c : cases) {
        auto session = make(c.setupItems, c.identifier, c.brand, c.detached);
        qvcore::LoggerVariant variant;
        EXPECT_EQ(variant.detect(*session), c.variant) << (c.brand ? String(c.brand) : String(L"-"));
        EXPECT_EQ(variant.typeCode, 12);
        EXPECT_EQ(variant.hasSetupItems, c.setupItems);
        EXPECT_EQ(variant.number, 77u);
        EXPECT_FALSE(variant.numberMissingOrZero);
    }
    // A store whose type code is 33 or 0 is that code.
    Corvane5::Session plain;
    qvcore::LoggerVariant none;
    EXPECT_EQ(none.detect(plain), 0);
    plain.root().appendChild(33);
    EXPECT_EQ(none.detect(plain), 33);
}

TEST(LogFileKinds, LogTypesAreFoundByLowerCaseNameInTheTablesInOrderElseByContent) {
    qvcore::LogTypeSources sources;
    sources.tables[0] = {{String(L"vorn log"), 4}};
    sources.tables[1] = {{String(L"csv"), 7}, {String(L"vorn log"), 99}};
    sources.tables[2] = {{String(L"megalog"), 11}};
    std::vector<String> detected;
    sources.detectContent = [&](const String& path) {
        detected.push_back(path);
        return int32_t(21);
    };
    ScopedSources scoped(std::move(sources));
    EXPECT_EQ(qvcore::logTypeByName(String(L"VORN Log")), 4) << "the first table wins";
    EXPECT_EQ(qvcore::logTypeByName(String(L"CSV")), 7);
    EXPECT_EQ(qvcore::logTypeByName(String(L"MegaLog")), 11);
    EXPECT_TRUE(detected.empty());
    EXPECT_EQ(qvcore::logTypeByName(String(L"/data/run1.bin")), 21);
    EXPECT_EQ(detected, (std::vector<String>{String(L"/data/run1.bin")})) << "the name as given";
}
