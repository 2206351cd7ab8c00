// Saves of settings and XML archives that fail at each file call in turn
// (FaultInjection.h): the old file stays byte for byte, the failure is
// reported as each interface reports it, and the save that finally gets
// through writes the whole new file.

#include "framework/core/ArchiveXml.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/SaveFaults.h"

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace pf = platform;

using Fault = testing_support::SaveFault;
constexpr const auto& kFaults = testing_support::kSaveFaults;

class SaveFaultTest : public testing_support::TempFolderTest {
protected:
    void TearDown() override {
        pf::resetFileFaults();
        TempFolderTest::TearDown();
    }

    String target(const char* name) const { return fromFsPath(m_dir / name); }

    // Runs save with the nth call of each kind failing, n = 1, 2, ... until a
    // save gets through. save answers whether it reported a failure; after
    // each failure the target holds old, and the save that gets through
    // leaves a file that newContent accepts.
    void failEveryCall(const std::string& target, const std::string& old, const std::function<bool()>& save,
                       const std::function<bool(const std::string&)>& newContent) {
        for (const Fault& f : kFaults) {
            for (uint64_t n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << f.name << " " << n);
                ASSERT_LT(n, 50u) << "the save never got through";
                put(target, old);
                removeAllBut(target);
                pf::ScopedFileFault fault(f.call, n, f.error);
                const bool reported = save();
                if (!fault.fired()) {
                    EXPECT_GT(n, 1u) << "no call of the kind was made";
                    EXPECT_FALSE(reported);
                    EXPECT_TRUE(newContent(get(target)));
                    break;
                }
                EXPECT_TRUE(reported);
                EXPECT_EQ(get(target), old);
            }
        }
        removeAllBut(target);
    }

    // A save may keep its data in a file of its own when it cannot replace
    // the target; the next round starts without it.
    void removeAllBut(const std::string& name) {
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.path().filename() != name && entry.is_regular_file())
                std::filesystem::remove(entry.path());
    }
};

TEST_F(SaveFaultTest, ASettingsSaveFailedAtAnyCallLeavesTheOldFile) {
    Settings settings;
    for (int i = 0; i < 2000; ++i)
        settings.setValue(String("values/") + String::number(static_cast<unsigned>(i)),
                          Variant(String(std::wstring(200, wchar_t('a' + i % 26)))));
    const String file = target("settings.xml");
    failEveryCall(
        "settings.xml", "<old settings/>",
        [&] {
            settings.setValue(String("round"), Variant(String(L"changed")));  // modified again
            try {
                settings.saveToFile(file);
                return false;
            } catch (const Exception&) {
                EXPECT_TRUE(settings.isModified());
                return true;
            }
        },
        [&](const std::string& saved) {
            Settings loaded(file);
            return saved.size() > 400000 && loaded.value(String("values/1999")).toString() ==
                                                 String(std::wstring(200, wchar_t('a' + 1999 % 26)));
        });
}

TEST_F(SaveFaultTest, AnXmlArchiveSaveFailedAtAnyCallLeavesTheOldFile) {
    const String file = target("archive.xml");
    // Large enough that the copy over the target takes several writes.
    const String text(std::wstring(1500000, L'x'));
    failEveryCall(
        "archive.xml", "<old/>",
        [&] {
            try {
                ArchiveXml archive(file, Archive::Save);
                {
                    ArchiveElement root(archive, L"data");
                    String value = text;
                    Archive::transferValue(archive, value);
                }
                archive.finish();
                return false;
            } catch (const ArchiveException&) {
                return true;
            }
        },
        [&](const std::string& saved) { return saved.find("<data>xxx") != std::string::npos && saved.size() > 1500000; });
}

TEST_F(SaveFaultTest, AnXmlDocArchiveSaveFailedAtAnyCallLeavesTheOldFileAndWarns) {
    const String file = target("layout.xml");
    failEveryCall(
        "layout.xml", "<old/>",
        [&] {
            std::vector<String> warnings;
            {
                ArchiveXmlDoc archive(file, Archive::Save);
                archive.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });
                // Several of the writer's 32 KiB buffers.
                for (int i = 0; i < 4000; ++i) {
                    ArchiveElement item(archive, L"item");
                    String value(L"a value long enough to fill the buffers");
                    Archive::transferValue(archive, value);
                }
            }  // saved here
            return !warnings.empty();
        },
        [&](const std::string& saved) {
            return saved.find("<item>a value long enough") != std::string::npos && saved.size() > 150000;
        });
}

}  // namespace
}  // namespace vorn
