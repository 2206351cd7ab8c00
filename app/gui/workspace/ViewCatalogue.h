#pragma once
// The views catalogue of a session (the model of views/base/ViewItemModel.h)
// and what the catalogue's entries reach through this layer: the view each
// entry creates, docking it on a page, the current page, and the entry
// classes by name in archives. Loading this library installs both: every
// main session gets a catalogue, and entries create their views.
//
// GUI thread only.

#include "app/base/session/SessionParts.h"
#include "app/base/workspace/ViewItemModel.h"
#include "framework/core/Signal.h"

#include <memory>

class Session;

namespace vorn {

class DockedWindow;

// The session's catalogue: follows the session's ECU session object and
// rebuilds when its definition changes.
class SessionViewItemModel : public SessionViewsCatalogue, public ViewItemSource {
public:
    explicit SessionViewItemModel(Session& session);
    ~SessionViewItemModel() override;

    ViewItemModel& model() { return m_model; }
    vorncom::Vyn* currentDefinition() const override;
    // Follows the session's deleted user objects: their entries leave the
    // catalogue. The session makes its model manager after its catalogue,
    // so this runs once the session stands (and again on each definition
    // change, until it took).
    void watchRemovedObjects();

private:
    Session& m_session;
    ViewItemModel m_model;
    SignalConnection m_definitionReset;
    SignalConnection m_objectRemoved;
    bool m_watchingRemovals = false;
};

// The catalogue of a session; null without one.
ViewItemModel* viewItemModelOf(Session* session);

// The docked window an entry's view was created in; null for none.
DockedWindow* createdDockedWindow(const ViewItemViewRef& view);

}  // namespace vorn
