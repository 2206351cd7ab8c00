#pragma once
// A pseudo-terminal pair for serial-port tests: the port under test opens
// the slave, the test plays the peer on the master, which does not block.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace vorn::testing_support {

class PtyPair {
public:
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) return;
        char name[128];
        if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0)
            slave = name;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The peer hangs up: the slave sees the line drop.
    void closeMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }

    // Writes all bytes to the master, as the peer sending them.
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads from the master until want bytes came or the limit passed.
    std::string receive(std::size_t want, std::chrono::milliseconds limit = std::chrono::seconds(1)) const {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (out.size() < want && std::chrono::steady_clock::now() < end) {
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, static_cast<std::size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }
    // Whatever the master can read now.
    std::string drain() const {
        std::string out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

    int master = -1;
    std::string slave;  // empty when the system gave no pseudo-terminal
};

}  // namespace vorn::testing_support
