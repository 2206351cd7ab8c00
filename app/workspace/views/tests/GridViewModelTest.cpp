// The script-fed grid model over a tree of fake script values whose
// functions are real callbacks: rows and columns from arrays and objects,
// function-valued keys, roles, flags cached until refresh, setters, the
// isolate check, cells bound to an option of a definition, and the editors
// it makes (under a virtual display).
#include "app/workspace/views/GridViewModel.h"

#include "ecu/definition/Option.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/SmartColour.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

class FakeIsolate;

struct FakeKey : ScriptKey {
    explicit FakeKey(std::string n) : name(std::move(n)) {}
    std::string name;
};

using Callback = std::function<ScriptValuePtr(const ScriptValuePtr& receiver, const std::vector<ScriptValuePtr>&)>;

// One node of the fake tree. Objects are mutable so that a test can change
// a key behind the model's back.
class FakeValue : public ScriptValue, public std::enable_shared_from_this<FakeValue> {
public:
    FakeValue(FakeIsolate* isolate, Kind kind) : m_isolate(isolate), m_kind(kind) {}

    Kind kind() const override { return m_kind; }
    ScriptIsolate* isolate() const override;
    std::size_t length() const override { return m_kind == Array ? elements.size() : 0; }
    ScriptValuePtr element(std::size_t i) const override { return i < length() ? elements[i] : nullptr; }
    ScriptValuePtr property(const ScriptKey& key) const override {
        if (m_kind != Object) return nullptr;
        auto it = members.find(static_cast<const FakeKey&>(key).name);
        return it == members.end() ? nullptr : it->second;
    }
    ScriptValuePtr call(const ScriptValuePtr& receiver, const std::vector<ScriptValuePtr>& args) const override {
        return m_kind == Function && function ? function(receiver, args) : nullptr;
    }
    Variant toVariant() const override {
        if (m_kind == Undefined) return Variant::empty();
        return scalar;
    }

    FakeIsolate* m_isolate;
    Kind m_kind;
    Variant scalar;
    std::vector<ScriptValuePtr> elements;
    std::map<std::string, ScriptValuePtr> members;
    Callback function;
};

class FakeIsolate : public ScriptIsolate {
public:
    ScriptKeyPtr makeKey(const std::string& name) override {
        ++keysMade;
        return std::make_shared<FakeKey>(name);
    }
    ScriptValuePtr fromVariant(const Variant& v) override {
        auto value = std::make_shared<FakeValue>(this, ScriptValue::Other);
        value->scalar = v;
        return value;
    }

    std::shared_ptr<FakeValue> of(ScriptValue::Kind kind, Variant scalar = Variant()) {
        auto v = std::make_shared<FakeValue>(this, kind);
        v->scalar = std::move(scalar);
        return v;
    }
    ScriptValuePtr num(double v) { return of(ScriptValue::Number, Variant(v)); }
    ScriptValuePtr integer(int64_t v) { return of(ScriptValue::Number, Variant(v)); }
    ScriptValuePtr str(const char* v) { return of(ScriptValue::Text, Variant(String(v))); }
    ScriptValuePtr boolean(bool v) { return of(ScriptValue::Boolean, Variant(v)); }
    ScriptValuePtr undefined() { return of(ScriptValue::Undefined); }
    ScriptValuePtr arr(std::vector<ScriptValuePtr> elements) {
        auto v = of(ScriptValue::Array);
        v->elements = std::move(elements);
        return v;
    }
    std::shared_ptr<FakeValue> obj(std::map<std::string, ScriptValuePtr> members) {
        auto v = of(ScriptValue::Object);
        v->members = std::move(members);
        return v;
    }
    ScriptValuePtr fn(Callback f) {
        auto v = of(ScriptValue::Function);
        v->function = std::move(f);
        return v;
    }

    int keysMade = 0;
};

ScriptIsolate* FakeValue::isolate() const { return m_isolate; }

struct GridFixture {
    GridFixture() : model(new GridViewModel), view(js.obj({})) {
        model->dataChanged->connect([this](const ModelSelection&, const Model*) { ++changes; });
    }
    String cellText(int row, int column) { return model->text(model->index(row, column, ModelIndex()), DisplayRole); }
    ModelIndex at(int row, int column) { return model->index(row, column, ModelIndex()); }

