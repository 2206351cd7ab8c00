/*
 * Brackets automation member calls and manages two pieces of shared state for them, the file
 * options word and the last error text. A MemberCallScope clears the word for an outermost call,
 * can turn its success into a failure, and puts the old word back. Inside it, FileOptionsInForce
 * sets a word such as fileOptionsOf builds from the client's options, which
 * automationOverwriteAllowed then reads.
 */
#include "app/gui/automation/AutomationCall.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/MessageBox.h"

#include <atomic>

namespace vorn::automation {

// An outermost call starts with no file options of its own: a word left in
// force by what its call interrupts (a deferred request that let events
// run) is not its.
MemberCallScope::MemberCallScope()
    : m_outermost(gui::wx::automationCallDepth() == 0),
      m_savedOptions(vorn::automationFileOptions()),
      m_scope(std::make_unique<AutomationCallScope>(AutomationCallScope::MemberCall{})) {
    if (m_outermost) vorn::automationFileOptions() = 0;
}

MemberCallScope::~MemberCallScope() {
    // m_scope is destroyed after this body, so the old word is back before the automation scope
    // ends.
    if (m_outermost) vorn::automationFileOptions() = m_savedOptions;
}

HRESULT MemberCallScope::answer(HRESULT hr) const {
    // Nested calls and failures pass through with their own code. The text below is general, so it
    // is stored only when no reason was kept already.
    if (!m_outermost || hresult::failed(hr) || !vorn::memberCallWasRefused()) return hr;
    setLastErrorIfEmpty(tr("The member did not do what it was asked: a window it would have opened, or a warning "
                           "it met, was not shown."));
    return hresult::E_FAIL;
}

uint32_t fileOptionsInForce() { return vorn::automationFileOptions(); }

void setLastErrorIfEmpty(const String& text) {
    if (lastAutomationError().empty()) lastAutomationError() = text;
}

void setLastError(const String& text) { lastAutomationError() = text; }

String lastError() { return lastAutomationError(); }

uint32_t fileOptionsOf(ICalvixFileOptions* options) {
    if (!options) return kDefaultFileOptions;
    uint32_t word = 0;
    const std::pair<HRESULT (ICalvixFileOptions::*)(int32_t*), uint32_t> getters[] = {
        {&ICalvixFileOptions::get_OverwriteAllow, OverwriteAllow},
        {&ICalvixFileOptions::get_OverwriteSilent, OverwriteSilent},
        {&ICalvixFileOptions::get_SaveModifiedDiscard, SaveModifiedDiscard},
        {&ICalvixFileOptions::get_SaveModifiedPrompt, SaveModifiedPrompt},
        {&ICalvixFileOptions::get_UpdateRecentFiles, UpdateRecentFiles},
    };
    for (const auto& [get, flag] : getters) {
        // Zeroed anew for each getter, so one that writes nothing leaves its flag off.
        int32_t value = 0;
        (options->*get)(&value);
        if (value) word |= flag;
    }
    return word;
}

FileOptionsInForce::FileOptionsInForce(uint32_t word) : m_saved(vorn::automationFileOptions()) {
    vorn::automationFileOptions() = word;
}

FileOptionsInForce::~FileOptionsInForce() { vorn::automationFileOptions() = m_saved; }

bool automationOverwriteAllowed(const String& path) {
    return gui::wx::checkAutomationOverwrite(path, int(vorn::automationFileOptions()));
}

namespace {
std::atomic<AutomationHost*> g_host{nullptr};
}

AutomationHost* automationHost() { return g_host.load(); }
void setAutomationHost(AutomationHost* host) { g_host = host; }

}  // namespace vorn::automation
