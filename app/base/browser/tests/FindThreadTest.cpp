// The find worker over a temporary tree of real definition files: what each
// file yields, the messages for folders and files it cannot read, and its
// end on the GUI thread.

#include "app/base/browser/FindInDefinitions.h"
#include "app/base/browser/tests/WalkDefinition.h"

#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using browser_test::S;
using browser_test::WalkDefinition;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

vorn::String P(const fs::path& path) { return vorn::fromFsPath(path); }

// Writes a complete definition file under the given path, creating its folders first. Without
// maps, MAP_A loses its modifier map index before the list is cleared, so that the channel does
// not name a map that is gone. MAP_A itself stays and still matches a search for "map".
void writeDefinition(const fs::path& path, const char* name, bool withMaps = true) {
    fs::create_directories(path.parent_path());
    WalkDefinition world(name);
    if (!withMaps) {
        world.mapA->setModifierMapIndex(0);
        world.vyn->maps().clear();
    }
    vorncom::VynFileData data;
    vorncom::writeVynFile(P(path), *world.vyn, data);
}

// Reads the file the identity's "Path" names, as the installed opener does
// for a path.
struct FileOpener {
    // The opener is one setting for the whole program, so an instance must exist before the worker
    // starts and until it has finished. The destructor takes the opener out again.
    FileOpener() {
        vorncom::setVynOpener([](const vorncom::EcuIdentity& identity) {
            const std::string path = identity.text("Path").value_or(std::string());
            // Each call reads into a new definition, so nothing carries over from one file to the
            // next. What readVynFile throws for a broken file leaves the opener and ends up as a
            // message of the worker.
            vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
            vorncom::VynFileData data;
            vorncom::readVynFile(vorn::String(wxString::FromUTF8(path.c_str())), *vyn, data);
            return vyn;
        });
    }
    ~FileOpener() { vorncom::setVynOpener({}); }
};

// Collects what a worker reports. Create it before start(), or early signals are missed, and wait
// for the end before it goes out of scope, because the connected functions hold its address.
struct Outcome {
    explicit Outcome(FindThread& thread) {
        thread.found.connect([this](vorn::RCPtr<FindRecords> records, vorn::String path) {
            std::vector<std::string> names;
            // The worker searches with a header, so each root stands for a file and the matches
            // are one level down. A file without matches is entered with an empty list.
            for (const auto& root : records->roots)
                for (const auto& child : root->children) names.push_back(vorn::toUtf8(child->name));
            // The key is the bare file name without its folder, so files in one test need
            // different names or the later one replaces the earlier.
            found[vorn::toFsPath(path).filename().string()] = names;
            order.push_back(vorn::toUtf8(path));
        });
        thread.message.connect([this](vorn::String text) { messages.push_back(vorn::toUtf8(text)); });
        thread.finished.connect([this] { done = true; });
    }
    // Runs the event loop until the finished signal has arrived. A false result means that 30
    // seconds passed without it.
    bool wait() { return runLoopUntil([this] { return done; }, std::chrono::seconds(30)); }
    std::map<std::string, std::vector<std::string>> found;
    // Whole paths in the order of arrival, which the map above cannot show because it sorts by
    // name.
    std::vector<std::string> order;
    std::vector<std::string> messages;
    bool done = false;
};

std::unique_ptr<FindCriteria> criteria(const char* name, const char* definitionCondition = "") {
    auto made = std::make_unique<FindCriteria>();
    made->set(S(name), vorn::String(), vorn::String(), false, false, S(definitionCondition), vorn::String());
    return made;
}

