/*
 * Builds ECU definitions in memory, writes them at a chosen format version, reads the bytes into a
 * fresh Vyn and VynFileData, and compares objects or bytes. The version argument runs one ahead of
 * the minor number in the header, so 35 is V3.34 and 7 is V3.06. Vyn holds the definition and
 * VynFileData the file's further values, so a second write gives the same bytes only when both are
 * passed on from the read. Helpers in the anonymous namespaces make the definitions, and two of
 * them call the body routine directly to reach versions that writeVyn refuses. Other tests feed
 * hand-made, damaged or cut bytes and expect a particular exception, or check that a file on disk
 * is replaced whole or not at all.
 */
#include "ecu/definition/files/VynFile.h"

#include "ecu/definition/Category.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/protocol/ProtocolPlaceholders.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/crypto/Digests.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace vorncom;
using vorn::String;

namespace {

// One definition with an object of every kind the files hold here.
void build(Vyn& vyn, VynFileData& data) {
    // Name and version have to be set before the identity below, which is made from them; in the
    // other order it would carry the texts of a new, unnamed definition.
    vyn.setName(String(L"ECU88"));
    vyn.setVersion(String(L"1.02"));
    // As a definition this program has read: it carries its identity.
    vyn.storeIdentity(EcuIdentity::fromNameAndVersion(vyn.name(), vyn.version()));
    // One value is empty, so a reader that dropped empty values would show when the whole of
    // entries[0] is compared.
    data.entries[0] = {{"k", "v"}, {"x", ""}};
    data.keptValues[0] = 7;
    data.keptText = String(L"kept");
    data.loggingSize = 4096;
    // This connection has protocol code 2 while the default selection below has code 1. They must
    // stay different, because the round trip tells by the code whether a port name found its own
    // selection or fell back to the default.
    data.connections.push_back(VynConnection{String(L"PCAN"), 3, {String(L"a")}, ConnectionProtocol::fromCode(2)});
    data.connections.back().protocol.readLength = 64;
    vyn.systemConstants().push_back({String(L"_srcfiles"), String(L"x.vyn")});
    data.protocol = ConnectionProtocol::fromCode(1);
    data.protocol.readLength = 64;
    data.protocol.writeLength = 32;
    data.unitsText = String(L"<units/>");

    vyn.setEndianMode(1);
    // The register, log buffer, title and security references each get an address of their own, so
    // one read into the wrong place fails on its address instead of matching by chance.
    vyn.ecuRegister(0)->setDataRef(EcuDataRef{0x100, 1, 0});
    vyn.logBuffer()->setDataRef(EcuDataRef{0x200, 2, 0});
    vyn.logBuffer()->setCount(12);
    vyn.fixedString(Vyn::kTitle)->setDataRef(EcuDataRef{0x300, 1, 0});
    vyn.fixedString(Vyn::kTitle)->setLength(16);
    vyn.fixedString(Vyn::kTitle)->setName(String(L"Title"));
    vyn.setSecurable(true);
    vyn.securityChar(2)->setDataRef(EcuDataRef{0x400, 1, 0});

    // The arguments are length, start, second reference, name and kind, as the checks after
    // reading show: 0x800 bytes from 0x8000, so the region ends at 0x87FF. The list takes over the
    // unique_ptr and hands back a pointer that needs the cast to reach the Region setters.
    auto* region = static_cast<Region*>(vyn.regions().append(
        std::make_unique<Region>(&vyn, 0x800, EcuDataRef{0x8000, 1, 0}, EcuDataRef{0x9000, 1, 0}, String(L"Cal"), 1)));
    region->setByteOrder(2);
    auto* e = static_cast<Enumeration*>(vyn.enumerations().append(std::make_unique<Enumeration>(&vyn)));
    e->setName(String(L"Modes"));
    e->addEntry(String(L"Off"), Var(int32_t(0)));
    // The range from 1 to 10 gives the entry an end to compare, which the single value above
    // lacks, and the accented letter takes its text beyond ASCII.
    e->addRange(String(L"Low \u00e9"), Var(int32_t(1)), Var(int32_t(10)));
    e->setInvalidText(String(L"?"));
    auto* s = static_cast<EcuString*>(vyn.ecuStrings().append(
        std::make_unique<EcuString>(&vyn, String(L"Serial OEM"), EcuDataRef{0x500, 1, 0}, 20)));
    s->setReadOnly(true);
    auto* p = static_cast<Profile*>(vyn.profiles().append(std::make_unique<Profile>(&vyn, String(L"Race"))));
    (void)p;
    auto* root = static_cast<Category*>(vyn.categories().append(std::make_unique<Category>(&vyn)));
    root->setName(String(L"Engine"));
    auto* child = static_cast<Category*>(vyn.categories().append(std::make_unique<Category>(&vyn)));
    child->setName(String(L"Fuel"));
    child->setDisplayName(String(L"Fuelling"));
    // The parent is named by its position in the category list: Engine was appended first and is
    // 0. The order of the two appends therefore matters, also for addCategory(1) on the channels
    // below, which means Fuel.
    child->setParentIndex(0);

    // The channels differ by i so that a field is set in one and unset in another: the enumeration
    // only on channel 0, the sign and modifier kind 2 only on channel 1, the mask only on channel
    // 2. A reader that mixed up records or used a fixed default would fail on one of them.
    for (int i = 0; i < 3; ++i) {
        Parameter* c = vyn.addChannel();
        c->setName(String(L"Channel ") + String::number(unsigned(i)));
        // Two-byte values four bytes apart, at 0x8000, 0x8004 and 0x8008, all inside the region
        // made above.
        c->setDataRef(EcuDataRef{0x8000u + 4 * uint32_t(i), 2, 0});
        c->setUnits(vorn::units::UnitID(String(L"rpm"), String(L"Speed")));
        c->setMultiplier(Var(0.25));
        c->setOffset(Var(int32_t(-40)));
        c->setSigned(i == 1);
        c->setMask(i == 2 ? 0x0FF0 : 0);
        c->setFormatText(String(L"%.2f"));
        c->setEnumerationIndex(i == 0 ? 0 : -1);
        c->setModifierMapIndex(i);
        c->setModifierKind(i == 1 ? 2 : 0);
        c->setAttribute(String(L"role"), String(L"input"));
        c->setDescription(String(L"the \u00fcber channel"));
        c->setDefaults({1, 2});
        c->setLimits(Var(int32_t(-5)), Var(int32_t(500)));
        c->addCategory(1);
        c->identifier() = String(L"CH") + String::number(unsigned(i));
        // Shifts of 0, 1 and 2. Only the two that are not zero are lost in a version without bit
        // shifts, which the warning count in the older-version test relies on.
        c->setBitShift(i);
        c->profileList() = {0};
    }
    auto* u = static_cast<UserScalar*>(vyn.userScalars().append(std::make_unique<UserScalar>(&vyn)));
    u->setName(String(L"Lambda"));
    u->setM(Var(2.0));
    u->setC(Var(1.0));
    // Option 0 is appended only at the end of this function. The index is carried as a plain
    // number, so the order of the two does not matter here.
    u->setOffsetOptionIndex(0);
    u->setOffsetOptionFactor(Var(0.5));
    const int32_t numbers[] = {0, 100, 0, 100};
    const float floats[] = {1.0f, 2.0f, 1.0f, 2.0f};
    // The user scalar and channel 2 each get a FunctionTable of their own from the same arrays
    // rather than sharing one pointer, so that each object can be read back and compared by
    // itself.
    u->setFunctionTable(new FunctionTable(2, numbers, floats));
    u->setFormatText(String(L"%.3f"));
    vyn.channel(2)->setFunctionTable(new FunctionTable(2, numbers, floats));

    auto* t = static_cast<Table*>(vyn.tables().append(
        std::make_unique<Table>(&vyn, String(L"Idle target"), EcuDataRef{0x8200, 2, 0})));
    // This axis has a fixed start and offset, while the map below takes the x start and the y
    // channel from option 0. Between them they cover both ways an axis gets its values.
    t->xAxis().setCount(8);
    t->xAxis().setFixedStart(Var(-20.0));
    t->xAxis().setFixedOffset(Var(10.0));
    t->xAxis().setSourceIndex(1);
    t->xAxis().setFormatText(String(L"%.1f"));
    t->xAxis().setMaxCount(16);
    t->xAxis().setUserScalarIndex(0);
    auto* m = static_cast<Map*>(vyn.maps().append(
        std::make_unique<Map>(&vyn, String(L"Fuel"), EcuDataRef{0x8300, 1, 0})));
    m->xAxis().setCount(16);
    m->xAxis().setStartOption(0);
    m->yAxis().setCount(12);
    m->yAxis().setIndirectChannelOption(0);
    // The negative middle value shows whether the three are read back as signed numbers.
    m->setValues(1, -2, 3);
    m->setMapKind(5);

    LogMap* lm = newLogMap(&vyn);
    lm->setName(String(L"Fuel trim"));
    lm->baseMapIndex = 0;
    lm->logParam = 1;
    lm->maxPercentChange = 12.5;
    vyn.logMaps().append(lm);
    // One target for the one log map. The targets live in VynFileData, outside the definition, so
    // code that appends a log map has to extend this list too, as buildForEveryVersion does.
    data.logMapTargets = {3};
    auto* pt = static_cast<ParameterTable*>(vyn.channelTables().append(std::make_unique<ParameterTable>(&vyn)));
    pt->setName(String(L"Sensors"));
    pt->axis().setCount(2);
    pt->axis().setFixedOffset(Var(2.5));
    // The indices are out of order and leave out channel 1, so a reader that merely counted up
    // from zero would be noticed.
    const int16_t channels[] = {2, 0};
    pt->setChannels(2, channels);
    // The definition holds a single data stream, which is filled first and then moved in; the
    // local pointer is empty afterwards and later code has to go through vyn.dataStream().
    auto stream = std::make_unique<DataStream>(&vyn);
    stream->setName(String(L"Stream"));
    stream->setSampleCount(40);
    vyn.setDataStream(std::move(stream));

    auto* o = static_cast<Option*>(vyn.options().append(std::make_unique<Option>(&vyn)));
    o->setName(String(L"Injector size"));
    // Extension 3 and a size of four bytes are more than older forms can hold: V3.31 warns of the
    // extension, and old-style references refuse the size. buildForEveryVersion replaces this
    // reference for that reason.
    o->setDataRef(EcuDataRef{0x8100, 4, 3});
    o->setFloatingPoint(true);
    o->setReadOnly(true);
}

// Compares what channels, options, tables and maps have in common. The checks are EXPECT and carry
// the name, so one run lists every differing field with its object. Passing false for identifiers
// leaves out the identifier and the bit shift, for versions that do not store them.
void expectSameComType(const ComType& a, const ComType& b, bool identifiers) {
    const String n = a.plainName();
    EXPECT_EQ(b.plainName(), n);
    EXPECT_EQ(b.nativeUnit().unit, a.nativeUnit().unit) << n;
    EXPECT_EQ(b.nativeUnit().quantity, a.nativeUnit().quantity) << n;
    EXPECT_EQ(b.baseDataRef().address, a.baseDataRef().address) << n;
    EXPECT_EQ(b.baseDataRef().size, a.baseDataRef().size) << n;
    EXPECT_EQ(b.baseDataRef().extension, a.baseDataRef().extension) << n;
    // Compared as doubles, so that a Var holding the integer -40, as build sets it, and one
    // holding -40.0 count as the same offset.
    EXPECT_EQ(b.m().toDouble(), a.m().toDouble()) << n;
    EXPECT_EQ(b.c().toDouble(), a.c().toDouble()) << n;
    EXPECT_EQ(b.isSigned(), a.isSigned()) << n;
    EXPECT_EQ(b.isReadOnly(), a.isReadOnly()) << n;
    EXPECT_EQ(b.floatingPointFlag(), a.floatingPointFlag()) << n;
    EXPECT_EQ(b.mask(), a.mask()) << n;
    EXPECT_EQ(b.formatText(), a.formatText()) << n;
    EXPECT_EQ(b.enumerationIndex(), a.enumerationIndex()) << n;
    EXPECT_EQ(b.userScalarIndex(), a.userScalarIndex()) << n;
    EXPECT_EQ(b.attributes(), a.attributes()) << n;
    EXPECT_EQ(b.description(), a.description()) << n;
    EXPECT_EQ(b.defaults(), a.defaults()) << n;
    EXPECT_EQ(b.categories(), a.categories()) << n;
    EXPECT_EQ(b.profileList(), a.profileList()) << n;
    // The limits come through out parameters. A bound that is not there comes back as an undefined
    // Var, so a lost bound shows as a difference here.
    Var al, au, bl, bu;
    a.storedLimits(&al, &au);
    b.storedLimits(&bl, &bu);
    EXPECT_EQ(bl, al) << n;
    EXPECT_EQ(bu, au) << n;
    if (identifiers) {
        EXPECT_EQ(b.identifier(), a.identifier()) << n;
        EXPECT_EQ(b.bitShift(), a.bitShift()) << n;
    }
}

}  // namespace

