// The value, disconnect, erase, firmware, co-processor, recovery, ECU-file
// and beacon transactions with scripted comms and a driven clock: the
// value writes one at a time, the co-processor version rule and the size
// rule of the bootloader reset, the identity wait after programming, and
// the ends the issue of each request decides.

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/operations/EcuFiles.h"
#include "ecu/operations/EcuFirmware.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "ecu/session/Calibration.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/ZipFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace vorncom {
namespace {

using testing::FakeComms;
using testing::FakeRequest;
using testing::Observer;

constexpr EcuError kFailed = ecu_error::kReceive | 3;

// The transfers the base fake leaves out, as requests the test completes.
class TransferComms : public FakeComms {
public:
    uint64_t programFirmwareFin(const vorn::String&, bool) override { return make("programFin"); }
    uint64_t programFirmwareBin(const vorn::String&) override { return make("programBin"); }
    uint64_t eraseLog() override { return make("eraseLog"); }
    uint64_t controlCommand(int type) override { return make("control " + std::to_string(type)); }
    uint64_t readEcuFile(int type, const vorn::String&) override { return make("readFile " + std::to_string(type)); }
    uint64_t writeEcuFile(int type, const vorn::String&) override { return make("writeFile " + std::to_string(type)); }
    uint64_t connectForRecovery(IEcuMediator*, const EcuPortDescription&, const vorn::String&, bool) override {
        return make("recover");
    }
    void disconnect(bool) override {
        ++disconnects;
        status = 0;
    }
    int disconnects = 0;
};

struct Session {
    Session() : ecu(std::unique_ptr<IEcuComms>(comms = new TransferComms)) {
        mediator.ecu = &ecu;
        comms->status = 0x03;
        definition = testing::makeDefinition("SIMFIXTR", "01.00");
        ecu.setVyn(definition.get());
    }
    void addChannel(const char* name, uint32_t address, uint32_t size) {
        definition->channels().append(
            std::make_unique<Parameter>(definition.get(), vorn::String(name), EcuDataRef{address, size, 0}));
        definition->finishLoad();
    }
    uint64_t expect(const std::string& kind) {
        const uint64_t id = comms->pending();
        EXPECT_NE(id, 0u) << "no request pending, wanted " << kind;
        if (id) {
            EXPECT_EQ(comms->request(id).kind, kind);
        }
        return id;
    }
    void answer(const std::string& kind, EcuError code) {
        if (const uint64_t id = expect(kind)) comms->complete(id, code);
    }

    TransferComms* comms;
    Ecu ecu;
    testing::ScriptedMediator mediator;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    Observer observer;
};

TEST(EcuWriteValuesTest, ValuesGoOneAtATimeAndTheFirstFailureEndsTheList) {
    Session s;
    s.addChannel("Target", 0x40, 2);
    s.ecu.setCalibration(Calibration::create(s.definition.get()).get());
    EcuObject* object = s.definition->findChannelByName(vorn::String("Target"));
    ASSERT_NE(object, nullptr);
    vorn::RefCountedGuardedPtr<EcuWriteValues> t(
        new EcuWriteValues(object, {Var(uint16_t(0x0102)), Var(uint16_t(0x0304)), Var(uint16_t(0x0506))}));
    EXPECT_FALSE(t->closeConnectionOnFailure);
    s.mediator.runImmediately(t.get(), s.observer.signals);
    ASSERT_EQ(s.comms->order.size(), 1u) << "one value in flight";
    const testing::FakeRequest& first = s.comms->request(s.expect("write"));
    EXPECT_EQ(first.message.dataRef.address, 0x40u);
    EXPECT_EQ(std::vector<uint8_t>(first.message.data.data(), first.message.data.data() + 2),
              (std::vector<uint8_t>{0x01, 0x02}));  // the definition is big-endian
    s.answer("write", 0);
    s.answer("write", kFailed);
    EXPECT_EQ(s.comms->order.size(), 2u) << "the third value is dropped";
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{kFailed});
    EXPECT_EQ(s.mediator.closes, 0);

