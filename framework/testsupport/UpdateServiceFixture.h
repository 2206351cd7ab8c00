/*
 * Stands up a signed-update environment for each test. SetUp writes a fresh public key into the
 * test's folder, points the settings at that file, publishes the settings to the application and
 * then starts the server. Each request goes through route, which looks in the table that tests
 * fill with serve; a mutex guards that table, so it can change while the server runs. TearDown
 * undoes the steps in reverse.
 */
#pragma once
// The update service of the update-check tests, played on 127.0.0.1: a
// loopback server answering from a table of targets (404 for the rest), a
// signing key pair whose public half the application settings name, and
// the settings themselves in memory. Tests never reach the network.

#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/net/InstallerSignature.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/LoopbackServer.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestCrypto.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorn::testing_support {

using MapSettings = MemorySettings;

// Lowercase hex, high half of each byte first: 0xA7 gives 10 and 7, so "a7".
inline std::string sha256Hex(const std::string& bytes) {
    uint8_t digest[kSha256Size];
    sha256(bytes.data(), bytes.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

class UpdateServiceFixture : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        m_keys = makeKeyPair("EC");
        put("update.pub", m_keys.publicPem);
        // The setting holds the key file's path, not the key text.
        m_settings.setValue(kUpdatePublicKeySetting, String(path("update.pub").c_str()));
        current() = &m_settings;
        setAppSettingsAccessor(&settingsAccessor);
        m_server = std::make_unique<nettest::LoopbackServer>(
            [this](const nettest::SeenRequest& r) { return route(r); });
    }
    void TearDown() override {
        // The server goes first, while the settings are still published. The accessor is withdrawn
        // before its pointer is cleared, so the installed accessor does not return null.
        m_server.reset();
        setAppSettingsAccessor(nullptr);
        current() = nullptr;
        TempFolderTest::TearDown();
    }

    // The whole target must match exactly. The reply is returned by value, so it stays valid once
    // the lock is released and the table changes.
    nettest::Reply route(const nettest::SeenRequest& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_routes.find(request.target);
        if (it != m_routes.end()) return it->second;
        nettest::Reply missing;
        missing.status = 404;
        missing.reason = "Not Found";
        missing.body = "no such thing";
        return missing;
    }
    // Must not take the lock itself: the overload it calls does, and std::mutex is not recursive.
    void serve(const std::string& target, const std::string& body) {
        nettest::Reply reply;
        reply.body = body;
        serve(target, reply);
    }
    void serve(const std::string& target, const nettest::Reply& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Serving a target again replaces its earlier reply.
        m_routes[target] = reply;
    }
    void clearRoutes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes.clear();
    }
    // Counts from the server's record rather than the table, so clearRoutes does not reset it.
    // Needs the server, so call it between SetUp and TearDown.
    std::size_t requestsFor(const std::string& target) const {
        std::size_t n = 0;
        for (const nettest::SeenRequest& r : m_server->requests()) n += r.target == target;
        return n;
    }

    KeyPair m_keys;
    MapSettings m_settings;
    std::mutex m_mutex;
    std::map<std::string, nettest::Reply> m_routes;
    // Declared after the mutex and table that route uses, so it is destroyed before them.
    std::unique_ptr<nettest::LoopbackServer> m_server;

private:
    // The accessor is a plain function with no object to reach, so the settings pass through this
    // static pointer. It holds one fixture's settings at a time.
    static MapSettings*& current() {
        static MapSettings* settings = nullptr;
        return settings;
    }
    static ISettings* settingsAccessor() { return current(); }
};

}  // namespace vorn::testing_support
