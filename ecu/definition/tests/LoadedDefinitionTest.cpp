#include "ecu/definition/Category.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/BytePack.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace vorncom;
using namespace vorncom::test;

TEST(LoadedDefinition, AdjustComCode) {
    struct Case {
        int endian;
        uint8_t mask, width;
        uint32_t address;
        int size;
    } cases[] = {
        {2, 0x06, 4, 0x101, 2}, {1, 0x06, 4, 0x101, 2}, {1, 0x0C, 4, 0x102, 2}, {2, 0x0C, 4, 0x100, 2},
        {1, 0x07, 4, 0x100, 3}, {2, 0x07, 4, 0x101, 3}, {2, 0x0F, 4, 0x100, 4}, {1, 0x30, 4, 0x104, 0},
    };
    for (const Case& c : cases) {
        Vyn vyn;
        vyn.setEndianMode(c.endian);
        const EcuComCode code(0x100, EcuComCode::kSigned | 4);
        const EcuComCode adjusted = vyn.adjustComCode(code, vorn::BytePack(c.mask, c.width));
        EXPECT_EQ(adjusted.address(), c.address) << int(c.mask) << " endian " << c.endian;
        EXPECT_EQ(adjusted.size(), c.size);
        EXPECT_TRUE(adjusted.isSigned()) << "the other bits stay";
    }
    Vyn vyn;
    try {
        vyn.adjustComCode(EcuComCode(0x100, 5), vorn::BytePack(0x1F, 8));
        ADD_FAILURE() << "five bytes have no size code";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String(L"Vyn::adjustComCode: Invalid byte count."));
    }
    vyn.setEndianMode(0);
    EXPECT_THROW(vyn.adjustComCode(EcuComCode(0x100, 4), vorn::BytePack(0x01, 4)), vorn::Exception);
}

TEST(LoadedDefinition, SystemConstants) {
    Vyn vyn;
    vyn.systemConstants() = {{L"FLAG_ON"}, {L"FLAG_YES", L"yes"}, {L"FLAG_OFF", L"0"}, {L"BAD", L"maybe"},
                             {L"MULTI", L"a", L"b"}, {L"MULTI", L"second"}};
    EXPECT_EQ(vyn.constantFlag(vorn::String(L"MISSING")), 0);
    EXPECT_EQ(vyn.constantFlag(vorn::String(L"FLAG_ON")), 1);
    EXPECT_EQ(vyn.constantFlag(vorn::String(L"FLAG_YES")), 1);
    EXPECT_EQ(vyn.constantFlag(vorn::String(L"FLAG_OFF")), 2);
    EXPECT_THROW(vyn.constantFlag(vorn::String(L"BAD")), vorn::BadStringConversion);
    EXPECT_EQ(vyn.constantValue(vorn::String(L"MULTI")), vorn::String(L"a")) << "the first constant of a key";
    EXPECT_EQ(vyn.constantValue(vorn::String(L"multi")), vorn::String()) << "keys match exactly";
    EXPECT_EQ(vyn.constantValue(vorn::String(L"FLAG_ON")), vorn::String());
    vyn.setConstant(vorn::String(L"MULTI"), vorn::String(L"z"));
    EXPECT_EQ(*vyn.findConstant(vorn::String(L"MULTI")), (Vyn::Constant{L"MULTI", L"z"}));
    vyn.setConstant(vorn::String(L"NEW"), vorn::String(L"1"));
    EXPECT_EQ(vyn.systemConstants().back(), (Vyn::Constant{L"NEW", L"1"}));
    EXPECT_EQ(vyn.findConstant(vorn::String(L"NOPE")), nullptr);
}

