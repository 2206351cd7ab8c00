/*
 * Checks how a session ties an ECU's definition and calibration to the application's settings,
 * units, views and status messages. The fixture installs process-wide hooks, namely a settings
 * accessor, an error reporter and, on request, factories for fake parts, and takes them all down
 * after each test. The fakes write into one shared log, which shows the order and thread of the
 * work that a calibration reset posts to the GUI queue. Tests run that queue themselves, so they
 * can look at the state before and after the posted work. Other helpers stand in for the comms
 * layer and for the archive a layout is read from or written to.
 */
#include "app/base/session/Session.h"

#include "app/base/core/StatusMessages.h"

#include "app/base/session/SessionParts.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/EcuComms.h"
#include "ecu/session/base/EcuIdentity.h"
#include "ecu/testsupport/SessionFixture.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Calibration;
using vorncom::Ecu;

namespace {

std::string utf8(const String& text) { return vorn::toUtf8(text); }

// What the registered parts were asked to do, in order, and on which thread.
struct PartLog {
    std::vector<std::string> calls;
    // Starts true and is cleared by the first call recorded off the GUI thread; nothing sets it
    // again, so one stray call is enough to fail the check.
    bool allOnGuiThread = true;
    // The unit preferences' reload throws this, when set.
    std::function<void()> reloadFailure;

    void record(const std::string& call) {
        calls.push_back(call);
        if (!wxThread::IsMain()) allOnGuiThread = false;
    }
};

// Keeps the session it was made for, so a test can tell that the factory was handed the right one.
class FakeViewsCatalogue : public SessionViewsCatalogue {
public:
    explicit FakeViewsCatalogue(Session& session) : session(session) {}
    Session& session;
};

class FakeUnitPreferences : public SessionUnitPreferences {
public:
    FakeUnitPreferences(Session& session, PartLog& log) : session(session), m_log(log) {}
    // Compares by address, so being handed any ECU other than the session's own shows up as a
    // different log entry. The call is recorded before the failure is thrown, which keeps a failed
    // reload visible in the log.
    void reloadForEcu(Ecu& ecu) override {
        m_log.record(&ecu == session.ecu() ? "reload" : "reload another ECU");
        if (m_log.reloadFailure) m_log.reloadFailure();
    }
    void applyToDefinition(vorncom::Vyn& definition) override {
        m_log.record(&definition == session.vyn() ? "apply" : "apply another definition");
    }
    Session& session;

private:
    PartLog& m_log;
};

// The accessor is a plain function and can't capture the fixture, so it reaches the current test's
// settings through this pointer. It is null outside a test.
vorn::Settings* g_settings = nullptr;
vorn::ISettings* testSettings() { return g_settings; }

class SessionTest : public ::testing::Test {
protected:
    // The parts aren't registered here, because some tests need sessions without them; those that
    // want them call registerParts() before making a session.
    void SetUp() override {
        m_settings.setSaveEnabled(false);
        g_settings = &m_settings;
        vorn::setAppSettingsAccessor(&testSettings);
        setSessionErrorReporter([this](const String& text) { errors.push_back(utf8(text)); });
    }
    // The reporter and the unit preferences factory capture the fixture's this pointer, so both
    // must be gone before the fixture is. The accessor is removed before the pointer it returns is
    // cleared.
    void TearDown() override {
        setSessionViewsCatalogueFactory({});
        setSessionUnitPreferencesFactory({});
        setSessionErrorReporter({});
        vorn::setAppSettingsAccessor(nullptr);
        g_settings = nullptr;
    }

    void registerParts() {
        setSessionViewsCatalogueFactory([](Session& s) { return std::make_unique<FakeViewsCatalogue>(s); });
        setSessionUnitPreferencesFactory(
            [this](Session& s) { return std::make_unique<FakeUnitPreferences>(s, log); });
    }

    // Runs the GUI thread's queue up to a delegate posted now: whatever was
    // posted before it has run by then.
    static bool drainPosted() {
        // The flag is shared with the delegate rather than kept on the stack: if the wait gives up
        // first, the delegate may still run after this function has returned.
        auto done = std::make_shared<bool>(false);
        vorn::postDelegate([done] { *done = true; });
        return runLoopUntil([done] { return *done; });
    }

