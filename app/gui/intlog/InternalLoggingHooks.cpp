/*
 * Gives the set-up window a private copy of a session's ECU to edit, and answers whether a session
 * has a log list and whether that list validates. The answers read the session's own values
 * through a temporary channel, while the window's binding works on a WorkingCopy. The binding
 * carries raw pointers and callbacks into that copy together with the shared pointer that keeps it
 * alive. Callbacks that reach the session hold it guarded, since it can close while the window is
 * open. installInternalLoggingHooks registers these entry points with the rest of the program.
 */
#include "app/gui/intlog/InternalLoggingHooks.h"

#include "app/base/intlog/InternalLoggingChannel.h"
#include "app/base/intlog/LogSetupComparison.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/IspHooks.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/intlog/LogDownloadDialog.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"

#include <wx/weakref.h>

#include <memory>
#include <vector>

namespace {

// The set-up over the session's own values. A definition whose options
// conflict has no set-up the program can use.
std::vector<vorn::RCPtr<InternalLoggingChannel>> channelsOf(vorncom::Ecu& session) {
    // Ends up with one channel or none. A conflict thrown by the constructor leaves it empty, so
    // callers see the same result as for a definition without slots.
    std::vector<vorn::RCPtr<InternalLoggingChannel>> out;
    if (!session.vyn()) return out;
    try {
        vorn::RCPtr<InternalLoggingChannel> channel(new InternalLoggingChannel(0, session.vyn(), &session));
        if (channel->slotCount() > 0) out.push_back(channel);
    } catch (const vorn::Exception&) {
    }
    return out;
}

// The set-up window's private ECU.
struct WorkingCopy {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorn::RefCountedGuardedPtr<vorncom::Ecu> ecu;
    vorn::RCPtr<InternalLoggingChannel> channel;

    ~WorkingCopy() {
        // The channel goes first because it was built on the definition and the ECU. Those two
        // point at each other, so the links are cut while both still exist. Both pointers must be
        // set by now; internalLoggingBinding fills them before its first return that follows the
        // creation of the copy.
        channel.reset();
        definition->setCalibration(nullptr);
        ecu->setUndoHandler(nullptr);
        ecu->setCalibration(nullptr);
        ecu->setVyn(nullptr);
    }
};

}  // namespace

InternalLoggingBinding internalLoggingBinding(Session* session) {
    InternalLoggingBinding binding;
    vorncom::Ecu* source = session ? session->ecu() : nullptr;
    // The empty binding has no set-up, which the window treats as nothing to edit.
    if (!source || !source->vyn()) return binding;
    auto copy = std::make_shared<WorkingCopy>();
    copy->definition = new vorncom::Vyn(*source->vyn());
    // Null both without a calibration and when the session's is of another class; either way a new
    // one is created for the copied definition.
    auto* stored = dynamic_cast<vorncom::Calibration*>(source->calibration().get());
    copy->calibration = stored ? vorn::RefCountedGuardedPtr<vorncom::Calibration>(stored->clone())
                               : vorncom::Calibration::create(copy->definition.get());
    copy->ecu = new vorncom::Ecu;
    copy->ecu->setVyn(copy->definition.get());
    copy->ecu->setCalibration(copy->calibration.get());
    // The cells' own editors write through the objects' definition: into
    // the working copy, where the window's history sees them.
    copy->definition->setCalibration(copy->ecu.get());
    try {
        copy->channel = new InternalLoggingChannel(0, copy->definition.get(), copy->ecu.get());
    } catch (const vorn::Exception&) {
        return binding;  // options in conflict: no set-up to edit
    }
    if (copy->channel->slotCount() == 0) return binding;
    // Without a calibration of the session's to clone, the set-up's own
    // values are what the window needs.
    if (!stored) intlog::copyDifferences(*source, *copy->ecu, copy->channel->allObjects());

    // A raw pointer into the copy, valid for as long as keepAlive below is held.
    binding.setup = copy->channel.get();
    binding.session = source;
    // Held weakly, so this callback does not prolong the copy's life and does nothing once the
    // copy is gone.
    binding.setUndoHandler = [weak = std::weak_ptr<WorkingCopy>(copy)](vorn::UndoHandler* handler) {
        if (const auto c = weak.lock()) c->ecu->setUndoHandler(handler);
    };
    binding.commsConnected = [guarded = vorn::GuardedPtr<Session>(session)] {
        // A session that has been closed counts as not connected.
        return guarded && guarded->isConnected();
    };
    // The program's channel picker over the session's definition; the names
    // picked are found again in the working copy's.
    binding.chooseObjects = [guarded = vorn::GuardedPtr<Session>(session)](wxWindow* parent,
                                                                          const vorn::String& title) {
        std::vector<vorn::String> names;
        // An empty list also stands for a closed session or a cancelled picker, and the window
        // then inserts nothing.
        if (!guarded) return names;
        std::unique_ptr<VynObjectSelectDialog> picker =
            createObjectPicker<vorncom::Parameter>(title, parent, guarded.get());
        if (!picker) return names;
        picker->setMultipleSelection(true);
        if (picker->ShowModal() != wxID_OK) return names;
        std::vector<vorncom::MetaObject*> picked;
        picker->selectedObjects(picked);
        for (const vorncom::MetaObject* object : picked)
            if (object) names.push_back(object->name());
        return names;
    };
    binding.keepAlive = copy;
    return binding;
}

InternalLoggingSetupDialog* openInternalLoggingSetup(wxWindow* owner, Session* session) {
    static wxWeakRef<InternalLoggingSetupDialog> open;
    // The weak reference turns null when the user has closed the window already. Destroy sends no
    // close event, so the old window asks no questions on its way out.
    if (open) open->Destroy();
    auto* window = new InternalLoggingSetupDialog(owner, internalLoggingBinding(session));
    open = window;
    window->Show();
    window->Raise();
    return window;
}

int checkInternalLogList(vorncom::Ecu& session) {
    const std::vector<vorn::RCPtr<InternalLoggingChannel>> channels = channelsOf(session);
    if (channels.empty() || channels.front()->slotCount() == 0) return -1;
    return channels.front()->validate(false) ? 1 : 0;
}

bool hasInternalLogging(vorncom::Ecu* session) { return session && !channelsOf(*session).empty(); }

void installInternalLoggingHooks() {
    installLogDownloadDialog();
    isp::setInternalLogListCheck(&checkInternalLogList);
    setInternalLoggingSetupWindow([](wxWindow* owner, Session* session) { openInternalLoggingSetup(owner, session); });
    // The query in place at installation is captured and called first; then the one field for
    // internal logging is overwritten. Without an earlier query the other fields keep their
    // defaults.
    setEcuCapabilityQuery([previous = ecuCapabilityQuery()](vorncom::Ecu& session) {
        EcuCapabilitySet capabilities = previous ? previous(session) : EcuCapabilitySet{};
        capabilities.internalLogging = hasInternalLogging(&session);
        return capabilities;
    });
}