// The object checks come before the byte comparison at the end and are needed beside it: if writer
// and reader both passed over a field, the two files would still be equal, and unequal files would
// not say which field is at fault.
TEST(VynFile, ACurrentFileReadsBackObjectByObject) {
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    std::vector<String> warnings;
    // The newest version can hold everything build makes, so a single warning already fails the
    // test, and its text is printed.
    const auto file = writeVyn(vyn, data, 35, &warnings);
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : std::string(warnings[0].utf8_str()));

    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    EXPECT_EQ(back.name(), vyn.name());
    EXPECT_EQ(back.version(), vyn.version());
    EXPECT_EQ(back.identity(), vyn.identity());
    EXPECT_EQ(d.entries[0], data.entries[0]);
    EXPECT_EQ(d.keptValues[0], 7u);
    EXPECT_EQ(d.keptText, data.keptText);
    EXPECT_EQ(d.loggingSize, 4096u);
    ASSERT_EQ(d.connections.size(), 1u);
    EXPECT_EQ(d.connections[0].name, String(L"PCAN"));
    EXPECT_EQ(d.connections[0].number, 3u);
    EXPECT_EQ(d.connections[0].protocol.code(), 2);
    EXPECT_EQ(d.connections[0].protocol.readLength, 64);
    EXPECT_EQ(back.systemConstants(), vyn.systemConstants());
    EXPECT_EQ(d.protocol.code(), 1);
    EXPECT_EQ(d.protocol.readLength, 64);
    EXPECT_EQ(d.protocol.writeLength, 32);
    EXPECT_EQ(d.unitsText, data.unitsText);
    // The definition itself keeps the selections, for the comms layer: the
    // named port kind gets its own, any other the default; a copy keeps both.
    EXPECT_EQ(back.protocolSelectionFor("PCAN"), (ProtocolChoice{2, 64, d.connections[0].protocol.writeLength}));
    EXPECT_EQ(back.protocolSelectionFor("COM"), (ProtocolChoice{1, 64, 32}));
    EXPECT_EQ(Vyn(back).protocolSelectionFor("PCAN").code, 2);

    EXPECT_EQ(back.endianMode(), 1);
    EXPECT_EQ(back.ecuRegister(0)->baseDataRef().address, 0x100u);
    EXPECT_EQ(back.logBuffer()->count(), 12);
    EXPECT_EQ(back.fixedString(Vyn::kTitle)->length(), 16);
    EXPECT_EQ(back.fixedString(Vyn::kTitle)->plainName(), String(L"Title"));
    EXPECT_TRUE(back.isSecurable());
    EXPECT_EQ(back.securityChar(2)->baseDataRef().address, 0x400u);

    // Counts of lists are checked with ASSERT because the lines after them index into the list;
    // with EXPECT the test would go on and reach for an object that is not there.
    ASSERT_EQ(back.regions().count(), 1);
    EXPECT_EQ(back.region(0)->plainName(), String(L"Cal"));
    EXPECT_EQ(back.region(0)->length(), 0x800u);
    EXPECT_EQ(back.region(0)->start().address, 0x8000u);
    EXPECT_EQ(back.region(0)->secondRef().address, 0x9000u);
    // build sets no checksum reference, so this compares the reference the region made for itself
    // with the one read back, instead of a number written here.
    EXPECT_EQ(back.region(0)->checksumRef().address, vyn.region(0)->checksumRef().address);
    EXPECT_EQ(back.region(0)->kind(), 1);
    EXPECT_EQ(back.region(0)->byteOrder(), 2);

    ASSERT_EQ(back.enumerations().count(), 1);
    const auto& entries = back.enumeration(0)->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, String(L"Low \u00e9"));
    EXPECT_EQ(entries[1].rangeEnd, Var(int32_t(10)));
    EXPECT_EQ(back.enumeration(0)->invalidText(), String(L"?"));

    ASSERT_EQ(back.ecuStrings().count(), 1);
    EXPECT_EQ(back.ecuString(0)->plainName(), String(L"Serial OEM"));
    EXPECT_EQ(back.ecuString(0)->length(), 20);
    EXPECT_TRUE(back.ecuString(0)->isReadOnly());

    ASSERT_EQ(back.profiles().count(), 1);
    EXPECT_EQ(back.profile(0)->plainName(), String(L"Race"));
    ASSERT_EQ(back.categories().count(), 2);
    EXPECT_EQ(back.category(1)->displayName(), String(L"Fuelling"));
    EXPECT_EQ(back.category(1)->parentIndex(), 0);

    ASSERT_EQ(back.channels().count(), 3);
    for (int i = 0; i < 3; ++i) {
        // With true, identifiers and bit shifts are compared as well, since V3.34 stores both. The
        // modifier map index is not part of the shared comparison and is checked on its own.
        expectSameComType(*vyn.channel(i), *back.channel(i), true);
        EXPECT_EQ(back.channel(i)->modifierMapIndex(), vyn.channel(i)->modifierMapIndex());
    }
    ASSERT_EQ(back.options().count(), 1);
    expectSameComType(*vyn.option(0), *back.option(0), true);

    ASSERT_EQ(back.userScalars().count(), 1);
    const UserScalar& u = *back.userScalar(0);
    EXPECT_EQ(u.m(), Var(2.0));
    EXPECT_EQ(u.offsetOptionIndex(), 0);
    // -1 means no option. build sets only the offset option, so the scalar option has to come back
    // as unset and must not turn into option 0, which exists in this definition.
    EXPECT_EQ(u.scalarOptionIndex(), -1);
    EXPECT_EQ(u.offsetOptionFactor().toDouble(), 0.5);
    EXPECT_EQ(u.formatText(), String(L"%.3f"));
    ASSERT_NE(u.functionTable(), nullptr);
    // The entries are compared, not the pointers, for the reader allocates a table of its own.
    EXPECT_EQ(u.functionTable()->entries, vyn.userScalar(0)->functionTable()->entries);
    ASSERT_NE(back.channel(2)->functionTable(), nullptr);
    EXPECT_EQ(back.channel(2)->functionTable()->entries.size(), 2u);

    ASSERT_EQ(back.tables().count(), 1);
    const Axis& x = back.table(0)->xAxis();
    EXPECT_EQ(x.count(), 8);
    EXPECT_EQ(x.fixedStart().toDouble(), -20.0);
    EXPECT_EQ(x.fixedOffset().toDouble(), 10.0);
    EXPECT_EQ(x.sourceIndex(), 1);
    EXPECT_EQ(x.formatText(), String(L"%.1f"));
    EXPECT_EQ(x.maxCount(), 16);
    EXPECT_EQ(x.userScalarIndex(), 0);
    ASSERT_EQ(back.maps().count(), 1);
    const Map& mp = *back.map(0);
    EXPECT_EQ(mp.xAxis().startOptionIndex(), 0);
    EXPECT_EQ(mp.yAxis().count(), 12);
    EXPECT_EQ(mp.yAxis().indirectChannelOptionIndex(), 0);
    EXPECT_EQ(mp.values(), (std::array<int32_t, 3>{1, -2, 3}));
    EXPECT_EQ(mp.mapKind(), 5);

    ASSERT_EQ(back.logMaps().count(), 1);
    const LogMap& lm = *back.logMap(0);
    EXPECT_EQ(lm.plainName(), String(L"Fuel trim"));
    EXPECT_EQ(lm.logParam, 1);
    EXPECT_EQ(lm.maxPercentChange, 12.5);
    EXPECT_EQ(d.logMapTargets, std::vector<int32_t>{3});
    ASSERT_EQ(back.channelTables().count(), 1);
    EXPECT_EQ(back.channelTable(0)->channelIndices(), (std::vector<int16_t>{2, 0}));
    EXPECT_EQ(back.channelTable(0)->axis().fixedOffset().toDouble(), 2.5);
    ASSERT_NE(back.dataStream(), nullptr);
    EXPECT_EQ(back.dataStream()->sampleCount(), 40);

    // Written again, the file is the same byte for byte.
    EXPECT_EQ(writeVyn(back, d, 35), file);
}

// Writing at an older version succeeds and reports each lost value as a text in the warnings
// rather than throwing. Both halves are held here: the texts the writer gives, and the values
// missing after the file is read.
TEST(VynFile, OlderVersionsDropWhatTheyCannotHoldWithWarnings) {
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    std::vector<String> warnings;
    const auto file = writeVyn(vyn, data, 32, &warnings);  // V3.31
    // Identifiers of three channels, the address extension of the option and
    // the region's byte order, the units text.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const String& w) { return w.Contains(L"IDENTIFIER not supported"); }),
              3);
    // Two and not three, because channel 0 has a shift of 0 and so loses nothing.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const String& w) { return w.Contains(L"Bit shift not supported"); }),
              2);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        String(L"Address extension can't be stored in VYN versions prior to 3.32")),
              warnings.end());
    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    ASSERT_EQ(back.channels().count(), 3);
    EXPECT_TRUE(back.channel(0)->identifier().isEmpty());
    // Identifier and bit shift are left out of the comparison, as this version has just dropped
    // them. Everything else of the channel has to survive, including attributes, limits and
    // profiles.
    expectSameComType(*vyn.channel(1), *back.channel(1), false);
    EXPECT_TRUE(d.unitsText.isEmpty());
}