    vorn::Settings m_settings;
    PartLog log;
    std::vector<std::string> errors;
};

// An ECU session object with a definition and a stored calibration of it.
struct LoadedEcu {
    explicit LoadedEcu(const char* version = "3.10") : definition("RX36", version) {
        calibration = Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
    }
    // Switches the ECU to another definition with a new calibration of it, in the same order as
    // the constructor: definition first, then calibration.
    void load(vorncom::test::Definition& other) {
        calibration = Calibration::create(other.get());
        ecu.setVyn(other.get());
        ecu.setCalibration(calibration.get());
    }
    // The ECU is declared last and so destroyed first, while the definition and calibration it was
    // given are still held here.
    vorncom::test::Definition definition;
    vorn::RefCountedGuardedPtr<Calibration> calibration;
    Ecu ecu;
};

// Holds the status word by reference, so a test can change it after the ECU has taken ownership of
// this object.
class StatusComms : public vorncom::IEcuComms {
public:
    explicit StatusComms(uint32_t& word) : m_word(word) {}
    vorncom::EcuError open(void*, vorncom::IEcuMediator*, const vorncom::EcuPortDescription&) override { return 0; }
    void disconnect(bool) override {}
    uint32_t statusWord() const override { return m_word; }
    const vorncom::EcuIdentity& identity() const override { return m_identity; }
    vorncom::EcuRequestId connectForRecovery(vorncom::IEcuMediator*, const vorncom::EcuPortDescription&,
                                             const String&, bool) override {
        return 0;
    }

private:
    uint32_t& m_word;
    vorncom::EcuIdentity m_identity;
};

// Records the elements a session enters, as a reading or writing archive
// that holds the given children.
class RecordingArchive : public vorn::Archive {
public:
    RecordingArchive(uint32_t flags, std::vector<std::wstring> children)
        : vorn::Archive(flags), m_children(std::move(children)) {}
    bool isStructured() const override { return true; }
    bool hasChild(const wchar_t* name) override { return has(name); }
    // When saving, an element opens whether listed or not. When loading, only listed names open,
    // and a failed attempt is still logged: with {"models"}, asking for "objects" logs "absent
    // objects" and returns false. The list is flat, so the same names answer at any depth.
    bool openChild(const wchar_t* name) override {
        const bool present = !isLoading() || has(name);
        entered.push_back(std::string(present ? "" : "absent ") + vorn::toUtf8(name));
        return present;
    }
    void closeChild() override {}
    std::vector<std::string> entered;

private:
    bool has(const wchar_t* name) const {
        for (const std::wstring& child : m_children)
            if (child == name) return true;
        return false;
    }
    std::vector<std::wstring> m_children;
};

String written(Session& session) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        // The inner scope closes the layout element before the archive is turned into text.
        vorn::ArchiveElement layout(archive, L"layout");
        session.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

}  // namespace

TEST_F(SessionTest, WithoutDefinitionEveryQueryIsEmptyAndNothingIsStored) {
    Ecu empty;
    Session overEmpty(&empty, nullptr, 0);
    Session withoutEcu(nullptr, nullptr, 0);
    // There are two ways to lack a definition, an ECU that has none and no ECU at all, and both
    // must behave alike.
    for (Session* session : {&overEmpty, &withoutEcu}) {
        EXPECT_EQ(session->vyn(), nullptr);
        EXPECT_TRUE(session->identity().empty());
        EXPECT_TRUE(session->lastWorkingLayoutKey().isEmpty());
        EXPECT_TRUE(session->lastWorkingLayout().isEmpty());
        session->setLastWorkingLayout(String(L"/layouts/a.ZolLayout"));
        EXPECT_FALSE(session->fileCalibration());
        EXPECT_FALSE(session->baseCalibration());
        // With no calibration to restore this must simply return.
        session->restoreBaseCalibration();
        EXPECT_FALSE(session->isConnected());
        EXPECT_EQ(session->viewItemModel(), nullptr);  // no factory registered
        EXPECT_EQ(session->unitPreferences(), nullptr);
    }
    // One empty identity for the whole process.
    EXPECT_EQ(&overEmpty.identity(), &withoutEcu.identity());
    // Covers the setLastWorkingLayout() calls in the loop: without a definition there is no key,
    // so nothing may be stored under an empty one.
    EXPECT_TRUE(m_settings.values().empty());
}

