/*
 * Gives a test its own folder and wraps the C calls that take a file reference. PathRef builds
 * such a reference for a path, with options chained on to it, and hands out the C type through its
 * overloaded address operator; FileTest adds further sessions and the in-memory variants of save
 * and open. Sessions made by newSession belong to the fixture, which releases them at teardown or
 * sooner on request.
 */
#pragma once
// A session with a private temporary folder, and helpers to save and open
// documents through the C interface.

#include "store/tests/StoreFixture.h"

#include "framework/platform/Utf8.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace storetest {

constexpr uint16_t kFileTypeEnciphered = 21;

// A path's UTF-8 bytes as the UTF-16 of a wide path (the temporary folder
// may be named beyond ASCII).
inline std::u16string wide(const std::string& utf8) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p != end) {
        // The decoder moves p forward; the loop has no other step.
        const uint32_t c = vorn::platform::decodeUtf8(p, end);
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            // Code points above 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600, giving
            // 0xD83D from its upper ten bits and 0xDE00 from its lower ten.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file reference for a wide path; the text must outlive the call.
struct PathRef {
    explicit PathRef(const std::string& path, uint32_t extraFlags = 0) : text(wide(path)) {
        ref.flags = QX5_FILE_WIDE_PATH | extraFlags;
        // Points into text, as the option entries point into secret and headerText, so a PathRef
        // must not be moved or copied while in use.
        ref.target.widePath = text.c_str();
    }
    PathRef& password(const std::string& pw) {
        secret = pw;
        entries.push_back({QX5_OPTION_PASSWORD, uint32_t(secret.size()), secret.data()});
        return link();
    }
    PathRef& encipher(bool on) {
        entries.push_back({QX5_OPTION_ENCIPHER, on ? 1u : 0u, nullptr});
        return link();
    }
    PathRef& header(const std::string& text) {
        headerText = text;
        entries.push_back({QX5_OPTION_HEADER_TEXT, uint32_t(headerText.size()), headerText.data()});
        return link();
    }
    PathRef& link() {
        list.count = uint32_t(entries.size());
        // Set afresh after each added entry, since growing the vector may move its storage. Until
        // a first option is added ref.options stays null, which makes a call without options.
        list.entries = entries.data();
        ref.options = &list;
        return *this;
    }
    const QX5_FileRef* operator&() const { return &ref; }

    std::u16string text;
    std::string secret, headerText;
    std::vector<QX5_FileOption> entries;
    QX5_FileOptionList list{};
    QX5_FileRef ref{};
};

class FileTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::u16string tempDir = wide(folder + "/tmp");
        std::filesystem::create_directory(folder + "/tmp");
        QX5_setGlobalTempDir(tempDir.c_str());
    }
    void TearDown() override {
        releaseOthers();
        StoreTest::TearDown();
        QX5_setGlobalTempDir(nullptr);
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // A second session, released with the fixture.
    QX5_Session* newSession() {
        QX5_Session* s = QX5_newSession();
        QX5_addRefCount(s);
        others.push_back(s);
        return s;
    }
    void releaseOthers() {
        for (QX5_Session* s : others)
            QX5_remRefCount(s);
        // Emptying the list lets a test release early, before it rewrites a file, without a second
        // release at teardown.
        others.clear();
    }

    // Saves the session's tree into memory exactly as big as QX5_saveSize says.
    static std::vector<uint8_t> saveToMemory(QX5_Session* s, uint32_t extraFlags = 0) {
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_MEMORY | extraFlags;
        // The size query needs the same flags as the save: leaving out the signature takes 19
        // bytes off.
        std::vector<uint8_t> out(size_t(QX5_saveSize(s, &ref)));
        ref.target.buffer = out.data();
        ref.lengthLow = uint32_t(out.size());
        EXPECT_EQ(QX5_save(s, &ref), 0);
        return out;
    }
    static int openMemory(QX5_Session* s, std::vector<uint8_t>& bytes, uint32_t extraFlags = 0) {
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_MEMORY | extraFlags;
        ref.target.buffer = bytes.data();
        ref.lengthLow = uint32_t(bytes.size());
        return QX5_open(s, &ref);
    }

    vorn::testing_support::TempFolder temp{"corvane5-test"};
    // Initialised from temp, so it must be declared after it.
    const std::string folder = temp.str();
    std::vector<QX5_Session*> others;
};

} // namespace storetest
