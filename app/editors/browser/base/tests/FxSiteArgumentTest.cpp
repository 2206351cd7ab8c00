// The site argument of function-object scripts over fake script arrays, and
// the sameness of two function objects.
#include "app/editors/browser/base/FxSiteArgument.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using vorn::FxSiteArgument;
using vorn::IScriptArrays;
using vorn::String;

namespace {

// Arrays as the script sees them: numbers, created and released by handle.
class FakeArrays : public IScriptArrays {
public:
    // A released handle leaves the map, so at() on a stale handle throws and fails the test that
    // used it.
    std::map<Handle, std::vector<double>> live;
    int created = 0;
    // Handles count up and are never reused, so a different handle proves that a different array
    // was made.
    Handle next = 1;

    Handle newArray(uint32_t length) override {
        ++created;
        // Elements start at -1, a value no unsigned coordinate converts to, so a 0 read later must
        // have been written and was not left over from creation.
        live[next] = std::vector<double>(length, -1.0);
        return next++;
    }
    uint32_t length(Handle array) const override { return uint32_t(live.at(array).size()); }
    void setUnsigned(Handle array, uint32_t index, uint32_t value) override { live.at(array).at(index) = double(value); }
    void release(Handle array) override { EXPECT_EQ(live.erase(array), 1u) << "released twice or never made"; }
};

TEST(FxSiteArgument, OneArrayPerCoordinateCountReusedFromCallToCall) {
    FakeArrays arrays;
    {
        FxSiteArgument argument(arrays);
        const uint32_t first[] = {3, 4}, second[] = {5, 4294967295u}, third[] = {7};
        const IScriptArrays::Handle a = argument.siteArgument(2, first);
        EXPECT_EQ(arrays.live.at(a), (std::vector<double>{3, 4}));
        EXPECT_EQ(argument.siteArgument(2, second), a);
        // The largest coordinate arrives unsigned, not as -1.
        EXPECT_EQ(arrays.live.at(a), (std::vector<double>{5, 4294967295.0}));
        // Still one creation after two calls: the second pair was written over {3, 4} in the same
        // array.
        EXPECT_EQ(arrays.created, 1);

        const IScriptArrays::Handle b = argument.siteArgument(1, third);
        EXPECT_NE(b, a);
        // A change of count, here from 2 to 1, releases the earlier array instead of keeping one
        // for each length.
        EXPECT_EQ(arrays.live.count(a), 0u);
        EXPECT_EQ(arrays.live.at(b), (std::vector<double>{7}));

        // Without coordinates every one reads 0.
        const IScriptArrays::Handle c = argument.siteArgument(3, nullptr);
        // The fake fills new arrays with -1, so these zeros show that a null coordinate pointer
        // still writes all three elements.
        EXPECT_EQ(arrays.live.at(c), (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(arrays.live.size(), 1u);
    }
    // The inner scope has destroyed the argument, which must have released its last array.
    EXPECT_TRUE(arrays.live.empty());
}

TEST(FxSiteArgument, FunctionObjectsAreTheSameByNameAndExactScriptText) {
    const String script("function getRaw(site) { return site[0]; }");
    struct Case {
        const char* name;
        const char* otherName;
        String otherScript;
        bool same;
    };
    const Case cases[] = {
        {"same name and script", "FX_A", script, true},
        {"another name", "FX_B", script, false},
        {"one space more in the script", "FX_A", String("function getRaw(site) {  return site[0]; }"), false},
        {"the name in another case", "fx_a", script, false},
    };
    // The left side is the same in each round, "FX_A" with the script above; the case name is
    // printed when a comparison fails.
    for (const Case& c : cases)
        EXPECT_EQ(vorn::sameFunction(String("FX_A"), script, String(c.otherName), c.otherScript), c.same) << c.name;
}

}  // namespace
