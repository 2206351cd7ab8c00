/*
 * Fills the main frame's command table and answers lookups in it. The constructor lets a callback
 * bind the rows through setupAction, which enters each command under its help id and its stored
 * name, and then publishes the table as the action catalogue. Scripts and views reach a command by
 * help id, shortcut files by stored name through a hash index built on demand. Separately, a
 * command can be tied to hook slots, and whether it is offered is worked out from their state at
 * the moment of asking.
 */
#include "app/core/AppActions.h"

#include "app/core/AppMainFrame.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Logger.h"
#include "framework/core/NameHash.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/HelpIds.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

// The command table as the views' action properties read it.
class TableCatalogue : public ActionCatalogue {
public:
    explicit TableCatalogue(const AppActions& actions) : m_actions(actions) {}
    std::vector<std::string> actionIds() const override { return m_actions.helpIds(); }
    // On an unknown id the entry is left untouched, so a caller must test the result before
    // reading it.
    bool findAction(const std::string& id, CatalogueEntry& out) const override {
        const gw::Action* action = m_actions.findAction(id);
        if (!action) return false;
        out.label = action->plainLabel();
        out.accelerator = action->acceleratorText();
        out.help = action->statusText();
        out.icon = action->icon();
        return true;
    }
    // A disabled command is turned down here before its handler runs. True means that the command
    // was triggered; what the handler wrote into the event is not passed on.
    bool runAction(const std::string& id) override {
        gw::Action* action = m_actions.findAction(id);
        if (!action || !action->isEnabled()) return false;
        gw::ActionEventArgs args;
        args.action = action;
        action->trigger(args);
        return true;
    }

private:
    // Not owned: the table holds this catalogue as a member, so the reference stays valid for the
    // catalogue's life.
    const AppActions& m_actions;
};

}  // namespace

AppActions::AppActions(AppMainFrame* frame, const std::function<void(AppActions&)>& registerRows) : m_frame(frame) {
    // Checkable commands that show a check mark while checked and nothing
    // otherwise.
    const gw::Icon plainTick = gw::findThemedPng(String("tick.png"));
    const gw::Icon tick = plainTick.hasSource() ? gw::makeColourizedIcon(plainTick, gw::themeColour(13)) : plainTick;

    if (registerRows) registerRows(*this);

    // Runs after the rows are registered because setupAction gives a command its icon through
    // set(); clearing the icons earlier would let that call put them back.
    for (gw::Action* action :
         {&toggleFreeze, &updateUseBetaChannel, &fullscreenStatusBar, &fullscreenMenuBar, &fullscreenToolBar, &fullscreenDockedWindows}) {
        action->setCheckable();
        action->setIcon(gw::Icon());
        action->setCheckedIcon(tick);
    }
    // The catalogue slot is shared by the process, so a table constructed later takes it over from
    // this one.
    m_catalogue = std::make_unique<TableCatalogue>(*this);
    setActionCatalogue(m_catalogue.get());
}


std::vector<std::string> AppActions::helpIds() const {
    std::vector<std::string> ids;
    ids.reserve(m_byHelpId.size());
    for (const auto& entry : m_byHelpId) ids.push_back(entry.first);
    return ids;
}

AppActions::~AppActions() {
    // Withdraws the catalogue only if it is still this table's; a newer table's stays installed.
    // Without this the slot would keep pointing at an object destroyed with the table.
    if (actionCatalogue() == m_catalogue.get()) setActionCatalogue(nullptr);
    m_names.clear();
    m_byName.clear();
    m_byHelpId.clear();
}

void AppActions::setupAction(gw::Action& action, const char* helpId, const char* label, const char* name,
                             const char* icon, Handler handler) {
    // An id the help texts do not know gets an empty record: the command is
    // bound and found all the same, labelled with its own label (a menu
    // entry cannot be empty), without a shortcut.
    const vorn::HelpIdData& item = vorn::HelpIds::instance().ensure(helpId);
    const String title = item.title.empty() ? String(label) : item.title;
    action.set(m_frame, title, String(), icon ? gw::findThemedPng(String(icon)) : gw::Icon());
    action.triggered.connect(std::move(handler), m_frame);
    vorn::applyHelpId(helpId, action);
    // A second action bound to the same help id replaces the first for lookups by id, while both
    // keep their entries in m_names.
    m_byHelpId[helpId] = &action;
    nameCommand(action, String(name ? name : helpId));
}

void AppActions::nameCommand(const gw::Action& action, const String& name) {
    m_names[&action] = name;
    // The index holds raw pointers to the characters of the names in m_names, and the assignment
    // above may replace them. Emptying it makes the next commandNamed() rebuild it.
    m_byName.clear();
}

gw::Action* AppActions::findAction(const std::string& helpId) const {
    const auto found = m_byHelpId.find(helpId);
    return found == m_byHelpId.end() ? nullptr : found->second;
}

String AppActions::nameOf(const gw::Action& action) const {
    const auto found = m_names.find(&action);
    return found == m_names.end() ? String() : found->second;
}

// Unlike nameOf(), tells an action outside the table (null) from one with an empty name. The
// pointer leads into m_names, so it must not outlive the table.
const String* AppActions::heldNameOf(const gw::Action& action) const {
    const auto found = m_names.find(&action);
    return found == m_names.end() ? nullptr : &found->second;
}