TEST(VynFile, AnUnsignedOldVersionFileReadsBack) {
    // V3.22: fixed-width names, int32 ranges, attribute names only.
    Vyn vyn;
    VynFileData data;
    Parameter* c = vyn.addChannel();
    // The name has 24 characters and the version's field takes 20, so the cut falls within the
    // third word: "A name of twenty-fiv".
    c->setName(String(L"A name of twenty-five ch"));
    c->setDataRef(EcuDataRef{0x10, 2, 0});
    c->setAttribute(String(L"a"), String(L"1"));
    // The least int32 is written as -2147483647 - 1 because 2147483648 itself does not fit an int.
    // This value reads back as no lower bound at all, so lo is undefined below, while the upper
    // bound of 7 stays.
    c->setLimits(Var(int32_t(-2147483647 - 1)), Var(int32_t(7)));
    // This is 2 to the power of 32, one more than 32 bits can hold, and so brings the bitmask
    // warning checked below.
    c->setMask(uint64_t(0x100000000));
    std::vector<String> warnings;
    const auto file = writeVyn(vyn, data, 23, &warnings);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        String(L"\"A name of twenty-five ch\" truncated to \"A name of twenty-fiv\"")),
              warnings.end());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        String(L"bitmask value is to large to be stored in archive")),
              warnings.end());
    // V3.21 holds attributes and ranges but no categories; V3.20 neither.
    c->addCategory(0);
    // The category was added after the first file was written, so that file stays without it and
    // only the two writes below see it. The expected texts begin with the full name, not the one
    // cut to 20 characters.
    const String cats(L"A name of twenty-five ch: Categories cannot be stored in Vyn file versions < 3.22");
    const String attrs(L"A name of twenty-five ch: Attributes cannot be stored in Vyn file versions < 3.21");
    const String valid(L"A name of twenty-five ch: Valid range values cannot be stored in Vyn file versions < 3.21");
    std::vector<String> v321, v320;
    // 22 is V3.21 and 21 is V3.20. The texts are counted so that a warning given twice for the one
    // channel would fail too, and the attribute text must not appear at V3.21, which still holds
    // attributes.
    writeVyn(vyn, data, 22, &v321);
    writeVyn(vyn, data, 21, &v320);
    EXPECT_EQ(std::count(v321.begin(), v321.end(), cats), 1);
    EXPECT_EQ(std::count(v321.begin(), v321.end(), attrs), 0);
    EXPECT_EQ(std::count(v320.begin(), v320.end(), attrs), 1);
    EXPECT_EQ(std::count(v320.begin(), v320.end(), valid), 1);
    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    ASSERT_EQ(back.channels().count(), 1);
    EXPECT_EQ(back.channel(0)->plainName(), String(L"A name of twenty-fiv"));
    EXPECT_TRUE(back.channel(0)->hasAttribute(String(L"a")));
    EXPECT_TRUE(back.channel(0)->getAttribute(String(L"a")).isEmpty());
    Var lo, hi;
    back.channel(0)->storedLimits(&lo, &hi);
    EXPECT_FALSE(lo.isDefined());
    EXPECT_EQ(hi, Var(int32_t(7)));
}

TEST(VynFile, HeadersOfNoReadableVersionGiveTheirMessages) {
    // 200 bytes reach well past the 64-byte header, so a file shorter than its header cannot be
    // the cause of the exceptions.
    std::vector<uint8_t> file(200, 0);
    const char corvane[] = "CORVANE store";
    // 13 is the length of the text without its terminating zero.
    std::copy(corvane, corvane + 13, file.begin());
    Vyn vyn;
    VynFileData data;
    EXPECT_THROW(readVyn(file, vyn, data), VynArchiveCorvaneNotSupportedException);

    std::string v4 = "VORN INI File V4.00";
    // Filled up to 64 characters, the new header covers all that is left of the text copied
    // before. The message quotes it without the padding blanks.
    v4.resize(64, ' ');
    std::copy(v4.begin(), v4.end(), file.begin());
    try {
        // FAIL is reached only if readVyn returns. An exception of another type leaves the try
        // block and fails the test as well, so the handler sees just the expected one.
        readVyn(file, vyn, data);
        FAIL();
    } catch (const VynArchiveVersionNotSupportedException& e) {
        EXPECT_EQ(e.message(), String(L"VYN file version not supported (VORN INI File V4.00)"));
    }
    EXPECT_THROW(writeVyn(vyn, data, 15), VynArchiveVersionNotSupportedException);
}

