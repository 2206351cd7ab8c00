// The comparison view in layouts, under Xvfb: a panel written and read back
// (its options, columns, source file or profile file, and both sides'
// profile selections, compared again against the session's calibration),
// a layout whose source file moved, profile names the definition lacks,
// and the view restored as a tab of the document area from a written
// layout.
#include "app/gui/conversion/ComparePanel.h"

#include "app/base/scripting/ScriptTrust.h"
#include "app/base/session/Session.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/ViewArchive.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/ProfileSpace.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::ComparePanel;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<vorncom::Vyn>;
// The region starts here and the options take one byte each from here: Idle at 0x1000, Limiter at
// 0x1001, Launch at 0x1002.
constexpr uint32_t kBase = 0x1000;

String S(const std::string& utf8) { return String::FromUTF8(utf8.c_str()); }

// "RX36" 1.00: the profiles "Economy" and "Race"; the options "Idle"
// (Economy), "Limiter" (Race) and "Launch" (no profile) at 0x1000-0x1002.
VynPtr makeDefinition() {
    // Each call builds a separate object with the same identity. Sides uses two, so that the
    // source and the session match by name and version without sharing a definition, and a test
    // can tell which side a restored selection belongs to.
    VynPtr vyn(new vorncom::Vyn());
    vyn->setName(String(L"RX36"));
    vyn->setVersion(String(L"1.00"));
    vyn->regions().append(new vorncom::Region(vyn.get(), 64, vorncom::EcuDataRef{kBase, 1, 0},
                                              vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    vyn->profiles().append(new vorncom::Profile(vyn.get(), String(L"Economy")));
    vyn->profiles().append(new vorncom::Profile(vyn.get(), String(L"Race")));
    // The numbers are positions in the profile list above: 0 is Economy, 1 is Race. An option with
    // an empty list is picked by -1 in a panel's selection.
    const std::vector<std::pair<const wchar_t*, std::vector<int32_t>>> options = {
        {L"Idle", {0}}, {L"Limiter", {1}}, {L"Launch", {}}};
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* option =
            new vorncom::Option(vyn.get(), String(options[i].first), vorncom::EcuDataRef{kBase + uint32_t(i), 1, 0});
        option->profileList() = options[i].second;
        vyn->options().append(option);
    }
    vorncom::setDefinitionIdentity(vyn.get(),
                                   vorncom::EcuIdentity::fromNameAndVersion(String(L"RX36"), String(L"1.00")));
    return vyn;
}

// A source file whose three options all differ from the session's zeros,
// the session's ECU over a definition of its own and the page hooks that
// answer that session.
struct Sides {
    Sides() : sourceDefinition(makeDefinition()), currentDefinition(makeDefinition()), ecu(new vorncom::Ecu()) {
        // A calibration file is loaded through this hook, which supplies its definition by
        // identity. Any other identity gets null. The lambda captures `this`, so the destructor
        // has to clear it.
        vorncom::setVynOpener([this](const vorncom::EcuIdentity& identity) -> VynPtr {
            return vorncom::definitionIdentity(sourceDefinition.get()).matches(identity) ? sourceDefinition : VynPtr();
        });
        vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration =
            vorncom::Calibration::create(sourceDefinition.get());
        // The calibration is attached to the definition just while the file is written and is
        // detached below, so that the source the tests use is one loaded from the file.
        sourceDefinition->setCalibration(calibration.get());
        // One byte per option: Idle 7, Limiter 8, Launch 9. Later expectations are worked out from
        // these.
        const uint8_t values[3] = {7, 8, 9};
        calibration->writeWithState(vorncom::EcuDataRef{kBase, 3, 0}, values, nullptr, 1);
        sourcePath = S(folder.file("source.ZolTune"));
        EXPECT_EQ(calibration->save(sourcePath), vorncom::kCalibrationOk);
        sourceDefinition->setCalibration(nullptr);

        ecu->setVyn(currentDefinition.get());
        ecu->newCalibration();
        session = std::make_unique<Session>(ecu.get(), nullptr, Session::kPrivate);
        vorn::WorkPageHooks hooks;
        // A panel made by reading a layout is handed no session by the test, so this is where it
        // can learn of one.
        hooks.currentSession = [this] { return session.get(); };
        vorn::setWorkPageHooks(hooks);
    }
    // The hooks go first, as both lambdas refer to this object and would outlive it otherwise.
    ~Sides() {
        vorn::setWorkPageHooks(vorn::WorkPageHooks());
        vorncom::setVynOpener({});
        sourceDefinition->setCalibration(nullptr);
    }
    // Loading from the file gives the source a file name, which is what a panel writes into the
    // layout. The result is null when loading fails, so callers check it; the messages are
    // dropped.
    vorn::RefCountedGuardedPtr<vorncom::ICalibration> loadSource() const {
        vorncom::CalibrationMessages messages;
        return vorn::RefCountedGuardedPtr<vorncom::ICalibration>(
            vorncom::Calibration::loadFile(sourcePath, messages).get());
    }
    // A profile file of the source definition naming "Race", with the same
    // three values.
    String writeProfileFile() const {
        const std::string path = folder.file("source.prof");
        Corvane5::Session file;
        Corvane5::Item root = file.root();
        // The identity is the source definition's, written both as a plain name and as JSON, so
        // the file refers to the definition the hook above can supply.
        const vorncom::EcuIdentity identity = vorncom::definitionIdentity(sourceDefinition.get());
        EXPECT_EQ(root.setUtf8(1002, identity.name()), 0);
        EXPECT_EQ(root.setUtf8(1135, identity.toJson()), 0);
        Corvane5::Item notes = root.appendChild(208).appendChild(138);
        EXPECT_EQ(notes.appendChild(208).setUtf8(1002, "Race"), 0);
        // The same bytes as in the calibration file, in the same order, so both kinds of source
        // give the same three differences.
        EXPECT_EQ(root.appendChild(146).appendChild(135).setData(std::vector<uint8_t>{7, 8, 9}), 0);
        EXPECT_EQ(file.save(S(path)), 0);
        return S(path);
    }

    // Members are destroyed from the last to the first: the session goes before the ECU it was
    // given as a plain pointer, and the script engine goes after all of them.
    scripting_test::TestScriptEngine engine;
    vorn::testing_support::TempFolder folder{"compare-layout"};
    VynPtr sourceDefinition;
    VynPtr currentDefinition;
    vorn::RefCountedGuardedPtr<vorncom::Ecu> ecu;
    std::unique_ptr<Session> session;
    String sourcePath;
};

// Called before the test's frame and Sides end, so that no panel outlives the ECU and the hooks it
// uses. It also leaves the next read with no earlier panel around.
void destroyPanels() {
    for (ComparePanel* panel : ComparePanel::panels()) {
        vorn::GuardedPtr<ComparePanel> alive(panel);
        if (alive) vorn::testing_support::destroyAndWait(panel);
    }
}

struct Written {
    std::string xml;
};

// The panel as a layout writes a view window.
Written writeView(ComparePanel* panel) {
    vorn::ArchiveXmlDoc doc(vorn::Archive::Save);
    {
        // The element is closed when this object ends, so the block must end before the text is
        // taken from the document.
        vorn::ArchiveElement window(doc, L"window");
        // serialize() takes the pointer by reference, because the same call fills it in when
        // loading; hence a variable and not the argument itself.
        wxWindow* w = panel;
        vorn::ViewArchive::serialize(doc, w, panel->GetParent());
    }
    Written out;
    doc.toUtf8(out.xml);
    return out;
}

// `panel` stays null when the text gave no comparison view. The parent frame owns the panel, so
// the caller destroys it by way of its window and not through this struct.
struct Read {
    ComparePanel* panel = nullptr;
    std::vector<std::string> warnings;
};

// A new view made from the text by its registered class name, under parent.
Read readView(const std::string& xml, wxWindow* parent) {
    vorn::ArchiveXmlDoc doc(vorn::Archive::Load);
    doc.fromUtf8(xml);
    Read out;
    // Connected before anything is read, as warnings are sent while the view is being restored and
    // would be lost to a later listener.
    vorn::SignalConnection heard =
        doc.warnings().connect([&](const String& text) { out.warnings.push_back(vorn::toUtf8(text)); });
    EXPECT_TRUE(doc.openChild(L"window"));
    wxWindow* window = nullptr;
    vorn::ViewArchive::serialize(doc, window, parent);
    out.panel = dynamic_cast<ComparePanel*>(window);
    EXPECT_NE(out.panel, nullptr) << "the class name makes a comparison view";
    if (out.panel) {
        // The restored panel has no place in its new parent yet; the sizer makes it fill the
        // frame.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(out.panel, 1, wxEXPAND);
        parent->SetSizer(sizer);
        parent->Layout();
    }
    return out;
}

// The names of the differing options, as the single list holds them.
std::vector<std::string> differingOptions(const ComparePanel& panel) {
    std::vector<std::string> out;
    // Models of other kinds are passed over. The names come in the order of the list, and the
    // tests compare that order too.
    for (const auto& model : panel.sources().items)
        if (auto* single = dynamic_cast<vorncom::SingleDifferencesModel*>(model.get()))
            for (const auto& pair : single->pairs()) out.push_back(vorn::toUtf8(pair.second->name()));
    return out;
}

// The comparison runs from the event loop, after the call that asked for it has returned, so the
// loop must turn before results are read. At least one is asked for, not exactly one, since
// changing options may bring on another.
bool comparedOnce(ComparePanel* panel) {
    return runLoopUntil([&] { return panel->comparisons() >= 1; }, 5s);
}

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: an empty string is found everywhere and the loop would
// not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TEST(ComparePanelArchive, APanelReadBackKeepsItsOptionsColumnsSourceAndProfilesAndComparesWithinThem) {
    Sides sides;
    vorn::testing_support::TestFrame top{"written", wxSize(900, 600)};
    auto* panel = new ComparePanel(top.frame);
    panel->setSession(sides.session.get());
    const vorn::RefCountedGuardedPtr<vorncom::ICalibration> source = sides.loadSource();
    ASSERT_TRUE(source);
    // Race and the items of no profile, on both sides.
    panel->setComparison(source.get(), sides.ecu.get(), {nullptr, {1, -1}}, {nullptr, {1, -1}});
    // The values are mixed on purpose, some on and some off, so that one option read into
    // another's place would show.
    panel->autoCloseBox()->SetValue(false);
    panel->setAutoRefresh(false);
    panel->setConvertRaw(true);
    panel->setSnapNearest(false);
    panel->setDisplayUserScaled(true);
    // One column with a script of its own and one that is named with an empty script; both must
    // come back exactly as given.
    const std::vector<vorncom::ColumnScriptEntry> columns = {
        {String(L"Twice"), String(L"{custom}"), String(L"src.real * 2")},
        {String(L"Difference"), String(L"Difference"), String()}};
    panel->context().setColumns(columns);
    ASSERT_TRUE(comparedOnce(panel));
    EXPECT_EQ(differingOptions(*panel), (std::vector<std::string>{"Limiter", "Launch"})) << "Idle is an Economy item";
    const Written written = writeView(panel);
    EXPECT_NE(written.xml.find("cal=\"" + vorn::toUtf8(sides.sourcePath) + "\""), std::string::npos) << written.xml;
    // The first panel is gone before the text is read, so nothing of it can help the restored one.
    vorn::testing_support::destroyAndWait(panel);

    vorn::testing_support::TestFrame other{"read", wxSize(900, 600)};
    const Read read = readView(written.xml, other.frame);
    ComparePanel* restored = read.panel;
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    ASSERT_NE(restored->source(), nullptr);
    EXPECT_EQ(restored->source()->fileName(), sides.sourcePath);
    // The cast is needed because destination() returns the calibration interface, whose address
    // within the ECU object need not be the object's own.
    EXPECT_EQ(restored->destination(), static_cast<vorncom::ICalibration*>(sides.ecu.get()))
        << "the destination is the session's calibration";
    EXPECT_EQ(restored->sourceProfiles().profiles, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(restored->sourceProfiles().definition, restored->source()->vyn());
    EXPECT_EQ(restored->destinationProfiles().profiles, (std::vector<int32_t>{1, -1}));
    // The session's definition and not the source's, although the two have equal names and
    // profiles.
    EXPECT_EQ(restored->destinationProfiles().definition, sides.currentDefinition.get());
    EXPECT_FALSE(restored->autoCloseBox()->GetValue());
    EXPECT_FALSE(restored->autoRefresh());
    EXPECT_TRUE(restored->refreshButton()->IsEnabled()) << "Auto Refresh off enables Refresh";
    EXPECT_TRUE(restored->convertRaw());
    EXPECT_TRUE(restored->rawBox()->GetValue());
    EXPECT_FALSE(restored->snapNearest());
    EXPECT_TRUE(restored->aliasWarnings());
    EXPECT_TRUE(restored->displayUserScaled());
    EXPECT_FALSE(restored->compareUserScaled());
    // Showing user scaling is on and comparing by it is off, and one box stands for both, so it is
    // in its third state.
    EXPECT_EQ(restored->userScalarsBox()->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_EQ(restored->context().columns(), columns);

    ASSERT_TRUE(comparedOnce(restored));
    EXPECT_EQ(restored->titleLabel()->GetLabel(),
              wxString("Comparing source.ZolTune with ") + wxString(sides.ecu->fileName()));
    EXPECT_EQ(differingOptions(*restored), (std::vector<std::string>{"Limiter", "Launch"}));
    ASSERT_EQ(restored->sources().count(), 1);
    const vorncom::DifferencesModel& options = *restored->sources().items[0];
    // Three fixed columns and the two from the context make five, so index 3 is "Twice" and index
    // 4 "Difference".
    ASSERT_EQ(options.columnCount(vorn::rootIndex()), 5);
    EXPECT_EQ(options.columnHeaderText(3, vorn::rootIndex()), String(L"Twice"));
    // Row 0 is Limiter, as Idle was left out by the profiles: 8 * 2 = 16.
    EXPECT_EQ(options.cellText(0, 3), String(L"16")) << "the column read back runs: Limiter's 8 twice";
    destroyPanels();
}

TEST(ComparePanelArchive, AProfileFileSourceIsWrittenAsItsProfilePathAndReadBackAsAProfileSpace) {
    Sides sides;
    const String path = sides.writeProfileFile();
    vorn::RefCountedGuardedPtr<vorncom::ProfileSpace> space(new vorncom::ProfileSpace());
    ASSERT_TRUE(space->open(path));
    vorn::testing_support::TestFrame top{"written", wxSize(900, 600)};
    auto* panel = new ComparePanel(top.frame);
    // No profile selections are given this time, so Idle is expected among the differences as
    // well.
    panel->setComparison(space.get(), sides.ecu.get());
    const Written written = writeView(panel);
    EXPECT_NE(written.xml.find("profile=\"" + vorn::toUtf8(path) + "\""), std::string::npos) << written.xml;
    // The two attributes exclude each other: a source written under both would leave the reader to
    // choose.
    EXPECT_EQ(written.xml.find("cal="), std::string::npos) << written.xml;
    vorn::testing_support::destroyAndWait(panel);

    vorn::testing_support::TestFrame other{"read", wxSize(900, 600)};
    const Read read = readView(written.xml, other.frame);
    ASSERT_NE(read.panel, nullptr);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    // The type matters and not just the path: the source must again be a profile space, not a
    // calibration loaded from the file.
    auto* restored = dynamic_cast<vorncom::ProfileSpace*>(read.panel->source());
    ASSERT_NE(restored, nullptr) << "a profile space again";
    EXPECT_EQ(restored->fileName(), path);
    ASSERT_TRUE(comparedOnce(read.panel));
    EXPECT_EQ(differingOptions(*read.panel), (std::vector<std::string>{"Idle", "Limiter", "Launch"}));
    destroyPanels();
}

TEST(ComparePanelArchive, AMovedSourceWarnsAndLeavesThePanelInvalidAndMissingProfilesAreDropped) {
    Sides sides;
    vorn::testing_support::TestFrame top{"written", wxSize(900, 600)};
    auto* panel = new ComparePanel(top.frame);
    const vorn::RefCountedGuardedPtr<vorncom::ICalibration> source = sides.loadSource();
    ASSERT_TRUE(source);
    panel->setComparison(source.get(), sides.ecu.get(), {nullptr, {1, -1}}, {nullptr, {1, -1}});
    Written written = writeView(panel);
    vorn::testing_support::destroyAndWait(panel);
    // Profiles are written by name and not by number, with __GLOBAL_PROFILE__ standing for -1.
    // This is why a name the definition lacks can be noticed on reading.
    const std::string names = "names=\"Race;__GLOBAL_PROFILE__\"";
    ASSERT_NE(written.xml.find(names), std::string::npos) << written.xml;

    // Another definition's profile on both sides: dropped with a warning
    // each, and the comparison keeps to the rest.
    std::string unknown = written.xml;
    // Both sides wrote the same list, so the replacement puts "Track" into each, and two equal
    // warnings are expected below.
    replaceAll(unknown, names, "names=\"Race;Track;__GLOBAL_PROFILE__\"");
    {
        vorn::testing_support::TestFrame other{"read", wxSize(900, 600)};
        const Read read = readView(unknown, other.frame);
        ASSERT_NE(read.panel, nullptr);
        EXPECT_EQ(read.warnings,
                  (std::vector<std::string>{"Missing profile: \"Track\"", "Missing profile: \"Track\""}));
        // "Track" stood between the two known names, so dropping it must not shift or cut off what
        // follows.
        EXPECT_EQ(read.panel->sourceProfiles().profiles, (std::vector<int32_t>{1, -1}));
        EXPECT_EQ(read.panel->destinationProfiles().profiles, (std::vector<int32_t>{1, -1}));
        ASSERT_TRUE(comparedOnce(read.panel));
        EXPECT_EQ(differingOptions(*read.panel), (std::vector<std::string>{"Limiter", "Launch"}));
        destroyPanels();
    }

    // The text still holds the old path. The file exists under another name, and the panel is
    // expected to warn rather than search for it.
    std::filesystem::rename(sides.folder.file("source.ZolTune"), sides.folder.file("moved.ZolTune"));
    vorn::testing_support::TestFrame other{"read", wxSize(900, 600)};
    const Read read = readView(written.xml, other.frame);
    ASSERT_NE(read.panel, nullptr);
    EXPECT_EQ(read.warnings,
              (std::vector<std::string>{"Comparison Panel: Source file not found: " + vorn::toUtf8(sides.sourcePath)}));
    EXPECT_EQ(read.panel->source(), nullptr);
    EXPECT_EQ(read.panel->destination(), static_cast<vorncom::ICalibration*>(sides.ecu.get()));
    EXPECT_EQ(read.panel->titleLabel()->GetLabel(), wxString("Invalid source or destination"));
    // Shows that something does not happen: a comparison queued while reading would run ahead of
    // this later call, so once the flag is set the count can be trusted to stay 0.
    bool later = false;
    read.panel->CallAfter([&] { later = true; });
    ASSERT_TRUE(runLoopUntil([&] { return later; }, 30s));
    EXPECT_EQ(read.panel->comparisons(), 0) << "nothing to compare";
    destroyPanels();
}

// The view in the program's own layout path: a comparison tab of the
// document area written with the tabs and read back as a tab.
TEST(ComparePanelArchive, AComparisonTabComesBackWithTheLayout) {
    Sides sides;
    // A plain frame, as the document area has to fill it like a main window. The test destroys it
    // in the last line, and the tabs with it.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(40, 40), wxSize(900, 640));
    auto* documents = new vorn::MainDocumentPanel(frame);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(documents, 1, wxEXPAND);
    frame->SetSizer(fill);
    documents->setSession(sides.session.get());
    frame->Show();
    frame->Layout();
    const vorn::RefCountedGuardedPtr<vorncom::ICalibration> source = sides.loadSource();
    // The destination comes first here, whereas setComparison() takes the source first.
    ComparePanel* opened = ComparePanel::openComparison(sides.ecu.get(), source.get(), String(L"Comparison"));
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(comparedOnce(opened));
    // Changed after opening, so the checks after reading are on values the layout carried.
    opened->setAutoRefresh(false);
    opened->context().setColumns({{String(L"Twice"), String(L"{custom}"), String(L"src.real * 2")}});

    vorn::ArchiveXmlDoc out(vorn::Archive::Save);
    {
        vorn::ArchiveElement layout(out, L"layout");
        documents->writeTabs(out);
    }
    std::string xml;
    out.toUtf8(xml);
    EXPECT_NE(xml.find("class=\"ComparePanel\""), std::string::npos) << xml;
    documents->clearTabs();
    // Wait until the old tab's panel is really gone; otherwise the later checks might run beside
    // the view that was written.
    ASSERT_TRUE(runLoopUntil([] { return ComparePanel::panels().empty(); }, 30s));

    // Read as the program reads a layout file, one whose scripts the user
    // declines: the column read back keeps its text and never runs.
    sides.folder.put("shared.ZolLayout", xml);
    // The document is parsed from the text in memory. The path serves to tell the script gate
    // which file the scripts come from.
    const String layoutPath = S(sides.folder.file("shared.ZolLayout"));
    vorn::Settings answers;
    int asked = 0;
    // The callback stands in for the user's answer: it refuses and counts how often it was asked.
    jscript::ScriptTrust gate(answers, {}, [&](const String&) {
        ++asked;
        return false;
    });
    jscript::setScriptTrust(&gate);
    vorn::ArchiveXmlDoc in(vorn::Archive::Load);
    in.fromUtf8(xml);
    std::vector<std::string> warnings;
    vorn::SignalConnection heard =
        in.warnings().connect([&](const String& text) { warnings.push_back(vorn::toUtf8(text)); });
    ASSERT_TRUE(in.openChild(L"layout"));
    {
        // The scope covers just the reading of the tabs, so the column's script is tied to the
        // layout file at the moment it is restored.
        jscript::ScriptDocumentScope reading(layoutPath);
        documents->readTabs(in);
    }
    // The gate is a local object, so the global pointer to it is cleared before it ends. The
    // column must stay refused afterwards, as the comparison below runs with no gate set.
    jscript::setScriptTrust(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(documents->tabCount(), 1);
    EXPECT_EQ(documents->tabTitle(documents->tabAt(0)), String(L"Comparison"));
    auto* restored = dynamic_cast<ComparePanel*>(documents->tabAt(0).window());
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(comparedOnce(restored));
    EXPECT_FALSE(restored->autoRefresh());
    EXPECT_EQ(restored->source()->fileName(), sides.sourcePath);
    EXPECT_EQ(differingOptions(*restored), (std::vector<std::string>{"Idle", "Limiter", "Launch"}));
    ASSERT_EQ(restored->context().columns().size(), 1u);
    EXPECT_EQ(restored->context().columns()[0].script, String(L"src.real * 2")) << "kept for saving";
    ASSERT_EQ(restored->sources().count(), 1);
    // Row 0 is Idle, where the script would have given 7 * 2 = 14. The refused column shows this
    // text instead, while the comparison itself still finds all three options.
    EXPECT_EQ(restored->sources().items[0]->cellText(0, 3), String(L"Compile Error"));
    vorn::testing_support::destroyAndWait(frame);
}
