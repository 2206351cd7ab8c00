/*
 * Exercises a copied block of map cells in its two exchange forms, binary and tab-separated text,
 * and its paste back into a model. A test builds MetaClipboardData from an orientation proxy and a
 * selection, or from text, then reads the result by hand or feeds it to a second object and
 * compares. For pasting, the target is another WeightedSelection: one selected site places the
 * block there at its own size, several sites have it stretched over them. Argument order matters
 * throughout: ModelIndex takes row then column, while gridSelection, fuelReal and setFuelReal take
 * the column side first.
 */
#include "app/base/tables/MetaClipboardData.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/base/tables/tests/TablesFixture.h"
#include "framework/core/Signal.h"

#include <gtest/gtest.h>

#include <cstring>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::Var;

namespace {

vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxyOver(IMetaObjectModel* source, uint32_t orientation = 0) {
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy(new MetaObjectModelProxy());
    proxy->setSource(source, orientation);
    return proxy;
}

WeightedSelection gridSelection(uint32_t columns, uint32_t rows) {
    WeightedSelection s;
    s.resize(columns, rows);
    return s;
}

// Both corners are inclusive, so 1, 3, 2, 5 selects 2 rows by 3 columns, six sites. The weights
// are rebuilt once after the last add; a soft range is therefore set before this call, so that the
// rebuild uses it.
void selectBox(WeightedSelection& s, int row0, int column0, int row1, int column1) {
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c) s.add(ModelIndex(r, c));
    s.rebuildWeights();
}

double real(const IMetaObjectModel& model, int row, int column) {
    Var v;
    model.getReal(v, ModelIndex(row, column), nullptr);
    return v.toDouble();
}

// Reads the little-endian fields of the private form back by hand.
class ByteReader {
public:
    explicit ByteReader(const std::string& bytes) : m_bytes(bytes) {}
    template <class T>
    T next() {
        T value{};
        // EXPECT_LE records the failure but lets the code go on, so the check is repeated as a
        // plain return: an overrun yields a zero value and leaves the position where it was.
        EXPECT_LE(m_at + sizeof(T), m_bytes.size()) << "read past the end";
        if (m_at + sizeof(T) > m_bytes.size()) return value;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    std::size_t position() const { return m_at; }

private:
    // A reference, so the string must outlive the reader.
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

std::string utf8(const vorn::String& text) { return std::string(text.utf8_str()); }

}  // namespace

TEST(MetaClipboardData, PrivateFormLayoutWithHardSelectionAndWholeRow) {
    TablesWorld world;
    auto proxy = proxyOver(world.model(world.fuel));  // 12 rows x 16 columns
    WeightedSelection view = gridSelection(16, 12);
    selectBox(view, 1, 3, 2, 5);
    view.add(ModelIndex(7, -1));  // the whole row 7
    view.setRange(ModelIndex(1, 3), ModelIndex(2, 5));
    const MetaClipboardData data(*proxy, view);
    const std::string& bytes = data.bytes();

    // The fields add up to 1648 bytes: 16 for the first four numbers, 768 for 192 floats, 20 for
    // the selection's header, 768 for its weights, 4 + 7 x 8 for the indices and 16 for anchor and
    // current. Reading is strictly sequential, so one field of the wrong size shifts those after
    // it.
    ByteReader in(bytes);
    EXPECT_EQ(in.next<int32_t>(), 0);
    EXPECT_EQ(in.next<uint32_t>(), 16u);
    EXPECT_EQ(in.next<uint32_t>(), 12u);
    // An ASSERT, because the loop below takes 192 floats whatever the count says, and later fields
    // would then be read from the wrong place.
    ASSERT_EQ(in.next<uint32_t>(), 192u);
    std::vector<float> values(192);
    for (float& v : values) v = in.next<float>();
    EXPECT_FLOAT_EQ(values[2 * 16 + 5], float(world.fuelReal(5, 2)));  // row-major
    EXPECT_FLOAT_EQ(values[11 * 16 + 15], float(world.fuelReal(15, 11)));
    EXPECT_EQ(in.next<uint32_t>(), 16u);
    EXPECT_EQ(in.next<uint32_t>(), 12u);
    EXPECT_EQ(in.next<double>(), 0.0);
    ASSERT_EQ(in.next<uint32_t>(), 192u);
    std::vector<float> weights(192);
    for (float& w : weights) w = in.next<float>();
    EXPECT_EQ(weights[1 * 16 + 3], 1.0f);
    EXPECT_EQ(weights[0], 0.0f);
    // Six box sites plus one index for row 7, which is stored as a single entry and not as 16
    // sites.
    ASSERT_EQ(in.next<uint32_t>(), 7u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(in.next<int32_t>(), 1 + i / 3);
        EXPECT_EQ(in.next<int32_t>(), 3 + i % 3);
    }
    EXPECT_EQ(in.next<int32_t>(), 7);
    EXPECT_EQ(in.next<int32_t>(), -1) << "the whole-row column is written as its low 31 bits, sign-extended";
    EXPECT_EQ(in.next<int32_t>(), 1);  // anchor
    EXPECT_EQ(in.next<int32_t>(), 3);
    EXPECT_EQ(in.next<int32_t>(), 2);  // current
    EXPECT_EQ(in.next<int32_t>(), 5);
    EXPECT_EQ(in.position(), bytes.size());

    MetaClipboardData read;
    ASSERT_EQ(read.setBytes(bytes.data(), bytes.size()), MetaClipboardData::ReadResult::Read);
    EXPECT_EQ(read.columns(), 16u);
    EXPECT_EQ(read.rows(), 12u);
    EXPECT_EQ(read.values(), data.values());
    EXPECT_TRUE(read.selection() == data.selection());
    // The low 31 bits of -1 are 0x7FFFFFFF, so the whole-row entry is found under that column
    // number after reading.
    EXPECT_TRUE(read.selection().contains(ModelIndex(7, 0x7FFFFFFF)));
    EXPECT_EQ(read.selection().anchor(), ModelIndex(1, 3));
    EXPECT_EQ(read.selection().current(), ModelIndex(2, 5));
    EXPECT_EQ(read.bytes(), bytes);
}

TEST(MetaClipboardData, SoftSelectionSurvivesTheRoundTripAndBlendsAPointPaste) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    auto proxy = proxyOver(fuel);
    WeightedSelection view = gridSelection(16, 12);
    view.setSoftRange(1.5);
    selectBox(view, 4, 4, 4, 4);
    const MetaClipboardData copied(*proxy, view);

