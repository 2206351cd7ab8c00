/*
 * Fills definitions with telemetry byte options and checks how StreamModelCAN shows one message as
 * a table, a row for each byte option. Control runs from the options through a
 * CanTeleChannelModel, which finds them by name, to the message that setStream hands to the table
 * model. Channel codes, byte count and byte order are read from the same calibration that the
 * options write to. The first test covers the details text over many slot layouts; the second
 * covers headers, flags, the byte-order check box, the tints and detaching the stream.
 */
#include "app/base/intlog/StreamModel.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::Var;

namespace {

// Offers a two-byte channel, rpm, and a one-byte channel, tps, the two sizes the details texts
// distinguish. Options are added by the tests, and their names decide which part of a message they
// belong to.
struct Definition {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    uint32_t next = 0x4000;

    Definition() {
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("rpm"), {0x100, 2, 0}));
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("tps"), {0x110, 1, 0}));
    }
    // The calibration is released before the definition, in reverse order of declaration, so the
    // definition must let go of it first.
    ~Definition() { vyn->setCalibration(nullptr); }

    Option* option(const std::string& name, uint32_t size, uint32_t raw) {
        auto* o = new Option(vyn.get(), String(name.c_str()), EcuDataRef{next, size, 0});
        // Steps of 8 leave room for the 1- and 2-byte options used here, so writing one never
        // changes another.
        next += 8;
        vyn->options().append(o);
        if (raw != 0) {
            EXPECT_TRUE(o->setRaw(Var(raw))) << name;
        }
        return o;
    }
};

constexpr uint32_t kWord = 0x2100;  // the 2-byte code of rpm at 0x100
constexpr uint32_t kByte = 0x0110;  // the 1-byte code of tps at 0x110

// Rows are counted from 0 and byte options from 1: row 2 is the third byte, "ctele1 m01b3".
vorn::ModelIndex at(const vorn::Model& m, int row, int column) { return m.index(row, column, vorn::rootIndex()); }

}  // namespace

TEST(StreamModel, DetailsTellHowEachValueSitsInTheFrame) {
    // Checks the two constants against the real encoding first; with wrong codes the slots would
    // name no channel and the cases below would mean nothing.
    ASSERT_EQ(EcuComCode::fromDataRef({0x100, 2, 0}).toCc16(), kWord);
    ASSERT_EQ(EcuComCode::fromDataRef({0x110, 1, 0}).toCc16(), kByte);
    struct Case {
        const char* name;
        std::vector<uint32_t> slots;  // raw values of byte options 1..
        int bytes;                    // the bytes option
        std::vector<int> lsb;         // byte-order option values, when given
        std::vector<std::string> details;
    };
    // A word that starts on an even row fills two rows, so the row after it reads "Used by
    // previous item". On an odd row only one of its bytes is sent, and the byte-order option picks
    // which. A count of 1 cuts the word short and puts the next row past the end. For the fixed
    // byte 0x7F0A, the low half 0x0A is the value shown, 10 in decimal.
    const Case cases[] = {
        {"word at an even row, little endian", {kWord, 0}, 2, {1, 0}, {"2 Bytes Little Endian", "Used by previous item"}},
        {"word at an even row, big endian", {kWord, 0}, 2, {0, 0}, {"2 Byte Big Endian", "Used by previous item"}},
        {"word at an odd row", {0, kWord}, 2, {0, 1}, {"Empty", "1 Byte (LSB only)"}},
        {"word at an odd row, msb", {0, kWord}, 2, {}, {"Empty", "1 Byte (MSB only)"}},
        {"word in the last byte counted", {kWord, 0}, 1, {}, {"2 Byte (Truncated to 2 byte(s))", "Byte count exceeded"}},
        {"fixed byte", {0x7F0A, kByte}, 3, {}, {"Fixed Byte, 0x0A (10)", "1 Byte", "Empty"}},
        {"past the count", {kByte, kByte}, 1, {}, {"1 Byte", "Byte count exceeded"}},
    };
    for (const Case& c : cases) {
        Definition d;
        for (std::size_t i = 0; i < c.slots.size(); ++i) d.option("ctele1 m01b" + std::to_string(i + 1), 2, c.slots[i]);
        // Adds empty byte options until there are as many as expected rows. The fixed byte case
        // lists two slots but three details, so its third row reads "Empty".
        for (std::size_t i = c.slots.size(); i < c.details.size(); ++i) d.option("ctele1 m01b" + std::to_string(i + 1), 2, 0);
        d.option("ctele1 m01 bytes", 1, uint32_t(c.bytes));
        for (std::size_t i = 0; i < c.lsb.size(); ++i)
            d.option("ctele1 m01." + std::to_string(i + 1) + " lsb", 1, uint32_t(c.lsb[i]));
        // Created once the options are in place, so that the message includes them.
        CanTeleChannelModel channel(1, *d.vyn);
        StreamModelCAN model;
        model.setStream(d.cal.get(), channel.message(1));
        // Stops at a wrong row count and names the case.
        ASSERT_EQ(model.rowCount(vorn::rootIndex()), int(c.details.size())) << c.name;
        std::vector<std::string> details;
        for (int row = 0; row < model.rowCount(vorn::rootIndex()); ++row)
            details.push_back(vorn::toStdString(model.text(at(model, row, StreamModelCAN::Details), vorn::DisplayRole)));
        EXPECT_EQ(details, c.details) << c.name;
        // The fourth column depends on byte-order options being present, not on their values;
        // cases with an empty lsb list keep three columns.
        EXPECT_EQ(model.columnCount(vorn::rootIndex()), c.lsb.empty() ? 3 : 4) << c.name;
    }
}