    Session empty;
    vorn::RefCountedGuardedPtr<EcuWriteValues> none(new EcuWriteValues(object, {}));
    empty.mediator.runImmediately(none.get(), empty.observer.signals);
    EXPECT_EQ(empty.observer.finished, std::vector<EcuError>{1});
}

TEST(EcuSmallOpsTest, DisconnectSecuresAPasswordProtectedEcuFirst) {
    for (bool password : {false, true}) {
        SCOPED_TRACE(password);
        Session s;
        s.definition->securityChar(0)->setDataRef({0x30, 1, 0});
        s.definition->setSecurable(true);
        s.addChannel("secstat", 0x11, 1);
        auto cal = Calibration::create(s.definition.get());
        const uint8_t c = password ? 'A' : 0xFF;
        cal->writeWithStateUnrecorded(EcuDataRef{0x30, 1, 0}, &c, nullptr);
        s.ecu.setCalibration(cal.get());
        vorn::RefCountedGuardedPtr<EcuSecureAndDisconnect> t(new EcuSecureAndDisconnect);
        s.mediator.runImmediately(t.get(), s.observer.signals);
        if (password) {
            EXPECT_EQ(s.comms->disconnects, 0) << "not before the ECU is secured";
            EXPECT_EQ(s.comms->request(s.expect("write")).message.dataRef.address, 0x11u);
            s.answer("write", 0);
        }
        EXPECT_EQ(s.comms->disconnects, 1);
        EXPECT_EQ(s.observer.finished, std::vector<EcuError>{0});
    }
    Session offline;
    offline.comms->status = 0;
    vorn::RefCountedGuardedPtr<EcuSecureAndDisconnect> t(new EcuSecureAndDisconnect);
    EXPECT_FALSE(offline.mediator.runImmediately(t.get(), offline.observer.signals));
    EXPECT_EQ(offline.observer.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
}

TEST(EcuSmallOpsTest, LogEraseUsesTheFileEraseOnVlsLoggers) {
    for (bool vls : {false, true}) {
        Session s;
        EcuIdentity identity = EcuIdentity::fromNameAndVersion(vorn::String("SIMFIXTR"), vorn::String("01.00"));
        if (vls) identity.set("VlsVersion", "3");
        setDefinitionIdentity(s.definition.get(), identity);
        vorn::RefCountedGuardedPtr<EcuEraseLog> t(new EcuEraseLog);
        s.mediator.runImmediately(t.get(), s.observer.signals);
        s.answer(vls ? "control 11" : "eraseLog", 57);
        EXPECT_EQ(s.observer.finished, std::vector<EcuError>{57});
    }
}

TEST(EcuFilesTest, FilesPassTheirTypeThroughAndSayWhenDone) {
    struct Case {
        std::function<EcuTransaction*()> make;
        const char* kind;
        const char* done;
    };
    const vorn::String path("local.bin");
    const Case cases[] = {
        {[&] { return new EcuReadEcuFile(9, path); }, "readFile 9", "Read file in "},
        {[&] { return new EcuWriteEcuFile(42, path); }, "writeFile 42", "Wrote file in "},
        {[&] { return new EcuEraseEcuFile(7); }, "control 7", "Erased file in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (EcuError code : {EcuError(0), EcuError(57)}) {
            Session s;
            s.ecu.calibrationSynchronised = true;
            s.ecu.setCalibration(Calibration::create(s.definition.get()).get());
            vorn::RefCountedGuardedPtr<EcuTransaction> t(c.make());
            s.mediator.runImmediately(t.get(), s.observer.signals);
            s.answer(c.kind, code);
            EXPECT_EQ(s.observer.finished, std::vector<EcuError>{code});
            EXPECT_EQ(s.observer.mentions(c.done), code == 0);
        }
    }
    // Not yet synchronised: the synchronisation runs first, and a failed
    // one leaves the file alone.
    Session s;
    vorn::RefCountedGuardedPtr<EcuTransaction> t(new EcuWriteEcuFile(3, path));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    EXPECT_NE(s.comms->kinds().front(), "writeFile 3");
    s.comms->complete(s.comms->pending(), kFailed);
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{kFailed});
    for (const std::string& k : s.comms->kinds()) EXPECT_NE(k, "writeFile 3");
}