// The key uses the definition's name alone. RX36 version 3.10 gives "LastWorkingLayout/RX36", so
// all versions of one name share an entry.
TEST_F(SessionTest, LastWorkingLayoutIsKeptPerDefinitionName) {
    LoadedEcu loaded;
    Session session(&loaded.ecu, nullptr, 0);
    EXPECT_EQ(session.vyn(), loaded.definition.get());
    EXPECT_TRUE(session.identity().matches(loaded.definition.identity));
    EXPECT_EQ(utf8(session.lastWorkingLayoutKey()), "LastWorkingLayout/RX36");
    EXPECT_TRUE(session.lastWorkingLayout().isEmpty());

    session.setLastWorkingLayout(String(L"/layouts/fuel.ZolLayout"));
    EXPECT_EQ(utf8(m_settings.value(String(L"LastWorkingLayout/RX36")).toString()), "/layouts/fuel.ZolLayout");
    EXPECT_EQ(utf8(session.lastWorkingLayout()), "/layouts/fuel.ZolLayout");

    // Another definition name reads its own key; the first one stays.
    vorncom::test::Definition other("KX12", "1.00");
    loaded.load(other);
    EXPECT_EQ(utf8(session.lastWorkingLayoutKey()), "LastWorkingLayout/KX12");
    EXPECT_TRUE(session.lastWorkingLayout().isEmpty());
    // Asking for the KX12 layout must not create an entry; the count stays at the one written for
    // RX36.
    EXPECT_EQ(m_settings.values().size(), 1u);

    // Without the application's settings nothing is read or written.
    vorn::setAppSettingsAccessor(nullptr);
    session.setLastWorkingLayout(String(L"/layouts/other.ZolLayout"));
    EXPECT_TRUE(session.lastWorkingLayout().isEmpty());
    // The settings object still exists here, so an unchanged count shows that the session goes
    // through the accessor each time and keeps no pointer of its own.
    EXPECT_EQ(m_settings.values().size(), 1u);
}

TEST_F(SessionTest, CurrentObjectIsAnnouncedOnlyWhenItChanges) {
    vorncom::test::Definition def;
    vorncom::MetaObject* map = def->maps().at(0);
    vorncom::MetaObject* logMap = def.logMap();
    Session session(nullptr, nullptr, 0);
    std::vector<vorncom::MetaObject*> announced;
    vorn::SignalConnection connection =
        session.currentObjectChanged.connect([&](vorncom::MetaObject* o) { announced.push_back(o); });

    session.setCurrentObject(nullptr);  // already current
    session.setCurrentObject(map);
    session.setCurrentObject(map);
    session.setCurrentObject(logMap);
    session.setCurrentObject(nullptr);
    // Five calls give three announcements. The first null equals the starting value and the second
    // map repeats the first, so both are silent; the final null is a real change and is announced.
    EXPECT_EQ(announced, (std::vector<vorncom::MetaObject*>{map, logMap, nullptr}));
    EXPECT_EQ(session.currentObject(), nullptr);
}

TEST_F(SessionTest, BaseCopyLastsUntilTheDefinitionIdentityChanges) {
    LoadedEcu loaded;
    Session session(&loaded.ecu, nullptr, 0);
    EXPECT_EQ(session.fileCalibration().get(), loaded.calibration.get());

    // The copy is made by the first request, and later requests return the same object as long as
    // the definition identity matches.
    vorn::RefCountedGuardedPtr<Calibration> base = session.baseCalibration();
    ASSERT_TRUE(base);
    EXPECT_NE(base.get(), loaded.calibration.get());
    EXPECT_EQ(session.baseCalibration().get(), base.get());

    // A new calibration of the same definition keeps the copy.
    loaded.calibration = Calibration::create(loaded.definition.get());
    loaded.ecu.setCalibration(loaded.calibration.get());
    EXPECT_EQ(session.baseCalibration().get(), base.get());

    // Another version of the definition has another identity.
    vorncom::test::Definition newer("RX36", "3.20");
    loaded.load(newer);
    vorn::RefCountedGuardedPtr<Calibration> rebased = session.baseCalibration();
    ASSERT_TRUE(rebased);
    EXPECT_NE(rebased.get(), base.get());
    // The identity is read from the copy's own definition, which shows that the new base was made
    // for version 3.20 and not merely reallocated.
    EXPECT_TRUE(vorncom::EcuIdentity::matches(rebased->vyn()->identity(), newer.identity));
    EXPECT_EQ(session.baseCalibration().get(), rebased.get());

    // A calibration that is not a stored one has no base copy.
    vorn::RefCountedGuardedPtr<vorncom::ICalibration> inMemory(new vorncom::test::MemoryCalibration(newer.get()));
    loaded.ecu.setCalibration(inMemory.get());
    EXPECT_FALSE(session.fileCalibration());
    EXPECT_FALSE(session.baseCalibration());
    // Without a base copy restoring must leave the calibration alone and not throw.
    session.restoreBaseCalibration();

    // One whose definition is missing cannot be compared.
    vorn::RefCountedGuardedPtr<Calibration> orphan = Calibration::create(nullptr);
    // The ECU still has its definition; only the calibration lacks one. The session must report
    // that as an exception rather than go on to compare identities through a null pointer.
    loaded.ecu.setCalibration(orphan.get());
    try {
        session.baseCalibration();
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(utf8(e.message()), "Invalid ECU definition pointer");
    }
}

