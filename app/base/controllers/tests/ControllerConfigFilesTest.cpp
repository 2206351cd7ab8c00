// Which configuration file a definition version reads, over small folders.

#include "app/base/controllers/ControllerConfigFiles.h"

#include "ecu/definition/VynObjectId.h"
#include "framework/core/Archive.h"
#include "framework/core/Logger.h"
#include "framework/testsupport/KeptLog.h"
#include "framework/core/NativePath.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = boost::filesystem;
using nativepath::fromPath;

// Gives each test an empty folder of its own under the system's temporary directory, with random
// characters in its name, and removes it with its content afterwards. The helpers build paths
// inside that folder, so results are compared as full paths.
class ControllerConfigFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / fs::unique_path("controllers-%%%%-%%%%");
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The content hardly matters to tests that only look at file names; a bare top element is
    // enough.
    void touch(const std::string& name) { std::ofstream(folder / name) << "<ctrl/>"; }
    String nearest(const char* version) { return nearestControllerConfiguration(fromPath(folder), version); }
    String file(const std::string& name) { return fromPath(folder / name); }

    fs::path folder;
};

// The files sort as 2v05, 2v20, 3v01. The choice is the first one not below the wanted version,
// else the greatest, so 2v10 passes over 2v05 and takes 2v20.
TEST_F(ControllerConfigFilesTest, VersionsBorrowTheNearestFile) {
    // An empty folder has nothing to lend, and the answer is an empty string.
    EXPECT_EQ(nearest("2v10"), String());
    for (const char* name : {"3v01.xml", "2v05.xml", "2v20.xml", "notes.txt"})
        touch(name);
    // If folders counted, this one would be the first not below 3v50 and the case below would not
    // get 3v01.
    fs::create_directory(folder / "4v00.xml");  // a folder is no file
    struct Case {
        const char* version;
        const char* borrowed;
    };
    const Case cases[] = {
        {"2v10", "2v20.xml"},  // the first not below
        {"2v05", "2v05.xml"},
        {"3v50", "3v01.xml"},  // none above: the greatest
        {"", "2v05.xml"},      // no version sorts first
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest(c.version), file(c.borrowed)) << c.version;
}

// An invalid version sorts below 0v50, so that search passes it and ends at 1v00. For 9v00 nothing
// is high enough and the greatest is taken, again 1v00.
TEST_F(ControllerConfigFilesTest, NamesWithDotsAreInvalidVersions) {
    touch("2.20.xml");  // reads as "2": invalid, sorted before every valid one
    touch("1v00.xml");
    EXPECT_EQ(nearest("0v50"), file("1v00.xml"));
    EXPECT_EQ(nearest("9v00"), file("1v00.xml"));
    fs::remove(folder / "1v00.xml");
    // With the valid file gone, the invalid one is the greatest left and is borrowed all the same.
    EXPECT_EQ(nearest("0v50"), file("2.20.xml"));
}

// The path is put together from folder and version alone: neither file exists here. An empty
// version gives the file name without a version.
TEST_F(ControllerConfigFilesTest, FileOfAVersion) {
    EXPECT_EQ(controllerConfigurationPath(fromPath(folder), "2v10"), file("2v10.xml"));
    EXPECT_EQ(controllerConfigurationPath(fromPath(folder), ""), file("controllers.xml"));
}