    FakeIsolate js;
    RefCountedGuardedPtr<GridViewModel> model;
    ScriptValuePtr view;
    int changes = 0;
};

TEST(GridViewModel, RowsOfCellObjectsShowTheirTextOrValueAndPlainCellsShowNothing) {
    GridFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"text", f.js.str("a")}}), f.js.obj({{"value", f.js.integer(2)}}),
                                                    f.js.num(7)})}));
    EXPECT_EQ(f.js.keysMade, GridViewModelKeys::Count);
    ASSERT_EQ(f.model->rowCount(ModelIndex()), 1);
    EXPECT_EQ(f.cellText(0, 0), "a");
    EXPECT_EQ(f.cellText(0, 1), "2");
    EXPECT_EQ(f.cellText(0, 2), "");
    EXPECT_EQ(f.model->flags(f.at(0, 2)), 7u) << "a plain value is a cell without keys";
    // Out of range: nothing.
    EXPECT_EQ(f.cellText(0, 3), "");
    EXPECT_EQ(f.model->flags(f.at(1, 0)), 0u);
    // No columns were given.
    EXPECT_EQ(f.model->columnCount(ModelIndex()), 0);

    // Keys are made once per isolate.
    f.model->assignData(f.view, f.js.arr({}));
    EXPECT_EQ(f.js.keysMade, GridViewModelKeys::Count);
    EXPECT_EQ(f.model->rowCount(ModelIndex()), 0);
}

TEST(GridViewModel, ADataObjectGivesRowsAndColumnsAndFunctionKeysAreCalled) {
    GridFixture f;
    ScriptValuePtr receiver;
    int calls = 0;
    auto computed = f.js.obj({});
    computed->members["text"] = f.js.fn([&](const ScriptValuePtr& self, const std::vector<ScriptValuePtr>& args) {
        ++calls;
        receiver = self;
        EXPECT_TRUE(args.empty());
        return f.js.str("computed");
    });
    f.model->assignData(f.view, f.js.obj({
        {"columns", f.js.arr({f.js.obj({{"text", f.js.str("Name")}}), f.js.obj({{"text", f.js.str("Value")}})})},
        {"data", f.js.arr({f.js.obj({{"cells", f.js.arr({computed, f.js.obj({{"value", f.js.num(1.5)}})})}}),
                           f.js.obj({{"other", f.js.num(1)}}), f.js.str("not a row")})},
    }));
    EXPECT_EQ(f.model->columnCount(ModelIndex()), 2);
    EXPECT_EQ(f.model->columnHeaderText(1, ModelIndex()), "Value");
    EXPECT_EQ(f.model->headerData(f.at(-1, 0), DisplayRole).toString(), "Name");
    EXPECT_EQ(f.model->data(f.at(-1, 0), DisplayRole).toString(), "Name");
    ASSERT_EQ(f.model->rowCount(ModelIndex()), 3);
    EXPECT_EQ(f.cellText(0, 0), "computed");
    EXPECT_EQ(receiver, computed);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(f.cellText(0, 1), "1.5");
    // A row object without "cells", and a row of another kind, have none.
    EXPECT_EQ(f.model->flags(f.at(1, 0)), 0u);
    EXPECT_EQ(f.model->flags(f.at(2, 0)), 0u);
    EXPECT_EQ(f.model->dataValue()->kind(), ScriptValue::Object);
    EXPECT_EQ(f.model->columnsValue()->kind(), ScriptValue::Array);

    // Columns alone replace only the columns.
    f.model->assignColumns(f.view, f.js.str("no array"));
    EXPECT_EQ(f.model->columnCount(ModelIndex()), 0);
    EXPECT_EQ(f.model->rowCount(ModelIndex()), 3);
}