TEST(EcuFilesTest, TheBeaconLineGoesOutUnchangedAsOneMessage) {
    Session s;
    s.ecu.calibrationSynchronised = true;
    s.ecu.setCalibration(Calibration::create(s.definition.get()).get());
    const GpsBeaconStartLine line{0.1, 0.2, 0.1, 0.2, 3.0};  // both ends equal: not checked
    vorn::RefCountedGuardedPtr<EcuProgramGpsBeaconStartLine> t(new EcuProgramGpsBeaconStartLine(line));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    const testing::FakeRequest& r = s.comms->request(s.expect("read"));
    EXPECT_EQ(r.message.type, 38);
    EXPECT_EQ(r.message.dataRef.address, kNoEcuAddress);
    EXPECT_EQ(r.message.flags & CommsMessage::kBatchable, 0);
    const auto* payload = dynamic_cast<const GpsBeaconPayload*>(r.message.payload.get());
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->line.start_latitude, 0.2);
    EXPECT_EQ(payload->line.heading_radians, 3.0);
    s.comms->complete(s.comms->pending(), ecu_error::kNoCommandExecuted);
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{1});
    EXPECT_FALSE(s.observer.mentions("Programmed GPS beacon"));
}

TEST(FormatByteCountTest, UnitsAndTwoDecimals) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},         {1024, "1.00 KiB"},
        {500000, "488.28 KiB"}, {0x62000, "392.00 KiB"}, {1u << 20, "1.00 MiB"},
        {uint64_t(3) << 30, "3.00 GiB"}, {uint64_t(1) << 40, "1.00 TiB"}, {uint64_t(5) << 50, "5120.00 TiB"},
    };
    for (auto [bytes, text] : cases) EXPECT_EQ(vorn::toUtf8(formatByteCount(bytes)), text) << bytes;
}

// Time and timers driven by the test.
template <class T>
class Driven : public T {
public:
    using T::T;
    uint64_t now = 1000;
    std::vector<std::pair<uint32_t, std::function<void()>>> shots;
    void fireAll() {
        auto due = std::move(shots);
        shots.clear();
        for (auto& [ms, f] : due) {
            now += ms;
            f();
        }
    }

protected:
    uint64_t nowMs() override { return now; }
    void startSingleShot(uint32_t ms, std::function<void()> f) override { shots.push_back({ms, std::move(f)}); }
};

EcuIdentity targetId() { return EcuIdentity::fromNameAndVersion(vorn::String("NEWFW"), vorn::String("02X01")); }

TEST(EcuUploadFirmwareTest, ProgramsAfterIspAndWaitsForTheNewIdentity) {
    Session s;
    s.mediator.definition = testing::makeDefinition("NEWFW", "02X01");
    s.comms->ecuIdentity = EcuIdentity::fromNameAndVersion(vorn::String("SIMFIXTR"), vorn::String("01.00"));
    s.addChannel("isp enable code", 0x12, 1);
    vorn::RefCountedGuardedPtr<Driven<EcuUploadFirmware>> t(
        new Driven<EcuUploadFirmware>(vorn::String("fw.fin"), targetId()));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    EXPECT_EQ(s.comms->request(s.expect("write")).message.dataRef.address, 0x12u);
    s.answer("write", 0);
    EXPECT_TRUE(s.observer.said("Programming NEWFW   02X01 Firmware...", 0));
    s.answer("programFin", 0);
    EXPECT_EQ(s.mediator.count("requestEcuReset 2"), 1);
    EXPECT_TRUE(s.observer.said("Checking updated ECU identity is \"NEWFW   02X01\"", 0));

    // The old identity answers: identify again every 3 s, ask for a reset
    // once after 5 s, give up 15 s after that.
    int identifies = 0;
    while (s.observer.finished.empty() && identifies < 20) {
        s.answer("identify", 0);
        ++identifies;
        ASSERT_LE(t->shots.size(), 1u);
        for (const auto& shot : t->shots) EXPECT_EQ(shot.first, 3000u);
        t->fireAll();
    }
    EXPECT_EQ(s.mediator.count("requestEcuReset 7"), 1);
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{6});
    EXPECT_TRUE(s.observer.said("ECU name verification failed", 3));
    EXPECT_GE(s.mediator.closes, 1);
    // 5 s need two 3 s waits (after 0, 3, 6 s), then 15 s after the prompt.
    EXPECT_EQ(identifies, 3 + 6);
}

