// Column widths in archives and settings: the positional element at several
// DPI scales, the tagged element by column tag, and texts that do not read.
#include "framework/gui/grids/GridColumnWidths.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <map>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;

// Columns whose header carries a tag (role 12) from a table; -1 means none.
class TaggedModel : public StandardItemModel {
public:
    // Indexed by column; a column behind the end of the table gets the base class's header data.
    std::vector<int> tags;
    Variant headerData(const ModelIndex& index, int role) const override {
        if (role == TagRole && index.column() >= 0 && index.column() < static_cast<int>(tags.size())) {
            const int tag = tags[static_cast<std::size_t>(index.column())];
            // A column without a tag answers with a text that is no number, not with an invalid
            // value, so reading the tag has to cope with that and come out as -1.
            return tag >= 0 ? Variant(tag) : Variant(String("none"));
        }
        return StandardItemModel::headerData(index, role);
    }
};

// Holds a real grid with three columns of 100, 50 and 120 pixels, tagged 7, 9 and none, so that
// every test starts from a total of 270.
class ColumnWidthsTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.columnTitles = {String("a"), String("b"), String("c")};
        model.tags = {7, 9, -1};
        frame = new wxFrame(nullptr, wxID_ANY, "widths", wxDefaultPosition, wxSize(500, 200));
        grid = new ModelGrid(frame, new GridAxisVariable(), 0);
        // Widths can only be set once the model has given the grid its columns, so this comes
        // before setWidths.
        grid->setModel(&model);
        setWidths({100, 50, 120});
    }
    void TearDown() override {
        // Destroying a frame is deferred to the event loop. The loop runs here so that the grid is
        // gone before the model, a fixture member it points to, is destroyed.
        frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }
    void setWidths(std::vector<float> widths) {
        for (std::size_t i = 0; i < widths.size(); ++i) grid->setColWidth(static_cast<int>(i), widths[i]);
    }
    std::vector<float> widths() {
        std::vector<float> out;
        // Read back from the axis rather than remembered, so rounding done by the axis shows up in
        // the expectations.
        for (int i = 0; i < grid->columnCount(); ++i) out.push_back(grid->columnAxis()->size(i));
        return out;
    }
    // The named values of an element of an archive text.
    static std::map<std::wstring, String> values(const String& xml, const wchar_t* element,
                                                 std::initializer_list<const wchar_t*> names) {
        // Attributes that are absent get no entry, so at() on the result throws and fails the
        // test. An absent element gives an empty map.
        std::map<std::wstring, String> out;
        ArchiveXml archive(Archive::Load);
        archive.fromString(xml);
        ArchiveElement entered(archive, element);
        if (!entered) return out;
        for (const wchar_t* name : names) {
            String value;
            if (archiveStringAttribute(archive, name, value)) out[name] = value;
        }
        return out;
    }
    // Writes the grid's widths as if the display ran at the given scale; the grid itself is not
    // rescaled.
    String save(int percent) {
        ArchiveXml archive(Archive::Save);
        archiveColumnWidths(archive, String("cols"), *grid, percent);
        String text;
        archive.toString(text, false);
        return text;
    }
    void load(const String& text, int percent) {
        ArchiveXml archive(Archive::Load);
        archive.fromString(text);
        archiveColumnWidths(archive, String("cols"), *grid, percent);
    }

    TaggedModel model;
    wxFrame* frame = nullptr;
    ModelGrid* grid = nullptr;
};

TEST_F(ColumnWidthsTest, PositionalElementInPixelsAndDpAtSeveralScales) {
    const auto at100 = values(save(100), L"cols", {L"total", L"total_dp", L"widths", L"widths_dp"});
    EXPECT_EQ(at100.at(L"widths"), String("100;50;120"));
    EXPECT_EQ(at100.at(L"widths_dp"), String("100;50;120"));
    EXPECT_EQ(at100.at(L"total"), String("270"));
    EXPECT_EQ(at100.at(L"total_dp"), String("270"));
    // The pixel attributes do not depend on the scale, only the dp ones do: at 150 % 100 pixels
    // are 100 / 1.5 = 66.6667 dp, and the total of 270 becomes 180.
    const auto at150 = values(save(150), L"cols", {L"widths", L"widths_dp", L"total_dp"});
    EXPECT_EQ(at150.at(L"widths"), String("100;50;120"));
    EXPECT_EQ(at150.at(L"widths_dp"), String("66.6667;33.3333;80"));
    EXPECT_EQ(at150.at(L"total_dp"), String("180"));

    const String stored = save(100);
    struct Case {
        int percent;
        std::vector<float> expected;
    };
    // The stored text holds both units, and the dp widths win: 50 dp loaded at 150 % become 75
    // pixels, although the pixel attribute says 50.
    for (const Case& c : {Case{150, {150, 75, 180}}, Case{100, {100, 50, 120}}, Case{200, {200, 100, 240}}}) {
        SCOPED_TRACE(c.percent);
        load(stored, c.percent);
        EXPECT_EQ(widths(), c.expected);
    }
    // At 125 % a stored 50 is 62.5 pixels; the variable axis keeps whole-pixel ends.
    load(stored, 125);
    EXPECT_EQ(widths()[0], 125.0f);
    EXPECT_NEAR(widths()[1], 62.5f, 0.5f);
    // The exact sum is 270 * 1.25 = 337.5; the tolerance admits rounding either way.
    EXPECT_NEAR(widths()[0] + widths()[1] + widths()[2], 337.5f, 0.5f);
    // A scale of 0 counts as 100.
    EXPECT_DOUBLE_EQ(pixelsToDp(80, 0), 80.0);
    EXPECT_DOUBLE_EQ(dpToPixels(80, 0), 80.0);
}

