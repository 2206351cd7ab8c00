/*
 * Turns a formula text and a session into one enabled flag for a tab. A new text or a new session
 * leads to rebuild, which drops the old formula and compiles the text anew; the verdicts pass
 * through report, which hands on only changes.
 */
#include "app/gui/workspace/AppTabInfo.h"

#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/extension/RuntimeFunctions.h"
#include "ecu/session/Ecu.h"
#include "framework/core/TextConversion.h"

namespace vorn {

Session* currentTabSession() {
    const auto& hook = workPageHooks().currentSession;
    return hook ? hook() : nullptr;
}

AppTabInfo::AppTabInfo() {
    viewSessionSignal().connect([this](Session* session) { setSession(session); }, this);
}

AppTabInfo::~AppTabInfo() = default;

void AppTabInfo::setFormulaText(const String& text) {
    if (text == m_text) return;
    m_text = text;
    rebuild();
}

void AppTabInfo::setSession(Session* session) {
    // Without a formula the same session is still taken again, because its calibration may have
    // become available since the last try.
    if (session == m_session.get() && m_formula) return;
    m_session = session;
    rebuild();
}

void AppTabInfo::rebuild() {
    m_formula.reset();
    vorncom::Ecu* ecu = m_session ? m_session->ecu() : nullptr;
    vorncom::ICalibration* calibration = ecu ? ecu->calibration().get() : nullptr;
    if (m_text.empty() || !calibration) {
        report(true);
        return;
    }
    m_formula = std::make_unique<vorncom::EnablerFormula>(calibration);
    // Set before the text, so a verdict given during compiling is not lost.
    m_formula->setCallback([this](bool on) { report(on); });
    if (m_formula->setText(toUtf8(m_text))) report(m_formula->verdict());
}

void AppTabInfo::report(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (m_callback) m_callback(enabled);
}

}  // namespace vorn