    MetaClipboardData data;
    const std::string& bytes = copied.bytes();
    ASSERT_EQ(data.setBytes(bytes.data(), bytes.size()), MetaClipboardData::ReadResult::Read);
    EXPECT_DOUBLE_EQ(data.selection().softRange(), 1.5);
    EXPECT_EQ(data.selection().weights(), view.weights());
    // Site (4, 5) lies one step from the selected centre, inside the soft range of 1.5, so its
    // weight is partial. With a weight of 0 or 1 the blend check below would prove nothing.
    const float outer = data.selection().weightAt(4, 5);
    ASSERT_GT(outer, 0.0f);
    ASSERT_LT(outer, 1.0f);

    // Raise the source so the paste target differs from the copied values.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) world.setFuelReal(c, r, 50.0);
    WeightedSelection target = gridSelection(16, 12);
    selectBox(target, 6, 8, 6, 8);
    // One target site is selected, yet more than one is written: the weights stored in the
    // clipboard decide the reach. Copied (4, 4) lands on (6, 8), so (4, 5) lands on (6, 9).
    EXPECT_GT(data.pasteInto(*fuel, target, proxy.get()), 1);
    // The fuel map stores steps of 0.1, so rounding can move a value by up to 0.05; the tolerance
    // allows just that.
    EXPECT_NEAR(real(*fuel, 6, 8), copied.valueAt(4, 4), 0.051) << "the centre takes the copied value";
    const double blended = 50.0 + (copied.valueAt(4, 5) - 50.0) * outer;
    EXPECT_NEAR(real(*fuel, 6, 9), blended, 0.051) << "an outer cell is blended by its weight";
    EXPECT_DOUBLE_EQ(real(*fuel, 0, 0), 50.0);
}

