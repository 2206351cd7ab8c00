/*
 * Pins down the guard's behaviour from both ends: what the table parser accepts or refuses, and
 * which edges the tree check reports. The tree tests write a small source tree into a temporary
 * folder, parse a map held in a string, run the check and compare the findings as text. They look
 * for each expected line and then compare the total, so a missing finding and a surplus one both
 * fail. File contents matter down to their line breaks, since the expected messages carry line
 * numbers counted from them.
 */
#include "tools/archcheck/ArchCheck.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace archcheck;
namespace fs = std::filesystem;

namespace {

// The map behind check(). The api row covers a single file inside the store's folder, so it tests
// that the longer prefix wins, and it owns store_lib while the store row has an empty target cell.
// The prose between the two tables shows that the parser finds the namespace table further down.
const char* const kMap = R"(# Map

| Layer | Folders | Targets | May use |
|---|---|---|---|
| base | `lib/base` | `base_lib` | |
| upper | `lib/upper` | `upper_lib` | base |
| api | `lib/store/api.h` | `store_lib` | |
| store | `lib/store` | | api, base |
| testsupport | `lib/testsupport` | | base |

Text after the table.

| Namespace | Layer |
|---|---|
| `top::upper` | upper |
)";

// A test writes its files first and calls check() last, because the check reads what is on disk at
// that moment. Paths given to write() are relative to m_dir, which also serves as the repository
// root, so they are the same paths that the map's folders and the findings use.
class ArchCheckTree : public vorn::testing_support::TempFolderTest {
protected:
    void write(const std::string& rel, const std::string& text) {
        fs::path p = m_dir / rel;
        fs::create_directories(p.parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a check reads it. Writing the same path twice replaces the earlier text.
        std::ofstream(p) << text;
    }
    std::vector<Finding> check() { return checkTree(m_dir, parseLayerTable(kMap)); }
};

// Gives one line per finding, in the order the check returned them, and an empty string for none.
// The closing line break lets a test pin the end of a message: a search for "wxMessageBox\n" does
// not match a longer message.
std::string describe(const std::vector<Finding>& findings) {
    std::string s;
    for (const auto& f : findings)
        s += f.file + ":" + std::to_string(f.line) + ": " + f.message + "\n";
    return s;
}

}  // namespace

TEST(ArchCheckTable, ReadsLayersFoldersTargetsAndUses) {
    const LayerMap map = parseLayerTable(kMap);
    // An assertion that stops the test, since the lines below index layers[1] and would read out
    // of range on a shorter list.
    ASSERT_EQ(map.layers.size(), 5u);
    EXPECT_EQ(map.layers[1].name, "upper");
    EXPECT_EQ(map.layers[1].folders, std::vector<std::string>{"lib/upper"});
    EXPECT_EQ(map.layers[1].targets, std::vector<std::string>{"upper_lib"});
    EXPECT_EQ(map.layers[1].mayUse, std::set<std::string>{"base"});
    // The longest folder wins, and a folder matches whole path segments only.
    EXPECT_EQ(map.layerOfPath("lib/store/api.h")->name, "api");
    // Only the lib/store prefix fits this path, whereas lib/store/api.h above fits both that
    // prefix and its own row, and the longer one decides.
    EXPECT_EQ(map.layerOfPath("lib/store/inner.cpp")->name, "store");
    // The text lib/upperside starts with lib/upper, but the match would end in the middle of a
    // segment, so the path belongs to no layer and the result is null.
    EXPECT_EQ(map.layerOfPath("lib/upperside/x.cpp"), nullptr);
    EXPECT_EQ(map.layerOfTarget("store_lib")->name, "api");
}