TEST(VynFile, ProtocolSelectionRecordsRoundTripAndRejectUnknownIndexes) {
    ConnectionProtocol sel = ConnectionProtocol::fromCode(1);
    sel.readLength = 64;
    sel.writeLength = 32;
    // serializeProtocolSelection works in both directions and the archive decides which: one made
    // from a version number collects bytes, one made from bytes reads them. Writer and reader thus
    // share a single description of the record.
    VynArchive w(35);
    serializeProtocolSelection(w, sel);
    // Three 32-bit values, the first of which names the protocol.
    ASSERT_EQ(w.bytes().size(), 12u);
    const std::vector<uint8_t> bytes(w.bytes().begin(), w.bytes().end());
    VynArchive r(bytes);
    ConnectionProtocol back;
    serializeProtocolSelection(r, back);
    EXPECT_EQ(back.code(), 1);
    EXPECT_EQ(back.readLength, 64);
    EXPECT_EQ(back.writeLength, 32);

    // A selection without a protocol still gets a record. It starts with 0xFF, as the low byte of
    // a -1 would, and not with a valid protocol index.
    ConnectionProtocol none(nullptr, 2, 1, true);
    VynArchive w2(35);
    serializeProtocolSelection(w2, none);
    EXPECT_EQ(w2.bytes()[0], 0xFF);

    // The little-endian values 3, 2 and 1. No protocol has index 3, so the read has to throw. The
    // record has its full 12 bytes, so running out of data cannot be the reason.
    const uint8_t unknown[] = {3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    VynArchive r2(unknown);
    try {
        serializeProtocolSelection(r2, back);
        FAIL();
    } catch (const InvalidProtocolException& e) {
        EXPECT_EQ(e.message(), String(L"Invalid VornComms Protocol"));
    }
}

TEST(VynFile, EveryTruncationOfAFileFailsCleanly) {
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    // V3.30 carries no signature, so the reader meets every cut in the body.
    const auto file = writeVyn(vyn, data, 31);
    // Takes every length from 0 up to one byte short of the whole file. Only exceptions derived
    // from vorn::Exception are accepted, so a standard exception such as a failed allocation from
    // a misread count fails as well, and n tells the length.
    for (std::size_t n = 0; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
        // New objects in each round, since a read that throws may already have filled part of
        // them.
        Vyn back;
        VynFileData d;
        EXPECT_THROW(readVyn(cut, back, d), vorn::Exception) << n;
    }
    Vyn back;
    VynFileData d;
    // The uncut file has to read, which shows that the exceptions above come from the cuts and not
    // from the file itself.
    EXPECT_NO_THROW(readVyn(file, back, d));
}

TEST(VynFile, IdentifyOnlyStopsAfterTheIdentityAndSkipsTheSignature) {
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    auto file = writeVyn(vyn, data, 35);
    // Turns one bit in the last byte. Name and version stand near the start and stay as they were,
    // so a reader that stops after them can still give the right answer.
    file.back() ^= 1;
    Vyn back;
    VynFileData d;
    EXPECT_THROW(readVyn(file, back, d), VynArchiveSignatureException);
    Vyn idOnly;
    VynFileData id;
    // The same damaged bytes are accepted here, since this mode neither checks the signature nor
    // goes on to the objects: the channel count stays 0 although the file holds three. A
    // successful read in this mode therefore tells nothing about the rest of the file.
    readVyn(file, idOnly, id, VynArchive::kRead | VynArchive::kIdentifyOnly);
    EXPECT_EQ(idOnly.name(), String(L"ECU88"));
    EXPECT_EQ(idOnly.channels().count(), 0);
}

namespace {

// Gives the size of a file that holds nothing but what add puts in. The difference between two
// calls at one version is then the size of a single record, as header and counts are the same in
// both and cancel out.
std::size_t fileSize(int version, const std::function<void(Vyn&)>& add) {
    Vyn vyn;
    VynFileData data;
    add(vyn);
    return writeVyn(vyn, data, version).size();
}

}  // namespace

// The sizes are those of one record at V3.09 (index 10) and V3.12 (index 13). Old readers find the
// next record by these fixed lengths, so a field added to a record form would move everything
// behind it.
TEST(VynFile, OldVersionRecordsHaveTheirFixedSizes) {
    const auto none = [](Vyn&) {};
    struct Case {
        const char* kind;
        std::function<void(Vyn&)> add;
        std::size_t v309, v312;
    } cases[] = {
        {"channel", [](Vyn& v) { v.addChannel()->setDataRef({0x10, 1, 0}); }, 126, 127},
        {"option", [](Vyn& v) { v.options().append(std::make_unique<Option>(&v)); }, 124, 124},
        {"table", [](Vyn& v) { v.tables().append(std::make_unique<Table>(&v)); }, 140, 140},
        {"map", [](Vyn& v) { v.maps().append(std::make_unique<Map>(&v)); }, 177, 177},
        {"ECU string", [](Vyn& v) { v.ecuStrings().append(std::make_unique<EcuString>(&v)); }, 124, 124},
        {"user scalar", [](Vyn& v) { v.userScalars().append(std::make_unique<UserScalar>(&v)); }, 207, 207},
        {"region",
         [](Vyn& v) {
             v.regions().append(std::make_unique<Region>(&v, 16, EcuDataRef{0x10, 1, 0}, EcuDataRef{0x20, 1, 0},
                                                         String(L"R"), 0));
         },
         43, 43},
        {"log map", [](Vyn& v) { v.logMaps().append(newLogMap(&v)); }, 227, 227},
    };
    for (const auto& c : cases) {
        // For the channel this asks for a difference of 126 bytes, and of 127 in the next line;
        // the other kinds are the same size at both versions.
        EXPECT_EQ(fileSize(10, c.add) - fileSize(10, none), c.v309) << c.kind;
        EXPECT_EQ(fileSize(13, c.add) - fileSize(13, none), c.v312) << c.kind;
    }
}

TEST(VynFile, LegacyFilesReadBackWithTheirOwnRules) {
    Vyn vyn;
    VynFileData data;
    vyn.setUsesNewModifiers(true);
    // The map names matter: at V3.11 the reader takes a channel's modifier kind from the name of
    // its map, and these two names lead to different kinds.
    for (const wchar_t* name : {L"Fuel throttle", L"fuel"}) {
        auto* m = static_cast<Map*>(vyn.maps().append(std::make_unique<Map>(&vyn)));
        m->setName(String(name));
    }
    for (int i = 0; i < 2; ++i) {
        Parameter* c = vyn.addChannel();
        c->setName(String(L"C") + String::number(unsigned(i)));
        c->setDataRef(EcuDataRef{0x40u + uint32_t(i), 2, 0});
        // The index counts from one here: channel 0 holds 1 and means the first map, "Fuel
        // throttle", and channel 1 holds 2 and means "fuel".
        c->setModifierMapIndex(i + 1);
        c->setModifierKind(1);  // the V3.11 form has no place for it
        // Set to show that the flag is lost: this version gives it back as false.
        c->setCommCode(true);
    }
    auto* u = static_cast<UserScalar*>(vyn.userScalars().append(std::make_unique<UserScalar>(&vyn)));
    u->setName(String(L"Boost"));
    u->setM(Var(0.5));
    // There is no option 3 in this definition. The index is written and read as a number, without
    // being compared with the list of options.
    u->setOffsetOptionIndex(3);
    u->setOffsetOptionFactor(Var(2.0));
    auto* s = static_cast<EcuString*>(vyn.ecuStrings().append(
        std::make_unique<EcuString>(&vyn, String(L"Tune"), EcuDataRef{0x60, 1, 0}, 12)));
    (void)s;
    auto* e = static_cast<Enumeration*>(vyn.enumerations().append(std::make_unique<Enumeration>(&vyn)));
    // A negative value shows that entry values keep their sign in the old record form.
    e->addEntry(String(L"minus"), Var(int32_t(-3)));

    const auto file = writeVyn(vyn, data, 12);  // V3.11
    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    ASSERT_EQ(back.channels().count(), 2);
    EXPECT_EQ(back.channel(0)->modifierKind(), 1);  // "Fuel throttle"
    // Both channels were given kind 1, so the 2 read here cannot have come from the file and must
    // follow from the map's name. Channel 0 alone would prove nothing, as its derived kind is the
    // same as the one it was given. From V3.12 the stored kind counts, and channel 1 reads as 1
    // again below.
    EXPECT_EQ(back.channel(1)->modifierKind(), 2);  // "fuel"
    EXPECT_FALSE(back.channel(0)->isCommCode());
    ASSERT_EQ(back.userScalars().count(), 1);
    EXPECT_EQ(back.userScalar(0)->scalarOptionIndex(), -1);
    EXPECT_EQ(back.userScalar(0)->offsetOptionIndex(), 3);
    EXPECT_EQ(back.userScalar(0)->offsetOptionFactor().toDouble(), 2.0);
    EXPECT_EQ(back.userScalar(0)->m().toDouble(), 0.5);
    ASSERT_EQ(back.ecuStrings().count(), 1);
    EXPECT_EQ(back.ecuString(0)->length(), 12);
    EXPECT_EQ(back.ecuString(0)->baseDataRef().address, 0x60u);
    ASSERT_EQ(back.enumerations().count(), 1);
    EXPECT_EQ(back.enumeration(0)->valueAt(0).toInt(), -3);

    // V3.12 keeps the stored kind byte.
    Vyn back312;
    VynFileData d312;
    readVyn(writeVyn(vyn, data, 13), back312, d312);
    EXPECT_EQ(back312.channel(1)->modifierKind(), 1);

    // A wide data reference has no old-style form.
    vyn.channel(0)->setDataRef(EcuDataRef{0x40, 4, 0});
    EXPECT_THROW(writeVyn(vyn, data, 12), vorn::ArchiveException);
}

TEST(VynFile, VersionThirteenKeepsParameterTablesAndByteOrder) {
    Vyn vyn;
    VynFileData data;
    vyn.setEndianMode(1);
    // Three channels have to exist, as the table below refers to indices 0 to 2.
    for (int i = 0; i < 3; ++i) vyn.addChannel()->setDataRef(EcuDataRef{uint32_t(i), 1, 0});
    auto* pt = static_cast<ParameterTable*>(vyn.channelTables().append(std::make_unique<ParameterTable>(&vyn)));
    pt->setName(String(L"Inputs"));
    pt->axis().setSourceIndex(1);
    // Counting down, so that a reader which rebuilt the order instead of reading it would be
    // caught.
    const int16_t channels[] = {2, 1, 0};
    pt->setChannels(3, channels);
    // Index 14 is V3.13, the earliest version whose readers know parameter tables;
    // buildForEveryVersion clears them for anything older.
    const auto file = writeVyn(vyn, data, 14);
    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    EXPECT_EQ(back.endianMode(), 1);
    ASSERT_EQ(back.channelTables().count(), 1);
    EXPECT_EQ(back.channelTable(0)->plainName(), String(L"Inputs"));
    EXPECT_EQ(back.channelTable(0)->channelIndices(), (std::vector<int16_t>{2, 1, 0}));
    EXPECT_EQ(back.channelTable(0)->axis().sourceIndex(), 1);
    EXPECT_EQ(writeVyn(back, d, 14), file);
}

namespace {

// The body of any version through the record routines, also of versions the
// program does not write (to make old files for the readers).
std::vector<uint8_t> bodyFile(Vyn& vyn, int version) {
    // The header goes in before the body, since offsets into the result count from its 64 bytes.
    // Nothing is signed here, unlike in anyVersionFile, and the file data stays at its defaults,
    // so the bytes depend on vyn and the version alone.
    VynArchive ar(version);
    ar.writeHeader();
    VynFileData data;
    serializeVynBody(ar, vyn, data);
    // Returns a copy of the bytes, because the archive that holds them ends with this function.
    return {ar.bytes().begin(), ar.bytes().end()};
}

}  // namespace

TEST(VynFile, FilesOfV300ToV308ReadWithTheirRecordSizes) {
    // The sizes do not simply grow with the version: a channel takes 80 bytes up to index 5, 84 at
    // 6 and 7, and 80 again at 8 and 9. Tables and maps do not return to their first size either.
    // A test for "this version or later" is therefore not enough to choose the record form.
    struct Case {
        int version;
        std::size_t channel, option, table, map;
    } cases[] = {
        {1, 80, 78, 92, 127}, {5, 80, 78, 92, 127}, {6, 84, 82, 100, 139},
        {7, 84, 82, 100, 139}, {8, 80, 78, 94, 131}, {9, 80, 78, 94, 131},
    };
    for (const auto& c : cases) {
        Vyn empty;
        // The empty definition is measured again for each version, because header and counts have
        // to be taken off at the same version as the record.
        const std::size_t base = bodyFile(empty, c.version).size();
        Vyn one;
        one.addChannel()->setDataRef({0x10, 2, 0});
        EXPECT_EQ(bodyFile(one, c.version).size() - base, c.channel) << c.version;
        Vyn option;
        option.options().append(std::make_unique<Option>(&option));
        EXPECT_EQ(bodyFile(option, c.version).size() - base, c.option) << c.version;
        Vyn table;
        table.tables().append(std::make_unique<Table>(&table));
        EXPECT_EQ(bodyFile(table, c.version).size() - base, c.table) << c.version;
        Vyn map;
        map.maps().append(std::make_unique<Map>(&map));
        EXPECT_EQ(bodyFile(map, c.version).size() - base, c.map) << c.version;
    }
}

TEST(VynFile, AV300ChannelTakesItsFlagsFromTheRecord) {
    Vyn vyn;
    Parameter* c = vyn.addChannel();
    c->setName(String(L"Coolant"));
    c->setDataRef({0x1234, 2, 0});
    auto file = bodyFile(vyn, 1);
    // Header 64, identity 13, four references 40, log size 2, title 10,
    // five counts 10: the channel record starts at 139.
    const std::size_t record = 139;
    // A record begins with the name, so the C of "Coolant" confirms the offset before bytes are
    // changed. If the parts in front of the record change their length, the test stops here
    // instead of writing into some other field.
    ASSERT_EQ(file[record], 'C');
    // Two of the four flag bytes are set, and two of the checks below come out true: read-only and
    // signed. The writer's own bytes are replaced so that the reader has to take the flags from
    // the record.
    const uint8_t flags[] = {1, 0, 1, 0};
    std::copy(flags, flags + 4, file.begin() + record + 44);
    file[record + 50] = 0xFF;  // a mask, ignored while the masked flag is clear
    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    ASSERT_EQ(back.channels().count(), 1);
    const Parameter& p = *back.channel(0);
    EXPECT_EQ(p.plainName(), String(L"Coolant"));
    EXPECT_EQ(p.baseDataRef().address, 0x1234u);
    EXPECT_EQ(p.baseDataRef().size, 2u);
    EXPECT_TRUE(p.isReadOnly());
    EXPECT_TRUE(p.isSigned());
    EXPECT_FALSE(p.floatingPointFlag());
    EXPECT_EQ(p.mask(), 0u);
}

TEST(VynFile, V306FilesAreWrittenAndReadBack) {
    Vyn vyn;
    VynFileData data;
    auto* u = static_cast<UserScalar*>(vyn.userScalars().append(std::make_unique<UserScalar>(&vyn)));
    u->setName(String(L"Volts"));
    u->setM(Var(0.5));
    Parameter* c = vyn.addChannel();
    c->setName(String(L"Battery"));
    c->setDataRef({0x20, 1, 0});
    // Index 0 ties both this channel and the table axis below to the scalar "Volts". Channels and
    // axes keep the reference in separate fields, so both are checked after reading.
    c->setUserScalarIndex(0);
    auto* s = static_cast<EcuString*>(vyn.ecuStrings().append(
        std::make_unique<EcuString>(&vyn, String(L"Id"), EcuDataRef{0x60, 1, 0}, 9)));
    (void)s;
    auto* t = static_cast<Table*>(vyn.tables().append(std::make_unique<Table>(&vyn)));
    t->xAxis().setCount(6);
    t->xAxis().setUserScalarIndex(0);
    const auto file = writeVyn(vyn, data, 7);
    Vyn back;
    VynFileData d;
    readVyn(file, back, d);
    ASSERT_EQ(back.userScalars().count(), 1);
    EXPECT_EQ(back.userScalar(0)->plainName(), String(L"Volts"));
    EXPECT_EQ(back.userScalar(0)->m().toDouble(), 0.5);
    EXPECT_EQ(back.channel(0)->userScalarIndex(), 0);
    EXPECT_EQ(back.ecuString(0)->length(), 9);
    EXPECT_EQ(back.table(0)->xAxis().count(), 6);
    EXPECT_EQ(back.table(0)->xAxis().userScalarIndex(), 0);
    EXPECT_EQ(writeVyn(back, d, 7), file);
    // Index 8 is V3.07, newer than the V3.06 just written and yet refused. The versions that can
    // be written are therefore not simply those from a certain one on, and a version being
    // readable does not mean it can be written.
    EXPECT_THROW(writeVyn(vyn, data, 8), VynArchiveVersionNotSupportedException);
}

TEST(VynFile, V200FilesReadFromTheirShortRecords) {
    // The file is put together by hand, since no writer produces this version: 64 bytes of header,
    // 20 of identity, a block of 66 and then the records one after another.
    std::string header = "VORN INI File V2.00";
    header.resize(64, ' ');
    std::vector<uint8_t> f(header.begin(), header.end());
    // The name fills eight bytes, six letters and two zeros, and the version starts at the ninth.
    // The language sets the rest of the array to zero, so all 20 bytes are defined.
    const char id[20] = "OLDECU\0\0V1.0";
    f.insert(f.end(), id, id + 20);
    std::vector<uint8_t> b(66, 0);
    // A reference takes two bytes. The low bits of the first are the upper part of the address and
    // the second byte is the lower part, so 0x01 and 0x40 give 0x0140. The 0x20 bit makes it two
    // bytes wide.
    b[0] = 0x80 | 0x20 | 0x01;  // register 1: 0x0140, two bytes
    b[1] = 0x40;
    b[8] = 0x82;  // the region's second reference 0x0200
    b[18] = 0x81;  // the region's start 0x0100
    b[42] = 1;     // maps
    b[43] = 1;     // tables
    b[44] = 2;     // channels
    b[46] = 0;     // options
    b[48] = 0x40;  // region length 64
    b[51] = 2;     // new modifier meanings
    f.insert(f.end(), b.begin(), b.end());
    // Makes the front part that channel, map and table records share: name at 0, reference at 20,
    // units at 22, multiplier at 27, flags at 32 and mask at 33. The rest stays zero, so each
    // caller sets only what its own kind needs, and a short name ends in zeros.
    auto record = [&](std::size_t size, const char* name, int16_t m) {
        std::vector<uint8_t> r(size, 0);
        std::memcpy(r.data(), name, std::strlen(name));
        r[20] = 0x81;
        r[21] = 0x10;
        std::memcpy(r.data() + 22, "rpm", 3);
        // The multiplier is a 16-bit number with the low byte first and counts 256 for one: 256
        // reads back as 1.0 and 512, stored as 0x00 0x02, as 2.0.
        r[27] = uint8_t(m & 0xFF);
        r[28] = uint8_t(m >> 8);
        r[32] = 0x01 | 0x02;  // masked, signed
        r[33] = 0x0F;
        return r;
    };
    // "Load" gets a multiplier of 0, which the reader replaces by 1.0, so both channels are
    // expected to show the same value.
    auto c1 = record(38, "Speed", 256), c2 = record(38, "Load", 0);
    c1[34] = 1;
    auto map = record(111, "Fuel", 512);
    // The values differ from one another so that the checks below can tell them apart: 8 is the
    // count of the x axis, 2 the kind of the y axis and 3 the kind of the map.
    map[38] = 8;
    map[70] = 4;
    map[105] = 2;
    map[102] = 3;
    auto table = record(76, "Idle", 256);
    table[38] = 5;
    table[39] = 0xF6;  // start -10
    // Together with the byte before it this is 0xFFF6, low byte first, which is -10 as a signed
    // 16-bit number.
    table[40] = 0xFF;
    // The records follow as channels, maps and tables, although the block above gives the counts
    // in the order maps, tables, channels. The reader depends on this sequence, as the records
    // carry no mark of their kind.
    for (const auto* r : {&c1, &c2, &map, &table}) f.insert(f.end(), r->begin(), r->end());

    Vyn vyn;
    VynFileData d;
    readVyn(f, vyn, d);
    EXPECT_EQ(vyn.name(), String(L"OLDECU"));
    EXPECT_EQ(vyn.version(), String(L"V1.0"));
    EXPECT_EQ(vyn.ecuRegister(0)->baseDataRef().address, 0x140u);
    EXPECT_EQ(vyn.ecuRegister(0)->baseDataRef().size, 2u);
    EXPECT_EQ(vyn.logBufferSize(), 8);
    ASSERT_EQ(vyn.regions().count(), 1);
    EXPECT_EQ(vyn.region(0)->plainName(), String(L"Region 1"));
    EXPECT_EQ(vyn.region(0)->start().address, 0x100u);
    EXPECT_EQ(vyn.region(0)->length(), 64u);
    EXPECT_EQ(vyn.region(0)->secondRef().address, 0x200u);
    ASSERT_EQ(vyn.channels().count(), 2);
    EXPECT_EQ(vyn.channel(0)->m().toDouble(), 1.0);
    EXPECT_EQ(vyn.channel(1)->m().toDouble(), 1.0);  // a zero multiplier is replaced
    EXPECT_EQ(vyn.channel(0)->baseDataRef().address, 0x110u);
    EXPECT_EQ(vyn.channel(0)->mask(), 0x0Fu);
    EXPECT_TRUE(vyn.channel(0)->isSigned());
    EXPECT_EQ(vyn.channel(0)->modifierMapIndex(), 1);
    ASSERT_EQ(vyn.maps().count(), 1);
    EXPECT_EQ(vyn.map(0)->m().toDouble(), 2.0);
    EXPECT_EQ(vyn.map(0)->xAxis().kind(), 0);
    EXPECT_EQ(vyn.map(0)->yAxis().kind(), 2);
    EXPECT_EQ(vyn.map(0)->xAxis().count(), 8);
    EXPECT_EQ(vyn.map(0)->mapKind(), 3);
    ASSERT_EQ(vyn.tables().count(), 1);
    EXPECT_EQ(vyn.table(0)->xAxis().count(), 5);
    EXPECT_EQ(vyn.table(0)->xAxis().storedStart(), -10.0);

    // Starting at 64 leaves the header whole, so each cut falls into what follows it and has to
    // give the read failure in particular. The file has 64 + 20 + 66 + 38 + 38 + 111 + 76 = 413
    // bytes, which makes 50 cuts, seven bytes apart, in every part of the file.
    for (std::size_t n = 64; n < f.size(); n += 7) {
        std::vector<uint8_t> cut(f.begin(), f.begin() + std::ptrdiff_t(n));
        Vyn v;
        VynFileData dd;
        EXPECT_THROW(readVyn(cut, v, dd), vorn::ArchiveReadFailException) << n;
    }
    // Index 0 lies below V3.00 and is only for reading, so the definition just read cannot be
    // written back in its own form.
    EXPECT_THROW(writeVyn(vyn, d, 0), VynArchiveVersionNotSupportedException);
}

TEST(VynFile, FilesOnDiskAreReadWholeAndReplacedWhole) {
    vorn::testing_support::TempFolder folder("vynfile");
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    const String path(wxString::FromUTF8(folder.file("a.vyn").c_str()));
    writeVynFile(path, vyn, data);
    // The content goes to a file of this name first and then takes the target's place. Once the
    // write has returned, nothing of it may be left.
    EXPECT_FALSE(folder.exists("a.vyn.part"));
    Vyn back;
    VynFileData d;
    readVynFile(path, back, d);
    EXPECT_EQ(back.channels().count(), 3);
    EXPECT_EQ(back.name(), String(L"ECU88"));

    // Three failures with three exception types: a file that is not there, one that is there but
    // has no bytes, and a target whose folder does not exist. Callers can tell them apart, so the
    // types are part of what is held here.
    Vyn none;
    VynFileData nd;
    EXPECT_THROW(readVynFile(String(wxString::FromUTF8(folder.file("missing.vyn").c_str())), none, nd),
                 vorn::ArchiveInvalidFileException);
    folder.put("empty.vyn", "");
    EXPECT_THROW(readVynFile(String(wxString::FromUTF8(folder.file("empty.vyn").c_str())), none, nd),
                 vorn::ArchiveReadFailException);
    EXPECT_THROW(writeVynFile(String(wxString::FromUTF8(folder.file("no/such/folder.vyn").c_str())), vyn, data),
                 vorn::ArchiveWriteFailException);
}

TEST(VynFile, AFileWrittenOverLeavesNoHoldOnTheOldOne) {
    vorn::testing_support::TempFolder folder("vynfile");
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    const std::string file = folder.file("a.vyn");
    const String path(wxString::FromUTF8(file.c_str()));
    writeVynFile(path, vyn, data);
    // A different name makes the second file differ from the first, so the read at the end proves
    // which of the two is in place.
    vyn.setName(String(L"ECU99"));
    writeVynFile(path, vyn, data);
    // The old file may be closed only after the write has returned. The descriptors are counted
    // after this wait; without it the count could include one that is just about to be closed.
    vorn::platform::awaitReplacedFilesClosed();
    // The links under /proc give resolved paths. Without the canonical form a temporary folder
    // reached through a symbolic link would never match, and the count would be 0 whatever is
    // open.
    const std::string name = std::filesystem::weakly_canonical(file).string();
    int held = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // On Linux the link of an open file that has been replaced reads as its path followed by "
        // (deleted)", so comparing only the beginning finds it as well. A descriptor that closes
        // between listing and reading sets the error and is not counted; && runs from left to
        // right, so the error is looked at after the link was read.
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind(name, 0) == 0 && !error) ++held;
    }
    EXPECT_EQ(held, 0);
    Vyn back;
    VynFileData d;
    readVynFile(path, back, d);
    EXPECT_EQ(back.name(), String(L"ECU99"));
    EXPECT_FALSE(folder.exists("a.vyn.part"));
}