TEST(EcuUploadFirmwareTest, TheRightIdentityAfterAResetLoadsItsDefinition) {
    Session s;
    s.mediator.definition = testing::makeDefinition("NEWFW", "02X01");
    s.addChannel("isp enable code", 0x12, 1);
    vorn::RefCountedGuardedPtr<Driven<EcuUploadFirmware>> t(
        new Driven<EcuUploadFirmware>(vorn::String("fw.fin"), targetId()));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    s.answer("write", 0);
    s.answer("programFin", 0);
    s.answer("identify", 0);
    t->fireAll();
    s.comms->ecuIdentity = targetId();
    s.answer("identify", 0);
    EXPECT_TRUE(s.observer.said("ECU name verified", 0));
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{0});
    EXPECT_EQ(s.ecu.vyn(), s.mediator.definition.get());
}

TEST(EcuUploadFirmwareTest, TheCoProcessorVersionRule) {
    struct Case {
        const char* ecuName;
        const char* target;
        std::string coPro;
        bool programs;
    };
    const Case cases[] = {
        {"RX36AB", "02X01", "00X34", false}, {"RX36AB", "02X01", std::string("00X34\0\0", 7), false},
        {"RX36AB", "02X01", "00X35", true},  {"HX54", "02X01", "00S35", true},
        {"RX36AB", "01X99", "00X10", true},  {"ZZ99", "02X01", "00X10", true},
        {"RX36AB", "02X01", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ecuName) + " " + c.target + " " + c.coPro);
        Session s;
        s.definition = testing::makeDefinition(c.ecuName, "01X00");
        s.ecu.setVyn(s.definition.get());
        s.addChannel("copro version", 0x60, 8);
        s.addChannel("isp enable code", 0x12, 1);
        vorn::RefCountedGuardedPtr<EcuUploadFirmware> t(new EcuUploadFirmware(
            vorn::String("fw.fin"), EcuIdentity::fromNameAndVersion(vorn::String("NEWFW"), vorn::String(c.target))));
        s.mediator.runImmediately(t.get(), s.observer.signals);
        EXPECT_TRUE(s.observer.said("Reading CoPro version...", 0));
        s.comms->reply(s.expect("read"), std::vector<uint8_t>(c.coPro.begin(), c.coPro.end()));
        if (c.programs) {
            s.answer("write", 0);
            EXPECT_NE(s.comms->pending(), 0u);
            EXPECT_EQ(s.comms->request(s.comms->pending()).kind, "programFin");
        } else {
            EXPECT_EQ(s.observer.finished, std::vector<EcuError>{24});
            EXPECT_TRUE(s.observer.said(std::string(c.ecuName) + " upgrade to version 02X01 failed: ECU must be "
                                            "running CoPro version of at least 00X35.  Current CoPro: 00X34.",
                                        3));
        }
    }
}

TEST(EcuUploadFirmwareTest, AVersionReadThatCannotBeMadeRefusesTheStart) {
    Session s;
    s.addChannel("copro version", 0x60, 8);
    s.comms->refuse.insert("read");
    vorn::RefCountedGuardedPtr<EcuUploadFirmware> t(new EcuUploadFirmware(vorn::String("fw.fin"), targetId()));
    EXPECT_FALSE(s.mediator.runImmediately(t.get(), s.observer.signals));
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
    EXPECT_TRUE(s.comms->order.empty()) << "nothing programmed";
}

class CoProTest : public ::testing::Test {
protected:
    vorn::String image(const char* name, std::size_t size) {
        const auto path = folder.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, '\x5A');
        return vorn::fromFsPath(path);
    }
    vorn::testing_support::TempFolder folder;
};