TEST_F(ColumnWidthsTest, PixelWidthsWithoutDpAndTextsThatDoNotRead) {
    // An empty dp list falls back to the pixel list, which is not scaled even at 150 %. The totals
    // play no part in loading, as the 999 shows.
    load(String(L"<cols total=\"200\" total_dp=\"999\" widths=\"60;70;70\" widths_dp=\"\"/>"), 150);
    EXPECT_EQ(widths(), (std::vector<float>{60, 70, 70}));  // pixels as they are
    load(String(L"<cols widths_dp=\"40;x;10;5;5\"/>"), 100);  // a bad entry and more entries than columns
    // The unreadable entry still takes up its place: column 1 keeps its 70 from before and the 10
    // goes to column 2.
    EXPECT_EQ(widths(), (std::vector<float>{40, 70, 10}));

    auto setting = GridColumnsSetting(*grid, String("cols"));
    const Variant saved = setting->get();
    // Empty text, text that is no XML, a different element and a cut-off element: each must leave
    // all widths alone rather than reset them.
    for (const wchar_t* bad : {L"", L"not xml <", L"<other widths=\"1;2;3\"/>", L"<cols"}) {
        SCOPED_TRACE(String(bad));
        setting->set(Variant(String(bad)));
        EXPECT_EQ(widths(), (std::vector<float>{40, 70, 10}));
    }
    // Moves the widths away first, so that the restore below can't pass by accident.
    setWidths({10, 10, 10});
    setting->set(saved);
    EXPECT_EQ(widths(), (std::vector<float>{40, 70, 10}));
}

TEST_F(ColumnWidthsTest, TaggedWidthsByTag) {
    TaggedGridColumnWidths map;
    // Tag 3 belongs to no column of this grid; it must still be written.
    map.widths = {{7, 80.0f}, {3, 120.0f}};
    ArchiveXml out(Archive::Save);
    map.archive(out, String("tagged_cols"), *grid);
    String text;
    out.toString(text, false);
    // Entries come out in the order of their tags, since the map sorts them.
    EXPECT_EQ(values(text, L"tagged_cols", {L"w"}).at(L"w"), String("3:120,7:80"));
    // The total is that of the grid's columns (100 + 50 + 120), not the sum of the map's 200.
    EXPECT_EQ(values(text, L"tagged_cols", {L"total"}).at(L"total"), String("270"));

    // Applied to columns tagged 7, 9 and none: only tag 7 changes.
    map.apply(*grid);
    EXPECT_EQ(widths(), (std::vector<float>{80, 50, 120}));
    EXPECT_EQ(TaggedGridColumnWidths::columnTag(*grid, 2), -1);

    // Loading merges, later entries win, broken entries are skipped.
    TaggedGridColumnWidths loaded;
    // Tag 9 is there to be overwritten by the loaded text, tag 4 to survive because the text does
    // not mention it.
    loaded.widths = {{9, 33.0f}, {4, 1.0f}};
    ArchiveXml in(Archive::Load);
    in.fromString(String(L"<tagged_cols total=\"300\" w=\"9:20,7:10,bad,9x:5,7:95.5\"/>"));
    loaded.archive(in, String("tagged_cols"), *grid);
    // Tag 7 occurs twice and ends at 95.5. The entry "9x:5" is dropped as a whole; read as 9 it
    // would have replaced the 20.
    EXPECT_EQ(loaded.widths, (std::map<int, float>{{4, 1.0f}, {7, 95.5f}, {9, 20.0f}}));
    // Loading an archive also applies the merged widths to the grid, without a separate call.
    EXPECT_NEAR(widths()[0], 95.5f, 0.5f);  // whole-pixel ends
    EXPECT_EQ(widths()[1], 20.0f);

    // capture keeps entries of tags the grid no longer shows.
    loaded.capture(*grid);
    EXPECT_EQ(loaded.widths.count(4), 1u);

    // An empty map writes nothing at all; reading that text changes nothing.
    TaggedGridColumnWidths empty;
    ArchiveXml none(Archive::Save);
    {
        // Gives the document a root element of its own. The block closes that element before the
        // text is taken.
        ArchiveElement root(none, L"view");
        empty.archive(none, String("tagged_cols"), *grid);
    }
    String noneText;
    none.toString(noneText, false);
    EXPECT_TRUE(values(noneText, L"tagged_cols", {L"w"}).empty());
    EXPECT_EQ(noneText.indexOf(String("tagged_cols")), -1);
}

TEST_F(ColumnWidthsTest, TaggedSettingRoundTrip) {
    auto setting = TaggedGridColumnWidths::settings(String("tagged"), grid);
    const Variant saved = setting->get();
    // Reading the setting captures the grid's current widths. The untagged third column is left
    // out, and the element keeps its own name, whatever the setting is called.
    EXPECT_EQ(values(saved.toString(), L"tagged_cols", {L"w"}).at(L"w"), String("7:100,9:50"));
    setWidths({1, 2, 3});
    setting->set(saved);
    EXPECT_EQ(widths()[0], 100.0f);
    EXPECT_EQ(widths()[1], 50.0f);
    const std::vector<float> restored = widths();
    // Text cut off in the middle of an attribute must not disturb the widths just restored.
    setting->set(Variant(String("<tagged_cols w=")));
    EXPECT_EQ(widths(), restored);

    // A grid without a model has no tags: nothing captured, nothing applied.
    grid->setModel(nullptr);
    EXPECT_EQ(setting->get().toString().indexOf(String("tagged_cols")), -1);
}

}  // namespace
}  // namespace vorn::gui::wx