TEST(GridViewModel, RolesReadTheirKeysWithFallbacks) {
    GridFixture f;
    auto full = f.js.obj({{"text", f.js.str("shown")},   {"value", f.js.integer(0)},       {"toolTip", f.js.str("tip")},
                          {"statusTip", f.js.str("st")}, {"description", f.js.str("desc")}, {"userText", f.js.str("ut")},
                          {"tag", f.js.integer(42)},     {"sortKey", f.js.str("k")},       {"userValue", f.js.num(2.5)},
                          {"checked", f.js.boolean(true)}, {"colSpan", f.js.integer(3)},   {"color", f.js.str("#FF0000")},
                          {"backgroundColor", f.js.str("not a colour")}});
    auto bare = f.js.obj({{"value", f.js.integer(5)}, {"text", f.js.undefined()}});
    f.model->assignData(f.view, f.js.arr({f.js.arr({full, bare})}));
    const ModelIndex a = f.at(0, 0);
    const ModelIndex b = f.at(0, 1);
    struct Case {
        int role;
        const char* text;
    } cases[] = {{DisplayRole, "shown"}, {ToolTipRole, "tip"}, {StatusTipRole, "st"}, {DescriptionRole, "desc"},
                 {UserTextRole, "ut"},  {TagRole, "42"},      {SortRole, "k"},      {UserValueRole, "2.5"}};
    for (const Case& c : cases) EXPECT_EQ(f.model->data(a, c.role).toString(), c.text) << c.role;
    EXPECT_EQ(f.model->data(a, 99).type(), Variant::Null);
    // "checked" wins over "value"; without it the value decides.
    EXPECT_TRUE(f.model->data(a, CheckStateRole).toBool());
    EXPECT_TRUE(f.model->data(b, CheckStateRole).toBool());
    // An undefined "text" is not set: the value shows.
    EXPECT_EQ(f.model->text(b, DisplayRole), "5");
    EXPECT_EQ(f.model->columnSpan(a), 3);
    EXPECT_EQ(f.model->columnSpan(b), 1);
    EXPECT_EQ(f.model->rowSpan(a), 1);
    uint32_t colour = 0;
    EXPECT_TRUE(f.model->colour(a, TextColourRole, colour));
    EXPECT_EQ(colour, packRgba(ColourRgba{255, 0, 0, 255}));
    EXPECT_FALSE(f.model->colour(a, BackgroundColourRole, colour));
    EXPECT_FALSE(f.model->colour(b, TextColourRole, colour));
}

TEST(GridViewModel, FlagKeysSetAndClearBitsAndAreCachedUntilRefresh) {
    struct Case {
        const char* key;
        bool on;
        uint32_t flags;
    } cases[] = {
        {"isEditable", false, 5},   {"isSelectable", false, 6},        {"isEnabled", false, 3},
        {"isDefault", true, 15},    {"isNotIndented", true, 7 | 16},   {"isCheckable", true, 7 | 32},
        {"isDisabled", true, 71},   {"isUserCheckDisabled", true, 135}, {"isEditable", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GridFixture f;
        auto cell = f.js.obj({{c.key, f.js.boolean(c.on)}});
        f.model->assignData(f.view, f.js.arr({f.js.arr({cell})}));
        EXPECT_EQ(f.model->flags(f.at(0, 0)), c.flags);
    }
    GridFixture f;
    auto cell = f.js.obj({{"isEditable", f.js.boolean(false)}});
    f.model->assignData(f.view, f.js.arr({f.js.arr({cell})}));
    EXPECT_EQ(f.model->flags(f.at(0, 0)), 5u);
    cell->members["isEditable"] = f.js.boolean(true);
    EXPECT_EQ(f.model->flags(f.at(0, 0)), 5u) << "cached";
    const int before = f.changes;
    f.model->refresh();
    EXPECT_GT(f.changes, before);
    EXPECT_EQ(f.model->flags(f.at(0, 0)), 7u);
}

TEST(GridViewModel, EditsGoThroughTheSetterWhoseResultDecides) {
    GridFixture f;
    std::vector<Variant> received;
    ScriptValuePtr receiver;
    ScriptValuePtr answer = f.js.boolean(true);
    auto setter = f.js.fn([&](const ScriptValuePtr& self, const std::vector<ScriptValuePtr>& args) {
        receiver = self;
        received.push_back(args.at(0)->toVariant());
        return answer;
    });
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"setter", setter}}), f.js.obj({{"value", f.js.num(1)}})})}));
    const ModelIndex a = f.at(0, 0);
    struct Case {
        const char* name;
        ScriptValuePtr answer;
        int role;
        bool ok;
    } cases[] = {
        {"true", f.js.boolean(true), ValueRole, true},
        {"false", f.js.boolean(false), ValueRole, false},
        {"a non-boolean counts as success", f.js.str("whatever"), CheckStateRole, true},
        {"a call that threw", nullptr, ValueRole, false},
        {"another role", f.js.boolean(true), DisplayRole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        received.clear();
        const int before = f.changes;
        EXPECT_EQ(f.model->setData(a, c.role, Variant(int64_t(9))), c.ok);
        EXPECT_EQ(f.changes > before, c.ok);
        if (c.role != DisplayRole) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].toInt64(), 9);
            EXPECT_EQ(receiver, f.view);
        }
    }
    // Neither setter nor binding: the edit fails.
    EXPECT_FALSE(f.model->setData(f.at(0, 1), ValueRole, Variant(2.0)));
}