TEST(MetaClipboardData, UnreadableBytesChangeNothing) {
    TablesWorld world;
    auto proxy = proxyOver(world.model(world.boost));
    WeightedSelection view = gridSelection(8, 1);
    selectBox(view, 0, 2, 0, 3);
    const MetaClipboardData source(*proxy, view);
    const std::string good = source.bytes();

    std::string newer = good;
    newer[0] = 1;
    // Takes 3 of the 4 bytes of the last field, the current column.
    std::string cut = good.substr(0, good.size() - 3);
    std::string mismatched = good;
    // Byte 12 follows version, columns and rows of 4 bytes each; the count for this 8 x 1 block
    // goes from 8 to 9.
    mismatched[12] = 9;  // the value count no longer matches the block
    std::string huge = good;
    std::memset(&huge[4], 0x7F, 8);  // columns and rows far past any grid
    struct Case {
        const char* name;
        const std::string* bytes;
        MetaClipboardData::ReadResult result;
    } const cases[] = {
        {"version 1", &newer, MetaClipboardData::ReadResult::NewerVersion},
        {"cut short", &cut, MetaClipboardData::ReadResult::Malformed},
        {"count mismatch", &mismatched, MetaClipboardData::ReadResult::Malformed},
        {"huge block", &huge, MetaClipboardData::ReadResult::Malformed},
    };
    for (const Case& c : cases) {
        MetaClipboardData data;
        // Gives the object known content first. A failed read must leave this block of 2 columns
        // and 1 row as it is; the extra tab in the expected text comes from the text form.
        data.setText(vorn::String(L"7\t8\r\n"));
        vorn::String error;
        EXPECT_EQ(data.setBytes(c.bytes->data(), c.bytes->size(), &error), c.result) << c.name;
        EXPECT_FALSE(error.IsEmpty()) << c.name;
        EXPECT_EQ(data.columns(), 2u) << c.name;
        EXPECT_EQ(data.rows(), 1u) << c.name;
        EXPECT_EQ(utf8(data.text()), "7\t8\t\r\n") << c.name;
    }
}

TEST(MetaClipboardData, TextFormIsTheSelectedBoxAsSeenByTheView) {
    // Six significant digits, a tab after every value, "\r\n" after every
    // row.
    MetaClipboardData parsed;
    // The second line is one cell short and is padded with 0 to the width of the widest line.
    parsed.setText(vorn::String(L"12.345678\t1234567\n0.5"));
    EXPECT_EQ(parsed.textUtf8(), "12.3457\t1.23457e+06\t\r\n0.5\t0\t\r\n");

    TablesWorld world;
    auto plain = proxyOver(world.model(world.fuel));  // raw 100 + column + 16 x row, x 0.1
    WeightedSelection view = gridSelection(16, 12);
    view.add(ModelIndex(0, 0));
    view.add(ModelIndex(1, 1));
    view.rebuildWeights();
    // The unselected sites inside the box are written too.
    EXPECT_EQ(MetaClipboardData(*plain, view).textUtf8(), "10\t10.1\t\r\n11.6\t11.7\t\r\n");

    // A view with mirrored columns copies what it shows: its column 0 is the
    // source's last column.
    auto mirrored = proxyOver(world.model(world.fuel), kOrientMirrorColumns);
    WeightedSelection seen = gridSelection(16, 12);
    selectBox(seen, 0, 0, 0, 1);
    EXPECT_EQ(MetaClipboardData(*mirrored, seen).textUtf8(), "11.5\t11.4\t\r\n");

    // A whole column spans every row of the block.
    auto boost = proxyOver(world.model(world.boost));  // one row, raw 10 x column
    WeightedSelection column = gridSelection(8, 1);
    column.add(ModelIndex(-1, 3));
    EXPECT_EQ(MetaClipboardData(*boost, column).textUtf8(), "30\t\r\n");
}