// The image's size decides the reset whatever its folder and name hold.
TEST_F(CoProTest, AnImageNamedBeyondAsciiIsMeasured) {
    for (const char* name : {"Übung ø/copro-é.bin", "zweite-ß日本/café.bin"}) {
        SCOPED_TRACE(name);
        Session s;
        s.addChannel("CoProResetBoot", 0x70, 2);
        vorn::RefCountedGuardedPtr<EcuUploadCoProcessorFirmware> t(
            new EcuUploadCoProcessorFirmware(image(name, 0x62001)));
        s.mediator.runImmediately(t.get(), s.observer.signals);
        EXPECT_TRUE(s.observer.said("Checking support for bootloader reset...", 0));
        EXPECT_FALSE(s.observer.said("Bootloader reset not required", 0));
    }
}

// A download's file is judged by its time and size under any name.
TEST(EcuDownloadLogTest, APartialFileNamedBeyondAsciiIsSeen) {
    vorn::testing_support::TempFolder folder;
    const auto file = folder.path() / "Übung ø" / "kalibrierung-é 日本.log";
    std::filesystem::create_directories(file.parent_path());
    const vorn::String path = vorn::fromFsPath(file);
    EXPECT_EQ(fileWriteStamp(path), 0);

    std::ofstream(file, std::ios::binary) << "partial";
    const auto written = std::filesystem::last_write_time(file).time_since_epoch();
    EXPECT_EQ(fileWriteStamp(path), std::chrono::duration_cast<std::chrono::milliseconds>(written).count());
    EcuDownloadLog download(path);
    download.downloading = true;
    EXPECT_TRUE(download.hasPartialFile());
    download.fileStamp = fileWriteStamp(path);
    EXPECT_FALSE(download.hasPartialFile()) << "unchanged since the download began";
    download.fileStamp = 0;
    std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
    EXPECT_FALSE(download.hasPartialFile()) << "empty";
}

TEST_F(CoProTest, TheBootloaderResetRunsOnlyAboveTheSizeLimit) {
    for (std::size_t size : {std::size_t(0x62000), std::size_t(0x62001)}) {
        SCOPED_TRACE(size);
        Session s;
        s.addChannel("CoProResetBoot", 0x70, 2);
        vorn::RefCountedGuardedPtr<EcuUploadCoProcessorFirmware> t(
            new EcuUploadCoProcessorFirmware(image("copro.bin", size)));
        s.mediator.runImmediately(t.get(), s.observer.signals);
        EXPECT_TRUE(s.observer.said("Programming Co-Processor Firmware...", 0));
        EXPECT_TRUE(s.observer.said("Max image size without reset: 392.00 KiB", 0));
        if (size == 0x62000) {
            EXPECT_TRUE(s.observer.said("Bootloader reset not required", 0));
            s.expect("programBin");
        } else {
            EXPECT_TRUE(s.observer.said("Checking support for bootloader reset...", 0));
            EXPECT_EQ(s.comms->request(s.expect("read")).message.dataRef.address, 0x70u);
            s.comms->reply(s.comms->pending(), {0, 0});
            EXPECT_TRUE(s.observer.said("Bootloader reset not supported", 3));
            EXPECT_EQ(s.observer.finished, std::vector<EcuError>{16});
        }
    }
    // Without the reset channel the image goes at once, whatever its size;
    // an image without identity reconnects afterwards.
    Session s;
    vorn::RefCountedGuardedPtr<EcuUploadCoProcessorFirmware> t(
        new EcuUploadCoProcessorFirmware(image("big.bin", 0x70000)));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    s.answer("programBin", 0);
    EXPECT_TRUE(s.observer.said("Re-connecting to ECU.  This may take several seconds.", 0));
    EXPECT_FALSE(s.observer.finished.empty() && s.mediator.running().empty());
}

