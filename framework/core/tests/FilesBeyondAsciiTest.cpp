// The file streams, whole-file reads and the file logger on the names users
// have: folders and files with letters beyond ASCII, and a name on disk that
// is not UTF-8 at all. The tests run in the C locale, where a conversion of
// the standard library's own would throw or garble them.

#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/String.h"
#include "framework/core/TextConversion.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct UserName {
    const wchar_t* text;
    const char* utf8;
};

// Each name is used as a folder and as a file in it.
const UserName kUserNames[] = {
    {L"Übung ø", "\xC3\x9C" "bung \xC3\xB8"},
    {L"kalibrierung-é.ZolTune", "kalibrierung-\xC3\xA9.ZolTune"},
    {L"zweite-ß日本.ZolTune", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune"},
    {L"café.fin", "caf\xC3\xA9.fin"},
};

std::string bytesAt(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string readAllOf(TStream& stream) {
    std::string out(static_cast<std::size_t>(stream.size()), '\0');
    stream.seek(0, 0);
    if (!out.empty()) stream.read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

class FilesBeyondAsciiTest : public testing_support::TempFolderTest {
protected:
    // The folder and file of a name, made on disk as the system names them;
    // the file's path as the program's text.
    String prepare(const UserName& name) const {
        fs::create_directories(m_dir / name.utf8);
        return fromFsPath(m_dir / name.utf8 / name.utf8);
    }
    fs::path onDisk(const UserName& name) const { return m_dir / name.utf8 / name.utf8; }
};

TEST_F(FilesBeyondAsciiTest, FileStreamsCreateReadAndCloneTheNamedFile) {
    for (const UserName& name : kUserNames) {
        SCOPED_TRACE(name.utf8);
        const String path = prepare(name);
        {
            TFileStream out;
            out.open(toStdWString(path), StreamOpenMode::Create);
            out.write(name.utf8, static_cast<uint32_t>(std::strlen(name.utf8)));
            EXPECT_EQ(out.path(), path);
        }
        EXPECT_EQ(bytesAt(onDisk(name)), name.utf8);

        // Shared: the streams here are open side by side.
        const int32_t shared = StreamOpenMode::Read | StreamOpenMode::Share;
        TFileStream in(toStdWString(path), shared);
        EXPECT_EQ(readAllOf(in), name.utf8);
        std::unique_ptr<TStream> again = TFileStream(toStdWString(path), shared).clone();
        ASSERT_TRUE(again->isOpen());
        EXPECT_EQ(readAllOf(*again), name.utf8);

        FileHandle handle;
        ASSERT_TRUE(handle.tryOpen(toStdWString(path), shared));
        EXPECT_EQ(handle.narrowPath(), onDisk(name).native());
        EXPECT_EQ(String(handle.widePath()), path);
    }
}

TEST_F(FilesBeyondAsciiTest, ReplacingAndTemporaryStreamsUseTheNamedFile) {
    for (const UserName& name : kUserNames) {
        SCOPED_TRACE(name.utf8);
        const String path = prepare(name);
        std::ofstream(onDisk(name), std::ios::binary) << "old";
        {
            ReplacingFileStream replacing(toStdWString(path), StreamOpenMode::Create);
            replacing.write("new", 3);
            EXPECT_EQ(bytesAt(onDisk(name)), "old");
            replacing.commit();
        }
        EXPECT_EQ(bytesAt(onDisk(name)), "new");

        const String temporary = path + L".tmp";
        const fs::path temporaryOnDisk = m_dir / name.utf8 / (std::string(name.utf8) + ".tmp");
        {
            std::unique_ptr<TempFileStream> stream = createTempFileStream(temporary);
            stream->write("scratch", 7);
            EXPECT_TRUE(fs::exists(temporaryOnDisk));
        }
        EXPECT_FALSE(fs::exists(temporaryOnDisk));
    }
}

TEST_F(FilesBeyondAsciiTest, WholeFileReadsFindTheNamedFile) {
    for (const UserName& name : kUserNames) {
        SCOPED_TRACE(name.utf8);
        const String path = prepare(name);
        std::ofstream(onDisk(name), std::ios::binary) << name.utf8;
        EXPECT_EQ(readFile(path), name.utf8);
        EXPECT_EQ(readTextFileUtf8(path), String(name.text));
    }
}

// A name copied from elsewhere in Latin-1: listed with U+FFFD, it still
// opens, and a stream made from the listing reads the file's bytes.
TEST_F(FilesBeyondAsciiTest, ANameThatIsNotUtf8OpensAsListed) {
    const std::string latin1 = "kalibrierung-\xE9.ZolTune";
    std::ofstream(m_dir / latin1, std::ios::binary) << "image";
    std::vector<String> listed;
    for (const auto& entry : fs::directory_iterator(m_dir)) listed.push_back(fromFsPath(entry.path()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(fileName(listed[0]), String(L"kalibrierung-\uFFFD.ZolTune"));

    TFileStream in(toStdWString(listed[0]), StreamOpenMode::Read);
    EXPECT_EQ(readAllOf(in), "image");
    EXPECT_EQ(readFile(listed[0]), "image");
}

TEST_F(FilesBeyondAsciiTest, TheFileLoggerWritesItsLogInAFolderNamedBeyondAscii) {
    for (const UserName& name : kUserNames) {
        SCOPED_TRACE(name.utf8);
        const String path = prepare(name) + L".log";
        {
            logging::FileLoggerPolicy policy(toStdWString(path));
            policy.write("started");
        }
        EXPECT_EQ(bytesAt(m_dir / name.utf8 / (std::string(name.utf8) + ".log")), "started\r\n");
    }
}

}  // namespace
}  // namespace vorn