TEST_F(SessionTest, RestoreWritesTheBaseCopyBack) {
    LoadedEcu loaded;
    Session session(&loaded.ecu, nullptr, 0);
    (*loaded.calibration->mutableData(0))[3] = 0x11;
    // This request takes the copy, so it has to come after 0x11 is written and before the later
    // edits. Moving it would change what gets restored.
    ASSERT_TRUE(session.baseCalibration());
    (*loaded.calibration->mutableData(0))[3] = 0x5A;
    (*loaded.calibration->mutableData(1))[0] = 0x22;

    // Both blocks are put back: 0x5A returns to 0x11 in the first, and 0x22 returns to 0x00 in the
    // second, which was untouched when the copy was made.
    session.restoreBaseCalibration();
    EXPECT_EQ(loaded.calibration->data(0)[3], 0x11);
    EXPECT_EQ(loaded.calibration->data(1)[0], 0x00);
    // The copy stays as it was, so it can serve for another restore.
    EXPECT_EQ(session.baseCalibration()->data(0)[3], 0x11);
}

// A private session still gets unit preferences of its own; what it lacks is the views catalogue
// and, in the archive, the views element.
TEST_F(SessionTest, PrivateSessionHasNoViewsAndArchivesOnlyTheModelElement) {
    registerParts();
    Ecu ecu;
    Session main(&ecu, nullptr, 0);
    Session own(&ecu, nullptr, Session::kPrivate);

    auto* views = dynamic_cast<FakeViewsCatalogue*>(main.viewItemModel());
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(&views->session, &main);
    EXPECT_EQ(own.viewItemModel(), nullptr);
    for (Session* session : {&main, &own}) {
        auto* preferences = dynamic_cast<FakeUnitPreferences*>(session->unitPreferences());
        ASSERT_NE(preferences, nullptr);
        EXPECT_EQ(&preferences->session, session);
    }

    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
    // The model element holds the model manager's user objects and display
    // ranges: none here.
    const std::string models = "<models_ex><objects/><model_specific/></models_ex>";
    EXPECT_EQ(utf8(written(main)), header + "<layout>" + models + "<views/></layout>");
    EXPECT_EQ(utf8(written(own)), header + "<layout>" + models + "</layout>");

    // With no mediator there is nowhere for the message to go, and posting it must still be
    // harmless.
    own.postStatusMessage(String(L"not shown anywhere"));
}

// The comms side of the mediator is found without the mediator's class: a
// mediator that speaks to the comms layer gives its traffic monitor, one that
// does not gives none.
TEST_F(SessionTest, TheCommsMediatorIsTheMediatorsOwnCommsSide) {
    // Implements only the session's side of the mediator, so no comms side can be found in it.
    struct Plain : SessionMediator {
        StatusMessageModel& statusMessages() override { return *model; }
        std::unique_ptr<StatusMessageModel> model = createStatusMessageModel();
    } plain;
    struct Comms : Plain, vorncom::IEcuMediator {
        uint64_t nextRequestId() override { return 1; }
    } comms;
    Ecu ecu;
    // The expected pointer is cast explicitly because the comms base is a separate subobject of
    // the mediator, whose address can differ from that of the whole object.
    EXPECT_EQ(Session(&ecu, &comms, 0).commsMediator(), static_cast<vorncom::IEcuMediator*>(&comms));
    EXPECT_EQ(Session(&ecu, &plain, 0).commsMediator(), nullptr);
    EXPECT_EQ(Session(&ecu, nullptr, 0).commsMediator(), nullptr);
}

