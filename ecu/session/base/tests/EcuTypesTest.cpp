#include "ecu/session/base/CalibrationExceptions.h"
#include "ecu/session/base/ChangeDetail.h"
#include "ecu/session/base/DefinitionVendors.h"
#include "ecu/session/base/EcuError.h"
#include "ecu/session/base/EcuIdentity.h"
#include "ecu/session/base/HexArg.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace vorncom;

namespace {

std::string utf8(const vorn::String& s) {
    return vorn::toUtf8(s);
}

}  // namespace

TEST(EcuError, TextJoinsPhaseDetailAndCode) {
    using namespace ecu_error;
    struct Case {
        EcuError error;
        const char* text;
    } cases[] = {
        {0, "Successful"},
        {kReceive | kTimeout | 18, "RX: Timeout: Write failed"},
        {kAborted | kTimeout, "Aborted: Timeout"},
        {kParity | kFraming | 18, "Parity, Framing: Write failed"},
        {kUnspecified, "Unspecified"},
        {kUnspecified | kAborted, "Aborted"},
        {kAborted | kSend | kReceive | kReplyRejected, "Aborted TX RX Verify"},
        {kBreak | kIo | kOverrun | kPartialRead | kMode, "Break, IO, Overrun, Partial read, Mode"},
        {kUnspecified | 14, "Unspecified: An exception occurred"},
        // Every code of the table; 53 comes from the comms layer's list.
        {1, "No command executed"},
        {2, "Invalid port"},
        {3, "Port settings error"},
        {4, "Port in use"},
        {5, "ECU definition file error"},
        {6, "Incorrect ECU type"},
        {7, "Aborted by ECU"},
        {8, "Aborted by user"},
        {9, "ECU is secured"},
        {10, "Already in progress"},
        {11, "'Not Running Flag' is set"},
        {12, "Nothing to download"},
        {13, "Failed writing file"},
        {14, "An exception occurred"},
        {15, "Request could not be created"},
        {16, "Operation not supported"},
        {17, "Operation failed"},
        {18, "Write failed"},
        {19, "Calibration verification failed"},
        {20, "Calibration checksum verification failed"},
        {21, "Disconnected"},
        {22, "ECU pointer error"},
        {23, "Read Failed"},
        {24, "ECU is ISP restricted"},
        {25, "Invalid response from ECU"},
        {26, "File read"},
        {27, "Erase failed"},
        {28, "Busy"},
        {29, "Serial number already set to the same value."},
        {30, "Serial number has been programmed too many times.  The processor must be replaced."},
        {31, "Port changed."},
        {32, "Command processor synchronization"},
        {33, "Command rejected because DAQ is running"},
        {34, "Command rejected because PGM is running"},
        {35, "Command syntax invalid"},
        {36, "Command syntax valid but command parameter(s) out of range"},
        {37, "The memory location is write protected"},
        {38, "The memory location is not accessible"},
        {39, "Selected page not available"},
        {40, "Selected page mode not available"},
        {41, "Selected segment not valid"},
        {42, "Sequence error"},
        {43, "DAQ configuration not valid"},
        {44, "Memory overflow error"},
        {45, "Generic error"},
        {46, "The slave internal program verify routine detected an error"},
        {47, "Access to the requested resource is temporarily not possible"},
        {48, "Unknown sub command or not implemented optional sub command"},
        {49,
         "There was a change of the synchronization status inbetween the last upload of clock "
         "information and start of measurement"},
        {50, "Debugger"},
        {51, "EPK verification failed"},
        {52, "Base ECU version mismatch"},
        {53, "Unit Not Commissioned"},
        {54, "Failed to verify serial number after programming"},
        {55, "Closed connection"},
        {56, "Requested write exceeds transport layer limits"},
        {57, "Unsupported file type"},
        {58, "File access"},
        {kTimeout | 59, "Timeout"},  // an unknown code adds nothing, not even ": "
        {59, ""},
        {200, ""},
        {0x00FF0000, ""},  // bits outside the three parts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(utf8(ecuErrorText(c.error)), c.text);
    }
    EXPECT_EQ(ecuErrorCode(kReceive | kTimeout | 18), 18);
}