TEST(ArchCheckTable, MalformedTablesAreRefusedWithTheirReason) {
    // A document without a layer table is an error, not an empty map, so a renamed header cannot
    // quietly turn the guard off.
    EXPECT_THROW(parseLayerTable("no table here"), std::runtime_error);
    EXPECT_THROW(parseLayerTable("| Layer | Folders | Targets | May use |\n|---|---|---|---|\n| a | x | | b |\n"),
                 std::runtime_error);  // b is no layer
    EXPECT_THROW(parseLayerTable("| Layer | Folders | Targets | May use |\n|---|---|---|---|\n| a | x |\n"),
                 std::runtime_error);  // three cells
    EXPECT_THROW(parseLayerTable("| Layer | Folders | Targets | May use |\n|---|---|---|---|\n| a | x | | |\n"
                                 "| a | y | | |\n"),
                 std::runtime_error);  // twice
}

TEST_F(ArchCheckTree, AllowedEdgesPass) {
    write("lib/base/B.h", "#pragma once\n");
    // Three kinds of include pass here: a use that the upper row lists, a standard header that no
    // row covers, and a bare name that lies beside the including file.
    write("lib/upper/U.cpp", "#include \"lib/base/B.h\"\n#include <vector>\n#include \"Local.h\"\n");
    write("lib/upper/Local.h", "#pragma once\n");
    write("lib/store/S.cpp", "#include \"lib/store/api.h\"\n#include \"lib/base/B.h\"\n");
    write("lib/store/api.h", "#pragma once\n");
    write("lib/upper/tests/UTest.cpp", "#include \"lib/testsupport/T.h\"\n");
    write("lib/testsupport/T.h", "#pragma once\n");
    // The words PCH, <x> and GUI stand among the arguments and must not be reported as links. The
    // test target upper_tests appears in no row, and that is accepted, unlike the stray library of
    // the next test.
    write("lib/upper/CMakeLists.txt", "calvix_library(upper_lib\n  SOURCES U.cpp\n  DEPS base_lib\n  PCH <x>)\n"
                                      "calvix_tests(upper_tests SOURCES tests/UTest.cpp DEPS upper_lib GUI)\n");
    EXPECT_TRUE(check().empty()) << describe(check());
}