TEST(VynFile, EncipheredCopiesReadBackOnlyUnderTheirKey) {
    Vyn vyn;
    VynFileData data;
    build(vyn, data);
    std::vector<uint8_t> copy;
    ASSERT_TRUE(encipherVyn(vyn, data, copy));
    // The cipher works on blocks of eight bytes, so the copy is filled up to a multiple of eight.
    EXPECT_EQ(copy.size() % 8, 0u);
    Vyn back;
    VynFileData d;
    ASSERT_TRUE(decipherVyn(copy, back, d));
    EXPECT_EQ(back.channels().count(), 3);
    EXPECT_EQ(back.name(), String(L"ECU88"));

    Vyn other;
    VynFileData od;
    // decipherVyn reports failure by returning false and does not throw. The cases are a key other
    // than the default one, a single bit changed at byte 100, and 13 bytes, which leave 5 over
    // after one whole block.
    EXPECT_FALSE(decipherVyn(copy, other, od, String(L"{00000000-0000-0000-0000-000000000000}")));
    auto damaged = copy;
    damaged[100] ^= 1;
    EXPECT_FALSE(decipherVyn(damaged, other, od));
    EXPECT_FALSE(decipherVyn(std::vector<uint8_t>(13, 0), other, od));
    std::vector<uint8_t> none;
    // Version 15 cannot be written. writeVyn throws for it, while encipherVyn returns false and
    // leaves the output empty.
    EXPECT_FALSE(encipherVyn(vyn, data, none, 15));
    EXPECT_TRUE(none.empty());
}