// Definition folders named beyond ASCII: the version's file is named, the
// nearest found, read and written there under their own names.
TEST(ControllerConfigFilesBeyondAscii, FilesInFoldersBeyondAsciiAreFoundReadAndWritten) {
    testing_support::TempFolder base("controllers");
    for (const char* name : {"hömé ü", "Übung ø/zweite-ß日本", "café 日本"}) {
        SCOPED_TRACE(name);
        // The second name holds a slash and so makes two nested folders, both beyond ASCII.
        const fs::path folder = fs::path(base.str()) / name;
        fs::create_directories(folder);
        // The device id is beyond ASCII too, so the text inside the file is checked along with the
        // path.
        std::ofstream((folder / "2v20.xml").string()) << R"(<ctrl><cm><device type="Midi" dev="Pult é">)"
                                                       << R"(<link type="CC" index="16" channel="2"/></device></cm></ctrl>)";
        std::ofstream((folder / "1v00.xml").string()) << "<ctrl/>";
        const String definitionFolder = fromNativePath(folder.string());
        EXPECT_EQ(controllerConfigurationPath(definitionFolder, "2v10"), fromNativePath((folder / "2v10.xml").string()));
        // 2v10.xml has only been named, not written yet, so the search has to borrow 2v20.xml;
        // 1v00.xml lies below and is passed over.
        const String nearest = nearestControllerConfiguration(definitionFolder, "2v10");
        EXPECT_EQ(nearest, fromNativePath((folder / "2v20.xml").string()));

        std::vector<ControllerDeviceRecord> devices;
        readControllerConfiguration(nearest, {}, devices);
        // Stops here on a wrong count, since the next lines index into the vector.
        ASSERT_EQ(devices.size(), 1u);
        // The device has no name attribute and the list of present devices is empty, so its id
        // serves as its name.
        EXPECT_EQ(devices[0].name.name, fromNativePath("Pult é"));
        writeControllerConfiguration(controllerConfigurationPath(definitionFolder, "2v10"), devices);
        std::vector<ControllerDeviceRecord> again;
        // Opened through a path built apart from the one used for writing, which shows that the
        // file landed under its proper name.
        readControllerConfiguration(fromNativePath((folder / "2v10.xml").string()), {}, again);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].links.size(), 1u);
    }
}

// A name that is not known, or empty, gives Unknown and no error.
TEST(ControllerNamesTest, StoredNamesMatchWithoutCase) {
    EXPECT_EQ(deviceTypeFromName("midi"), ControllerDeviceType::Midi);
    EXPECT_EQ(deviceTypeFromName("SHUTTLEXPRESS"), ControllerDeviceType::ShuttleXpress);
    EXPECT_EQ(deviceTypeFromName("Foo"), ControllerDeviceType::Unknown);
    EXPECT_EQ(signalTypeFromName("encoderbutton"), ControllerSignalType::EncoderButton);
    EXPECT_EQ(signalTypeFromName(""), ControllerSignalType::Unknown);
}

// Two devices, one of a type nobody knows; a link without scale, one of an
// unknown signal type, one of an unknown object kind, and one signal twice.
constexpr const char* kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<ctrl><cm>
  <device type="midi" dev="Desk A">
    <link type="cc" index="0x10" channel="2"><object name="Idle" type="Map"/></link>
    <link type="Wobble" index="3" channel="0"><object name="Spark" type="Table"/><scale multiplier="2.5" zero_center="true"/></link>
    <link type="Button" index="7" channel="1"><object name="Gizmo" type="Gadget"/></link>
    <link type="CC" index="16" channel="2"><object name="Fuel" type="Map"/><scale multiplier="0.5" zero_center="false"/></link>
  </device>
  <device type="Foo" dev="x"><link type="CC" index="1" channel="0"><object name="Lost" type="Map"/></link></device>
  <device type="ShuttleXpress" dev="usb-1" name="Old name"><link type="Encoder" index="0" channel="0"/></device>
</cm></ctrl>)";