TEST_F(ArchCheckTree, PlantedForbiddenEdgesAreNamedByFileAndLine) {
    write("lib/base/B.h", "#pragma once\n");
    write("lib/upper/U.h", "#pragma once\n");
    // Upward include, reaching into the store's insides, and test support outside a test.
    write("lib/base/B.cpp", "#include \"lib/base/B.h\"\n\n  #  include \"lib/upper/U.h\"\n");
    write("lib/upper/X.cpp", "#include \"lib/store/inner.h\"\n#include \"lib/testsupport/T.h\"\n");
    write("lib/store/inner.h", "#pragma once\n");
    write("lib/testsupport/T.h", "#pragma once\n");
    // A downward link is fine, an upward one and an unmapped library are not.
    write("lib/base/CMakeLists.txt", "calvix_library(base_lib SOURCES B.cpp)\n"
                                     "# a comment naming upper_lib is no link\n"
                                     "target_link_libraries(base_lib\n  PRIVATE\n  upper_lib)\n"
                                     "add_library(stray STATIC B.cpp)\n");
    write("stray/file.cpp", "int x;\n");

    const auto findings = check();
    const std::string text = describe(findings);
    EXPECT_NE(text.find("lib/base/B.cpp:3: base may not use upper (lib/upper/U.h)"), std::string::npos) << text;
    EXPECT_NE(text.find("lib/upper/X.cpp:1: upper may not use store (lib/store/inner.h)"), std::string::npos) << text;
    EXPECT_NE(text.find("lib/upper/X.cpp:2: upper may not use testsupport"), std::string::npos) << text;
    EXPECT_NE(text.find("lib/base/CMakeLists.txt:5: base may not link upper (upper_lib)"), std::string::npos) << text;
    EXPECT_NE(text.find("lib/base/CMakeLists.txt:6: library target stray is not in the architecture map"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("stray/file.cpp:0: this folder is not in the architecture map"), std::string::npos) << text;
    // Six is exactly the number of lines searched for above, so neither the comment naming
    // upper_lib nor the downward include in B.cpp may add one.
    EXPECT_EQ(findings.size(), 6u) << text;
}

// This rule depends on a layer named platform in the map, so the test brings its own table. The
// same calls are planted in five places, and only those in lib/base product code are reported: the
// platform layer, tests, test support and the tools folder stay exempt.
TEST_F(ArchCheckTree, OperatingSystemCallsAboveThePlatformLayerAreNamed) {
    const char* const map = R"(| Layer | Folders | Targets | May use |
|---|---|---|---|
| platform | `lib/platform` | | |
| base | `lib/base` | | platform |
| tools | `tools` | | base |
| testsupport | `lib/testsupport` | | base |
)";
    write("lib/platform/Env.cpp", "const char* v = std::getenv(\"HOME\");\nint u = ::getuid();\n");
    write("lib/base/Folder.cpp",
          "const char* tmp = std::getenv(\"TMPDIR\");\n"
          "bool made = ::mkdir(p, 0700) == 0;\n"
          "int r = lstat(p, &st) + geteuid();\n"
          "// getenv(\"X\") in a comment, \"setenv(\" in a text\n"
          "tree.mkdir(x); node->lstat(y); vorn::platform::getenv(z); myGetenv(w);\n");
    write("lib/base/tests/FolderTest.cpp", "setenv(\"HOME\", h, 1);\n");
    write("lib/testsupport/Home.cpp", "::setenv(\"HOME\", h, 1);\n");
    write("tools/Launcher.cpp", "::unsetenv(\"DISPLAY\");\n");

    const auto findings = checkTree(m_dir, parseLayerTable(map));
    const std::string text = describe(findings);
    EXPECT_NE(text.find("lib/base/Folder.cpp:1: the operating-system call getenv belongs in the platform layer"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("lib/base/Folder.cpp:2: the operating-system call mkdir"), std::string::npos) << text;
    EXPECT_NE(text.find("lib/base/Folder.cpp:3: the operating-system call lstat"), std::string::npos) << text;
    EXPECT_EQ(findings.size(), 3u) << text;
}

TEST_F(ArchCheckTree, ApplicationBoxesOutsideTheAutomationFamilyAreNamed) {
    const char* const map = R"(| Layer | Folders | Targets | May use |
|---|---|---|---|
| gui | `framework/gui` | | |
| app | `app` | | gui |
)";
    // The framework's own box code and the AutomationBoxes source use the very names that are
    // barred elsewhere in app, so both must pass. Without that exemption the wrapper itself could
    // not be written.
    write("framework/gui/shell/MessageBox.cpp", "wxMessageDialog dialog(parent, text);\nint AppMessageBox(x);\n");
    write("app/base/core/AutomationBoxes.cpp", "return gui::wx::AppMessageBox(text, style);\n");
    // The first three lines are violations. The fourth names wxMessageBox only in a comment, and
    // AppCustomMessageBox on the fifth is a different identifier, which shows that names are
    // compared whole.
    write("app/logging/Setup.cpp",
          "wxMessageBox(message, GetTitle(), wxOK, this);\n"
          "AppMessageBox(text, wxOK | wxICON_ERROR, this);\n"
          "wxMessageDialog box(this, text);\n"
          "vorn::appBox(text, wxOK, this); // not wxMessageBox(\n"
          "AppCustomMessageBox(text, icon, buttons);\n");
    write("app/logging/tests/SetupTest.cpp", "wxMessageBox(\"x\");\n");

    const auto findings = checkTree(m_dir, parseLayerTable(map));
    const std::string text = describe(findings);
    const std::string rule = "application code shows its boxes through app/base/core/AutomationBoxes.h, not ";
    // The line break after the name keeps the search exact, so the message must end with the call
    // that was found.
    EXPECT_NE(text.find("app/logging/Setup.cpp:1: " + rule + "wxMessageBox\n"), std::string::npos) << text;
    EXPECT_NE(text.find("app/logging/Setup.cpp:2: " + rule + "AppMessageBox\n"), std::string::npos) << text;
    EXPECT_NE(text.find("app/logging/Setup.cpp:3: " + rule + "wxMessageDialog\n"), std::string::npos) << text;
    EXPECT_EQ(findings.size(), 3u) << text;
}