TEST(GridViewModel, AValueOfAnotherIsolateIsRefusedAndChangesNothing) {
    GridFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"text", f.js.str("kept")}})})}));
    FakeIsolate other;
    int aboutToChange = 0;
    f.model->layoutAboutToChange->connect([&] { ++aboutToChange; });
    try {
        f.model->assignData(f.view, other.arr({}));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "GridViewModel::updateIsolate: isolate mismatch");
    }
    EXPECT_THROW(f.model->assignColumns(other.obj({}), other.arr({})), Exception);
    EXPECT_EQ(aboutToChange, 0) << "the views hear of no change";
    EXPECT_EQ(f.model->rowCount(ModelIndex()), 1);
    EXPECT_EQ(f.cellText(0, 0), "kept");
}

struct BoundFixture : GridFixture {
    BoundFixture() {
        option = def.add(new vorncom::Option(def.vyn.get(), String("mode"), {0x1000, 1, 0}));
        def.attach();
        def.bytes()[0] = 3;
        model->setDefinition(def.vyn.get());
    }
    vorncom::test::TestDefinition def;
    vorncom::Option* option = nullptr;
};

TEST(GridViewModel, ACellBoundToAnOptionShowsAndWritesItAndItsChangesRefresh) {
    BoundFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"option", f.js.str("mode")}}),
                                                    f.js.obj({{"option", f.js.str("no such option")}})})}));
    EXPECT_EQ(f.model->watchedObjects().size(), 1u);
    EXPECT_EQ(f.cellText(0, 0), "3");
    EXPECT_EQ(f.cellText(0, 1), "") << "an unknown name leaves the cell unbound";
    EXPECT_TRUE(f.model->data(f.at(0, 0), CheckStateRole).toBool());

    const int before = f.changes;
    EXPECT_TRUE(f.model->setData(f.at(0, 0), ValueRole, Variant(String("5"))));
    EXPECT_EQ(f.def.bytes()[0], 5);
    EXPECT_EQ(f.cellText(0, 0), "5");
    // The cell's own notice and the refresh the calibration's change made.
    EXPECT_GE(f.changes - before, 2);

    // A change of the calibration elsewhere refreshes the grid.
    const int again = f.changes;
    EXPECT_TRUE(f.option->setText(String("7"), vorncom::SiteIndex::empty(), 0, f.def.calibration.get()));
    EXPECT_GT(f.changes, again);
    EXPECT_EQ(f.cellText(0, 0), "7");
}

