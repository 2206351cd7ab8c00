// The script trust gate on real files: the program's and the user's folders
// run unasked, any other file asks once and keeps its answer by content.
#include "app/base/scripting/ScriptTrust.h"

#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using vorn::String;

String text(const std::string& s) { return String::FromUTF8(s.c_str()); }

// The user settings the answers are kept in.
class MapSettings : public vorn::ISettings {
public:
    // Overwrites what the key held, as a repeated answer for one file would.
    bool setValue(const String& key, const vorn::Variant& value) override {
        values[key] = value;
        return true;
    }
    vorn::Variant value(const String& key, const vorn::Variant& fallback) const override {
        auto found = values.find(key);
        return found == values.end() ? fallback : found->second;
    }
    void remove(const String& key) override { values.erase(key); }
    std::map<String, vorn::Variant> values;
};

// Each test gets its own folder tree, empty settings and a gate whose question is answered by the
// answer member. The callback reads that member when it is called, so a test can change it between
// two mayRun() calls. The paths in asked show how often the gate really asked.
class TrustGate : public ::testing::Test {
protected:
    // The second own folder is passed with a trailing slash and the first without, so both
    // spellings have to work. The gate is built before the folders below exist on disk.
    TrustGate()
        : trust(settings, {text(root.file("program/layouts")), text(root.file("user/layouts") + "/")},
                [this](const String& path) {
                    asked.push_back(std::string(path.utf8_str().data()));
                    return answer;
                }) {
        for (const char* folder : {"program/layouts", "user/layouts", "user/layouts-evil", "downloads"})
            std::filesystem::create_directories(root.path() / folder);
    }
    // Writing a name again replaces its content, which is how a test changes a file under an
    // unchanged path.
    String put(const std::string& name, const std::string& content = "<layout script='x()'/>") {
        root.put(name, content);
        return text(root.file(name));
    }

    vorn::testing_support::TempFolder root{"calvix-trust"};
    MapSettings settings;
    std::vector<std::string> asked;
    bool answer = true;
    // Declared last because its initialiser reads root and settings, and its callback uses asked
    // and answer. Members are built in declaration order, so moving it up would use them too
    // early.
    jscript::ScriptTrust trust;
};

TEST_F(TrustGate, TheProgramsAndTheUsersOwnFilesRunUnasked) {
    EXPECT_TRUE(trust.mayRun(put("program/layouts/factory.layout")));
    EXPECT_TRUE(trust.mayRun(put("user/layouts/mine.layout")));
    // A folder below an own folder counts as own as well, not just the files directly in it.
    std::filesystem::create_directories(root.path() / "user/layouts/sub");
    EXPECT_TRUE(trust.mayRun(put("user/layouts/sub/deeper.layout")));
    EXPECT_TRUE(asked.empty());
}

TEST_F(TrustGate, AForeignFileAsksOnceAndKeepsEitherAnswer) {
    struct Case {
        const char* name;
        bool answer;
    };
    for (const Case c : {Case{"downloads/yes.layout", true}, Case{"downloads/no.layout", false}}) {
        SCOPED_TRACE(c.name);
        asked.clear();
        answer = c.answer;
        // The content holds the name, so the two cases differ in digest and the first answer
        // cannot serve the second file.
        const String path = put(c.name, std::string("content of ") + c.name);
        EXPECT_EQ(trust.mayRun(path), c.answer);
        answer = !c.answer;  // a second question would get the other answer
        EXPECT_EQ(trust.mayRun(path), c.answer);
        EXPECT_EQ(asked.size(), 1u) << "one question per file";
    }
}

TEST_F(TrustGate, AChangedFileAsksAgainAndTheSameContentElsewhereDoesNot) {
    const String path = put("downloads/page.layout", "first");
    EXPECT_TRUE(trust.mayRun(path));
    put("downloads/copy.layout", "first");
    EXPECT_TRUE(trust.mayRun(text(root.file("downloads/copy.layout"))));
    EXPECT_EQ(asked.size(), 1u) << "remembered by the file's digest";
    // Same path, new content: the earlier yes no longer applies, and the no set below is what the
    // second question gets.
    put("downloads/page.layout", "second, with another script");
    answer = false;
    EXPECT_FALSE(trust.mayRun(path));
    EXPECT_EQ(asked.size(), 2u);
}