TEST(StreamModel, ColumnsFlagsChecksAndTintsFollowTheStream) {
    Definition d;
    d.option("ctele1 m01b1", 2, kWord);
    d.option("ctele1 m01b2", 2, 0);
    d.option("ctele1 m01b3", 2, 0);
    d.option("ctele1 m01b4", 2, kByte);
    d.option("ctele1 m01 bytes", 1, 3);
    // Only the third byte has a byte-order option, and that is enough to bring in the LSB column
    // for the whole table.
    Option* lsb3 = d.option("ctele1 m01.3 lsb", 1, 0);
    CanTeleChannelModel channel(1, *d.vyn);
    StreamModelCAN model;
    EXPECT_EQ(model.columnCount(vorn::rootIndex()), 3) << "before a stream";
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 0);
    const uint32_t background = vorn::packRgba(vorn::ColourRgba{200, 200, 200, 255});
    // The tints are mixed from this colour, so it has to be known before the colours are asked
    // for.
    model.setBackground(background);
    model.setStream(d.cal.get(), channel.message(1));
    ASSERT_EQ(model.columnCount(vorn::rootIndex()), 4);

    std::vector<std::string> headers;
    for (int c = 0; c < 4; ++c) headers.push_back(vorn::toStdString(model.columnHeaderText(c, vorn::rootIndex())));
    EXPECT_EQ(headers, (std::vector<std::string>{"N", "Channel", "Details", "LSB"}));
    // The flags are the same for the row number and the details, 5. The channel cell has 2 on top,
    // making 7, and the LSB cell has 32 on top, making 37.
    EXPECT_EQ(model.flags(at(model, 0, 0)), 5u);
    EXPECT_EQ(model.flags(at(model, 0, 1)), 7u);
    EXPECT_EQ(model.flags(at(model, 0, 2)), 5u);
    EXPECT_EQ(model.flags(at(model, 0, 3)), 37u);
    EXPECT_EQ(model.text(at(model, 3, 0), vorn::DisplayRole), String("4"));

    EXPECT_FALSE(model.data(at(model, 2, 3), vorn::CheckStateRole).toBool());
    // Row 2 belongs to the option "ctele1 m01.3 lsb". Ticking the box writes 1 to that option's
    // raw value, so the next read of the cell sees the new state without the stream being set
    // again.
    EXPECT_TRUE(model.setData(at(model, 2, 3), vorn::CheckStateRole, vorn::Variant(true)));
    EXPECT_EQ(lsb3->getRaw().payload(), 1u);
    EXPECT_TRUE(model.data(at(model, 2, 3), vorn::CheckStateRole).toBool());

    // Row 0 in use (green), row 2 free within the count (the grid's own),
    // row 3 in use past the count... it is in use, so green; a free row past
    // the count is red.
    uint32_t colour = 0;
    ASSERT_TRUE(model.colour(at(model, 0, 1), vorn::BackgroundColourRole, colour));
    const vorn::ColourRgba used = vorn::unpackRgba(colour);
    // The tint is 5 percent colour and 95 percent background. With a background of 200, red is 0 +
    // 190 = 190 and green is 255 - 52.25, cut to 202.
    EXPECT_EQ(int(used.red), int(0 + 0.95 * 200));
    EXPECT_EQ(int(used.green), int(255 + 0.95 * (200 - 255)));
    EXPECT_FALSE(model.colour(at(model, 2, 1), vorn::BackgroundColourRole, colour));
    d.option("ctele1 m01b5", 2, 0);
    // The fifth byte was added after the first channel model was built, so a new one is needed to
    // include it. Its row 4 is free and past the count of 3, which gives red: 202 in the red part
    // and 190 in the green.
    CanTeleChannelModel wider(1, *d.vyn);
    model.setStream(d.cal.get(), wider.message(1));
    ASSERT_TRUE(model.colour(at(model, 4, 1), vorn::BackgroundColourRole, colour));
    const vorn::ColourRgba unused = vorn::unpackRgba(colour);
    EXPECT_EQ(int(unused.red), int(255 + 0.95 * (200 - 255)));
    EXPECT_EQ(int(unused.green), int(0 + 0.95 * 200));
    // Clearing the stream empties the table. It also detaches the model from wider, which is
    // declared later and so destroyed before it.
    model.setStream(nullptr, nullptr);
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 0);
}