TEST(GridViewModel, ACellBoundToAnObjectWithACommunicationTypeTakesTheInstalledEditor) {
    testing_support::TestFrame frame("comm-type editor");
    BoundFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"option", f.js.str("mode")}})})}));
    ASSERT_NE(f.option->asComType(), nullptr);
    // Without the grids' editor the cell edits the object's text.
    std::unique_ptr<wxWindow> plain(f.model->createEditor(frame.frame, *f.model, f.at(0, 0), {}, nullptr));
    EXPECT_NE(dynamic_cast<gui::wx::TextEdit*>(plain.get()), nullptr);

    vorncom::MetaObject* asked = nullptr;
    setComTypeEditorFactory([&](wxWindow* parent, vorncom::MetaObject& object) -> wxWindow* {
        asked = &object;
        return new wxPanel(parent);
    });
    std::unique_ptr<wxWindow> installed(f.model->createEditor(frame.frame, *f.model, f.at(0, 0), {}, nullptr));
    setComTypeEditorFactory({});
    EXPECT_NE(dynamic_cast<wxPanel*>(installed.get()), nullptr);
    EXPECT_EQ(asked, f.option);
}

TEST(GridViewModel, EditorsFollowTheCellsKeys) {
    testing_support::TestFrame frame("grid editors");
    GridFixture f;
    auto noop = f.js.fn([&](const ScriptValuePtr&, const std::vector<ScriptValuePtr>&) { return f.js.boolean(true); });
    std::vector<Variant> written;
    auto record = f.js.fn([&](const ScriptValuePtr&, const std::vector<ScriptValuePtr>& args) {
        written.push_back(args.at(0)->toVariant());
        return f.js.boolean(true);
    });
    auto choices = f.js.arr({f.js.obj({{"value", f.js.integer(1)}, {"text", f.js.str("Low")}}),
                             f.js.obj({{"value", f.js.integer(2)}, {"text", f.js.str("High")}}),
                             f.js.obj({{"value", f.js.integer(3)}}), f.js.obj({{"text", f.js.str("Only text")}}),
                             f.js.obj({}), f.js.str("plain")});
    f.model->assignData(f.view, f.js.arr({f.js.arr({
        f.js.obj({{"editorOptions", choices}, {"value", f.js.integer(2)}, {"setter", record}}),
        f.js.obj({{"setter", noop}, {"value", f.js.num(2.5)}}),
        f.js.obj({{"setter", noop}, {"value", f.js.integer(4)}}),
        f.js.obj({{"setter", noop}, {"text", f.js.str("words")}}),
        f.js.obj({{"value", f.js.num(1)}}),
    })}));

    wxWindow* dropDown = f.model->createEditor(frame.frame, *f.model, f.at(0, 0), {}, nullptr);
    auto* combo = dynamic_cast<gui::wx::StandardModelComboBox*>(dropDown);
    ASSERT_NE(combo, nullptr);
    StandardItemModel& items = combo->standardModel();
    std::vector<std::string> texts;
    for (int i = 0; i < items.count(); ++i) texts.push_back(items.itemAt(i)->text().utf8_string());
    EXPECT_EQ(texts, (std::vector<std::string>{"Low", "High", "3", "Only text", "ERROR", "plain"}));
    EXPECT_EQ(items.itemAt(3)->value(ValueRole).toString(), "Only text");
    EXPECT_EQ(combo->currentIndex().row(), 1);
    combo->setCurrentIndex(items.index(0, 0, ModelIndex()));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back().toInt64(), 1);

    std::unique_ptr<wxWindow> editors[] = {
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 1), {}, nullptr)),
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 2), {}, nullptr)),
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 3), {}, nullptr)),
    };
    EXPECT_NE(dynamic_cast<gui::wx::DoubleEdit*>(editors[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<gui::wx::IntEdit*>(editors[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<gui::wx::TextEdit*>(editors[2].get()), nullptr);
    EXPECT_EQ(dynamic_cast<gui::wx::IntEdit*>(editors[2].get()), nullptr);
    EXPECT_EQ(f.model->createEditor(frame.frame, *f.model, f.at(0, 4), {}, nullptr), nullptr) << "no setter";
    EXPECT_EQ(f.model->createEditor(frame.frame, *f.model, f.at(3, 0), {}, nullptr), nullptr) << "no cell";

    // An editor still open when the script replaces the data writes to the
    // cell it was made for.
    f.model->assignData(f.view, f.js.arr({}));
    written.clear();
    combo->setCurrentIndex(items.index(1, 0, ModelIndex()));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].toInt64(), 2);
    dropDown->Destroy();
}

}  // namespace
}  // namespace vorn