TEST(LoadedDefinition, FinishLoadIsRepeatableAndToleratesDanglingReferences) {
    Vyn vyn;
    vyn.regions().append(std::make_unique<Region>(&vyn, 0x100, EcuDataRef{0x1000, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                                                  vorn::String(L"stored"), 0));
    vyn.regions().append(std::make_unique<Region>(&vyn, 0x100, EcuDataRef{0x2000, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                                                  vorn::String(L"ram"), 5));
    auto* naming = vyn.options().append(std::make_unique<Option>(&vyn, vorn::String(L"Log Code 1"), EcuDataRef{0x1000, 1, 0}));
    vyn.options().append(std::make_unique<Option>(&vyn, vorn::String(L"plain"), EcuDataRef{0x2000, 1, 0}));
    auto* outside = vyn.channels().append(std::make_unique<Parameter>(&vyn, vorn::String(L"outside"), EcuDataRef{0x9000, 1, 0}));
    outside->setNameSource(0);
    auto* dangling = vyn.channels().append(std::make_unique<Parameter>(&vyn, vorn::String(L"dangling"), EcuDataRef{0x1004, 1, 0}));
    dangling->setNameSource(57);
    auto* scalar = vyn.userScalars().append(std::make_unique<UserScalar>(&vyn));
    scalar->setEnabled(false);
    // A reader that left stale indices behind.
    outside->setVynIndex(7);
    vyn.systemConstants() = {{L"UNSECURE_PAGES", L"ignored", L"0x10", L"junk", L"32"}};

    for (int pass = 0; pass < 2; ++pass) {
        vyn.finishLoad();
        EXPECT_EQ(outside->vynIndex(), 0);
        EXPECT_EQ(dangling->vynIndex(), 1);
        EXPECT_TRUE(scalar->isEnabled());
        EXPECT_TRUE(naming->asOption()->namesOtherItems());
        EXPECT_FALSE(vyn.option(1)->namesOtherItems());
        EXPECT_TRUE(vyn.hasLogCodes());
        EXPECT_TRUE(vyn.option(0)->flags() & EcuObject::kFlagInStoredRegion);
        EXPECT_FALSE(vyn.option(1)->flags() & EcuObject::kFlagInStoredRegion) << "a region of kind 5";
        EXPECT_FALSE(vyn.channel(0)->flags() & EcuObject::kFlagInStoredRegion) << "outside every region";
        EXPECT_TRUE(vyn.channel(1)->flags() & EcuObject::kFlagInStoredRegion);
        ASSERT_EQ(vyn.unsecurePages().size(), 2u);
        EXPECT_EQ(vyn.unsecurePages()[0], (EcuDataRef{0x1000, 256, 0}));
        EXPECT_EQ(vyn.unsecurePages()[1], (EcuDataRef{0x2000, 256, 0}));
    }
    EXPECT_TRUE(vyn.isInUnsecurePage(0x10FF));
    EXPECT_FALSE(vyn.isInUnsecurePage(0x1100));
    EXPECT_EQ(dangling->nameSource(), nullptr) << "a name source past the options looks up as null";
    vyn.option(0)->setName(vorn::String(L"speed"));
    vyn.finishLoad();
    EXPECT_FALSE(vyn.hasLogCodes());
}

TEST(LoadedDefinition, NamedConstants) {
    Vyn vyn;
    EXPECT_EQ(vyn.coproIspMaxSize(), 401408u);
    EXPECT_FALSE(vyn.isCustomerDefinition());
    EXPECT_FALSE(vyn.isCoproBootloader());
    vyn.systemConstants() = {{L"BLOB_RW_SIZE", L"", L"64", L"32"}, {L"BLOB_RW_SIZE", L"cal", L"128", L"0"},
                             {L"BLOB", L"cal", L"3", L"4096"},      {L"BLOB", L"short", L"1"},
                             {L"BLOB", L"odd", L"x", L"12"},        {L"pin_config", L"{pins}"},
                             {L"COPRO_ISP_MAX_SIZE_BYTES", L"1024"}, {L"CUSTOMER_VYN", L"perhaps"},
                             {L"COPRO_BOOTLOADER"}};
    int read = -1, write = -1;
    vyn.blobReadWriteSize(vorn::String(L"CAL"), &read, &write);
    EXPECT_EQ(read, 128);
    EXPECT_EQ(write, 32);
    vyn.blobReadWriteSize(vorn::String(L"other"), &read, &write);
    EXPECT_EQ(read, 64);
    EXPECT_EQ(write, 32);
    std::vector<Vyn::Blob> blobs{{vorn::String(L"stale")}};
    vyn.blobs(blobs);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].name, vorn::String(L"cal"));
    EXPECT_EQ(blobs[0].index, 3);
    EXPECT_EQ(blobs[0].size, 4096);
    EXPECT_EQ(blobs[1].index, 0) << "a number that does not read is 0";
    EXPECT_TRUE(vyn.hasPinConfig());
    vyn.removePinConfig();
    EXPECT_FALSE(vyn.hasPinConfig());
    EXPECT_EQ(vyn.coproIspMaxSize(), 1024u);
    EXPECT_TRUE(vyn.isCustomerDefinition()) << "a value that is no boolean counts";
    EXPECT_TRUE(vyn.isCoproBootloader());
    vyn.setConstant(vorn::String(L"COPRO_ISP_MAX_SIZE_BYTES"), vorn::String(L"lots"));
    EXPECT_THROW(vyn.coproIspMaxSize(), vorn::BadStringConversion);
    vyn.setConstant(vorn::String(L"CUSTOMER_VYN"), vorn::String(L"no"));
    EXPECT_FALSE(vyn.isCustomerDefinition());
}