namespace {

// The constants of a definition without the identity row that every reader
// records.
std::vector<Vyn::Constant> constantsBesideTheIdentity(const Vyn& vyn) {
    // Reading adds an IDENTITY row to the constants, so they cannot be compared directly with
    // those that were written. The other rows keep their order. A row without any text is kept
    // too, and empty() has to be tested before front(), which is undefined on an empty vector.
    std::vector<Vyn::Constant> out;
    for (const Vyn::Constant& c : vyn.systemConstants())
        if (c.empty() || c.front() != String(L"IDENTITY")) out.push_back(c);
    return out;
}

}  // namespace

TEST(VynFile, SystemConstantsAreWrittenAndReadBack) {
    // The first text of a row names the constant. The last case covers rows that are easy to lose:
    // a name without values, a row with one empty text, and values with an accented letter.
    const std::vector<std::pair<const char*, std::vector<Vyn::Constant>>> cases = {
        {"none", {}},
        {"one page", {{L"UNSECURE_PAGES", L"", L"0x10"}}},
        {"several rows",
         {{L"SYSTEM_CONSTANTS", L"a", L"1", L"\u00e9", L"2"},
          {L"UNSECURE_PAGES", L"", L"6", L"0x20"},
          {L"CUSTOMER_VYN"},
          {L""},
          {L"BLOB", L"cal", L"1", L"256"}}},
    };
    // 24 is V3.23, the first version that holds constants, and 35 is the newest.
    for (const auto& [what, constants] : cases)
        for (int version : {24, 35}) {
            SCOPED_TRACE(std::string(what) + " at " + std::to_string(version));
            Vyn vyn;
            VynFileData data;
            // This replaces the whole list and no identity is stored, so the file's constants
            // begin with exactly these rows.
            vyn.systemConstants() = constants;
            std::vector<String> warnings;
            const auto file = writeVyn(vyn, data, version, &warnings);
            EXPECT_TRUE(warnings.empty());
            Vyn back;
            VynFileData d;
            readVyn(file, back, d);
            EXPECT_EQ(constantsBesideTheIdentity(back), constants);
            // Looking at the first row alone is enough for these cases: in the second, page 0x10
            // holds the address 0x1000 asked for below, while the third lists pages 6 and 0x20,
            // which do not. The test for an empty list has to come first, as constants[0] does not
            // exist in the first case.
            const bool hasPages = !constants.empty() && constants[0].front() == String(L"UNSECURE_PAGES");
            EXPECT_EQ(back.isInUnsecurePage(0x1000), hasPages) << "the pages are read from the constant";
        }
}

TEST(VynFile, TheIdentityReadBackCarriesTheFilesVersionAndItsBuildId) {
    vorn::testing_support::TempFolder folder("vynidentity");
    enum Reader { kFull, kIdentifyOnly, kFileIdentity };
    struct Case {
        const char* what;
        int version;
        bool buildId;
        Reader reader;
        const char* json;
    };
    // The trailing blanks in name and version belong to the values and have to come back
    // unchanged. The whole JSON text is compared, so the order of its members is fixed as well.
    const char* plain = R"({"Name":"RX36    ","Version":"3.10 ","DefinitionType":"vyn"})";
    const char* built = R"({"Name":"RX36    ","Version":"3.10 ","DefinitionType":"vyn","ModelBuildID":"B-42"})";
    // The build id travels in the constants, so it returns only from versions that have them:
    // V3.23 still gives it and V3.22 falls back to an identity made of name and version alone.
    const Case cases[] = {
        {"V3.34", 35, false, kFull, plain},
        {"V3.34 with a build id", 35, true, kFull, built},
        {"V3.34 identity only", 35, true, kIdentifyOnly, built},
        {"V3.34 identity of the file", 35, true, kFileIdentity, built},
        {"V3.23, the first with constants", 24, true, kFull, built},
        {"V3.22 holds no constants", 23, true, kFull, plain},
        {"V3.22 identity of the file", 23, true, kFileIdentity, plain},
        {"V3.06", 7, false, kFull, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vyn vyn;
        VynFileData data;
        vyn.setName(String(L"RX36    "));
        vyn.setVersion(String(L"3.10 "));
        if (c.buildId) {
            // The identity is fetched after name and version were set, so it already carries them,
            // and only the build id is added before it is stored again.
            EcuIdentity identity = definitionIdentity(&vyn);
            identity.set("ModelBuildID", "B-42");
            setDefinitionIdentity(&vyn, identity);
        }
        const auto file = writeVyn(vyn, data, c.version);
        Vyn back;
        VynFileData d;
        EcuIdentity got;
        if (c.reader == kFileIdentity) {
            const std::string name = "rx36_" + std::to_string(c.version) + ".vyn";
            folder.put(name, std::string(file.begin(), file.end()));
            got = readIdentityFromFile(String(wxString::FromUTF8(folder.file(name).c_str())));
        } else {
            // Reading the identity only still has to get as far as the constants, because the
            // build id is expected in that mode too.
            readVyn(file, back, d, c.reader == kFull ? VynArchive::kRead : VynArchive::kRead | VynArchive::kIdentifyOnly);
            got = definitionIdentity(&back);
        }
        EXPECT_EQ(got.toJson(), c.json);
        EXPECT_EQ(got.version(), "3.10 ");
    }
}

TEST(VynFile, ADefinitionRenamedAfterItsIdentityWritesAgainWhatItReads) {
    struct Case {
        const char* what;
        int version;
    };
    // One version without a signature and the newest one. Both have to settle the difference
    // between the stored identity and the later name in the same way.
    for (const Case& c : {Case{"V3.30", 31}, Case{"V3.34", kVynVersionNewest}}) {
        SCOPED_TRACE(c.what);
        Vyn vyn;
        VynFileData data;
        // The identity comes first, the name and version after it.
        vyn.storeIdentity(EcuIdentity::fromNameAndVersion(String(L"RX36"), String()));
        vyn.setName(String(L"RX36    "));
        vyn.setVersion(String(L"3.10 "));
        const auto file = writeVyn(vyn, data, c.version);
        Vyn back;
        VynFileData d;
        readVyn(file, back, d);
        // The identity stored at first had an empty version. After reading it carries the version
        // from the file's own field, and the IDENTITY constant holds the same JSON; a constant
        // left at its old text would go into the next file and make it differ.
        EXPECT_EQ(back.identity().text("Version").value_or(""), "3.10 ");
        EXPECT_EQ(vorn::toUtf8(back.constantValue(String(L"IDENTITY"))), back.identity().toJson());
        EXPECT_EQ(writeVyn(back, d, c.version), file) << "written again, the file differs";
    }
}

namespace {

// The signed file of any version through the body routines, also of the
// versions the program only reads.
std::vector<uint8_t> anyVersionFile(Vyn& vyn, const VynFileData& data, int version) {
    VynArchive ar(version);
    ar.writeHeader();
    // The body routine serves reading as well as writing and so takes its data by a reference it
    // may change. Working on a copy lets this function accept a const argument and leaves the
    // caller's data as it was.
    VynFileData copy = data;
    serializeVynBody(ar, vyn, copy);
    // Signing comes last because it covers bytes already written. It is called at every version,
    // including those whose files carry no signature.
    ar.sign();
    return {ar.bytes().begin(), ar.bytes().end()};
}

// The full definition in a form that every version holds: old-style data
// references, an ECU string and a data stream with their own references,
// two log maps.
void buildForEveryVersion(Vyn& vyn, VynFileData& data, int version = kVynVersionNewest) {
    // Everything below changes what build has made, such as option 0 and the data stream, so it
    // has to run first.
    build(vyn, data);
    // Before V3.24 the wide-writes byte is kept only for the 13-bit protocol.
    if (version < 25) data.protocol.writeLength = 1;
    // Before V3.13 the readers know no parameter tables.
    if (version < 14) vyn.channelTables().clear();
    // Replaces the four-byte reference with extension 3 by one of two bytes and no extension, the
    // most an old-style reference can hold.
    vyn.option(0)->setDataRef(EcuDataRef{0x8100, 2, 0});
    vyn.fixedString(Vyn::kCalibrationName)->setDataRef(EcuDataRef{0x340, 1, 0});
    vyn.fixedString(Vyn::kCalibrationName)->setLength(8);
    vyn.ecuRegister(2)->setDataRef(EcuDataRef{0x120, 2, 0});
    vyn.securityChar(5)->setDataRef(EcuDataRef{0x405, 1, 0});
    vyn.dataStream()->setDataRef(EcuDataRef{0x600, 2, 0});
    LogMap* second = newLogMap(&vyn);
    second->setName(String(L"Spark"));
    second->logParam = 2;
    vyn.logMaps().append(second);
    // One target for each of the two log maps, the second being -1.
    data.logMapTargets = {3, -1};
}

}  // namespace

TEST(VynFile, EveryVersionWritesAgainWhatItReadsByteForByte) {
    for (int version = 1; version <= kVynVersionNewest; ++version) {
        // V3.02 to V3.04 files of this definition do not read back yet.
        if (version == kVynVersionNoText || (version >= 3 && version <= 5)) continue;
        SCOPED_TRACE(version);
        Vyn vyn;
        VynFileData data;
        buildForEveryVersion(vyn, data, version);
        // Goes through the body routine because writeVyn refuses some versions that can be read,
        // such as index 8.
        const auto file = anyVersionFile(vyn, data, version);
        Vyn back;
        VynFileData d;
        readVyn(file, back, d);
        EXPECT_EQ(back.channels().count(), 3);
        EXPECT_EQ(back.maps().count(), 1);
        // Index 9 is V3.08. Below it, log maps and the securable flag read back as absent, without
        // an exception, although the definition had both.
        EXPECT_EQ(back.logMaps().count(), version >= 9 ? 2 : 0);
        EXPECT_EQ(back.isSecurable(), version >= 9);
        const auto again = anyVersionFile(back, d, version);
        // From index 10 on, one round trip already has to give the same bytes.
        if (version >= 10) {
            EXPECT_EQ(again, file);
            continue;
        }
        // The first generation's readers take less than its records hold;
        // what they take is written again as it was read.
        Vyn third;
        VynFileData d3;
        readVyn(again, third, d3);
        EXPECT_EQ(anyVersionFile(third, d3, version), again);
    }
}

namespace {

// A seeded random definition of every typed kind: names, descriptions,
// units, attributes, old names and identifiers from ASCII, other Latin-1,
// the rest of the BMP and beyond it.
void randomDefinition(Vyn& vyn, std::mt19937& random, int objects) {
    // Takes the generator's own numbers, whose sequence the standard fixes for a given seed, where
    // the results of the library's distributions may differ between implementations. Each draw
    // moves the generator on, so adding, removing or reordering one changes everything after it,
    // and with it the digests kept in the corpus test. n must not be zero.
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    // Gives a text of 0 to most characters, so empty texts occur as well. With asciiOnly no number
    // is drawn for the kind of character, so such a text uses up fewer draws.
    auto text = [&](uint32_t most, bool asciiOnly = false) {
        std::wstring w;
        const uint32_t n = pick(most + 1);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t kind = asciiOnly ? 0 : pick(20);
            // Of 20 draws, 16 give printable ASCII from 0x20 to 0x7E, two Latin-1 from 0xA0 to
            // 0xFF, one the rest of the BMP and one a character beyond it. The BMP range ends at
            // 0xD0FF, below the surrogates at 0xD800, which are no characters by themselves.
            w += wchar_t(kind < 16   ? 0x20 + pick(0x5F)
                         : kind < 18 ? 0xA0 + pick(0x60)
                         : kind < 19 ? 0x100 + pick(0xD000)
                                     : 0x10000 + pick(0x1000));
        }
        return String(w);
    };
    vyn.setName(String(L"CORPUS") + String::number(pick(100)));
    vyn.setVersion(String(L"1.") + String::number(pick(100)));
    vyn.storeIdentity(EcuIdentity::fromNameAndVersion(vyn.name(), vyn.version()));
    vyn.regions().append(std::make_unique<Region>(&vyn, 0x1000 + pick(0x10000), EcuDataRef{pick(0x8000), 1, 0},
                                                  EcuDataRef{pick(0x8000), 1, 0}, text(12), 1));
    for (int i = 0; i < objects; ++i) {
        // Each branch of the switch leaves the new object here, so the fields that all four kinds
        // share are set in one place below. The default branch takes the remaining value 3, so the
        // pointer is not null afterwards.
        ComType* o = nullptr;
        switch (pick(4)) {
        case 0: o = vyn.addChannel(); break;
        case 1: o = static_cast<ComType*>(vyn.options().append(std::make_unique<Option>(&vyn))); break;
        case 2: {
            auto* t = static_cast<Table*>(vyn.tables().append(std::make_unique<Table>(&vyn)));
            // The added one keeps the count from being zero: the result lies between 1 and 32.
            t->xAxis().setCount(1 + int(pick(32)));
            o = t;
            break;
        }
        default: {
            auto* m = static_cast<Map*>(vyn.maps().append(std::make_unique<Map>(&vyn)));
            m->xAxis().setCount(1 + int(pick(16)));
            m->yAxis().setCount(1 + int(pick(16)));
            o = m;
        }
        }
        o->setName(text(30));
        // Sizes of 1 or 2 and no extension keep the reference within what old-style forms hold, so
        // the same kind of corpus can be written at each of the versions tested.
        o->setDataRef(EcuDataRef{pick(0x8000), 1 + pick(2), 0});
        o->setUnits(vorn::units::UnitID(text(6), text(10)));
        // Steps of an eighth, from 0 to 124.875, are exact in single precision as well as in
        // double, so no rounding on the way through a file can change the bytes.
        o->setMultiplier(Var(double(pick(1000)) / 8));
        o->setOffset(Var(double(pick(100)) - 50));
        // The fixed field of the format text may cut a longer UTF-8
        // sequence, which then reads as no text at all.
        o->setFormatText(text(14, true));
        o->setDescription(text(60));
        // Draws the number of attributes once, 0 to 3. The names are short and random, so they can
        // be empty or occur twice on one object.
        for (uint32_t a = pick(4); a > 0; --a) o->setAttribute(text(8), text(12));
        std::vector<String> aliases;
        for (uint32_t a = pick(3); a > 0; --a) aliases.push_back(text(20));
        o->setAliases(std::move(aliases));
        // About one object in three gets identifiers, so files hold a mixture of records with and
        // without them.
        if (pick(3) == 0) {
            o->identifier() = text(16);
            o->longIdentifier() = text(24);
            o->displayIdentifier() = text(16);
        }
    }
}

}  // namespace