TEST(CommsStatus, StatesFromTheStatusWord) {
    struct Case {
        uint32_t word;
        bool connected, connecting, online, secured, errors, offline;
    } cases[] = {
        {0x00, false, false, false, false, false, false},
        {0x01, true, true, false, false, false, false},
        {0x03, true, false, true, false, false, false},
        {0x13, true, false, false, false, false, true},
        {0x07, true, false, true, true, false, false},
        {0x0B, true, false, true, false, true, false},
        {0x02, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        CommsStatus s{c.word};
        EXPECT_EQ(s.isConnected(), c.connected);
        EXPECT_EQ(s.isConnecting(), c.connecting);
        EXPECT_EQ(s.isOnline(), c.online);
        EXPECT_EQ(s.isSecured(), c.secured);
        EXPECT_EQ(s.hasErrors(), c.errors);
        EXPECT_EQ(s.isOffline(), c.offline);
    }
}

TEST(HexArg, WidthFollowsTheMagnitude) {
    struct Case {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "00"},
        {0xFF, "FF"},
        {0x100, "0100"},
        {0xFFFF, "FFFF"},
        {0x12345, "00012345"},
        {0xFFFFFFFF, "FFFFFFFF"},
        {0x100000000ULL, "0000000100000000"},
        {0x0002000000001000ULL, "0002000000001000"},
    };
    for (const Case& c : cases) {
        vorn::String text("x%0");
        EXPECT_EQ(utf8(hexArg(text, c.value)), std::string("x") + c.text);
    }
    // Successive calls fill the placeholders in order.
    vorn::String message("Region data missing (uninitialized) for address range [x%0..x%1). %2 bytes.");
    hexArg(hexArg(message, 0x1000), 0x1010);
    EXPECT_EQ(utf8(message.arg(16)), "Region data missing (uninitialized) for address range [x1000..x1010). 16 bytes.");
    // The lowest number is filled wherever it stands; escapes and the rest stay.
    vorn::String repeated("%{12} %1 100%% %1");
    EXPECT_EQ(utf8(hexArg(repeated, 0xAB)), "%{12} AB 100%% AB");
    EXPECT_EQ(utf8(hexArg(repeated, 0xCD)), "CD AB 100%% AB");
    vorn::String none("no placeholder");
    EXPECT_EQ(utf8(hexArg(none, 1)), "no placeholder");
}

TEST(EcuDataRefIntersection, CommonBytesInTheCommonExtension) {
    const EcuDataRef nothing{kNoEcuAddress, 1, 0};
    struct Case {
        EcuDataRef a, b, expected;
    } cases[] = {
        {{0x1000, 0x10, 0}, {0x1008, 0x10, 0}, {0x1008, 0x8, 0}},
        {{0x1000, 0x10, 2}, {0x1008, 0x10, 2}, {0x1008, 0x8, 2}},
        {{0x1000, 0x10, 0}, {0x1000, 0x10, 1}, nothing},
        {{0x1000, 0x10, 0}, {0x1010, 0x4, 0}, nothing},  // touching
        {{0x100, 0x10, 0}, {0x104, 0x4, 0}, {0x104, 0x4, 0}},  // contained
        {{0x100, 0x0, 0}, {0x100, 0x10, 0}, nothing},
        {{0xFFFFFFF0, 0x10, 0}, {0xFFFFFFF8, 0x10, 0}, {0xFFFFFFF8, 0x8, 0}},  // ends at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a.address << "+" << c.a.size << " & " << c.b.address << "+"
                                        << c.b.size);
        EXPECT_EQ(EcuDataRef::intersection(c.a, c.b), c.expected);
        EXPECT_EQ(EcuDataRef::intersection(c.b, c.a), c.expected);
    }
}

TEST(RawBytes, EightBytesInPlaceMoreOnTheHeap) {
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    RawBytes eight;
    eight.assign(bytes, 8);
    EXPECT_TRUE(eight.isInline());
    RawBytes nine;
    nine.assign(bytes, 9);
    EXPECT_FALSE(nine.isInline());
    RawBytes copy(nine);
    EXPECT_NE(copy.data(), nine.data());
    EXPECT_EQ(std::memcmp(copy.data(), bytes, 9), 0);

    RawBytes four;
    four.assign(bytes, 4);
    four.resize(4);
    EXPECT_EQ(std::memcmp(four.data(), bytes, 4), 0) << "resizing to the same size keeps the bytes";
    four.resize(12);
    EXPECT_EQ(four.size(), 12u);
    EXPECT_FALSE(four.isInline());
    four.resize(2);
    EXPECT_TRUE(four.isInline());
    four.clear();
    EXPECT_EQ(four.size(), 0u);

    // Any byte value that tells its data and size converts.
    const std::vector<uint8_t> raw{9, 8, 7};
    RawBytes fromRaw(raw);
    EXPECT_EQ(fromRaw.size(), 3u);
    EXPECT_EQ(fromRaw.data()[2], 7);
}