// The mediator's status messages take a session's warnings; a session
// without a mediator drops them.
TEST_F(SessionTest, PostedMessagesBecomeWarningsAmongTheMediatorsStatusMessages) {
    struct Mediator : SessionMediator {
        StatusMessageModel& statusMessages() override { return *model; }
        std::unique_ptr<StatusMessageModel> model = createStatusMessageModel();
    } mediator;
    Ecu ecu;
    // The mediator and the ECU are declared before the session, so they outlive it.
    Session main(&ecu, &mediator, 0);
    main.postStatusMessage(String(L"Layout file not found"));
    const StatusMessage* last = mediator.model->lastMessage();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(utf8(last->text), "Layout file not found");
    EXPECT_EQ(last->level, 2);
    Session detached(&ecu, nullptr, 0);
    detached.postStatusMessage(String(L"dropped"));
    // The last message is still the first session's, which shows that the detached session's text
    // went nowhere.
    EXPECT_EQ(utf8(mediator.model->lastMessage()->text), "Layout file not found");
}

TEST_F(SessionTest, ReadingTakesTheModelElementTheLayoutHas) {
    Session main(nullptr, nullptr, 0);
    Session own(nullptr, nullptr, Session::kPrivate);
    // If a layout has both "models" and "models_ex", the first is read and the second never
    // opened. If it has neither, "models_ex" is the one reported absent. Saving writes "models_ex"
    // even when the archive lists "models". The main session asks for "views" though no catalogue
    // is registered here, so that element depends on the private flag alone.
    struct Case {
        uint32_t mode;
        std::vector<std::wstring> children;
        Session* session;
        std::vector<std::string> entered;
    } cases[] = {
        // Inside the model element the model manager reads its user objects
        // and display ranges (absent here).
        {vorn::Archive::Load, {L"models", L"models_ex", L"views"}, &main,
         {"models", "absent objects", "absent model_specific", "views"}},
        {vorn::Archive::Load, {L"models_ex", L"views"}, &main,
         {"models_ex", "absent objects", "absent model_specific", "views"}},
        {vorn::Archive::Load, {}, &main, {"absent models_ex", "absent views"}},
        {vorn::Archive::Load, {L"models"}, &own, {"models", "absent objects", "absent model_specific"}},
        {vorn::Archive::Save, {L"models"}, &main, {"models_ex", "objects", "model_specific", "views"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.children.size() << " children, mode " << c.mode);
        RecordingArchive archive(c.mode, c.children);
        c.session->serialize(archive);
        EXPECT_EQ(archive.entered, c.entered);
    }
}

TEST_F(SessionTest, UnitsFollowTheDefinitionWithoutBeingHandedBack) {
    vorncom::test::Definition def;
    auto own = std::make_shared<vorn::units::UnitsModel>();
    vorn::units::UnitQuantity& boost = own->addQuantity(String(L"boost"), String(L"Boost"));
    boost.addUnit(vorn::units::Unit(String(L"Boost bar"), String(L"bar"), String(L"bar"), 1.0));
    // The units are given to the definition before the ECU gets it, so that setting the definition
    // is the single event that carries them to the session.
    def->setOwnUnits(own);

    Ecu ecu;
    // Held by pointer so that the session can be destroyed in mid-test, while the ECU and the
    // definition live on.
    auto session = std::make_unique<Session>(&ecu, nullptr, 0);
    int changes = 0;
    vorn::SignalConnection counter = session->unitsModel()->changed->connect([&] { ++changes; });

    // The definition's own units reach the session's units, and that change
    // does not come back to the definition.
    ecu.setVyn(def.get());
    EXPECT_EQ(changes, 1);
    EXPECT_NE(session->unitsModel()->current().findQuantity(String(L"boost")), nullptr);
    // The definition has no selection yet. If the change had been passed back, this would be set.
    EXPECT_EQ(def->unitsModel(), nullptr);

    // A change of the session's own goes to the definition, as a copy.
    vorn::units::UnitsModel user;
    user.addQuantity(String(L"beans"), String(L"Beans"))
        .addUnit(vorn::units::Unit(String(L"Bean"), String(L"bean"), String(L"bean"), 1.0));
    session->unitsModel()->setUserUnits(user);
    const vorn::units::UnitsModel* selection = def->unitsModel();
    ASSERT_NE(selection, nullptr);
    // A different address means the definition holds a copy, which is why it can outlast the
    // session's model.
    EXPECT_NE(selection, &session->unitsModel()->current());
    EXPECT_NE(selection->findQuantity(String(L"beans")), nullptr);
    // The selection carries the definition's own "boost" as well as the user's "beans": the user's
    // units are added to what is there and don't replace it.
    EXPECT_NE(selection->findQuantity(String(L"boost")), nullptr);

    // The definition keeps its selection after the session is gone.
    session.reset();
    EXPECT_EQ(def->unitsModel(), selection);
    EXPECT_NE(def->unitsModel()->findQuantity(String(L"beans")), nullptr);
}

TEST_F(SessionTest, CalibrationResetReloadsThePreferencesOnTheGuiThreadLater) {
    registerParts();
    LoadedEcu loaded;
    Session session(&loaded.ecu, nullptr, 0);

    // The reset is raised on a worker thread and joined, so the signal has been fully handled when
    // the log is checked. An empty log then proves the work was posted, not run on the worker.
    std::thread([&] { loaded.ecu.calibrationReset(); }).join();
    EXPECT_TRUE(log.calls.empty());
    ASSERT_TRUE(runLoopUntil([&] { return log.calls.size() == 2; }));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reload", "apply"}));
    EXPECT_TRUE(log.allOnGuiThread);
    EXPECT_TRUE(errors.empty());

    // Without a definition only the preferences are read again.
    log.calls.clear();
    // With the definition taken away there is nothing to apply the choices to, so only "reload"
    // may follow.
    loaded.ecu.setVyn(nullptr);
    loaded.ecu.calibrationReset();
    ASSERT_TRUE(drainPosted());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reload"}));
}

TEST_F(SessionTest, AFailedReloadIsShownAndTheSelectionIsAppliedAllTheSame) {
    registerParts();
    LoadedEcu loaded;
    Session session(&loaded.ecu, nullptr, 0);
    // The failures cover the framework's exception, a standard one with UTF-8 text, and a thrown
    // int that carries no text and gets a fixed message. The literals are split after \xBC because
    // a hex escape would otherwise swallow the following "b" or "fe" as more digits.
    struct Case {
        std::function<void()> failure;
        const char* shown;
    } cases[] = {
        {[] { throw vorn::Exception(String(L"Units file damaged")); }, "Units file damaged"},
        {[] { throw std::runtime_error("Einheiten \xC3\xBC" "berpr\xC3\xBC" "fen"); },
         "Einheiten \xC3\xBC" "berpr\xC3\xBC" "fen"},
        {[] { throw 42; }, "Unspecified Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        log.calls.clear();
        errors.clear();
        log.reloadFailure = c.failure;
        loaded.ecu.calibrationReset();
        ASSERT_TRUE(drainPosted());
        // "apply" must follow in every case: the failure is reported, but the definition still
        // gets the current selection.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"reload", "apply"}));
        EXPECT_EQ(errors, (std::vector<std::string>{c.shown}));
    }
}

TEST_F(SessionTest, ResetWorkOfADestroyedSessionDoesNothing) {
    registerParts();
    LoadedEcu loaded;
    auto session = std::make_unique<Session>(&loaded.ecu, nullptr, 0);
    loaded.ecu.calibrationReset();
    // The reset work is already queued at this point, so it runs after the session is gone and
    // must notice that by itself.
    session.reset();
    ASSERT_TRUE(drainPosted());
    EXPECT_TRUE(log.calls.empty());

    // Nor does a reset after the session went: it is no longer connected.
    loaded.ecu.calibrationReset();
    ASSERT_TRUE(drainPosted());
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(SessionTest, ConnectedIsBitZeroOfTheCommsStatus) {
    uint32_t word = 0;
    Ecu ecu(std::make_unique<StatusComms>(word));
    Session session(&ecu, nullptr, 0);
    // Only bit 0 counts: 0x13 has it set and is connected, while 0x1E has the four bits above it
    // set and is not.
    struct Case {
        uint32_t word;
        bool connected;
    } cases[] = {{0x00, false}, {0x01, true}, {0x03, true}, {0x13, true}, {0x02, false}, {0x1E, false}};
    for (const Case& c : cases) {
        // Changing the word is enough, because the session has to ask the comms object on each
        // call and may not remember an earlier answer.
        word = c.word;
        EXPECT_EQ(session.isConnected(), c.connected) << c.word;
    }
}
