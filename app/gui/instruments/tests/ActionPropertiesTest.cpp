// The icon, action and wizard property kinds: the texts an action id
// derives from the command table and the wizards, the action combo's list
// and typing, the wizard picker following its property, and the icon's
// text form and layout round trip.

#include "app/gui/instruments/ActionProperties.h"
#include "app/gui/instruments/ViewCatalogues.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/popup/GridPicker.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

String S(const wchar_t* text) { return String(text); }

// A picture whose source carries a name and nothing else.
class NamedSource : public gw::IconSource {
public:
    explicit NamedSource(String name) : m_name(std::move(name)) {}
    wxBitmap createBitmap(int) override { return wxBitmap(4, 4, 32); }
    String name() const override { return m_name; }
    wxBitmap scaledInside(const wxSize&) override { return wxBitmap(4, 4, 32); }
    bool equals(const gw::IconSource& other) const override {
        const NamedSource* same = gw::sameKind(*this, other);
        // Compares by name, so two separately made sources with one name are equal; a null from
        // sameKind counts as different.
        return same && same->m_name == m_name;
    }

private:
    String m_name;
};

gw::Icon named(const wchar_t* name) { return gw::Icon(std::make_shared<NamedSource>(S(name))); }

// A command table and a wizard tree of a few rows.
struct Catalogues : ActionCatalogue, UserWizardCatalogue {
    // A map, so ids come out in key order: "actions/about" before "actions/connect", although
    // connect is inserted first.
    std::map<std::string, CatalogueEntry> actions;
    // Keeps insertion order, deliberately not alphabetical here: zeta is row 0 and Alpha row 1.
    std::vector<std::pair<std::string, CatalogueEntry>> wizards;
    vorn::StandardItemModel tree;

    Catalogues() {
        actions["actions/connect"] = {S(L"Connect"), S(L"F5"), S(L"Connects to the ECU."), named(L"connect.png")};
        actions["actions/about"] = {S(L"About"), String(), S(L"Shows the program's version."), gw::Icon()};
        wizards = {{"zeta", {S(L"Zeta Set-up"), String(), S(L"Sets up the zeta."), named(L"zeta.png")}},
                   {"Alpha", {S(L"Alpha Check"), String(), S(L"Checks alpha."), gw::Icon()}}};
        // Fills the tree in the vector's order, so tree row i is wizards[i]. indexOf and idAt
        // translate between ids and rows on that basis alone; a change to one container has to be
        // made in the other.
        for (const auto& w : wizards)
            tree.insert(tree.rowCount(vorn::rootIndex()),
                        vorn::StandardModelItemPtr(new vorn::StandardModelItem(w.second.label, 7)));
        // Constructing the fixture is what installs it, so a test controls when the catalogues
        // exist by where it declares the object. Only one may live at a time: a second would
        // replace the first, and its destructor would empty both slots.
        setActionCatalogue(this);
        setUserWizardCatalogue(this);
    }
    ~Catalogues() override {
        // The slots hold bare pointers, so they must be emptied before this object goes, or later
        // tests would look ids up in a dead one.
        setActionCatalogue(nullptr);
        setUserWizardCatalogue(nullptr);
    }

    std::vector<std::string> actionIds() const override {
        std::vector<std::string> ids;
        for (const auto& a : actions) ids.push_back(a.first);
        return ids;
    }
    bool findAction(const std::string& id, CatalogueEntry& out) const override {
        const auto found = actions.find(id);
        if (found == actions.end()) return false;
        out = found->second;
        return true;
    }
    vorn::Model* model() override { return &tree; }
    std::vector<std::string> topLevelIds() const override {
        std::vector<std::string> ids;
        for (const auto& w : wizards) ids.push_back(w.first);
        return ids;
    }
    bool findWizard(const std::string& id, CatalogueEntry& out) const override {
        for (const auto& w : wizards)
            if (w.first == id) {
                out = w.second;
                return true;
            }
        return false;
    }
    vorn::ModelIndex indexOf(const std::string& id) const override {
        for (std::size_t i = 0; i < wizards.size(); ++i)
            if (wizards[i].first == id) return tree.index(int(i), 0, vorn::rootIndex());
        return vorn::ModelIndex();
    }
    std::string idAt(const vorn::ModelIndex& index) const override {
        // The invalid index is ruled out before its row is used as a subscript, and a row past the
        // list gives an empty id.
        return index.isInvalid() || index.row() >= int(wizards.size()) ? std::string() : wizards[index.row()].first;
    }
};

template <class T>
struct Setting {
    // Declared before the model and so destroyed after it: the getters and setters the tests pass
    // in capture this member by reference.
    T value{};
    vorn::PropertyModel model;
    vorn::Property* property = nullptr;
};

}  // namespace