TEST(ChangeDetail, OverlapTestOverAListOfChanges) {
    const std::vector<ChangeDetail> changes{{0x100, 4, 0}, {0x200, 2, 1}};
    EXPECT_TRUE(dataRefOverlapsAny({0x103, 2, 0}, changes));
    EXPECT_FALSE(dataRefOverlapsAny({0x104, 2, 0}, changes));
    EXPECT_FALSE(dataRefOverlapsAny({0x200, 2, 0}, changes)) << "other extension";
    EXPECT_TRUE(dataRefOverlapsAny({0x201, 1, 1}, changes));
    EXPECT_FALSE(dataRefOverlapsAny({0x100, 4, 0}, {}));

    const ChangeDetail change(EcuDataRef{0x80000000u, 8, 3});
    EXPECT_EQ(change.dataRef(), (EcuDataRef{0x80000000u, 8, 3}));
}

TEST(SiteLocking, GuardRestoresTheSwitchAlsoWhenTheWriteThrows) {
    setSiteLockingEnabled(true);
    try {
        SiteLockingRestore guard(false);
        EXPECT_FALSE(siteLockingEnabled());
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(siteLockingEnabled());
    {
        SiteLockingRestore guard;
        setSiteLockingEnabled(false);
    }
    EXPECT_TRUE(siteLockingEnabled());
    setSiteLockingEnabled(false);
}

TEST(DefinitionVendors, AcceptedVendorsByList) {
    struct Case {
        std::vector<vorn::String> list;
        const char* vendor;
        bool accepted;
    } cases[] = {
        {{}, "", true},
        {{}, "ZOL", true},
        {{}, "VORN", true},
        {{}, "ACME", false},
        {{"ZOL", "VORN"}, "VORN", true},
        {{"ZOL", "VORN"}, "ACME", false},
        {{"ZOL", "VORN"}, "vorn", false},
        {{"ACME"}, "VORN", false},
        {{"ACME"}, "ACME", true},
        {{"*"}, "ANYONE", true},
        {{"ACME", "*"}, "ANYONE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        setAcceptedDefinitionVendors(c.list);
        EXPECT_EQ(isAcceptedDefinitionVendor(c.vendor), c.accepted);
    }
    setAcceptedDefinitionVendors({});
}

TEST(CalibrationExceptions, MessagesCarryTheirArguments) {
    struct Case {
        vorncom::CalibrationException e;
        const char* message;
    } cases[] = {
        {CalibrationException::cannotBeOpenedBy("Calvix"), "This file can't be opened by Calvix"},
        {BadCalibration::failedToLoad("/a/b.cal"), "Failed to load calibration: \"/a/b.cal\""},
        {BadCalibration::notACalibrationFile("Calvix"), "This file does not appear to be a Calvix calibration file"},
        {BadCalibration::failedToReadIdentity("x.cal"), "Failed to read ECU identity from \"x.cal\""},
        {BadCalibration::failedToReadHeader("x.cal"), "Failed to read file header from \"x.cal\""},
        {BadCalibration::failedToOpen("x.cal"), "Failed to open file \"x.cal\""},
        {IncorrectCalibration(EcuIdentity::fromNameAndVersion("RX36", "3.10"), EcuIdentity()),
         "Incorrect Calibration: loading RX36    3.10 for Unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(c.e.message()), c.message);

    // The kinds are caught by their bases.
    EXPECT_THROW(throw BadCalibration::failedToOpen("f"), CalibrationException);
    EXPECT_THROW(throw IncorrectCalibration("m"), vorn::Exception);
    try {
        throw NullVynException("Ecu object VYN pointer expired");
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(utf8(e.message()), "Ecu object VYN pointer expired");
    }
}
