#include "framework/core/ListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

struct Port {
    String name;
    int32_t baud = 0;
    bool enabled = true;
};

struct PortTraits : FieldTraits<PortTraits, Port> {
    PortTraits() {
        auto& name = addColumn(String("Name"), String("The port's name"));
        name.displayTextFunction = [](const Port& p) { return p.name; };
        name.bindValue(&Port::name);
        name.flagsFunction = [](const Port& p) { return p.enabled ? 7u : 7u | ItemDisabled; };
        auto& baud = addColumn(String("Baud"));
        baud.tag = 42;
        baud.bindValue(&Port::baud);
        baud.roleColours[TextColourRole] = [](const Port& p, uint32_t& c) {
            c = p.baud > 100000 ? 0xFF0000u : 0u;
            return p.baud > 100000;
        };
        disabledColour = SmartColour("#808080");
    }
    String getDisplayText(const Port& p, int column) const {
        return column == 0 ? p.name : String::number(static_cast<unsigned>(p.baud));
    }
};

using PortModel = VectorModel<Port, PortTraits>;

// Records every signal of a model, with its arguments, in order.
struct Recorder {
    std::vector<std::string> log;
    std::vector<SignalConnection> connections;
    explicit Recorder(const Model& m) {
        connections.emplace_back(m.rowsInserted->connect([this](const ModelIndex& p, int a, int b) {
            log.push_back("inserted " + std::to_string(a) + "-" + std::to_string(b) + (p.isInvalid() ? "" : "?"));
        }));
        connections.emplace_back(m.rowsRemoved->connect([this](const ModelIndex& p, int a, int b) {
            log.push_back("removed " + std::to_string(a) + "-" + std::to_string(b) + (p.isInvalid() ? "" : "?"));
        }));
        connections.emplace_back(m.dataChanged->connect([this](const ModelSelection& s, const Model*) {
            std::string entry = "changed";
            for (const ModelIndex& i : s) entry += " " + std::to_string(i.row()) + "," + std::to_string(i.column());
            log.push_back(entry);
        }));
    }
};

PortModel makeModel(std::initializer_list<const char*> names) {
    PortModel model;
    int baud = 9600;
    for (const char* n : names) model.items.push_back(Port{String(n), baud++, true});
    return model;
}

std::string namesOf(const PortModel& m) {
    std::string out;
    for (const Port& p : m.items) out += toStdString(p.name);
    return out;
}

ModelSelection rowsSelection(std::initializer_list<int> rows) {
    ModelSelection s;
    for (int r : rows) s.toggle(ModelIndex(r, 0));
    return s;
}

TEST(ListModelTest, RemoveRowsGoesFromTheHighestRowAndAnnouncesEach) {
    PortModel model = makeModel({"a", "b", "c", "d", "e"});
    Recorder rec(model);
    ModelSelection selection = rowsSelection({1, 3});
    selection.add(ModelIndex(3, 1));  // row 3 once more, in another column
    EXPECT_TRUE(model.removeRows(selection));
    EXPECT_EQ(namesOf(model), "ace");
    EXPECT_EQ(rec.log, (std::vector<std::string>{"removed 3-3", "removed 1-1", "changed"}));
    rec.log.clear();
    EXPECT_FALSE(model.removeRow(7, rootIndex()));
    EXPECT_TRUE(model.removeRow(0, rootIndex()));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"removed 0-0", "changed"}));
    EXPECT_TRUE(model.removeRows(ModelSelection()));
}

TEST(ListModelTest, MoveRowsByStopsAtTheEdges) {
    struct Case {
        std::initializer_list<int> rows;
        int direction;
        bool result;
        const char* after;
    };
    const Case cases[] = {
        {{0, 2}, -1, false, "abcde"},  // row 0 stops the move before row 2 is touched
        {{1, 3}, -1, true, "badce"},
        {{1, 2}, 1, true, "adbce"},
        {{2, 4}, 1, false, "abcde"},
        {{1, 7}, -1, false, "bacde"},  // rows moved before a stop stay moved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        PortModel model = makeModel({"a", "b", "c", "d", "e"});
        Recorder rec(model);
        EXPECT_EQ(model.moveRowsBy(rowsSelection(c.rows), c.direction), c.result);
        EXPECT_EQ(namesOf(model), c.after);
        EXPECT_EQ(rec.log.size(), c.result ? 1u : 0u);
    }
}

