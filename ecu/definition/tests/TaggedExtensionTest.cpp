/*
 * Checks how a name, a version and an extension are joined into a dotted file extension, and how
 * the same parts become a semicolon-separated list of file patterns. The identity overloads are
 * expected to give the same text as the plain ones. The last test splits a padded pattern list to
 * check its length and order.
 */
#include "ecu/definition/TaggedExtension.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

namespace {

using vorncom::taggedExtension;
using vorncom::taggedWildcard;

std::string u(const vorn::String& s) { return vorn::toUtf8(s); }

TEST(TaggedExtensionTest, Extensions) {
    EXPECT_EQ(u(taggedExtension("RX36", "3.10", ".ZolTune")), "RX36.3.10.ZolTune");
    EXPECT_EQ(u(taggedExtension("RX36", "", "ZolTune")), "RX36.ZolTune");
    // An empty part takes its dot with it, and a leading dot on the extension is not doubled.
    EXPECT_EQ(u(taggedExtension("", "3.10", "ZolTune")), "3.10.ZolTune");
    EXPECT_EQ(u(taggedExtension("", "", ".ZolTune")), "ZolTune");
    const auto identity = vorncom::EcuIdentity::fromNameAndVersion("RX36", "3.10");
    EXPECT_EQ(u(vorncom::taggedExtensionFor(identity, "ZolLayout")), "RX36.3.10.ZolLayout");
    EXPECT_EQ(u(vorncom::taggedWildcardFor(identity, "ZolLayout")), "*.RX36.3.10.ZolLayout");
}

TEST(TaggedExtensionTest, Wildcards) {
    EXPECT_EQ(u(taggedWildcard("*", "*", "ZolLayout", false)), "*.ZolLayout");
    EXPECT_EQ(u(taggedWildcard("*", "", "ZolLayout", true)), "*.ZolLayout");
    EXPECT_EQ(u(taggedWildcard("", "", ".ZolLayout", true)), "*.ZolLayout");
    EXPECT_EQ(u(taggedWildcard("RX36", "*", "ZolLayout", false)), "*.RX36.*.ZolLayout");
    EXPECT_EQ(u(taggedWildcard("RX36", "", "ZolTune;ZolLayout", true)), "*.RX36.ZolTune;*.RX36.ZolLayout");
    // The empty entry between the two semicolons is kept and yields "*.RX36.", while ".X" loses
    // its own dot.
    EXPECT_EQ(u(taggedWildcard("RX36", "", "ZolTune;;.X", false)), "*.RX36.ZolTune;*.RX36.;*.RX36.X");

    const std::string all = u(taggedWildcard("AB", "1.0", "ZolLayout", true));
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = all.find(';', start);
        // At the last part end is npos, and substr cuts the oversized length to what is left.
        parts.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The name is padded from 2 to 8 characters (7 forms) and the version from 3 to 5 (3 forms),
    // giving 7 * 3 = 21. The name varies fastest, so part 7 is the first with a padded version.
    ASSERT_EQ(parts.size(), 21u);
    EXPECT_EQ(parts[0], "*.AB.1.0.ZolLayout");
    EXPECT_EQ(parts[1], "*.AB .1.0.ZolLayout");
    EXPECT_EQ(parts[7], "*.AB.1.0 .ZolLayout");
    EXPECT_EQ(parts.back(), "*.AB      .1.0  .ZolLayout");
    // A full-length name or version gets no padded forms.
    EXPECT_EQ(u(taggedWildcard("ABCDEFGH", "12.34", "T", true)), "*.ABCDEFGH.12.34.T");
    // A name holding a wildcard is not padded, but its version still gets three forms.
    EXPECT_EQ(u(taggedWildcard("A*", "1.0", "T", true)), "*.A*.1.0.T;*.A*.1.0 .T;*.A*.1.0  .T");
}

}  // namespace