// Two questions are expected in all: one for the dotted path and one for the layouts-evil file.
// That second file has its own content, because with the default content the refusal just
// remembered would answer for it and the count would stay at one.
TEST_F(TrustGate, APathThatOnlyLooksLikeAnOwnFolderIsForeign) {
    answer = false;
    const String outside = put("downloads/outside.layout");
    const String dotted = text(root.file("user/layouts/../../downloads/outside.layout"));
    EXPECT_FALSE(trust.mayRun(dotted)) << "'..' leaves the folder";
    EXPECT_FALSE(trust.mayRun(put("user/layouts-evil/x.layout", "another layout"))) << "a folder whose name only starts alike";
    // The place is queried directly here, so the refusal remembered for the same content plays no
    // part in the result.
    std::filesystem::create_symlink(root.path() / "downloads", root.path() / "user/layouts/link");
    EXPECT_FALSE(trust.isTrustedPlace(text(root.file("user/layouts/link/outside.layout"))))
        << "a link inside the folder to a file outside it";
    EXPECT_FALSE(trust.mayRun(text(root.file("downloads/missing.layout")))) << "nothing to read, nothing runs";
    EXPECT_EQ(asked.size(), 2u) << "the missing file asks nothing";
}

// Names beyond ASCII, and a name that is no UTF-8 at all (a file copied
// from elsewhere) as a file list shows it: each is read for its digest and
// judged by the folder it lies in.
TEST_F(TrustGate, FilesNamedBeyondAsciiOrUndecodablyAreReadAndJudged) {
    std::filesystem::create_directories(root.path() / "user/layouts/Übung ø");
    const struct {
        const char* name;
        bool asks;
    } cases[] = {
        {"user/layouts/Übung ø/kalibrierung-é.layout", false},
        {"downloads/zweite-ß日本.layout", true},
        {"downloads/caf\xE9 \xFF.layout", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        root.put(c.name, std::string("content of ") + c.name);
        // The last name holds bytes that are not valid UTF-8, so the path is converted by
        // fromNativePath() and not by text(), which expects UTF-8.
        EXPECT_TRUE(trust.mayRun(vorn::fromNativePath(root.file(c.name))));
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
    }

    // An own folder named beyond ASCII trusts what lies in it.
    std::filesystem::create_directories(root.path() / "hömé ü/日本 layouts");
    // No callback is needed, since only the place is judged. Neither of the two files queried
    // below has been written, so the folder alone decides.
    const jscript::ScriptTrust home(settings, {vorn::fromNativePath(root.file("hömé ü/日本 layouts"))}, nullptr);
    EXPECT_TRUE(home.isTrustedPlace(vorn::fromNativePath(root.file("hömé ü/日本 layouts/café.layout"))));
    EXPECT_FALSE(home.isTrustedPlace(vorn::fromNativePath(root.file("hömé ü/café.layout"))));
}

// The gate in force and the current document are shared state outside the fixture. A
// ScriptDocumentScope names the file being read for as long as it lives, and the question comes
// from scriptsMayRunHere(), not from opening the scope.
TEST_F(TrustGate, TheScriptsMetWhileAFileIsReadAskForThatFileOnceAndOnlyWhenThereAreAny) {
    jscript::setScriptTrust(&trust);
    answer = false;
    EXPECT_TRUE(jscript::scriptsMayRunHere()) << "outside any file: the user's own";
    {
        jscript::ScriptDocumentScope noScripts(put("downloads/plain.layout", "no scripts in here"));
    }
    EXPECT_TRUE(asked.empty()) << "a file whose reading meets no script asks nothing";
    {
        // The file is written with the default content, the same that tab.layout gets below. The
        // inner true therefore also shows that lying in an own folder counts before a refusal
        // remembered for that content.
        const String foreign = put("downloads/foreign.layout");
        jscript::ScriptDocumentScope reading(foreign);
        EXPECT_FALSE(jscript::scriptsMayRunHere());
        EXPECT_FALSE(jscript::scriptsMayRunHere());
        ASSERT_EQ(asked.size(), 1u) << "one question for the file's scripts";
        {
            // A file of the user's read from within it runs its own.
            jscript::ScriptDocumentScope inner(put("user/layouts/tab.layout"));
            EXPECT_TRUE(jscript::scriptsMayRunHere());
        }
        EXPECT_FALSE(jscript::scriptsMayRunHere()) << "the outer file again, not asked again";
        EXPECT_EQ(asked.size(), 1u);
    }
    EXPECT_TRUE(jscript::scriptsMayRunHere());
    // The gate belongs to the fixture and ends with this test, so the shared pointer must not keep
    // it.
    jscript::setScriptTrust(nullptr);
}

TEST(TrustGateInForce, WithoutAGateScriptsRunAndWithOneItDecides) {
    jscript::setScriptTrust(nullptr);
    EXPECT_TRUE(jscript::scriptsMayRun(String(L"/nowhere/page.layout")));
    MapSettings settings;
    // With no own folders and a callback that refuses, nothing can let the page run, so the false
    // below comes from the gate being in force.
    jscript::ScriptTrust trust(settings, {}, [](const String&) { return false; });
    jscript::setScriptTrust(&trust);
    EXPECT_FALSE(jscript::scriptsMayRun(String(L"/nowhere/page.layout")));
    jscript::setScriptTrust(nullptr);
}

}  // namespace