TEST(LoadedDefinition, LookupsByKindAndAttachedScalings) {
    Vyn vyn;
    auto* boost = vyn.channels().append(std::make_unique<Parameter>(&vyn, vorn::String(L"Boost"), EcuDataRef{0x10, 1, 0}));
    boost->addAlias(vorn::String(L"Turbo"));
    vyn.userScalars().append(std::make_unique<UserScalar>(&vyn))->setName(vorn::String(L"Analog 3"));
    EXPECT_EQ(vyn.findChannelByName(vorn::String(L"boost")), boost);
    EXPECT_EQ(vyn.findChannelByName(vorn::String(L"turbo")), boost);
    EXPECT_EQ(vyn.findChannel(vorn::String(L"boost"), {true, true}), nullptr);
    EXPECT_EQ(vyn.findOption(vorn::String(L"Boost")), nullptr) << "options are looked up among options";
    EXPECT_EQ(vyn.findObject(kObjDataStream, vorn::String(L"Boost")), nullptr);
    EXPECT_EQ(vyn.findObject(20, vorn::String(L"Boost")), nullptr);
    EXPECT_EQ(vyn.option(-1), nullptr);
    EXPECT_EQ(vyn.option(vyn.options().count()), nullptr);
    ASSERT_NE(vyn.analogInput(3), nullptr);
    EXPECT_EQ(vyn.analogInput(4), nullptr);

    auto owned = std::make_unique<Parameter>(&vyn);
    VynItem* scaling = owned.get();
    vyn.addAttachedScaling(std::move(owned));
    EXPECT_EQ(vyn.attachedScalings().count(), 1);
    Parameter stranger(&vyn);
    EXPECT_FALSE(vyn.removeAttachedScaling(&stranger));
    EXPECT_TRUE(vyn.removeAttachedScaling(scaling));
    EXPECT_EQ(vyn.attachedScalings().count(), 0);
}

TEST(LoadedDefinition, FixedObjectsTakePartInWalksAndLookups) {
    Vyn vyn;
    EXPECT_EQ(vyn.ecuRegister(0)->plainName(), vorn::String(L"PCTL"));
    EXPECT_EQ(vyn.ecuRegister(4)->plainName(), vorn::String(L"SCMD2"));
    EXPECT_EQ(vyn.ecuRegister(4)->vynIndex(), 4);
    EXPECT_TRUE(vyn.ecuRegister(5)->plainName().isEmpty());
    EXPECT_EQ(vyn.ecuRegister(6), nullptr);
    EXPECT_EQ(vyn.ecuRegister(-1), nullptr);
    EXPECT_EQ(vyn.securityChar(5)->plainName(), vorn::String(L"Security5"));
    EXPECT_EQ(vyn.securityChar(6), nullptr);
    EXPECT_EQ(vyn.dataStream(), nullptr);

    vyn.ecuRegister(0)->setDataRef({0x10, 1, 0});
    vyn.securityChar(2)->setDataRef({0x20, 1, 0});
    vyn.fixedString(Vyn::kFeatureControl)->setDataRef({0x30, 1, 0});
    auto stream = std::make_unique<DataStream>(nullptr);
    stream->setDataRef({0x40, 1, 0});
    vyn.setDataStream(std::move(stream));
    ASSERT_NE(vyn.dataStream(), nullptr);
    EXPECT_EQ(vyn.dataStream()->vyn(), &vyn);
    EXPECT_EQ(vyn.dataStream(true), nullptr);
    vyn.options().append(std::make_unique<Option>(&vyn, vorn::String(L"opt"), EcuDataRef{0x50, 1, 0}));

    std::vector<const EcuObject*> walked;
    vyn.forEachEcuObject([&](EcuObject& o) {
        if (o.baseDataRef().address != kNoEcuAddress) walked.push_back(&o);
    });
    EXPECT_EQ(walked, (std::vector<const EcuObject*>{vyn.ecuRegister(0), vyn.securityChar(2), vyn.options().at(0)->asEcuObject(),
                                                     vyn.dataStream(), vyn.fixedString(Vyn::kFeatureControl)}));
    EXPECT_EQ(vyn.objectsOverlapping({0x20, 1, 0}).front(), vyn.securityChar(2));
    EXPECT_EQ(vyn.findObjectAtDataRef({0x40, 1, 0}), vyn.dataStream());
}

