#include "app/base/session/Session.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/StatusMessages.h"
#include "app/base/session/SessionReports.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/EcuComms.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Utilities.h"
#include "framework/core/Variant.h"
#include "framework/services/units/Units.h"

#include <exception>
#include <utility>

namespace {

SessionViewsCatalogueFactory& viewsCatalogueFactory() {
    static SessionViewsCatalogueFactory factory;
    return factory;
}

SessionUnitPreferencesFactory& unitPreferencesFactory() {
    static SessionUnitPreferencesFactory factory;
    return factory;
}

SessionErrorReporter& errorReporter() {
    static SessionErrorReporter reporter;
    return reporter;
}

void reportError(const vorn::String& text) {
    if (errorReporter())
        errorReporter()(text);
    else
        showSessionErrorBox(text);
}

// Runs one step of work posted from a signal; whatever it throws is shown,
// and the next step runs all the same.
template <class Step>
void runShowingFailures(Step step) {
    try {
        step();
    } catch (...) {  // callback boundary: the step runs from the event loop, which no one above hears
        reportError(vorn::exceptionText(std::current_exception()));
    }
}

// The identity a calibration's definition has; one without a definition
// cannot be compared.
vorncom::EcuIdentity calibrationIdentity(const vorncom::Calibration& calibration) {
    const vorncom::Vyn* definition = calibration.vyn();
    if (!definition) throw vorn::Exception(vorn::String("Invalid ECU definition pointer"));
    return vorncom::definitionIdentity(definition);
}

// The built-in quantities with those the definition declares: a quantity
// of the definition joins them, or gives an existing one its units in
// place of those with the same unit part.
vorn::units::UnitsModel definitionDefaults(const vorn::units::UnitsModel* own) {
    vorn::units::UnitsModel defaults(vorn::units::builtinUnits());
    if (!own) return defaults;
    for (const vorn::units::UnitQuantity& quantity : own->items) {
        vorn::units::UnitQuantity* present = defaults.findQuantity(quantity.id());
        if (!present) {
            defaults.addQuantity(quantity);
            continue;
        }
        for (const vorn::units::Unit& unit : quantity.units()) {
            present->removeUnit(unit.id);
            present->addUnit(unit);
        }
    }
    return defaults;
}

}  // namespace

void setSessionViewsCatalogueFactory(SessionViewsCatalogueFactory factory) {
    viewsCatalogueFactory() = std::move(factory);
}

namespace {
const vorn::HookSlot kHookSlotSessionViewsCatalogueFactory("SessionViewsCatalogueFactory", [] {
    return bool(viewsCatalogueFactory());
});
}  // namespace

void setSessionUnitPreferencesFactory(SessionUnitPreferencesFactory factory) {
    unitPreferencesFactory() = std::move(factory);
}

namespace {
const vorn::HookSlot kHookSlotSessionUnitPreferencesFactory("SessionUnitPreferencesFactory", [] {
    return bool(unitPreferencesFactory());
});
}  // namespace

void setSessionErrorReporter(SessionErrorReporter reporter) { errorReporter() = std::move(reporter); }

// ---- construction ------------------------------------------------------------------------------

Session::Session(vorncom::Ecu* ecu, SessionMediator* mediator, uint32_t flags)
    : m_ecu(ecu), m_mediator(mediator), m_flags(flags) {
    m_unitsModel = std::make_shared<vorn::units::UnitSystem>();
    m_connections.emplace_back(m_unitsModel->changed->connect(this, &Session::onUnitsChanged));
    if (m_ecu) {
        m_connections.emplace_back(m_ecu->definitionReset.connect(this, &Session::onVynReset));
        m_connections.emplace_back(m_ecu->calibrationReset.connect(this, &Session::onCalReset));
    }
    // The models first: the catalogue watches them from its start.
    m_modelManager = std::make_unique<ModelManager>(this);
    if (!isPrivate() && viewsCatalogueFactory()) m_viewItemModel = viewsCatalogueFactory()(*this);
    if (unitPreferencesFactory()) m_unitPreferences = unitPreferencesFactory()(*this);
}

Session::~Session() { m_modelManager.reset(); }

// A cross cast: the mediator's class and its library stay unknown here.
EcuMediator* Session::mediator() const { return m_mediator ? m_mediator->ecuMediator() : nullptr; }

vorncom::IEcuMediator* Session::commsMediator() const { return dynamic_cast<vorncom::IEcuMediator*>(m_mediator); }

IMetaObjectModel* Session::metaObjectModel(vorncom::MetaObject* object) const {
    return m_modelManager ? m_modelManager->model(object) : nullptr;
}

// ---- the definition and the calibration ----------------------------------------------------------

vorncom::Vyn* Session::vyn() const { return m_ecu ? m_ecu->vyn() : nullptr; }

const vorncom::EcuIdentity& Session::identity() const {
    static const vorncom::EcuIdentity none;
    const vorncom::Vyn* definition = vyn();
    return definition ? definition->identity() : none;
}