gw::Action* AppActions::commandNamed(const String& name) const {
    if (m_byName.empty() && !m_names.empty()) {
        // An open table over the names the table keeps (their texts do not
        // move while m_names holds them), at most half full.
        std::size_t size = 16;
        while (size < 2 * m_names.size()) size *= 2;
        // The size is a power of two, so masking with size - 1 wraps the probe: in 16 slots, 15 is
        // followed by 0. For 200 names the size doubles from 16 to 512, the first power of two not
        // below 400. The slots left empty are what ends a search for an absent name.
        m_byName.assign(size, NamedCommand{});
        for (const auto& [action, own] : m_names) {
            const wchar_t* chars = own.wc_str();
            const std::size_t length = own.length();
            const std::size_t hash = vorn::shortNameHash(chars, length);
            for (std::size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
                NamedCommand& slot = m_byName[at];
                if (!slot.action) {
                    // The first command of a name in m_names' order keeps it.
                    slot = NamedCommand{hash, chars, length, const_cast<gw::Action*>(action)};
                    break;
                }
                // A later command with the same name is dropped from the index. m_names is ordered
                // by action address, so of two namesakes the one at the lower address is found,
                // whichever was named first.
                if (slot.hash == hash && slot.length == length && std::wmemcmp(slot.name, chars, length) == 0) break;
            }
        }
    }
    // Still empty here means that no command has a name; the mask below would otherwise be
    // computed from a size of zero.
    if (m_byName.empty()) return nullptr;
    const std::size_t mask = m_byName.size() - 1;
    const wchar_t* chars = name.wc_str();
    const std::size_t length = name.length();
    const std::size_t hash = vorn::shortNameHash(chars, length);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const NamedCommand& slot = m_byName[at];
        if (!slot.action) return nullptr;
        if (slot.hash == hash && slot.length == length && std::wmemcmp(slot.name, chars, length) == 0)
            return slot.action;
    }
}

void AppActions::loadShortcuts() {
    try {
        // When applyFile reports false nothing more is done; the accelerator tables are rebuilt
        // only after a file was applied.
        if (!vorn::ActionGroupModel::applyFile(*this, vorn::ActionGroupModel::actionsFilePath())) return;
    } catch (const vorn::Exception& error) {
        vorn::logging::warning(String("The keyboard shortcuts were not read, the defaults stay: ") + error.message());
        return;
    } catch (const std::exception& error) {
        vorn::logging::warning(String("The keyboard shortcuts were not read, the defaults stay: ") +
                               vorn::exceptionText(error));
        return;
    }
    gw::ActionHandler::instance().updateAccelerators();
}

gw::Action* AppActions::findActionById(int id) const {
    // A linear search through the commands with a help id; one that has just a stored name is not
    // found here.
    for (const auto& [helpId, action] : m_byHelpId)
        if (action->id() == id) return action;
    return nullptr;
}

void AppActions::requireSlot(gw::Action& action, const char* slotName) {
    // The container is a multimap, so repeated calls for one action add requirements instead of
    // replacing them. The empty function means that a filled slot is enough.
    m_slots.emplace(&action, RequiredSlot{slotName, {}});
}

void AppActions::requireSlot(gw::Action& action, const char* slotName, std::function<bool()> implemented) {
    m_slots.emplace(&action, RequiredSlot{slotName, std::move(implemented)});
}

std::vector<String> AppActions::emptySlotsOf(const gw::Action& action) const {
    std::vector<String> empty;
    const auto [first, last] = m_slots.equal_range(&action);
    for (auto it = first; it != last; ++it) {
        bool filled = false;
        // Several registered slots may share the name, and one filled slot among them suffices.
        // With no match, filled stays false and the name is reported as empty.
        for (const vorn::HookSlot* slot : vorn::hookSlots())
            if (it->second.name == slot->name()) filled = filled || slot->filled();
        // The extra check is called only once the slot is filled, so it may rely on the hook being
        // there. For two required slots of which one is filled but fails its check, that one is
        // still listed.
        if (filled && it->second.implemented) filled = it->second.implemented();
        if (!filled) empty.emplace_back(it->second.name.c_str());
    }
    return empty;
}

bool AppActions::offered(const gw::Action& action) const { return action.owner() && emptySlotsOf(action).empty(); }

AppActions* appActions() {
    AppMainFrame* frame = AppMainFrame::instance();
    return frame ? frame->actions() : nullptr;
}

void AppActions::invokeFromScript(const vorn::String& helpId, bool hasToggle, bool toggle) {
    gw::Action* action = findAction(std::string(helpId.utf8_str().data()));
    if (!action) return;
    gw::ActionEventArgs args;
    args.action = action;
    // The toggle counts only for a checkable command; for a plain one it is ignored and the
    // command is triggered as usual.
    if (action->isCheckable() && hasToggle) {
        action->setChecked(toggle);  // raised only when the state changes
        return;
    }
    action->trigger(args);
}

void AppActions::reportOutcome(bool done, vorn::gui::wx::ActionEventArgs& event) {
    if (done) return;
    event.refused = true;
    // Copies the last automation error as it stands now, so a handler should report before other
    // work can change it. A successful outcome leaves the event as it was.
    event.refusal = vorn::lastAutomationError();
}