TEST(LoadedDefinition, CopyIsDeepAndDetached) {
    Vyn vyn;
    vyn.setName(vorn::String(L"ECU"));
    vyn.setEndianMode(1);
    vyn.regions().append(std::make_unique<Region>(&vyn, 0x100, EcuDataRef{0x1000, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                                                  vorn::String(L"cal"), 0));
    vyn.channels().append(std::make_unique<Parameter>(&vyn, vorn::String(L"Boost"), EcuDataRef{0x1000, 2, 0}));
    vyn.securityChar(1)->setDataRef({0x1010, 1, 0});
    vyn.setDataStream(std::make_unique<DataStream>(&vyn));
    vyn.setConstant(vorn::String(L"K"), vorn::String(L"V"));
    vyn.setVersion(vorn::String(L"1.00"));
    vyn.storeIdentity(EcuIdentity::fromPairs({{"Name", "ECU"}, {"Version", "1.00"}, {"ModelBuildID", "B-1"}}));
    MemoryCalibration cal(&vyn);
    vyn.setCalibration(&cal);

    Vyn copy(vyn);
    EXPECT_EQ(copy.name(), vorn::String(L"ECU"));
    EXPECT_EQ(copy.version(), vorn::String(L"1.00"));
    EXPECT_EQ(copy.identity(), vyn.identity());
    EXPECT_EQ(copy.endianMode(), 1);
    EXPECT_EQ(copy.calibration(), nullptr) << "a copy starts detached";
    EXPECT_EQ(copy.constantValue(vorn::String(L"K")), vorn::String(L"V"));
    ASSERT_EQ(copy.channels().count(), 1);
    EXPECT_NE(copy.channel(0), vyn.channel(0));
    EXPECT_EQ(copy.channel(0)->vyn(), &copy);
    EXPECT_EQ(copy.region(0)->vyn(), &copy);
    EXPECT_EQ(copy.securityChar(1)->vyn(), &copy);
    EXPECT_EQ(copy.securityChar(1)->baseDataRef(), (EcuDataRef{0x1010, 1, 0}));
    EXPECT_EQ(copy.ecuRegister(0)->vyn(), &copy);
    EXPECT_EQ(copy.fixedString(Vyn::kTitle)->vyn(), &copy);
    ASSERT_NE(copy.dataStream(), nullptr);
    EXPECT_NE(copy.dataStream(), vyn.dataStream());
    EXPECT_EQ(copy.dataStream()->vyn(), &copy);
    EXPECT_EQ(copy.findChannelByName(vorn::String(L"boost")), copy.channel(0));
    EXPECT_EQ(copy.channelAt({0x1000, 2, 0}), copy.channel(0));
    vyn.setCalibration(nullptr);
}

TEST(LoadedDefinition, TheIdentityIsTheStoredOneWithTheDefinitionsNameAndVersion) {
    const struct {
        const char* what;
        std::vector<Vyn::Constant> constants;
        const char* json;
    } cases[] = {
        {"nothing stored", {}, R"({"Name":"RX36    ","Version":"3.10 ","DefinitionType":"vyn"})"},
        {"stored keys kept, name and version the definition's",
         {{L"IDENTITY", LR"({"ModelBuildID":"B-42","Name":"OLD","DefinitionType":"A2L"})"}},
         R"({"ModelBuildID":"B-42","Name":"RX36    ","DefinitionType":"A2L","Version":"3.10 "})"},
        {"a customer definition", {{L"CUSTOMER_VYN"}},
         R"({"Name":"RX36    ","Version":"3.10 ","RestrictedAccess":true,"DefinitionType":"vyn"})"},
        {"a stored text that is no identity", {{L"IDENTITY", L"not json"}},
         R"({"Name":"RX36    ","Version":"3.10 ","DefinitionType":"vyn"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vyn vyn;
        vyn.setName(vorn::String(L"RX36    "));
        vyn.setVersion(vorn::String(L"3.10 "));
        vyn.systemConstants() = c.constants;
        vyn.finishLoad();
        EXPECT_EQ(vyn.identity().toJson(), c.json);
        EXPECT_EQ(vorn::toUtf8(vyn.constantValue(vorn::String(L"IDENTITY"))), c.json) << "kept for the file";
        vyn.setVersion(vorn::String(L"3.11 "));
        EXPECT_EQ(vyn.identity().text("Version").value_or(""), "3.11 ");
    }
}

TEST(LoadedDefinition, TheStoredIdentityTextFollowsEveryRenameAndNewVersion) {
    const auto storedText = [](const Vyn& vyn) { return vorn::toUtf8(vyn.constantValue(vorn::String(L"IDENTITY"))); };
    Vyn vyn;
    EcuIdentity first = EcuIdentity::fromNameAndVersion(vorn::String(L"RX36"), vorn::String());
    first.set("ModelBuildID", "B-42");
    vyn.storeIdentity(first);
    vyn.setName(vorn::String(L"RX36    "));
    vyn.setVersion(vorn::String(L"3.10 "));
    EXPECT_EQ(vyn.identity().text("Version").value_or(""), "3.10 ");
    EXPECT_EQ(storedText(vyn), vyn.identity().toJson());
    EXPECT_NE(storedText(vyn).find(R"("Version":"3.10 ")"), std::string::npos) << storedText(vyn);
    EXPECT_NE(storedText(vyn).find(R"("ModelBuildID":"B-42")"), std::string::npos) << storedText(vyn);

    // A copy renamed keeps its text to itself.
    Vyn copy(vyn);
    copy.setName(vorn::String(L"RX37    "));
    EXPECT_EQ(storedText(copy), copy.identity().toJson());
    EXPECT_NE(storedText(copy).find(R"("Name":"RX37    ")"), std::string::npos) << storedText(copy);
    EXPECT_NE(storedText(vyn).find(R"("Name":"RX36    ")"), std::string::npos) << storedText(vyn);

    // Constants replaced wholesale (as a reader does) get the text back at
    // the next change.
    vyn.systemConstants().clear();
    vyn.setVersion(vorn::String(L"3.11 "));
    EXPECT_EQ(storedText(vyn), vyn.identity().toJson());

    // Without an identity a name is only a name: nothing is stored.
    Vyn plain;
    plain.setName(vorn::String(L"RX36    "));
    plain.setVersion(vorn::String(L"3.10 "));
    EXPECT_TRUE(plain.identity().empty());
    EXPECT_EQ(plain.findConstant(vorn::String(L"IDENTITY")), nullptr);
}

TEST(LoadedDefinition, TheIdentityScanTakesTheFirstObjectOfThisNameAndVersion) {
    const std::string other = R"(IDENTITY {"Name":"RX37","Version":"3.10"})";
    const std::string mine = R"(IDENTITY {"Version":"3.10 ","Name":" RX36 ","ModelBuildID":"B-42"})";
    const std::string later = R"(IDENTITY {"Name":"RX36","Version":"3.10","ModelBuildID":"B-43"})";
    const struct {
        const char* what;
        std::string bytes;
        const char* found;  // the build id stored, null when none is
    } cases[] = {
        {"after one of another definition", "\x01" + other + "\x02" + mine + later, "B-42"},
        {"a name before the marker is not taken", R"({"Name":"RX36","Version":"3.10 ",IDENTITY})", nullptr},
        {"an object cut short", R"(IDENTITY {"Name":"RX36","Version":"3.10")", nullptr},
        {"only other definitions", other + other, nullptr},
        {"no marker", R"({"Name":"RX36","Version":"3.10"})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vyn vyn;
        vyn.setName(vorn::String(L"RX36    "));
        vyn.setVersion(vorn::String(L"3.10 "));
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(vyn.scanIdentity({bytes, c.bytes.size()}), c.found != nullptr);
        EXPECT_EQ(vyn.identity().text("ModelBuildID").value_or(""), c.found ? c.found : "");
        EXPECT_EQ(vyn.findConstant(vorn::String(L"IDENTITY")) != nullptr, c.found != nullptr);
    }
}

TEST(LoadedDefinition, RenumberingHooksReachTheReferringObjects) {
    Vyn vyn;
    for (int i = 0; i < 4; ++i) vyn.options().append(std::make_unique<Option>(&vyn));
    auto* channel = vyn.channels().append(std::make_unique<Parameter>(&vyn))->asParameter();
    channel->setNameSource(2);
    channel->setUserScalarIndex(1);
    channel->setModifierMapIndex(3);
    channel->addCategory(1);
    channel->profileList() = {5, 7};
    auto* scalar = vyn.userScalars().append(std::make_unique<UserScalar>(&vyn))->asUserScalar();
    scalar->setScalarOptionIndex(2);
    Category* root = vyn.addCategory();
    Category* child = vyn.addCategory();
    child->setParentIndex(0);

    vyn.renumberOptionReferences(2, 1);
    EXPECT_EQ(channel->nameSourceIndex(), 1);
    EXPECT_EQ(scalar->scalarOptionIndex(), 1);
    vyn.renumberUserScalarReferences(1, -1);
    EXPECT_EQ(channel->userScalarIndex(), -1);
    vyn.renumberMapReferences(2, 0);
    EXPECT_EQ(channel->modifierMapIndex(), 1) << "map 3 (index 2) is now map 1";
    vyn.renumberMapReferences(0, -1);
    EXPECT_EQ(channel->modifierMapIndex(), 0) << "a removed map is modified by nobody";
    vyn.renumberCategoryReferences(1, 0);
    EXPECT_EQ(channel->categories(), (std::vector<int32_t>{0}));
    vyn.renumberCategoryReferences(0, 1);
    EXPECT_EQ(child->parentIndex(), 1);
    EXPECT_EQ(root->parentIndex(), -1);
    vyn.renumberProfileReferences(7, 9);
    EXPECT_EQ(channel->profileList(), (std::vector<int32_t>{5, 9}));
}

TEST(LoadedDefinition, StringsPairsAndLegacyModifiers) {
    Vyn vyn;
    EXPECT_EQ(vyn.serialNumberString(), vyn.fixedString(Vyn::kSerialNumber));
    EXPECT_FALSE(vyn.hasSerialNumber());
    EXPECT_EQ(vyn.uniqueIdString(), nullptr);
    auto* oem = vyn.ecuStrings().append(std::make_unique<EcuString>(&vyn, vorn::String(L"serial_oem"), EcuDataRef{0x10, 1, 0}, 8));
    vyn.ecuStrings().append(std::make_unique<EcuString>(&vyn, vorn::String(L"UNIQUE_ID"), EcuDataRef{0x20, 1, 0}, 8));
    EXPECT_EQ(vyn.serialNumberString(), oem);
    EXPECT_TRUE(vyn.hasSerialNumber());
    EXPECT_EQ(vyn.uniqueIdString(), vyn.ecuString(1));

    vyn.systemConstants() = {{L"SYSTEM_CONSTANTS", L"a", L"1", L"\u00E9", L"2", L"odd"}};
    std::vector<std::pair<std::string, std::string>> pairs;
    vyn.systemConstantPairs([&](const std::string& k, const std::string& v) { pairs.emplace_back(k, v); });
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"\xC3\xA9", "2"}}));

    for (const wchar_t* name : {L"Fuel", L"fuel", L"Fuel throttle"})
        vyn.maps().append(std::make_unique<Map>(&vyn))->setName(vorn::String(name));
    std::vector<Parameter*> channels;
    for (int m : {1, 2, 3, 4, 0}) {
        channels.push_back(vyn.addChannel());
        channels.back()->setModifierMapIndex(m);
        channels.back()->setModifierKind(7);
    }
    vyn.applyLegacyModifierKinds();
    vyn.setUsesNewModifiers(true);
    EXPECT_EQ(channels[0]->modifierKind(), 7) << "only with the new modifier meanings";
    vyn.applyLegacyModifierKinds();
    std::vector<int> kinds;
    for (Parameter* c : channels) kinds.push_back(c->modifierKind());
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 1, 7, 7})) << "names compare with case; no map, no change";
}