TEST(ListModelTest, MoveRowsKeepsTheBlockInOrder) {
    struct Case {
        std::initializer_list<int> rows;
        int destination;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {{0, 1}, 4, 2, "cdabe"},
        {{3, 4}, 0, 0, "deabc"},
        {{0, 2}, -1, 3, "bdeac"},
        {{1}, 1, 1, "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        PortModel model = makeModel({"a", "b", "c", "d", "e"});
        EXPECT_EQ(model.moveRows(rowsSelection(c.rows), c.destination), c.result);
        EXPECT_EQ(namesOf(model), c.after);
    }
    PortModel model = makeModel({"a"});
    EXPECT_EQ(model.moveRows(ModelSelection(), 0), -1);
}

TEST(ListModelTest, AppendRowInsertsTheTemplateThenStoresTheValue) {
    PortModel model = makeModel({"a"});
    const Port blank{String("new"), 115200, true};
    Recorder rec(model);
    EXPECT_FALSE(model.setData(ModelIndex(1, 0), ValueRole, Variant(String("x"))));  // no template
    model.newRowTemplate = &blank;
    EXPECT_TRUE(model.setData(ModelIndex(1, 0), ValueRole, Variant(String("COM7"))));
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.items[1].name, String("COM7"));
    EXPECT_EQ(model.items[1].baud, 115200);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"inserted 1-1", "changed", "changed 1,0"}));
    rec.log.clear();
    EXPECT_TRUE(model.setData(ModelIndex(0, 1), ValueRole, Variant(int32_t(57600))));
    EXPECT_EQ(model.items[0].baud, 57600);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"changed 0,1"}));
}

TEST(ListModelTest, TextsFlagsHeadersAndColoursComeFromTheColumns) {
    PortModel model = makeModel({"COM1", "COM2"});
    model.items[1].enabled = false;
    model.items[1].baud = 250000;
    EXPECT_EQ(model.columnCount(rootIndex()), 2);
    EXPECT_EQ(model.text(ModelIndex(0, 0), DisplayRole), String("COM1"));
    EXPECT_EQ(model.text(ModelIndex(0, 0), ToolTipRole), String("COM1"));
    EXPECT_EQ(model.text(ModelIndex(0, 1), DisplayRole), String("9600"));  // through the value role
    EXPECT_EQ(model.text(ModelIndex(5, 0), DisplayRole), String());
    EXPECT_EQ(model.flags(ModelIndex(0, 7)), 7u);
    EXPECT_EQ(model.flags(ModelIndex(9, 0)), 0u);
    EXPECT_EQ(model.flags(ModelIndex(1, 0)), 7u | ItemDisabled);
    EXPECT_EQ(model.data(ModelIndex(-1, 1), TagRole).toInt(), 42);
    EXPECT_EQ(model.data(ModelIndex(-1, 0), TagRole).toInt(), -1);
    EXPECT_EQ(model.data(ModelIndex(-1, 0), DisplayRole).type(), Variant::Empty);
    EXPECT_EQ(model.data(ModelIndex(0, 1), TagRole).toInt(), 42);
    EXPECT_EQ(model.headerData(ModelIndex(-1, 0), ToolTipRole).toString(), String("The port's name"));
    EXPECT_EQ(model.columnHeaderText(1, rootIndex()), String("Baud"));
    uint32_t colour = 0;
    EXPECT_TRUE(model.colour(ModelIndex(1, 1), TextColourRole, colour));
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_FALSE(model.colour(ModelIndex(0, 1), TextColourRole, colour));
    EXPECT_TRUE(model.colour(ModelIndex(1, 0), BackgroundColourRole, colour));
    EXPECT_EQ(colour, 0xFF808080u);
    EXPECT_FALSE(model.colour(ModelIndex(0, 0), BackgroundColourRole, colour));
    EXPECT_EQ(model.find(String("com2"), DisplayRole, false), ModelIndex(1, 0));
}

TEST(ListModelTest, InsertAndClearAnnounceTheirRows) {
    PortModel model = makeModel({"a", "b"});
    Recorder rec(model);
    model.insert(0, Port{String("z")});
    model.insert(99, Port{String("y")});
    model.clear();
    model.clear();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"inserted 0-0", "changed", "inserted 3-3", "changed", "removed 0-3",
                                                 "changed", "changed"}));
}