// The writer's bytes and the reader's result stay what they were over a
// seeded corpus of definitions at versions of each generation of fields:
// the SHA-256 of every file a version writes of the corpus is the one the
// writer gave before its texts and records were written without copies,
// and each file read and written again gives its own bytes.
TEST(VynFile, ACorpusOfRandomDefinitionsKeepsItsBytesAtEveryVersion) {
    // The keys are version indexes, so 10 is V3.09. Each digest covers all twelve files of its
    // version together.
    const std::map<int, std::string> kept = {
        {10, "6863250015add98f23a31fe09b71c489d52f2393ef43ae8c12ac8107a7a07454"},
        {17, "e750ff1eee54e63e77ac846e69847fd2365c9c9a6955946e760a7b445422991a"},
        {22, "18f5ca7fd063a708be8070d38ceb195de7fd39544eb70ab187921ec0f1ce416a"},
        {24, "b3e91423a44b7164f21b8f0297e1b979a0e4442a05bd1fb48ec094bae63e6a9d"},
        {27, "fb55e5a030282d891f6398d9c898cadebe3ff4d566f101c578275b5297621d49"},
        {31, "adc49912ecd5b09c62c8b334f3683016278f6cc62c78d9823da6d564c210f63e"},
        {33, "2e8ec8f37e0fef0c627bdc7d0fc9d47cc52c958403c1f9d9c38c7bffe2da4e16"},
        {35, "5a304af025f90757c27b94418060ca7133563a305c19c3cbb76206adea3c1ddd"},
    };
    // When a newer version is added the test stops here, so that it cannot go on without covering
    // the newest one unnoticed.
    ASSERT_EQ(kVynVersionNewest, 35);
    for (const auto& [version, digest] : kept) {
        SCOPED_TRACE(version);
        // Each version has a seed of its own, 7510 for index 10, so its digest does not depend on
        // which versions ran before it. The generator is shared by the twelve definitions of a
        // version, which makes them differ from one another.
        std::mt19937 random(uint32_t(7500 + version));
        vorn::Sha256Context all;
        vorn::sha256Init(all);
        for (int definition = 0; definition < 12; ++definition) {
            Vyn vyn;
            VynFileData data;
            randomDefinition(vyn, random, 150);
            const auto file = writeVyn(vyn, data, version);
            // The files go into one running hash in the order they are made; a changed byte in any
            // of them, or a changed order, gives another digest.
            vorn::sha256Update(all, file.data(), file.size());
            Vyn back;
            VynFileData d;
            readVyn(file, back, d);
            const auto again = writeVyn(back, d, version);
            if (version >= 24) {
                ASSERT_EQ(again, file) << definition;
                continue;
            }
            // Before V3.23 a zero range bound reads as none (and is written
            // as none): the second read and write keep what the first read.
            Vyn third;
            VynFileData d3;
            readVyn(again, third, d3);
            ASSERT_EQ(writeVyn(third, d3, version), again) << definition;
        }
        uint8_t sum[vorn::kSha256Size];
        vorn::sha256Final(all, sum);
        EXPECT_EQ(vorn::testing_support::digestHex(sum, sizeof sum), digest);
    }
}

// An axis start or offset taken from an option is an option index: a stored
// value that is no whole number in the range of an index (out of range, not
// a number) reads as no option instead of an undefined conversion.
TEST(VynFile, AxisOptionIndicesOutOfRangeReadAsNoOption) {
    // 7.9 is cut to 7. 3.0e9 is a whole number but larger than the greatest int32, 2147483647, and
    // so counts as no option, like the far larger values and the one that is not a number. -1.0
    // already means no option.
    const struct {
        double stored;
        int index;
    } cases[] = {
        {3.0, 3}, {7.9, 7}, {-1.0, -1}, {4.3e24, -1}, {-4.3e24, -1}, {3.0e9, -1}, {std::nan(""), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Vyn vyn;
        VynFileData data;
        auto* table = static_cast<Table*>(vyn.tables().append(std::make_unique<Table>(&vyn)));
        table->setName(String(L"T"));
        table->xAxis().setCount(4);
        // The flags and the stored doubles are set directly. Going through the setters for option
        // indices would not do, as the point is to store values that no index can have.
        table->xAxis().setKind(Axis::kFlagged | Axis::kStartFromOption | Axis::kOffsetFromOption);
        table->xAxis().setStoredStart(c.stored);
        table->xAxis().setStoredOffset(c.stored);
        const auto file = writeVyn(vyn, data);
        Vyn back;
        VynFileData d;
        readVyn(file, back, d);
        ASSERT_EQ(back.tables().count(), 1);
        const Axis& axis = static_cast<Table*>(back.tables().at(0))->xAxis();
        EXPECT_EQ(axis.startOptionIndex(), c.index);
        EXPECT_EQ(axis.offsetOptionIndex(), c.index);
    }
}

// Small files of the shape fuzzing found: one table whose axis start (not a
// number) and offset (4.3e24) are taken from options, in V3.16 (the current
// record form) and in V3.06 (the older one). Fixed bytes, so that the reader
// is held to them whatever the writer does.
TEST(VynFile, AxisOptionIndicesThatAreNoIndexReadAsNoOptionFromFiles) {
    const struct {
        const char* version;
        const char* hex;
    } files[] = {
        {"V3.16",
         "564f524e20494e492046696c652056332e313620202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202020202020"
         "00000000000000000000000000ffffffff01000000ffffffff01000000ffffff"
         "ff01000000ffffffff010000000000ffffffff01000000ffffffff01000000ff"
         "ffffff01000000ffffffff010000000000000100000000000001000000000000"
         "0000000000000054000000000000000000000000000000000000000000000000"
         "00ffffffff010000000000803f00000000000000000000000000000000000000"
         "0000000000000000000000000000f03fffff00ffff0000000000000000000000"
         "000000000000040000160000c07fdea36368ffffffff00000000000000000000"
         "0000000000000000000000000000000000"},
        {"V3.06",
         "564f524e20494e492046696c652056332e303620202020202020202020202020"
         "2020202020202020202020202020202020202020202020202020202020202020"
         "00000000000000000000000000ff00ff00000001000100ff00ff000000010001"
         "00ff00ff00000001000100ff00ff000000010001000000ff00ff000000010001"
         "00ff00ff00000001000100ff00ff00000001000100ff00ff0000000100010000"
         "0000000000000001000000000000000000540000000000000000000000000000"
         "0000000000000000000000ff00ff000000010001000000803f00000000000000"
         "0000000000000000000000000000000000000000000000000000000000000004"
         "0000160000c07fdea36368ffffffffffffffffffff"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.version);
        const std::string hex = f.hex;
        std::vector<uint8_t> bytes;
        // Each pair of hex digits makes one byte. The condition i + 1 < size() keeps the loop from
        // taking a single digit at the end as a pair.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        Vyn vyn;
        VynFileData data;
        readVyn(bytes, vyn, data);
        ASSERT_EQ(vyn.tables().count(), 1);
        const Axis& axis = static_cast<Table*>(vyn.tables().at(0))->xAxis();
        // The count shows that the axis was read from the right place, so the two -1 below come
        // from the values themselves and not from a shifted record.
        EXPECT_EQ(axis.count(), 4);
        EXPECT_EQ(axis.startOptionIndex(), -1);
        EXPECT_EQ(axis.offsetOptionIndex(), -1);
    }
}

// A parameter table's axis writes option indices as 32-bit integers: a held
// start or offset that is no index in that range is written as no option.
TEST(VynFile, ParameterTableAxisIndicesOutOfRangeAreWrittenAsNoOption) {
    for (double stored : {std::nan(""), 4.3e24, -3.0e9, 5.9}) {
        SCOPED_TRACE(stored);
        Vyn vyn;
        VynFileData data;
        auto* pt = static_cast<ParameterTable*>(vyn.channelTables().append(std::make_unique<ParameterTable>(&vyn)));
        pt->setName(String(L"P"));
        pt->axis().setKind(Axis::kFlagged | Axis::kStartFromOption | Axis::kOffsetFromOption);
        pt->axis().setStoredStart(stored);
        pt->axis().setStoredOffset(stored);
        Vyn back;
        VynFileData d;
        readVyn(writeVyn(vyn, data), back, d);
        ASSERT_EQ(back.channelTables().count(), 1);
        const Axis& axis = static_cast<ParameterTable*>(back.channelTables().at(0))->axis();
        // Comparing doubles for equality is exact here, since stored is the same literal taken
        // from the list. 5.9 is cut to 5, and the value that is not a number equals nothing and so
        // gets -1 like the rest.
        const int expected = stored == 5.9 ? 5 : -1;
        EXPECT_EQ(axis.startOptionIndex(), expected);
        EXPECT_EQ(axis.offsetOptionIndex(), expected);
    }
}

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    // Binary mode and istreambuf_iterator deliver each byte as it stands, where istream_iterator
    // would skip white space. A file that cannot be opened gives an empty vector and no error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A definition whose file runs to megabytes.
void largeDefinition(Vyn& vyn, int objects) {
    vyn.setName(String(L"LARGE"));
    vyn.setVersion(String(L"1.00"));
    for (int i = 0; i < objects; ++i) {
        // Odd numbers become channels and even ones options, so 12000 objects make 6000 of each,
        // and object i is number i / 2 in its own list.
        ComType* o = i % 2 ? static_cast<ComType*>(vyn.addChannel())
                           : static_cast<ComType*>(vyn.options().append(std::make_unique<Option>(&vyn)));
        o->setName(String(L"Object ") + String::number(unsigned(i)));
        o->setDataRef(EcuDataRef{0x1000u + 2 * uint32_t(i), 2, 0});
        // Between 0 and 299 letters are added, so records have many different lengths, and every
        // eleventh object also gets an accented letter so that some texts are not plain ASCII.
        o->setDescription(String(L"A description of object ") + String::number(unsigned(i)) +
                          String(std::size_t(i % 300), L'x') + (i % 11 ? String() : String(L"\u00e9")));
        o->setAttribute(String(L"group"), String::number(unsigned(i % 9)));
    }
}

}  // namespace