// Reads the fixture, checks what was kept, replaced or left out, then writes the records to a
// second file and compares what that one reads back.
TEST_F(ControllerConfigFilesTest, ReadsDevicesAndLinksAndWritesThemBack) {
    std::ofstream(folder / "2v10.xml") << kFixture;
    // Matches the fixture's last device by type and id, but under another name than the "Old name"
    // stored there.
    const std::vector<ControllerDeviceName> present{{"Shuttle (present)", ControllerDeviceType::ShuttleXpress, "usb-1"}};
    std::vector<ControllerDeviceRecord> devices;
    readControllerConfiguration(file("2v10.xml"), present, devices);

    // The file holds three devices; the one of type "Foo" is left out together with its link.
    ASSERT_EQ(devices.size(), 2u);
    const ControllerDeviceRecord& desk = devices[0];
    EXPECT_EQ(desk.name.name, String("Desk A"));  // no name, not present: named by its id
    EXPECT_EQ(desk.name.type, ControllerDeviceType::Midi);
    // Four links are stored, but index 0x10 is 16, so the first and the last name the same signal
    // and only one of them stays.
    ASSERT_EQ(desk.links.size(), 3u);
    const ControllerLinkRecord& fuel = desk.links[0];  // the later link of CC 16 on channel 2 won
    EXPECT_EQ(fuel.id, (ControllerSignalID{ControllerSignalType::CC, 2, 16, 0}));
    EXPECT_EQ(fuel.objectName, String("Fuel"));
    EXPECT_EQ(fuel.objectKind, uint32_t(vorncom::kObjMap));
    EXPECT_EQ(fuel.multiplier, 0.5);
    const ControllerLinkRecord& spark = desk.links[1];
    EXPECT_EQ(spark.id.type, ControllerSignalType::Unknown);  // kept, reached by no signal
    EXPECT_EQ(spark.objectKind, uint32_t(vorncom::kObjTable));
    EXPECT_EQ(spark.multiplier, 2.5);
    EXPECT_TRUE(spark.zeroCenter);
    // The unknown kind "Gadget" reads as 23, and the object's name is kept beside it.
    EXPECT_EQ(desk.links[2].objectKind, 23u);
    EXPECT_EQ(desk.links[2].objectName, String("Gizmo"));
    const ControllerDeviceRecord& shuttle = devices[1];
    // The name of the present device wins over the one in the file.
    EXPECT_EQ(shuttle.name.name, String("Shuttle (present)"));
    ASSERT_EQ(shuttle.links.size(), 1u);
    // This link has neither an object nor a scale element, so the defaults show: no object,
    // multiplier 1 and no zero centre.
    EXPECT_FALSE(shuttle.links[0].hasObject);
    EXPECT_EQ(shuttle.links[0].multiplier, 1.0);
    EXPECT_FALSE(shuttle.links[0].zeroCenter);

    // The desk is not present now; its links are written back all the same.
    writeControllerConfiguration(file("2v20.xml"), devices);
    std::vector<ControllerDeviceRecord> again;
    // No present devices are given this time, so the shuttle's name can only come from the written
    // file.
    readControllerConfiguration(file("2v20.xml"), {}, again);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].name.name, String("Shuttle (present)"));
    for (size_t d = 0; d < 2; ++d) {
        // The lengths must agree before the loop indexes both lists.
        ASSERT_EQ(again[d].links.size(), devices[d].links.size());
        for (size_t i = 0; i < devices[d].links.size(); ++i) {
            const ControllerLinkRecord& a = again[d].links[i];
            const ControllerLinkRecord& b = devices[d].links[i];
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.objectName, b.objectName);
            EXPECT_EQ(a.objectKind, b.objectKind);
            EXPECT_EQ(a.multiplier, b.multiplier);
            EXPECT_EQ(a.zeroCenter, b.zeroCenter);
        }
    }
}

// Text that breaks off inside a tag is an error for the caller to catch, while well-formed XML
// with another top element simply holds no devices.
TEST_F(ControllerConfigFilesTest, CorruptFileThrowsAndMissingTopElementsReadNothing) {
    std::ofstream(folder / "bad.xml") << "<ctrl><cm><device type='Midi'";
    std::ofstream(folder / "empty.xml") << "<other/>";
    std::vector<ControllerDeviceRecord> devices;
    EXPECT_THROW(readControllerConfiguration(file("bad.xml"), {}, devices), ArchiveException);
    readControllerConfiguration(file("empty.xml"), {}, devices);
    EXPECT_TRUE(devices.empty());
}