// Each row runs one id through all three texts. A command without a shortcut shows the bare label,
// and its tooltip has three line feeds in a row, one after the label and two after the empty
// shortcut. "wizard/" asks for a wizard with an empty id, which the list lacks.
TEST(ActionTexts, LabelsTooltipsAndIconsComeFromTheCommandOrTheWizard) {
    {
        Catalogues c;
        const struct {
            const char* id;
            const wchar_t* label;
            const wchar_t* tip;
            bool icon;
        } cases[] = {
            {"actions/connect", L"Connect (F5)", L"Connect\nF5\n\nConnects to the ECU.", true},
            {"actions/about", L"About", L"About\n\n\nShows the program's version.", false},
            {"wizard/zeta", L"Zeta Set-up", L"Sets up the zeta.", true},
            {"wizard/nope", L"", L"", false},
            {"wizard/", L"", L"", false},
            {"actions/nothing", L"", L"", false},
            {"", L"", L"", false},
        };
        for (const auto& k : cases) {
            EXPECT_EQ(actionLabel(k.id), S(k.label)) << k.id;
            EXPECT_EQ(actionToolTip(k.id), S(k.tip)) << k.id;
            EXPECT_EQ(actionIcon(k.id).hasSource(), k.icon) << k.id;
        }
    }
    // The inner block has ended, so the fixture's destructor has emptied both slots and an id that
    // just had texts gives none.
    EXPECT_EQ(actionLabel("actions/connect"), String()) << "no table: no texts";
    EXPECT_FALSE(actionIcon("wizard/zeta").hasSource());
}

TEST(ActionProperty, TheComboListsWizardsThenCommandsAndTakesTypedIds) {
    vorn::testing_support::TestFrame frame("action property", wxSize(400, 200));
    Setting<std::string> s;
    s.property = s.model.addProperty(makeActionProperty(
        "action", S(L"Action"), String(), [&] { return s.value; }, [&](const std::string& v) { s.value = v; }));
    // UTF-8 both ways.
    s.property->setValue(S(L"actions/\u00e9t\u00e9"));
    // The setting stores bytes while the property shows wide text: U+00E9 becomes the two bytes C3
    // A9 and has to come back as one character.
    EXPECT_EQ(s.value, std::string("actions/\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(s.property->valueText(), S(L"actions/\u00e9t\u00e9"));
    EXPECT_EQ(s.property->valueVariant().toString(), S(L"actions/\u00e9t\u00e9"));
    s.property->setValue(String());
    EXPECT_TRUE(s.property->isDefault());

    {
        // This block must stay ahead of the Catalogues object below, since it needs both slots
        // empty when the editor is made.
        Setting<std::string> bare;
        bare.property = bare.model.addProperty(makeActionProperty(
            "action", S(L"Action"), String(), [&] { return bare.value; },
            [&](const std::string& v) { bare.value = v; }));
        auto* empty = dynamic_cast<gw::ComboBox*>(bare.property->createEditor(&bare.model, frame.frame));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->GetCount(), 0) << "without catalogues the list is empty";
        empty->Destroy();
    }

    Catalogues c;
    // Written straight to the storage, without the property's setter, so the new combo has to read
    // the current value through the getter to select the right row.
    s.value = "actions/connect";
    auto* combo = dynamic_cast<gw::ComboBox*>(s.property->createEditor(&s.model, frame.frame));
    ASSERT_NE(combo, nullptr);
    std::vector<String> items;
    for (int i = 0; i < combo->GetCount(); ++i) items.push_back(combo->itemText(i));
    // The wizard list holds zeta first, so Alpha on top shows that the wizards are sorted and not
    // just copied. The wizard ids carry their prefix here, although topLevelIds gives them without
    // it.
    const std::vector<String> expected = {S(L"wizard/Alpha"), S(L"wizard/zeta"), S(L"actions/about"),
                                          S(L"actions/connect")};
    EXPECT_EQ(items, expected) << "wizards in byte order first, then the commands in the table's order";
    // Two wizards and "actions/about" come before it, hence index 3.
    EXPECT_EQ(combo->currentIndex(), 3);

    s.property->setValue(S(L"wizard/zeta"));
    EXPECT_EQ(combo->currentIndex(), 1) << "the combo follows the property";
    // Invoked directly in place of keyboard input; the next call does the same for choosing a list
    // row. Both have to reach the setter.
    combo->textChanged(S(L"actions/typed-by-hand"));
    EXPECT_EQ(s.value, "actions/typed-by-hand") << "an id the list lacks is kept as typed";
    combo->itemChanged(S(L"actions/about"), nullptr);
    EXPECT_EQ(s.value, "actions/about");
    // The combo is a child of the frame, which is declared first and so outlives the setting and
    // the catalogues. Destroying it here keeps it from living on after the objects it works with.
    combo->Destroy();
}

// Unlike the action property, this one stores the bare wizard id, "Alpha" and not "wizard/Alpha".
// The picker works with tree indexes, so ids and rows are converted in both directions by the
// catalogue.
TEST(UserWizardIdProperty, ThePickerShowsAndSetsTheWizard) {
    vorn::testing_support::TestFrame frame("wizard property", wxSize(400, 200));
    Catalogues c;
    Setting<std::string> s;
    s.value = "Alpha";
    s.property = s.model.addProperty(makeUserWizardIdProperty(
        "customize_wizard", S(L"Customize Wizard"), String(), [&] { return s.value; },
        [&](const std::string& v) { s.value = v; }));
    auto* picker = dynamic_cast<gw::AbstractModelGridPicker*>(s.property->createEditor(&s.model, frame.frame));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->current().row(), 1);
    // Row 0 is the first entry of the wizard list, so idAt turns this index into "zeta".
    picker->select(c.tree.index(0, 0, vorn::rootIndex()));
    EXPECT_EQ(s.value, "zeta");
    s.property->setValue(S(L"Alpha"));
    EXPECT_EQ(picker->current().row(), 1) << "the picker follows the property";
    s.property->setValue(S(L"unknown"));
    // indexOf gives the invalid index for this id, which clears the picker's selection. The check
    // after it makes sure that clearing is not written back as an empty id.
    EXPECT_TRUE(picker->current().isInvalid());
    EXPECT_EQ(s.value, "unknown") << "an id the tree lacks stays as it is";
    picker->Destroy();
}