// A large file goes to disk while its body is written and hashed: on disk it
// is byte for byte the file writeVyn gives, signed or not, and a write that
// fails part way leaves neither a part file nor a changed target.
TEST(VynFile, LargeFilesOnDiskAreTheBytesWrittenInMemory) {
    vorn::testing_support::TempFolder folder("vynlarge");
    Vyn vyn;
    VynFileData data;
    largeDefinition(vyn, 12000);
    const std::string target = folder.file("large.vyn");
    const String path(wxString::FromUTF8(target.c_str()));
    // The list mixes signed and unsigned forms; 31 is V3.30, which has no signature. Each write
    // replaces the file of the version before.
    for (int version : {int(kVynVersionNewest), 33, 32, 31, 24}) {
        const std::vector<uint8_t> expected = writeVyn(vyn, data, version);
        // Makes sure the file is larger than 2 MiB, so that the test cannot pass on a file too
        // small to count as large.
        ASSERT_GT(expected.size(), std::size_t(2) << 20) << version;
        writeVynFile(path, vyn, data, version);
        EXPECT_FALSE(folder.exists("large.vyn.part")) << version;
        EXPECT_TRUE(fileBytes(target) == expected) << version;
    }
    Vyn back;
    VynFileData d;
    // The file on disk is now the last one of the loop, V3.23, so this reads an older form of
    // large file back.
    readVynFile(path, back, d);
    EXPECT_EQ(back.channels().count(), 6000);
    EXPECT_EQ(back.options().count(), 6000);

    // Old-style data references hold two bytes at most: V3.06 refuses the
    // definition once its objects are under way.
    const std::vector<uint8_t> before = fileBytes(target);
    vyn.channel(1)->setDataRef(EcuDataRef{0x10, 4, 0});
    // The exception comes from a single object while others are already written, so the part file
    // has to be removed and the target must not have been touched yet.
    EXPECT_THROW(writeVynFile(path, vyn, data, 7), vorn::ArchiveException);
    EXPECT_FALSE(folder.exists("large.vyn.part"));
    EXPECT_TRUE(fileBytes(target) == before);
}

// A large file whose write fails part way (here past the file size the
// process may write, while its blocks go ahead to the part file) is not
// left half written: the write is refused, the file there before is
// untouched and no part file stays.
TEST(VynFile, ALargeFileWhoseWriteFailsPartWayLeavesTheOldOne) {
    vorn::testing_support::TempFolder folder("vynfail");
    Vyn vyn;
    VynFileData data;
    largeDefinition(vyn, 12000);
    const std::string target = folder.file("large.vyn");
    const String path(wxString::FromUTF8(target.c_str()));
    // A short text that is no definition at all stands at the target, so even a partly written
    // file in its place would be noticed.
    folder.put("large.vyn", "the file that was there");
    const std::vector<uint8_t> before = fileBytes(target);
    // The file has to be clearly larger than the 2 MiB allowed below, or the write would succeed
    // and nothing would be tested.
    ASSERT_GT(writeVyn(vyn, data).size(), std::size_t(3) << 20);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write call fails with an error instead, and the writer can turn that into its
    // exception.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without special
    // rights can raise the soft one again afterwards.
    struct rlimit limited = old;
    limited.rlim_cur = rlim_t(2) << 20;
    bool refused = false;
    {
        // The limit is the process's: it goes whatever the write throws.
        struct Restore {
            // Refers to the limit saved outside this block, which therefore outlives the guard.
            const struct rlimit& limit;
            void (*handler)(int);
            ~Restore() {
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // The old handler returns only after the limit has been lifted, so the signal
                // cannot end the process in between.
                std::signal(SIGXFSZ, handler);
            }
        } restore{old, oldSignal};
        // The guard already exists at this point. ASSERT leaves the function when it fails, and
        // the destructor then still puts limit and handler back.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        try {
            writeVynFile(path, vyn, data);
        } catch (const vorn::ArchiveWriteFailException&) {
            refused = true;
        }
    }
    // The checks stand outside the block, where the guard has already lifted the limit.
    EXPECT_TRUE(refused);
    EXPECT_FALSE(folder.exists("large.vyn.part"));
    EXPECT_TRUE(fileBytes(target) == before);
    // Without the limit the same write goes through.
    writeVynFile(path, vyn, data);
    EXPECT_TRUE(fileBytes(target) == writeVyn(vyn, data));
}

// A large file's signature is checked while its body is read: a file whose
// signature fails throws for that, whether its body reads, fails part way or
// is cut short, and the enciphered copy of a large definition still reads
// back only at the length its signature holds for.
TEST(VynFile, ALargeFileWhoseSignatureFailsThrowsForItWhateverItsBodyDoes) {
    Vyn vyn;
    VynFileData data;
    largeDefinition(vyn, 8000);
    const std::vector<uint8_t> good = writeVyn(vyn, data);
    ASSERT_GT(good.size(), std::size_t(2) << 20);
    {
        Vyn back;
        VynFileData d;
        readVyn(good, back, d);
        // Of 8000 objects the options are the even ones, so option 3999 is object 7998, and 7998 %
        // 9 gives the group "6". The last records being right shows that the body was read to its
        // end.
        EXPECT_EQ(back.channels().count(), 4000);
        // The last option is the object made next to last.
        EXPECT_EQ(back.option(3999)->getAttribute(String(L"group")), String::number(unsigned(7998 % 9)));
    }
    // The signature stands between the header and the body, so this is where the content proper
    // begins.
    const std::size_t body = kVynHeaderSize + VynArchive::kSignatureSize;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The cases differ in what the body does. With counts of 0xFF bytes, or half the file gone,
    // reading the body fails by itself, and that failure must not hide the one of the signature.
    // With a byte too many the body could be read in full, yet the signature no longer fits the
    // length.
    const Case cases[] = {
        {"a byte of the signature", [](std::vector<uint8_t>& b) { b[kVynHeaderSize + 5] ^= 1; }},
        {"a byte in the middle of the body", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x20; }},
        {"the last byte", [](std::vector<uint8_t>& b) { b.back() ^= 1; }},
        {"cut to half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"counts past the end", [body](std::vector<uint8_t>& b) { std::fill(b.begin() + std::ptrdiff_t(body) + 16, b.begin() + std::ptrdiff_t(body) + 64, uint8_t(0xFF)); }},
        {"a byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }},
    };
    for (const Case& c : cases) {
        // Each case starts from the undamaged file, so damages do not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        Vyn back;
        VynFileData d;
        EXPECT_THROW(readVyn(bytes, back, d), VynArchiveSignatureException) << c.what;
    }
    Vyn other;
    VynFileData od;
    // The file is undamaged here. With sixteen other bytes passed as the last argument the
    // signature does not hold either, so the check depends on them as much as on the file.
    EXPECT_THROW(readVyn(good, other, od, VynArchive::kRead, std::vector<uint8_t>(16, 0x11)),
                 VynArchiveSignatureException);

    std::vector<uint8_t> copy;
    // The copy is filled up to whole blocks of eight bytes, so what comes out of deciphering can
    // be longer than the file. As the case with a byte more shows, the signature holds only for
    // the exact length, which decipherVyn has to find.
    ASSERT_TRUE(encipherVyn(vyn, data, copy));
    Vyn deciphered;
    VynFileData dd;
    ASSERT_TRUE(decipherVyn(copy, deciphered, dd));
    EXPECT_EQ(deciphered.channels().count(), 4000);
    EXPECT_EQ(deciphered.options().count(), 4000);
    // One bit in the middle of the copy is enough to fail. The result is false here, where readVyn
    // throws on damaged bytes.
    copy[copy.size() / 2] ^= 1;
    Vyn damaged;
    VynFileData dmg;
    EXPECT_FALSE(decipherVyn(copy, damaged, dmg));
}

