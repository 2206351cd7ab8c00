#pragma once
// A file rewritten in place, again and again, by a thread of its own, as
// `cp new old` does it (the file cut to nothing, then written back in
// pieces), and the check that a reader of such a file survives: every read
// must give what the reader gives for some prefix of the content (the empty
// file and the whole one included), as one read into memory does, or the
// reader's own failure for such a prefix or for a file changed while it was
// read. A reader that maps the file unguarded dies of SIGBUS here instead.
//
// The reader under test is a function from the path to a text of its
// outcome; it catches the reader's own failure and answers a text for it, so
// that any other exception counts as a fault.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vorn::testing_support {

class FileRewriter {
public:
    // Writes content to path and starts rewriting it.
    FileRewriter(std::string path, std::string content) : m_path(std::move(path)), m_content(std::move(content)) {
        writeWhole();
        m_thread = std::thread([this] { run(); });
    }
    // Stops and leaves the file whole.
    ~FileRewriter() {
        m_stop = true;
        m_thread.join();
        writeWhole();
    }
    FileRewriter(const FileRewriter&) = delete;
    FileRewriter& operator=(const FileRewriter&) = delete;

    // Rewrites finished so far.
    uint64_t rewrites() const { return m_rewrites.load(); }

private:
    void writeWhole() const { std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_content; }

    void run() {
        const std::size_t half = m_content.size() / 2;
        while (!m_stop) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_TRUNC);
            if (fd < 0) return;
            bool ok = ::write(fd, m_content.data(), half) == ssize_t(half);
            ok = ok && ::write(fd, m_content.data() + half, m_content.size() - half) == ssize_t(m_content.size() - half);
            ::close(fd);
            if (!ok) return;
            ++m_rewrites;
        }
    }

    std::string m_path;
    std::string m_content;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_rewrites{0};
    std::thread m_thread;
};

struct RewriteRace {
    // The outcome for the whole content, read before the race.
    std::string whole;
    // Each outcome met during the race and how often.
    std::map<std::string, int> seen;
    uint64_t rewrites = 0;
};

// Reads path with read up to rounds times (for no longer than limit, but at
// least until the file has been rewritten a few times) while a FileRewriter
// rewrites it with content, and expects every outcome to be one that read
// gives for some prefix of content written to path, or one of
// changeFailures: the outcomes of the reader's own failure for a file that
// changed while it read it (a read error, say). The prefixes are tried after
// the race, shortest first, only for the other outcomes.
inline RewriteRace expectReadsSurviveRewrites(const std::string& path, const std::string& content,
                                              const std::function<std::string(const std::string&)>& read,
                                              const std::set<std::string>& changeFailures = {}, int rounds = 600,
                                              std::chrono::milliseconds limit = std::chrono::milliseconds(600)) {
    RewriteRace race;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    race.whole = read(path);
    {
        FileRewriter writer(path, content);
        const auto end = std::chrono::steady_clock::now() + limit;
        for (int i = 0; (i < rounds || writer.rewrites() < 20) && std::chrono::steady_clock::now() < end; ++i) {
            try {
                ++race.seen[read(path)];
            } catch (const std::exception& e) {
                ++race.seen[std::string("unexpected exception: ") + e.what()];
            }
        }
        race.rewrites = writer.rewrites();
    }
    EXPECT_GT(race.rewrites, 0u) << "the file was never rewritten while it was read";

    std::vector<std::string> prefixOutcomes;  // by prefix length, as far as tried
    auto somePrefixGives = [&](const std::string& outcome) {
        for (std::size_t n = 0; n <= content.size(); ++n) {
            if (n == prefixOutcomes.size()) {
                std::ofstream(path, std::ios::binary | std::ios::trunc) << content.substr(0, n);
                prefixOutcomes.push_back(read(path));
            }
            if (prefixOutcomes[n] == outcome) return true;
        }
        return false;
    };
    for (const auto& [outcome, count] : race.seen)
        EXPECT_TRUE(outcome == race.whole || changeFailures.count(outcome) || somePrefixGives(outcome))
            << count << " reads gave an outcome no prefix gives: " << outcome;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return race;
}

}  // namespace vorn::testing_support