TEST_F(CoProTest, ABootloaderLoadedWhileOfflineEndsWithDisconnected) {
    Session s;
    s.addChannel("CoProResetBoot", 0x70, 2);
    s.mediator.definition = testing::makeDefinition("SIMFIXCPB", "01.00");
    vorn::RefCountedGuardedPtr<Driven<EcuUploadCoProcessorFirmware>> t(
        new Driven<EcuUploadCoProcessorFirmware>(image("copro.bin", 0x62001)));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    s.comms->reply(s.expect("read"), {1, 0});
    EXPECT_EQ(s.comms->request(s.expect("write")).message.dataRef.address, 0x70u);
    s.answer("write", kFailed);  // the reset cuts the answer short: not examined
    EXPECT_TRUE(s.observer.said("Waiting for reset...", 0));
    ASSERT_EQ(t->shots.size(), 1u);
    EXPECT_EQ(t->shots[0].first, 2000u);
    t->fireAll();
    s.comms->ecuIdentity = EcuIdentity::fromNameAndVersion(vorn::String("SIMFIXCPB"), vorn::String("01.00"));
    s.comms->status = 0;  // loading the definition took the link down
    s.answer("identify", 0);
    EXPECT_EQ(s.mediator.count("setVyn"), 1);
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{ecu_error::kDisconnected});
}

TEST(EcuRecoverTest, RecoveryDisconnectsWhateverItsResult) {
    for (EcuError code : {EcuError(0), kFailed}) {
        Session s;
        s.comms->status = 0;
        vorn::RefCountedGuardedPtr<EcuBriskoRecoverECU> t(new EcuBriskoRecoverECU(vorn::String("fw.fin"), targetId()));
        s.mediator.runImmediately(t.get(), s.observer.signals);
        EXPECT_EQ(s.mediator.count("connectionPort"), 1);
        s.answer("recover", code);
        EXPECT_EQ(s.comms->disconnects, 1);
        EXPECT_EQ(s.observer.finished, std::vector<EcuError>{code});
    }
}

TEST(EcuUploadFirmwareTest, ARunningDefinitionInstallationKeepsTheWaitGoing) {
    Session s;
    s.addChannel("isp enable code", 0x12, 1);
    int asked = 0;
    s.mediator.definitionAnswer = [&](const EcuIdentity&) -> vorn::RefCountedGuardedPtr<Vyn> {
        if (++asked == 1) throw EcuInstallationInProgress();
        return testing::makeDefinition("NEWFW", "02X01");
    };
    vorn::RefCountedGuardedPtr<Driven<EcuUploadFirmware>> t(
        new Driven<EcuUploadFirmware>(vorn::String("fw.fin"), targetId()));
    s.mediator.runImmediately(t.get(), s.observer.signals);
    s.answer("write", 0);
    s.answer("programFin", 0);
    s.comms->ecuIdentity = targetId();
    s.answer("identify", 0);
    EXPECT_TRUE(s.observer.finished.empty()) << "busy: identify again later";
    ASSERT_EQ(t->shots.size(), 1u);
    t->fireAll();
    s.answer("identify", 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(s.observer.finished, std::vector<EcuError>{0});
}

TEST(EcuProgramPgmTest, APackageGoesToTheEcuInOneRequest) {
    vorn::testing_support::TempFolder folder;
    const auto path = folder.path() / "fw.finx";
    ASSERT_TRUE(vorn::testing_support::writeZip(
        path, {{"firmware.json", R"({"firmware":[{"file":"a.bin"}]})"}, {"a.bin", "image"}}));
    for (EcuError code : {EcuError(0), kFailed}) {
        Session s;
        vorn::RefCountedGuardedPtr<EcuProgramPGM> t(new EcuProgramPGM(vorn::fromFsPath(path)));
        EXPECT_TRUE(s.mediator.runImmediately(t.get(), s.observer.signals));
        EXPECT_TRUE(s.observer.said("Programming ECU...", 0));
        s.answer("programFin", code);
        EXPECT_EQ(s.observer.finished, std::vector<EcuError>{code});
    }
}

TEST(EcuProgramPgmTest, AnUnreadablePackageEndsWith58) {
    Session s;
    vorn::RefCountedGuardedPtr<EcuProgramPGM> t(new EcuProgramPGM(vorn::String("/nonexistent/x.finx")));
    EXPECT_FALSE(s.mediator.runImmediately(t.get(), s.observer.signals));
    EXPECT_EQ(s.observer.errors.front(), 58u);
    EXPECT_TRUE(s.observer.mentions("Failed to ready ECU identity from firmware file: Failed to open PGM file"));
}

}  // namespace
}  // namespace vorncom