TEST_F(ArchCheckTree, TwoSourcesWithOneBaseNameInATargetAreReported) {
    write("lib/base/CMakeLists.txt", "calvix_library(base_lib\n  SOURCES a/Text.cpp\n    b/Text.cpp Other.cpp\n"
                                     "  DEPS x)\ncalvix_tests(base_tests SOURCES tests/Text.cpp DEPS base_lib)\n");
    const auto findings = check();
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    // The finding points at the second of the two sources, where the name is repeated, and its
    // message lists both in the order they appear.
    EXPECT_EQ(findings[0].line, 3);
    EXPECT_EQ(findings[0].message, "target base_lib has two sources named Text (a/Text.cpp, b/Text.cpp)");
}

TEST_F(ArchCheckTree, BuildFoldersAreNotScanned) {
    write("lib/base/B.cpp", "#pragma once\n");
    // No row of the map covers build-x, so scanning it would give a finding for an unmapped
    // folder, as stray/file.cpp does above. An empty result shows that the whole folder is passed
    // over.
    write("build-x/gen/G.cpp", "#include \"lib/upper/U.h\"\n");
    write("lib/upper/U.h", "#pragma once\n");
    EXPECT_TRUE(check().empty()) << describe(check());
}

TEST_F(ArchCheckTree, EdgesHiddenInOtherIncludeFormsAndLinkVariablesAreFound) {
    write("lib/upper/U.h", "#pragma once\n");
    write("lib/base/B.h", "#pragma once\n");
    write("lib/base/sub/S.h", "#pragma once\n");
    write("lib/base/A.cpp", "#include <lib/upper/U.h>\n#include <vector>\n#include \"./lib/upper/U.h\"\n"
                            "#include \"sub/../../upper/U.h\"\n#include <lib/base/B.h>\n#include \"./sub/S.h\"\n");
    write("lib/base/CMakeLists.txt", "set(BASE_DEPS other upper_lib)\nlist(APPEND MORE_DEPS ${BASE_DEPS})\n"
                                     "calvix_library(base_lib SOURCES A.cpp\n  DEPS ${MORE_DEPS})\n"
                                     "target_link_libraries(base_lib PRIVATE ${BASE_DEPS} ${UNKNOWN})\n");
    const auto findings = check();
    const std::string text = describe(findings);
    for (const char* expected : {"lib/base/A.cpp:1: base may not use upper (lib/upper/U.h)",
                                 "lib/base/A.cpp:3: base may not use upper (./lib/upper/U.h)",
                                 "lib/base/A.cpp:4: base may not use upper (sub/../../upper/U.h)",
                                 "lib/base/CMakeLists.txt:4: base may not link upper (upper_lib)",
                                 "lib/base/CMakeLists.txt:5: base may not link upper (upper_lib)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(findings.size(), 5u) << text;
}

TEST_F(ArchCheckTree, MembersDefinedAboveTheirClassAreFound) {
    // The class head carries a macro, final and a base class, and the name Colour must still be
    // picked out of it. Mode is an enumeration and Forward is only declared, so neither counts as
    // a class owned by base, and their members in Bad.cpp go unreported.
    write("lib/base/Colour.h", "#pragma once\nnamespace top {\nclass EXPORTED Colour final : public Thing {\n"
                               "public:\n    int toWindowColour() const;\n    Colour(int);\n};\n"
                               "enum class Mode : int { A };\nclass Forward;\n}\n");
    write("lib/base/Colour.cpp", "#include \"lib/base/Colour.h\"\nint top::Colour::toWindowColour() const { return 0; }\n");
    write("lib/upper/Bad.cpp", "#include \"lib/base/Colour.h\"\n"
                               "// Colour::toWindowColour() in a comment is fine\n"
                               "Colour::Colour(int) {}\n"
                               "static const int kX = Colour::make(1);\n"
                               "void Mode::run() {}\nvoid Forward::go() {}\n"
                               "    int indented = Colour::call(2);\n"
                               "int top::Colour::toWindowColour() const {\n");
    // A class the upper layer defines itself may share a name below.
    write("lib/upper/Local.cpp", "struct Helper {\n    void f();\n};\nvoid Helper::f() {}\n");
    const auto findings = check();
    const std::string text = describe(findings);
    EXPECT_NE(text.find("lib/upper/Bad.cpp:3: a member of Colour is defined in upper, but Colour is declared in base "
                        "(lib/base/Colour.h)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("lib/upper/Bad.cpp:8: a member of Colour"), std::string::npos) << text;
    EXPECT_EQ(findings.size(), 2u) << text;
}

TEST_F(ArchCheckTree, NamespacesOfAHigherLayerAreNotNamedBelowIt) {
    write("lib/base/B.h", "#pragma once\nnamespace top::upper {\nclass Window;\n}\n"
                          "namespace top {\nnamespace upper {\n}\nint f(upper::Window*);\n"
                          "// upper::Window in a comment\nconst char* k = \"top::upper::x\";\nint uppermost::y;\n}\n");
    // Tests are held to this rule too: a base test may no more name the upper layer than base code
    // may, in contrast to the operating-system rule, which leaves tests alone.
    write("lib/base/tests/BTest.cpp", "using top::upper::Window;\n");
    write("lib/upper/U.cpp", "namespace top::upper {\n}\nusing top::upper::Window;\n");
    const auto findings = check();
    const std::string text = describe(findings);
    for (int line : {2, 6, 8})
        EXPECT_NE(text.find("lib/base/B.h:" + std::to_string(line) +
                            ": base may not name top::upper, which belongs to upper"),
                  std::string::npos)
            << line << "\n" << text;
    EXPECT_NE(text.find("lib/base/tests/BTest.cpp:1: base may not name top::upper"), std::string::npos) << text;
    EXPECT_EQ(findings.size(), 4u) << text;
}

TEST_F(ArchCheckTree, TestSupportDoesNotReachIntoAFoldersTests) {
    write("lib/base/tests/Fixture.h", "#pragma once\n");
    // The testsupport row lists base, so the layer rule alone would let this include through. It
    // is refused because the path lies in a tests folder, while BTest.cpp below may include the
    // same header from its own folder.
    write("lib/testsupport/Shared.h", "#pragma once\n#include \"lib/base/tests/Fixture.h\"\n");
    write("lib/testsupport/Own.h", "#pragma once\n");
    write("lib/base/tests/BTest.cpp", "#include \"lib/base/tests/Fixture.h\"\n#include \"lib/testsupport/Own.h\"\n");
    const auto findings = check();
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(describe(findings),
              "lib/testsupport/Shared.h:2: testsupport may not use a folder's tests (lib/base/tests/Fixture.h)\n");
}

TEST(ArchCheckTable, NamespaceRowsNameALayer) {
    EXPECT_EQ(parseLayerTable(kMap).namespaces.size(), 1u);
    // The string ends with a blank line, which closes the layer table before a namespace table is
    // appended to it.
    const std::string layers = "| Layer | Folders | Targets | May use |\n|---|---|---|---|\n| a | x | | |\n\n";
    // The backticks around the cell are stripped, so the stored name can be compared with source
    // text directly.
    EXPECT_EQ(parseLayerTable(layers + "| Namespace | Layer |\n|---|---|\n| `x::y` | a |\n").namespaces[0].name, "x::y");
    EXPECT_THROW(parseLayerTable(layers + "| Namespace | Layer |\n|---|---|\n| `x::y` | nowhere |\n"),
                 std::runtime_error);
}

// Shared fixtures of some layers: a support layer per level, the upper one
// building on the lower one.
const char* const kSupportMap = R"(| Layer | Folders | Targets | May use |
|---|---|---|---|
| base | `lib/base` | `base_lib` | |
| upper | `lib/upper` | `upper_lib` | base |
| top | `lib/top` | `top_lib` | upper, base |
| testsupport | `lib/testsupport` | | base |
| low-testsupport | `lib/support/low` | `low_support` | base, testsupport |
| upper-testsupport | `lib/support` | `upper_support` | low-testsupport, upper, base, testsupport |
)";

TEST_F(ArchCheckTree, TestsUseASupportLayerOnlyWhenEverythingItUsesIsWithinTheirReach) {
    write("lib/base/B.h", "#pragma once\n");
    write("lib/upper/U.h", "#pragma once\n");
    write("lib/upper/tests/Fixture.h", "#pragma once\n");
    write("lib/support/low/Low.h", "#pragma once\n#include \"lib/base/B.h\"\n#include \"lib/upper/U.h\"\n");
    write("lib/support/Upper.h", "#pragma once\n#include \"lib/support/low/Low.h\"\n#include \"lib/upper/U.h\"\n"
                                 "#include \"lib/upper/tests/Fixture.h\"\n");
    // Allowed: the upper and top tests reach everything the upper support
    // uses; the base tests reach the low support.
    write("lib/upper/tests/UTest.cpp", "#include \"lib/support/Upper.h\"\n#include \"lib/support/low/Low.h\"\n");
    write("lib/top/tests/TTest.cpp", "#include \"lib/support/Upper.h\"\n");
    write("lib/base/tests/BTest.cpp", "#include \"lib/support/low/Low.h\"\n#include \"lib/support/Upper.h\"\n");
    // Product code uses no test support, not even of its own reach.
    write("lib/upper/U.cpp", "#include \"lib/upper/U.h\"\n#include \"lib/support/Upper.h\"\n");
    // Both targets link upper_support from the same CMake file, and only the library is reported.
    // Whether the test allowance applies is decided by the kind of target, not by the folder of
    // the CMake file.
    write("lib/upper/CMakeLists.txt", "calvix_library(upper_lib SOURCES U.cpp DEPS base_lib upper_support)\n"
                                      "calvix_tests(upper_tests SOURCES tests/UTest.cpp DEPS upper_lib upper_support)\n");
    write("lib/base/CMakeLists.txt", "calvix_tests(base_tests SOURCES tests/BTest.cpp\n  DEPS low_support upper_support)\n");
    const auto findings = checkTree(m_dir, parseLayerTable(kSupportMap));
    const std::string text = describe(findings);
    for (const char* expected : {
             "lib/base/tests/BTest.cpp:2: base may not use upper-testsupport (lib/support/Upper.h)",
             "lib/upper/U.cpp:2: upper may not use upper-testsupport (lib/support/Upper.h)",
             "lib/upper/CMakeLists.txt:1: upper may not link upper-testsupport (upper_support)",
             "lib/base/CMakeLists.txt:2: base may not link upper-testsupport (upper_support)",
             // The support's own code keeps to its row, and to no folder's tests.
             "lib/support/low/Low.h:3: low-testsupport may not use upper (lib/upper/U.h)",
             "lib/support/Upper.h:4: upper-testsupport may not use a folder's tests (lib/upper/tests/Fixture.h)",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(findings.size(), 6u) << text;

    const LayerMap map = parseLayerTable(kSupportMap);
    // find() returns null for an unknown name, so dereferencing it relies on the row being in the
    // table. The reference points into map and is valid only while map lives.
    const Layer& upperSupport = *map.find("upper-testsupport");
    EXPECT_TRUE(map.allows(*map.find("top"), upperSupport, true));
    EXPECT_FALSE(map.allows(*map.find("top"), upperSupport, false));
    // The upper support uses upper, which base does not reach, so base tests are refused. The low
    // support in the last line needs only base and testsupport, and base tests have both.
    EXPECT_FALSE(map.allows(*map.find("base"), upperSupport, true));
    EXPECT_TRUE(map.allows(*map.find("base"), *map.find("low-testsupport"), true));
}

TEST_F(ArchCheckTree, TestsNeitherIncludeNorCompileAnotherFoldersTests) {
    // The CMake file makes lib/base a program of its own. Since upper may use base, none of the
    // edges below breaks the layer table; they are found only by the rule on foreign tests.
    write("lib/base/CMakeLists.txt", "calvix_library(base_lib SOURCES B.cpp)\n");
    write("lib/base/tests/Fixture.h", "#pragma once\n");
    write("lib/upper/tests/Own.h", "#pragma once\n");
    // The third line climbs from lib/upper/tests to lib and so reaches the same fixture as the
    // second. Each message quotes the path as it was written, not as it was resolved.
    write("lib/upper/tests/UTest.cpp", "#include \"lib/upper/tests/Own.h\"\n#include \"lib/base/tests/Fixture.h\"\n"
                                       "#include \"../../base/tests/Fixture.h\"\n");
    // A sub-folder without a CMake file is part of the folder's program; one
    // with its own is another program.
    write("lib/upper/part/tests/PTest.cpp", "#include \"lib/upper/tests/Own.h\"\n");
    write("lib/upper/sub/tests/STest.cpp", "#include \"lib/upper/tests/Own.h\"\n");
    write("lib/upper/sub/CMakeLists.txt", "calvix_tests(sub_tests SOURCES tests/STest.cpp DEPS upper_lib)\n");
    write("lib/upper/CMakeLists.txt",
          "calvix_tests(upper_tests SOURCES tests/UTest.cpp\n  ${CMAKE_CURRENT_SOURCE_DIR}/tests/Extra.cpp\n"
          "  ../base/tests/Shared.cpp part/tests/PTest.cpp\n  DEPS upper_lib)\n"
          "target_sources(upper_tests PRIVATE sub/tests/STest.cpp ${CMAKE_SOURCE_DIR}/lib/base/tests/More.cpp)\n");
    const auto findings = check();
    const std::string text = describe(findings);
    for (const char* expected : {
             "lib/upper/tests/UTest.cpp:2: a test may not use another folder's tests (lib/base/tests/Fixture.h)",
             "lib/upper/tests/UTest.cpp:3: a test may not use another folder's tests (../../base/tests/Fixture.h)",
             "lib/upper/sub/tests/STest.cpp:1: a test may not use another folder's tests (lib/upper/tests/Own.h)",
             "lib/upper/CMakeLists.txt:3: target upper_tests compiles another folder's test source "
             "(../base/tests/Shared.cpp)",
             "lib/upper/CMakeLists.txt:5: target upper_tests compiles another folder's test source "
             "(sub/tests/STest.cpp)",
             "lib/upper/CMakeLists.txt:5: target upper_tests compiles another folder's test source "
             "(${CMAKE_SOURCE_DIR}/lib/base/tests/More.cpp)",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(findings.size(), 6u) << text;
}

// Rows list their direct uses only; the guard follows them down.
const char* const kChainMap = R"(| Layer | Folders | Targets | May use |
|---|---|---|---|
| base | `lib/base` | `base_lib` | |
| side | `lib/side` | `side_lib` | base |
| mid | `lib/mid` | `mid_lib` | base |
| top | `lib/top` | `top_lib` | mid |
| testsupport | `lib/testsupport` | | base |
| mid-testsupport | `lib/support` | `mid_support` | mid, testsupport |
)";

TEST(ArchCheckTable, ARowReachesWhatItsDirectUsesReach) {
    const LayerMap map = parseLayerTable(kChainMap);
    const Layer& top = *map.find("top");
    EXPECT_EQ(top.mayUse, std::set<std::string>{"mid"});
    // The closure leaves out top itself, and mayUse keeps the row as it was written, so the direct
    // and the derived uses stay distinguishable.
    EXPECT_EQ(top.reach, (std::set<std::string>{"mid", "base"}));
    EXPECT_TRUE(map.allows(top, *map.find("base"), false));
    EXPECT_FALSE(map.allows(top, *map.find("side"), false));
    EXPECT_FALSE(map.allows(*map.find("base"), top, false));
    EXPECT_FALSE(map.allows(*map.find("mid"), top, false));
    // A support layer listed by its direct uses serves the tests above them.
    EXPECT_TRUE(map.allows(top, *map.find("mid-testsupport"), true));
    // The support layer uses mid, and side reaches only base, so its tests may not use it. The top
    // tests pass because they reach mid and base and, being tests, may use testsupport.
    EXPECT_FALSE(map.allows(*map.find("side"), *map.find("mid-testsupport"), true));
}

TEST_F(ArchCheckTree, EdgesWithinTheClosurePassAndEdgesOutsideItAreNamed) {
    write("lib/base/B.h", "#pragma once\n");
    write("lib/side/S.h", "#pragma once\n");
    write("lib/mid/M.h", "#pragma once\n#include \"lib/base/B.h\"\n");
    // top lists only mid, yet reaches base through it; side it never reaches.
    write("lib/top/T.cpp", "#include \"lib/mid/M.h\"\n#include \"lib/base/B.h\"\n#include \"lib/side/S.h\"\n");
    // A test gets the support layers on top of its layer's reach, but nothing else: lib/side stays
    // closed to it just as it is to T.cpp.
    write("lib/top/tests/TTest.cpp", "#include \"lib/base/B.h\"\n#include \"lib/support/Mid.h\"\n"
                                     "#include \"lib/side/S.h\"\n");
    write("lib/support/Mid.h", "#pragma once\n#include \"lib/mid/M.h\"\n#include \"lib/base/B.h\"\n");
    write("lib/top/CMakeLists.txt", "calvix_library(top_lib SOURCES T.cpp DEPS mid_lib base_lib side_lib)\n"
                                    "calvix_tests(top_tests SOURCES tests/TTest.cpp DEPS top_lib base_lib mid_support)\n");
    // Below the top nothing reaches up, however short the way.
    write("lib/base/B.cpp", "#include \"lib/mid/M.h\"\n");
    write("lib/mid/CMakeLists.txt", "calvix_library(mid_lib SOURCES M.cpp DEPS top_lib)\n");
    const auto findings = checkTree(m_dir, parseLayerTable(kChainMap));
    const std::string text = describe(findings);
    for (const char* expected : {
             "lib/top/T.cpp:3: top may not use side (lib/side/S.h)",
             "lib/top/tests/TTest.cpp:3: top may not use side (lib/side/S.h)",
             "lib/top/CMakeLists.txt:1: top may not link side (side_lib)",
             "lib/base/B.cpp:1: base may not use mid (lib/mid/M.h)",
             "lib/mid/CMakeLists.txt:1: mid may not link top (top_lib)",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(findings.size(), 5u) << text;
}

TEST(ArchCheckTable, ACircleOfUsesIsRefusedByItsLayers) {
    const std::string head = "| Layer | Folders | Targets | May use |\n|---|---|---|---|\n";
    // The first case adds d, which leads into the circle without being part of it, and the last
    // has b also using the harmless a. Neither may appear in the path, which starts and ends with
    // the same layer; a layer that uses itself is the shortest circle.
    const std::pair<const char*, const char*> cases[] = {
        {"| a | x | | c |\n| b | y | | a |\n| c | z | | b |\n| d | w | | c |\n", "a -> c -> b -> a"},
        {"| a | x | | a |\n", "a -> a"},
        {"| a | x | | |\n| b | y | | a, c |\n| c | z | | b |\n", "b -> c -> b"},
    };
    for (const auto& [rows, circle] : cases) {
        try {
            parseLayerTable(head + rows);
            // Reached only when nothing was thrown. Without it, a parser that accepted the circle
            // would pass this test unnoticed.
            ADD_FAILURE() << "accepted: " << rows;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("in a circle: ") + circle), std::string::npos)
                << e.what();
        }
    }
    // A diamond is no circle.
    EXPECT_NO_THROW(parseLayerTable(head + "| a | x | | |\n| b | y | | a |\n| c | z | | a |\n| d | w | | b, c |\n"));
}