// A damaged file's link numbers past their types' range stop the reading
// with an error naming the number; none becomes another control.
TEST_F(ControllerConfigFilesTest, LinkNumbersPastTheirRangeAreRefused) {
    // Cut down to 16 bits, 65543 would become 7, 70000 would become 4464 and -1 would become
    // 65535; cut down to 8 bits, channel 300 would become 44 and 256 would become 0. Each would
    // pass for a real control. "-x" holds no number at all and is named in a conversion error.
    const struct {
        const char* link;
        const char* named;
    } cases[] = {
        {R"(<link type="CC" index="70000" channel="0"/>)", "\"70000\""},
        {R"(<link type="CC" index="65543" channel="0"/>)", "\"65543\""},
        {R"(<link type="CC" index="-1" channel="0"/>)", "\"-1\""},
        {R"(<link type="CC" index="16" channel="300"/>)", "\"300\""},
        {R"(<link type="CC" index="16" channel="256"/>)", "\"256\""},
        {R"(<link type="CC" index="-x" channel="0"/>)", "Converting: \"-x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::ofstream(folder / "damaged.xml")
            << R"(<ctrl><cm><device type="Midi" dev="desk-a">)" << c.link << "</device></cm></ctrl>";
        std::vector<ControllerDeviceRecord> devices;
        // Stays empty if nothing is thrown, and the search for the named text then fails.
        std::string error;
        try {
            readControllerConfiguration(file("damaged.xml"), {}, devices);
        } catch (const Exception& e) {
            error = toStdString(e.message());
        }
        EXPECT_NE(error.find(c.named), std::string::npos) << "the reader's error: " << error;
        // The device itself may already be in the list when the error comes, but the refused link
        // must not be.
        for (const ControllerDeviceRecord& device : devices) EXPECT_TRUE(device.links.empty());
    }

    // The largest numbers each type holds read as they are.
    std::ofstream(folder / "edges.xml")
        << R"(<ctrl><cm><device type="Midi" dev="desk-a"><link type="CC" index="65535" channel="255"/></device></cm></ctrl>)";
    // 65535 and 255 are the last values before the refused 65536 and 256, so the limits are
    // checked from both sides.
    std::vector<ControllerDeviceRecord> devices;
    readControllerConfiguration(file("edges.xml"), {}, devices);
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_EQ(devices[0].links.size(), 1u);
    EXPECT_EQ(devices[0].links[0].id, (ControllerSignalID{ControllerSignalType::CC, 255, 65535, 0}));
}

// The diagnostic log's lines, kept in memory while the test runs.
using vorn::testing_support::KeptLog;

// A file of another writer with a note after a link's number reads the
// number at its start, and the diagnostic log says so once for the file,
// naming the text and the file.
TEST_F(ControllerConfigFilesTest, LinkNumbersReadUpToWhereTheyEnd) {
    // The log writes into this vector through a pointer, so it is declared first and the logger is
    // taken out again before the test ends.
    std::vector<std::string> lines;
    logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<KeptLog>(&lines)));
    std::ofstream(folder / "noted.xml") << R"(<ctrl><cm><device type="Midi" dev="desk-a">)"
                                        << R"x(<link type="CC" index="7 (fader)" channel="1,5"/>)x"
                                        << R"(<link type="CC" index="16h" channel="2x"/>)"
                                        << "</device></cm></ctrl>";
    std::vector<ControllerDeviceRecord> devices;
    readControllerConfiguration(file("noted.xml"), {}, devices);
    logging::flush();
    // Done before the first ASSERT, which returns from the test on failure and would leave the
    // logger installed with a pointer to a dead vector.
    logging::Logger::install(nullptr);
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_EQ(devices[0].links.size(), 2u);
    // "7 (fader)" reads as 7 and "1,5" as 1: reading stops at the first character that does not
    // belong to the number.
    EXPECT_EQ(devices[0].links[0].id, (ControllerSignalID{ControllerSignalType::CC, 1, 7, 0}));
    // The h marks a hexadecimal number, so "16h" is 0x16, which is 22, while "2x" reads as 2.
    EXPECT_EQ(devices[0].links[1].id, (ControllerSignalID{ControllerSignalType::CC, 2, 0x16, 0}));
    std::vector<std::string> notes;
    for (const std::string& line : lines)
        if (line.find("were ignored") != std::string::npos) notes.push_back(line);
    // Three texts in the file have something after the number, "7 (fader)", "1,5" and "2x", yet
    // only one note is expected.
    ASSERT_EQ(notes.size(), 1u) << "once for the file";
    EXPECT_NE(notes[0].find(toStdString(file("noted.xml"))), std::string::npos) << notes[0];
    // Either text of the first link will do, so the test does not depend on which attribute is
    // read first.
    EXPECT_TRUE(notes[0].find("\"7 (fader)\"") != std::string::npos || notes[0].find("\"1,5\"") != std::string::npos)
        << notes[0];
}

}  // namespace
}  // namespace vorn
