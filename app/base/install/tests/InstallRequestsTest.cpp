// The window-free side of an installation request: the exceptions' texts,
// the base definitions accepted for the process, and the prompt's text.

#include "app/base/install/InstallRequests.h"

#include <gtest/gtest.h>

namespace {

using vorncom::EcuIdentity;

// The check is a non-fatal one because a fatal assertion can't be used in a function that returns
// a value. If parsing fails, the test is marked failed and goes on with whatever the identity
// holds.
EcuIdentity parsed(const char* json) {
    EcuIdentity identity;
    EXPECT_TRUE(identity.parseJson(json));
    return identity;
}

TEST(InstallRequests, ExceptionTextsAndTheCancelledIdentity) {
    EXPECT_EQ(std::string(vorncom::EcuInstallationInProgress().what()), "Another ECU Install is currently in progress");
    const EcuIdentity identity = parsed(R"({"Name":"M1","Version":"2"})");
    const vorncom::EcuInstallationCancelledException cancelled(identity);
    // An exception may be copied when it is thrown, so the copy has to carry both the text and the
    // identity.
    const vorncom::EcuInstallationCancelledException copy(cancelled);
    EXPECT_EQ(std::string(copy.what()), "ECU definition file installation cancelled");
    EXPECT_EQ(copy.identity, identity);
}

TEST(InstallRequests, AcceptedBaseIdentitiesMatchByIdentity) {
    // Acceptance lasts for the process, so the first expectation needs an identity nothing
    // accepted before it. No other test in this file uses this name.
    const EcuIdentity extended = parsed(R"({"Name":"BASEACC","Version":"1","ModelBuildID":"77"})");
    EXPECT_FALSE(qvcore::isBaseAccepted(extended));
    qvcore::acceptBaseIdentity(extended);
    EXPECT_TRUE(qvcore::isBaseAccepted(extended));
    // Name and version match here and just the build ID differs, 78 against 77, which shows that
    // the further keys count in the comparison as well.
    EXPECT_FALSE(qvcore::isBaseAccepted(parsed(R"({"Name":"BASEACC","Version":"1","ModelBuildID":"78"})")));
    EXPECT_FALSE(qvcore::isBaseAccepted(parsed(R"({"Name":"BASEACC","Version":"2","ModelBuildID":"77"})")));
}

TEST(InstallRequests, PromptTextLines) {
    const struct {
        const char* json;
        bool useBase;
        std::string text;
    } cases[] = {
        {R"({"Name":"M1","Version":"2"})", false, "An ECU definition file is not installed for %N."},
        {R"({"Name":"M1","Version":"2"})", true, "A fully compatible ECU definition file is not installed for %N."},
        {R"({"Name":"M1","ECU":"E7","URL":"u","FileName":"f.vyn","POD":"p"})", false,
         "An ECU definition file is not installed for %N.\nECU: E7\nURL: u\nFile: f.vyn\nPOD: p"},
        // Only "EPK": an empty line, then the EPK line.
        {R"({"Name":"M1","EPK":"EPK-9"})", false, "An ECU definition file is not installed for %N.\n\nEPK: EPK-9"},
        {R"({"Name":"M1","EPK":"E","XcpStationID":"S"})", false,
         "An ECU definition file is not installed for %N.\n\nXCP Station ID: S\nEPK: E"},
    };
    // "%N" marks where the display name goes, and the 2 is the length of that marker. Every
    // expected text has to contain it, since replace throws when find returns npos. The last case
    // gives "EPK" before "XcpStationID" and expects them the other way round, so the function and
    // not the JSON sets the order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const EcuIdentity identity = parsed(c.json);
        std::string expected = c.text;
        expected.replace(expected.find("%N"), 2, identity.displayNameOrUnknown().utf8_string());
        EXPECT_EQ(qvcore::definitionPromptText(identity, c.useBase).utf8_string(), expected);
    }
    // An identity without keys still gives a full sentence, with "Unknown" as the name and no
    // lines after it.
    EXPECT_EQ(qvcore::definitionPromptText(EcuIdentity(), false).utf8_string(),
              "An ECU definition file is not installed for Unknown.");
}

}  // namespace
