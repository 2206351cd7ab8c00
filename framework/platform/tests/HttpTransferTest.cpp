#include "framework/platform/HttpTransfer.h"

#include "framework/platform/ErrorText.h"

#include <gtest/gtest.h>

using namespace vorn::platform;

TEST(HttpTransferTest, AddressesCrackIntoTheirParts) {
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        uint16_t port;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"http://updates.test", false, "updates.test", 80, "/", ""},
        {"https://updates.test/check/CalvixUpdate.xml", true, "updates.test", 443, "/check/CalvixUpdate.xml", ""},
        {"HTTPS://Updates.Test:8443/a?b=1&c", true, "Updates.Test", 8443, "/a", "?b=1&c"},
        {"http://127.0.0.1:8080/x", false, "127.0.0.1", 8080, "/x", ""},
        {"http://[::1]:9000/", false, "[::1]", 9000, "/", ""},
        {"http://user:secret@host.test/p", false, "host.test", 80, "/p", ""},
    };
    for (const Case& c : cases) {
        HttpUrlParts parts;
        ASSERT_TRUE(crackHttpUrl(c.url, parts)) << c.url;
        EXPECT_EQ(parts.secure, c.secure) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
        EXPECT_EQ(parts.query, c.query) << c.url;
    }
}

TEST(HttpTransferTest, RefusedAddressesSayWhy) {
    struct Case {
        const char* url;
        uint32_t code;
    };
    const Case cases[] = {
        {"ftp://files.test/a", kHttpErrorUnrecognizedScheme},
        {"file:///etc/passwd", kHttpErrorUnrecognizedScheme},
        {"mailto:someone@test", kHttpErrorUnrecognizedScheme},
        {"http://host.test:99999/", kHttpErrorInvalidUrl},
        {"no address", kHttpErrorInvalidUrl},
        {"", kHttpErrorInvalidUrl},
    };
    for (const Case& c : cases) {
        HttpUrlParts parts;
        EXPECT_FALSE(crackHttpUrl(c.url, parts)) << c.url;
        EXPECT_EQ(lastError(), c.code) << c.url;
        HttpTransferSpec spec;
        spec.url = c.url;
        setLastError(0);
        EXPECT_EQ(startHttpTransfer(spec, nullptr), 0u) << c.url;
        EXPECT_EQ(lastError(), c.code) << c.url;
    }
    // Unknown and finished transfers are no error to cancel.
    cancelHttpTransfer(0);
    cancelHttpTransfer(987654321);
}
