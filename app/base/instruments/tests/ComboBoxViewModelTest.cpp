// The combo box view's item model on the real script engine: which array
// elements become rows, that each row keeps its element, what it
// announces, and the refusal of a value that is not an array.

#include "app/base/instruments/ComboBoxViewModel.h"

#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vorn::String;

namespace {

// Reads the texts through the model's own count and itemText, as UTF-8, so that they compare with
// the byte strings in the tables.
std::vector<std::string> rows(const ComboBoxViewModel& model) {
    std::vector<std::string> texts;
    for (int i = 0; i < model.count(); ++i) texts.push_back(model.itemText(i).ToStdString(wxConvUTF8));
    return texts;
}

}  // namespace

TEST(ComboBoxViewModel, ObjectsWithATextBecomeRowsInArrayOrder) {
    script_tests::ScriptTestContext script;
    // An element becomes a row only if it is an object whose text is a string. The number 5 is not
    // converted, plain strings and null are passed over without an error, and an empty text still
    // makes a row because it is a string.
    const struct {
        const char* array;
        std::vector<std::string> rows;
    } cases[] = {
        {"[{text: 'Idle'}, {value: 2}, {text: 'Boost', value: 3}]", {"Idle", "Boost"}},
        {"[{text: 5}, {text: 'five'}]", {"five"}},
        {"['plain', {text: 'object'}, 7, null, undefined]", {"object"}},
        {"[{text: ''}, {text: '\\u00e9t\\u00e9'}]", {"", "\xc3\xa9t\xc3\xa9"}},
        {"[]", {}},
    };
    for (const auto& c : cases) {
        ComboBoxViewModel model;
        model.setItems(script.context->localContext(), script.run(c.array));
        EXPECT_EQ(rows(model), c.rows) << c.array;
        EXPECT_EQ(model.columnCount(vorn::rootIndex()), 1);
        // The list view asks through text with an index and other callers through itemText; both
        // must give the same answer for a row.
        for (int i = 0; i < model.count(); ++i)
            EXPECT_EQ(model.text(model.index(i, 0, vorn::rootIndex()), vorn::DisplayRole), model.itemText(i)) << c.array;
    }

    // Each row keeps the element it came from, the model the array.
    ComboBoxViewModel model;
    // The array stays in a script variable, so the script below can fetch its third element again
    // and compare identities.
    v8::Local<v8::Value> array = script.run("var items = [{text: 'a'}, 1, {text: 'b', id: 9}]; items");
    model.setItems(script.context->localContext(), array);
    ASSERT_EQ(model.count(), 2);
    // Row 1 comes from element 2, because the number between the objects made no row. Strict
    // equality of objects means the same object, so a copy with equal fields would fail.
    EXPECT_TRUE(model.itemValue(1)->StrictEquals(script.run("items[2]")));
    EXPECT_TRUE(model.array()->StrictEquals(array));
    // A row beyond the end gives undefined, so a caller may ask without checking the count first.
    EXPECT_TRUE(model.itemValue(5)->IsUndefined());
}

TEST(ComboBoxViewModel, ASetAnnouncesOneInsertionAndAnEmptyArrayNone) {
    script_tests::ScriptTestContext script;
    ComboBoxViewModel model;
    // The pairs hold the first and last row, both inclusive, as the signals give them.
    std::vector<std::pair<int, int>> inserted, removed;
    vorn::SignalConnection in = model.rowsInserted->connect(
        [&](const vorn::ModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    vorn::SignalConnection out = model.rowsRemoved->connect(
        [&](const vorn::ModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    model.setItems(script.context->localContext(), script.run("[{text: 'a'}, {text: 'b'}, {text: 'c'}]"));
    // Three rows arrive as the single range 0 to 2. An announcement for each row would show here
    // as three pairs.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_TRUE(removed.empty());
    model.setItems(script.context->localContext(), script.run("[]"));
    // The old rows are taken out as one range before the new array is read in. With nothing to
    // insert no second signal follows, since an empty range has no valid last row.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(inserted.size(), 1u) << "an empty array announces no insertion";
    EXPECT_EQ(model.count(), 0);
}

TEST(ComboBoxViewModel, AValueThatIsNoArrayIsRefusedAndChangesNothing) {
    script_tests::ScriptTestContext script;
    ComboBoxViewModel model;
    model.setItems(script.context->localContext(), script.run("[{text: 'kept'}]"));
    // An object with a text is refused too: it could be a row, but not the list of rows. Its
    // parentheses make the script read it as an expression rather than a block.
    for (const char* value : {"'text'", "({text: 'x'})", "42", "null", "undefined"}) {
        try {
            model.setItems(script.context->localContext(), script.run(value));
            // Reached only when setItems did not throw. It records the failure and lets the loop
            // go on to the next value.
            ADD_FAILURE() << value << " was taken";
        } catch (const vorn::Exception& error) {
            EXPECT_EQ(error.message(), String(L"Expected an Array")) << value;
        }
        // The old row survives each refusal, so the value is checked before the existing rows are
        // removed.
        EXPECT_EQ(rows(model), std::vector<std::string>{"kept"}) << value;
    }
}