TEST(ListModelTest, SortOrdersViewRowsByDisplayTextIgnoringCase) {
    PortModel model = makeModel({"b", "A", "c"});
    std::vector<int> order = {0, 1, 2};
    model.sort(&model, order, 0, SortDescending);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    model.sort(&model, order, 0, SortAscending);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
    std::vector<int> untouched = {2, 1, 0};
    model.sort(&model, untouched, 0, SortNone);
    EXPECT_EQ(untouched, (std::vector<int>{2, 1, 0}));

    struct Plain : FieldTraits<Plain, int> {
        Plain() { addColumn(String("n")); }
    };
    DequeModel<int, Plain> plain;
    plain.items = {3, 1};
    std::vector<int> rows = {0, 1};
    EXPECT_THROW(plain.sort(&plain, rows, 0, SortAscending), InternalException);
}

TEST(ListModelTest, StandardTraitsShowPlainValues) {
    DequeModel<uint32_t, StandardFieldTraits<uint32_t>> numbers;
    numbers.items = {10, 9, 100};
    EXPECT_EQ(numbers.text(ModelIndex(2, 0), DisplayRole), String("100"));
    EXPECT_EQ(numbers.data(ModelIndex(1, 0), ValueRole).toUInt(), 9u);
    std::vector<int> order = {0, 1, 2};
    numbers.sort(&numbers, order, 0, SortAscending);  // by text, as the lists show them
    EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(numbers.itemData(ModelIndex(2, 0), ValueRole).toUInt(), 100u);
}

struct ClosingHost : ModelEditorHost {
    void closeEditor(bool) override {}
};

// Counts the editors handed back for disposal.
struct DisposingWindows : gui::wx::PropertyEditorHost {
    std::vector<wxWindow*> disposed;
    wxWindow* createEditor(const PropertyEditorRequest&) override { return nullptr; }
    void destroyLater(wxWindow* editor) override { disposed.push_back(editor); }
    bool showError(const String&) override { return false; }
};

TEST(ListModelTest, EditorFactoryPassesTheItemOrTheTemplate) {
    PortModel model = makeModel({"COM1"});
    std::vector<std::string> requests;
    ClosingHost host;
    model.traits.columns[0].createEditorFunction = [&](const EditorRequest<Port>& r) -> wxWindow* {
        requests.push_back(toStdString(r.item->name) + (r.appendRow ? " append" : "") + " kind " +
                           std::to_string(r.editorKind) + " align " + std::to_string(r.style.alignment) +
                           " flags " + std::to_string(r.style.flags) + (r.host == &host ? " host" : ""));
        return nullptr;
    };
    model.traits.columns[0].editorKind = 3;
    const Port blank{String("new")};
    model.newRowTemplate = &blank;
    const gui::wx::ModelEditorStyle style{1, 0x40};
    model.createEditor(nullptr, model, ModelIndex(0, 0), style, &host);
    model.createEditor(nullptr, model, ModelIndex(1, 0), {}, nullptr);
    model.createEditor(nullptr, model, ModelIndex(5, 0), style, &host);
    model.createEditor(nullptr, model, ModelIndex(0, 1), style, &host);  // no editor function
    EXPECT_EQ(requests,
              (std::vector<std::string>{"COM1 kind 3 align 1 flags 64 host", "new append kind 3 align -1 flags 0"}));
}

TEST(ListModelTest, EditorFactoryEditsTheRootModelAndDisposesOnCommit) {
    PortModel model = makeModel({"COM1"});
    gui::wx::ModelEditorFactory& factory = model;
    EXPECT_TRUE(factory.editsRootModel());
    DisposingWindows windows;
    gui::wx::setPropertyEditorHost(&windows);
    auto* editor = reinterpret_cast<wxWindow*>(&windows);  // never dereferenced
    factory.commit(editor, model, ModelIndex(0, 0), {}, nullptr);
    factory.commit(nullptr, model, ModelIndex(0, 0), {}, nullptr);
    gui::wx::setPropertyEditorHost(nullptr);
    factory.commit(editor, model, ModelIndex(0, 0), {}, nullptr);  // no seam installed: nothing to call
    EXPECT_EQ(windows.disposed, std::vector<wxWindow*>{editor}) << "the model keeps its item; only the editor goes";
    EXPECT_EQ(model.items[0].name, String("COM1"));
}

}  // namespace
}  // namespace vorn