vorn::RefCountedGuardedPtr<vorncom::Calibration> Session::fileCalibration() const {
    if (!m_ecu) return {};
    vorn::RefCountedGuardedPtr<vorncom::ICalibration> current = m_ecu->currentCalibration();
    vorncom::Calibration* stored = current ? current->asCalibration() : nullptr;
    return vorn::RefCountedGuardedPtr<vorncom::Calibration>(stored);
}

vorn::RefCountedGuardedPtr<vorncom::Calibration> Session::baseCalibration() {
    vorn::RefCountedGuardedPtr<vorncom::Calibration> current = fileCalibration();
    if (!current) return {};
    const vorncom::EcuIdentity currentIdentity = calibrationIdentity(*current);
    if (!m_baseCalibration || !calibrationIdentity(*m_baseCalibration).matches(currentIdentity))
        m_baseCalibration = vorn::RefCountedGuardedPtr<vorncom::Calibration>(current->clone());
    return m_baseCalibration;
}

void Session::restoreBaseCalibration() {
    vorn::RefCountedGuardedPtr<vorncom::Calibration> current = fileCalibration();
    if (!current) return;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> base = baseCalibration();
    if (base) current->copyFromCompatible(*base);
}

// ---- the object and the connection -----------------------------------------------------------------

void Session::setCurrentObject(vorncom::MetaObject* object) {
    if (object == m_currentObject) return;
    m_currentObject = object;
    currentObjectChanged(object);
}

bool Session::isConnected() const {
    const vorncom::IEcuComms* comms = m_ecu ? m_ecu->comms() : nullptr;
    return comms && (comms->statusWord() & vorncom::CommsStatus::kConnected) != 0;
}

// ---- working layouts and status messages -------------------------------------------------------------------------------

bool archiveModelManager(vorn::Archive& archive, const vorn::String& name, ModelManager& manager) {
    vorn::ArchiveElement element(archive, name);
    if (!element) return false;
    manager.serialize(archive);
    return true;
}

void Session::serialize(vorn::Archive& archive) {
    // Layouts of earlier versions keep the model cache under the old name.
    const vorn::String oldName = vorn::tr("models");
    const bool old = archive.isLoading() && archive.hasChild(oldName.wc_str());
    if (m_modelManager) {
        ObjectModelArchiveScope scope(archive, this);
        archiveModelManager(archive, old ? oldName : vorn::String(L"models_ex"), *m_modelManager);
    }
    if (!isPrivate()) {
        vorn::ArchiveElement views(archive, L"views");
    }
}

vorn::String Session::lastWorkingLayoutKey() const {
    const vorncom::Vyn* definition = vyn();
    if (!definition) return vorn::String();
    return vorn::String(L"LastWorkingLayout/") + definition->name();
}

vorn::String Session::lastWorkingLayout() const {
    const vorn::String key = lastWorkingLayoutKey();
    return key.isEmpty() ? vorn::String() : vorn::settingText(key);
}

void Session::setLastWorkingLayout(const vorn::String& path) {
    const vorn::String key = lastWorkingLayoutKey();
    vorn::ISettings* settings = vorn::appSettings();
    if (key.isEmpty() || !settings) return;
    settings->setValue(key, vorn::Variant(path));
}

void Session::postStatusMessage(const vorn::String& text) {
    // Level 2: a warning.
    if (m_mediator) m_mediator->statusMessages().addMessage(text, 2);
}

// ---- units -------------------------------------------------------------------------------------------

void Session::onVynReset() {
    vorncom::Vyn* definition = vyn();
    if (!definition) return;
    vorn::ScopedFlag syncing(m_syncingUnits, true);
    try {
        // Raises the units' change signal, which does not reach the
        // definition while the flag is set.
        m_unitsModel->setDefaults(definitionDefaults(definition->ownUnits()));
    } catch (const vorn::Exception& e) {
        // The units stay as they were; the definition's own are unusable.
        vorn::logging::error(vorn::String("The units of the ECU definition were not applied: ") + e.message());
    }
}

void Session::onUnitsChanged() {
    if (m_syncingUnits) return;
    vorncom::Vyn* definition = vyn();
    if (!definition) return;
    vorn::ScopedFlag syncing(m_syncingUnits, true);
    definition->setUnitSelection(std::make_shared<const vorn::units::UnitsModel>(m_unitsModel->current()));
}

// ---- calibration reset -------------------------------------------------------------------------------

void Session::onCalReset() {
    // May arrive on the comms thread: the work always waits for the GUI
    // thread, and finds out there whether the session still exists.
    vorn::postDelegate([session = vorn::GuardedPtr<Session>(this)] {
        if (Session* live = session.get()) live->reloadUnitPreferences();
    });
}

void Session::reloadUnitPreferences() {
    runShowingFailures([this] {
        if (m_unitPreferences && m_ecu) m_unitPreferences->reloadForEcu(*m_ecu);
    });
    runShowingFailures([this] {
        vorncom::Vyn* definition = vyn();
        if (m_unitPreferences && definition) m_unitPreferences->applyToDefinition(*definition);
    });
}