// The cases fix which endings go and in what order: "dial.png.autotheme" loses both, but
// "dial.autotheme.png" loses only ".png", because the theme ending counts only at the very end. A
// picture with an empty name shows "{icon}", which keeps it apart from an icon without a picture,
// whose text is empty.
TEST(IconPropertyKind, TheNameLosesItsEndingsAndTheLayoutKeepsThePicture) {
    const IconPropertyPolicy policy;
    const struct {
        const wchar_t* name;
        const wchar_t* shown;
    } cases[] = {{L"button.png", L"button"},
                 {L"logo.svg", L"logo"},
                 {L"app.ico", L"app"},
                 {L"dial.png.autotheme", L"dial"},
                 {L"dial.autotheme.png", L"dial.autotheme"},
                 {L"notes", L"notes"},
                 {L"", L"{icon}"}};
    for (const auto& c : cases) EXPECT_EQ(policy.toText(named(c.name)), S(c.shown)) << S(c.name);
    EXPECT_EQ(policy.toText(gw::Icon()), String());
    // The two icons hold separate source objects, so this passes only if the sources are compared
    // by content and not by pointer.
    EXPECT_TRUE(IconPropertyPolicy::sameValue(named(L"a"), named(L"a")));
    EXPECT_FALSE(IconPropertyPolicy::sameValue(named(L"a"), named(L"b")));
    EXPECT_FALSE(IconPropertyPolicy::sameValue(named(L"a"), gw::Icon()));
    EXPECT_TRUE(IconPropertyPolicy::sameValue(gw::Icon(), gw::Icon()));

    Setting<gw::Icon> s;
    s.property = s.model.addProperty(makeIconProperty(
        "icon", S(L"Icon"), S(L"Button Icon"), [&] { return s.value; }, [&](const gw::Icon& v) { s.value = v; }));
    s.property->setValue(S(L"script.png"));
    // Stops the test here on failure, as the round trip below would otherwise compare two empty
    // icons and pass.
    ASSERT_TRUE(s.value.hasSource()) << "a built-in picture by its file name";
    EXPECT_EQ(s.property->valueText(), S(L"script"));
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The block ends the root element's scope before toString takes the text.
        vorn::ArchiveElement root(out, L"view");
        s.model.serialize(out);
    }
    String xml;
    out.toString(xml, false);
    // A second setting with storage of its own, so its picture can come only from the XML. It uses
    // the same property name, "icon", and is read under the same "view" element.
    Setting<gw::Icon> loaded;
    loaded.property = loaded.model.addProperty(makeIconProperty(
        "icon", S(L"Icon"), String(), [&] { return loaded.value; },
        [&](const gw::Icon& v) { loaded.value = v; }));
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(xml);
    {
        vorn::ArchiveElement root(in, L"view");
        loaded.model.serialize(in);
    }
    EXPECT_TRUE(IconPropertyPolicy::sameValue(loaded.value, s.value)) << xml;
    // A variant can carry the icon itself, so no file name is looked up; the name has no ending to
    // lose and shows unchanged.
    s.property->setValueVariant(vorn::Variant(named(L"embedded")));
    EXPECT_EQ(s.property->valueText(), S(L"embedded")) << "a variant holding a picture is that picture";
}