TEST(MetaClipboardData, TextParsing) {
    // The width comes from the longest line, and cells that are missing or do not parse become 0
    // without being selected. In the third case, lines of 3, 0 and 1 cells give a 3 x 3 block with
    // the selection on 1, 3 and 4.
    struct Case {
        const wchar_t* text;
        uint32_t columns, rows;
        std::vector<float> values;
        std::vector<ModelIndex> selected;
    } const cases[] = {
        {L"1\t2\r\n3\t4\r\n", 2, 2, {1, 2, 3, 4}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {L"abc", 1, 1, {0}, {}},
        {L"1\tabc\t3\n\n4", 3, 3, {1, 0, 3, 0, 0, 0, 4, 0, 0}, {{0, 0}, {0, 2}, {2, 0}}},
        // A line holding only "\r" has one (empty) cell, so it stays; the
        // empty lines after it have none and are dropped.
        {L" 2.5 \t\t-1e3\r\n\r\n\n", 3, 2, {2.5f, 0, -1000, 0, 0, 0}, {{0, 0}, {0, 2}}},
        {L"", 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        MetaClipboardData data;
        data.setText(vorn::String(c.text));
        const std::string name = utf8(vorn::String(c.text));
        EXPECT_EQ(data.columns(), c.columns) << name;
        EXPECT_EQ(data.rows(), c.rows) << name;
        EXPECT_EQ(data.values(), c.values) << name;
        // The count catches extra selected sites, which the loop over the expected ones would
        // miss.
        EXPECT_EQ(data.selection().count(), int(c.selected.size())) << name;
        for (const ModelIndex& i : c.selected) {
            EXPECT_TRUE(data.selection().contains(i)) << name << " " << i.row() << "," << i.column();
            EXPECT_EQ(data.selection().weightAt(i.row(), i.column()), 1.0f) << name;
        }
        EXPECT_EQ(data.selection().softRange(), 0.0) << name;
    }
}

TEST(MetaClipboardData, PointPasteWritesTheBlockAtTheTargetAsOneChangeBatch) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    auto proxy = proxyOver(fuel);
    WeightedSelection view = gridSelection(16, 12);
    selectBox(view, 1, 2, 2, 4);  // 2 rows x 3 columns
    MetaClipboardData data;
    // Held by value, since the clipboard object that produced the bytes is a temporary.
    const std::string bytes = MetaClipboardData(*proxy, view).bytes();
    ASSERT_EQ(data.setBytes(bytes.data(), bytes.size()), MetaClipboardData::ReadResult::Read);

    std::vector<double> before;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) before.push_back(real(*fuel, r, c));
    WeightedSelection target = gridSelection(16, 12);
    selectBox(target, 6, 10, 6, 10);
    int deliveries = 0;
    vorn::SignalConnection counting =
        world.ecu.calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++deliveries; });
    EXPECT_EQ(data.pasteInto(*fuel, target, proxy.get()), 6);
    EXPECT_EQ(deliveries, 1) << "one change batch";
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) {
            const bool inBlock = r >= 6 && r <= 7 && c >= 10 && c <= 12;
            // The block moved from (1, 2) to (6, 10), so (7, 12) must hold the old value of (2,
            // 4), element 36.
            const double expected = inBlock ? before[std::size_t((r - 5) * 16 + (c - 8))] : before[std::size_t(r * 16 + c)];
            EXPECT_NEAR(real(*fuel, r, c), expected, 1e-6) << r << "," << c;
            if (inBlock) {
                // The low five bits of the status hold the change state: a paste leaves 4 there.
                EXPECT_EQ(fuel->cellStatus(ModelIndex(r, c)) & 0x1F, 4) << "pasted state at " << r << "," << c;
            }
        }

    // The block is cut at the model's edge.
    WeightedSelection corner = gridSelection(16, 12);
    // The target is the last site of the map, so of the six cells just the block's first, copied
    // from (1, 2), still fits.
    selectBox(corner, 11, 15, 11, 15);
    EXPECT_EQ(data.pasteInto(*fuel, corner, proxy.get()), 1);
    EXPECT_NEAR(real(*fuel, 11, 15), before[std::size_t(1 * 16 + 2)], 1e-6);
}

TEST(MetaClipboardData, StretchedPaste) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    auto proxy = proxyOver(fuel);

    // One cell over a 4 x 4 target: every site takes it.
    MetaClipboardData one;
    one.setText(vorn::String(L"42.5"));
    WeightedSelection square = gridSelection(16, 12);
    selectBox(square, 2, 2, 5, 5);
    EXPECT_EQ(one.pasteInto(*fuel, square, proxy.get()), 16);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) {
            const bool inside = r >= 2 && r <= 5 && c >= 2 && c <= 5;
            // Untouched values reach at most raw 100 + 15 + 16 x 11 = 291, that is 29.1, so a 42.5
            // outside the square could come only from the paste.
            if (inside) EXPECT_DOUBLE_EQ(real(*fuel, r, c), 42.5) << r << "," << c;
            else EXPECT_NE(real(*fuel, r, c), 42.5) << r << "," << c;
        }

    // Two values stretched over a row of five sites interpolate between
    // them; a view with mirrored columns reads the block the other way.
    MetaClipboardData pair;
    pair.setText(vorn::String(L"10\t20\r\n"));
    WeightedSelection row = gridSelection(16, 12);
    selectBox(row, 8, 0, 8, 4);
    // Without a proxy the block is read as it lies: four steps from 10 to 20 over five sites make
    // 2.5 a site.
    pair.pasteInto(*fuel, row, nullptr);
    const double rising[] = {10, 12.5, 15, 17.5, 20};
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(real(*fuel, 8, c), rising[c], 0.051) << c;
    auto mirrored = proxyOver(fuel, kOrientMirrorColumns);
    // The target stays in the model's own coordinates, columns 0 to 4; just the reading direction
    // of the block is reversed.
    pair.pasteInto(*fuel, row, mirrored.get());
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(real(*fuel, 8, c), rising[4 - c], 0.051) << c;

    // An empty target or clipboard writes nothing.
    MetaClipboardData empty;
    EXPECT_EQ(empty.pasteInto(*fuel, row, nullptr), 0);
    EXPECT_EQ(pair.pasteInto(*fuel, gridSelection(16, 12), nullptr), 0);
}