TEST(FindThread, SearchesEveryDefinitionBelowTheFoldersAndReportsWhatItCannotRead) {
    TempFolder folder("find");
    const fs::path root = folder.path();
    writeDefinition(root / "one" / "first.vyn", "FIRST");
    writeDefinition(root / "one" / "deeper" / "second.ecudef", "SECOND");
    writeDefinition(root / "one" / "nomaps.vyn", "NOMAPS", false);
    // The extension is right and the content is not, so this file gets as far as the opener. The
    // next one is passed over for its extension and must not cause a message.
    folder.put("one/broken.vyn", "this is not a definition file");
    folder.put("one/notes.txt", "not looked at");
    writeDefinition(root / "two" / "third.vyn", "THIRD");
    FileOpener opener;

    // The missing folder comes first, to show that it costs one message and does not keep the
    // worker from the folders after it.
    FindThread thread({P(root / "missing"), P(root / "one"), P(root / "two")}, criteria("map"));
    Outcome outcome(thread);
    thread.start();
    ASSERT_TRUE(outcome.wait());

    const std::vector<std::string> maps{"MAP_A", "Fuel Map", "map"};
    // Indexing creates an empty entry for a file that was never reported, so a missing file shows
    // up as a wrong list. The two files that must be absent are checked with count(), which adds
    // nothing.
    EXPECT_EQ(outcome.found["first.vyn"], maps);
    EXPECT_EQ(outcome.found["second.ecudef"], maps);
    EXPECT_EQ(outcome.found["third.vyn"], maps);
    // A file without matches still reports its (empty) records.
    EXPECT_EQ(outcome.found["nomaps.vyn"], (std::vector<std::string>{"MAP_A"}));
    EXPECT_EQ(outcome.found.count("notes.txt"), 0u);
    EXPECT_EQ(outcome.found.count("broken.vyn"), 0u);
    // The VYN files of a folder come before its packed definitions.
    const auto position = [&](const char* name) {
        // Gives the place of the first path that contains the name, or the length of the list when
        // there is none.
        return std::find_if(outcome.order.begin(), outcome.order.end(),
                            [&](const std::string& p) { return p.find(name) != std::string::npos; }) -
               outcome.order.begin();
    };
    EXPECT_LT(position("first.vyn"), position("second.ecudef"));
    EXPECT_LT(position("second.ecudef"), position("third.vyn"));

    // One message for the missing folder and one for the broken file. It has to stop the test on
    // failure, as both entries are indexed next.
    ASSERT_EQ(outcome.messages.size(), 2u);
    EXPECT_EQ(outcome.messages[0], "Couldn't open directory \"" + (root / "missing").string() + "\"");
    // rfind with position 0 tests for a prefix. What follows the colon comes from the exception
    // and is left open.
    EXPECT_EQ(outcome.messages[1].rfind("Could not process ECU Definition file \"" + (root / "one" / "broken.vyn").string() +
                                            "\": ",
                                        0),
              0u)
        << outcome.messages[1];
}

TEST(FindThread, AFalseDefinitionConditionSkipsEveryFile) {
    TempFolder folder("find");
    writeDefinition(folder.path() / "first.vyn", "FIRST");
    FileOpener opener;
    struct Engine : FindConditionEngine {
        void compile(const vorn::String&, const vorn::String&) override {}
        // Decides from the definition alone; the condition text handed to the worker below is
        // ignored by compile().
        bool definitionHolds(vorncom::Vyn& definition) override { return definition.name() != S("FIRST"); }
        bool objectHolds(vorncom::Vyn&, vorncom::MetaObject&) override { return true; }
    };
    setFindConditionEngineFactory([] { return std::make_unique<Engine>(); });
    FindThread thread({P(folder.path())}, criteria("map", "name != FIRST"));
    Outcome outcome(thread);
    thread.start();
    ASSERT_TRUE(outcome.wait());
    // Taken out only after the worker has finished, since the search asks for an engine while it
    // runs.
    setFindConditionEngineFactory({});
    // The skipped file is still reported once, with an empty list, and without a message. Skipping
    // is no failure.
    ASSERT_EQ(outcome.found.count("first.vyn"), 1u);
    EXPECT_TRUE(outcome.found["first.vyn"].empty());
    EXPECT_TRUE(outcome.messages.empty());
}

TEST(FindThread, StopsBetweenFilesAndStillFinishes) {
    TempFolder folder("find");
    for (int i = 0; i < 30; ++i) writeDefinition(folder.path() / ("d" + std::to_string(i) + ".vyn"), "MANY");
    FileOpener opener;
    FindThread thread({P(folder.path())}, criteria("map"));
    Outcome outcome(thread);
    thread.start();
    // The stop may come before the first file or after several, so the number of results is not
    // fixed. What must hold is that finished still arrives and that the thread is no longer
    // running then.
    thread.stop();
    ASSERT_TRUE(outcome.wait());
    EXPECT_LE(outcome.found.size(), 30u);
    EXPECT_FALSE(thread.isRunning());
}

}  // namespace