// An option whose name starts with "log code " in any case of A to Z marks
// the definition as one with log codes; any other start does not.
TEST(LoadedDefinition, LogCodesAreOptionsNamedLogCode) {
    const struct {
        const wchar_t* name;
        bool logCodes;
    } cases[] = {
        {L"log code 1", true},   {L"LOG CODE 12", true}, {L"Log Code ", true},     {L"lOg cOdE x", true},
        {L"log code", false},    {L"log  code 1", false}, {L" log code 1", false}, {L"log_code 1", false},
        {L"l\u00d6g code 1", false}, {L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vorn::String(c.name));
        Vyn vyn;
        vyn.options().append(std::make_unique<Option>(&vyn, vorn::String(L"first"), EcuDataRef{0x1000, 1, 0}));
        vyn.options().append(std::make_unique<Option>(&vyn, vorn::String(c.name), EcuDataRef{0x1001, 1, 0}));
        vyn.finishLoad();
        EXPECT_EQ(vyn.hasLogCodes(), c.logCodes);
    }
}

// A definition file made of markers, or of markers each before an object
// of another definition, is scanned in one pass.
TEST(LoadedDefinition, TheIdentityScanOfACraftedMegabyteTakesOnePass) {
    const auto repeated = [](const std::string& piece, const std::string& tail) {
        std::string text;
        while (text.size() < (1u << 20)) text += piece;
        return text + tail;
    };
    const std::string mine = R"({"Name":"RX36","Version":"3.10","ModelBuildID":"B-42"})";
    const struct {
        const char* what;
        std::string bytes;
        bool found;
    } cases[] = {
        {"markers, then the object", repeated("IDENTITY", mine), true},
        {"markers, then an object cut short", repeated("IDENTITY", R"({"Name":"RX36")"), false},
        {"objects of another definition in an open one", repeated(R"(IDENTITY{"Name":{"Name":"RX37"})", ""), false},
        {"objects of another definition, then mine",
         repeated(R"(IDENTITY{"Name":"RX37","Version":"3.10"})", "IDENTITY" + mine), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vyn vyn;
        vyn.setName(vorn::String(L"RX36"));
        vyn.setVersion(vorn::String(L"3.10"));
        const auto began = std::chrono::steady_clock::now();
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(vyn.scanIdentity({bytes, c.bytes.size()}), c.found);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        EXPECT_EQ(vyn.identity().text("ModelBuildID").value_or(""), c.found ? "B-42" : "");
    }
}

// Objects nested thousands deep with a marker at every level (a crafted
// definition file): the scan parses no object twice, none that cannot be
// this definition's, and stays within a bounded number of bytes parsed.
TEST(LoadedDefinition, TheIdentityScanOfNestedMarkedObjectsIsBounded) {
    const auto nests = [](const std::string& level, const std::string& inner, std::size_t size, const std::string& tail) {
        std::string nest;
        for (int i = 0; i < 2900; ++i) nest += level;
        nest += inner + std::string(2900, '}');
        std::string text;
        while (text.size() < size) text += nest;
        return text + tail;
    };
    const std::string mine = R"(IDENTITY{"Name":"RX36","Version":"3.10","ModelBuildID":"B-42"})";
    const struct {
        const char* what;
        std::string bytes;
        bool found;
        const char* buildId;
    } cases[] = {
        {"nests of other names, then mine", nests(R"({"Name":"IDENTITY","a":)", "1", 2u << 20, mine), true, "B-42"},
        {"nests of other names", nests(R"({"Name":"IDENTITY","a":)", "1", 2u << 20, ""), false, ""},
        {"nests of my name that never parse",
         nests(R"(IDENTITY{"Name":"RX36","Version":"3.10","a":)", "1:1", 2u << 20, ""), false, ""},
        // Every level may be mine, and the outer ones are too deep to
        // parse: each is parsed once until the bound is spent, before the
        // inner levels that would parse are reached.
        {"nests of my name", nests(R"(IDENTITY{"Name":"RX36","Version":"3.10","a":)", "1", 1u << 20, ""), false, ""},
        {"nests of my name spelt with escapes",
         nests(R"(IDENTITY{"Name":"\u0052X36","Version":"3.10","a":)", "1", 1u << 20, ""), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vyn vyn;
        vyn.setName(vorn::String(L"RX36"));
        vyn.setVersion(vorn::String(L"3.10"));
        const auto began = std::chrono::steady_clock::now();
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(vyn.scanIdentity({bytes, c.bytes.size()}), c.found);
        const auto took = std::chrono::steady_clock::now() - began;
        // Far above what the scan takes, even in a checked build under load;
        // parsing every nested object took minutes there.
        EXPECT_LT(took, std::chrono::seconds(20));
        EXPECT_EQ(vyn.identity().text("ModelBuildID").value_or(""), c.buildId);
    }
}
