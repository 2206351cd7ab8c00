#pragma once
// The dialog in which the user creates a log map of their own ("Create Log
// Map") or edits one ("Edit Log Map"): every setting in one property grid,
// edited in place on the map, checked when the user presses OK. A new map
// goes to the session's model manager, which keeps it as a user object. At
// most one edit dialog is open per map: findEditDialog finds it.

#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class ObjectModelSession;
class UserLogMap;

namespace vorn {
class PropertyModel;
namespace gui::wx {
class Button;
class PropertyGrid;
}  // namespace gui::wx
}  // namespace vorn
namespace vorncom {
class LogMap;
class MetaObject;
}  // namespace vorncom

class UserLogMapDialog : public vorn::gui::wx::Dialog {
public:
    // Edits the map when one is given, else creates one. The properties
    // appear once a session is set.
    UserLogMapDialog(wxWindow* parent, vorncom::LogMap* logMap);
    ~UserLogMapDialog() override;

    // The open edit dialog of the map; null when there is none.
    static UserLogMapDialog* findEditDialog(const vorncom::LogMap* logMap);

    // Binds the dialog to a session; sessionChanged is the parameterless
    // signal of the window that owns the session (may be null). An edit
    // dialog rebound to another session closes.
    void setSession(ObjectModelSession* session, const vorn::Signal<>* sessionChanged = nullptr);
    void rebuildProperties();
    void objectRemoved(vorncom::MetaObject* object);
    void closeDialog();
    // True, or false after showing the first problem.
    bool validate();
    void onOk();

    bool isCreating() const { return m_creating; }
    vorncom::LogMap* currentLogMap() const { return m_current; }
    vorn::PropertyModel& properties() const { return *m_properties; }
    vorn::gui::wx::PropertyGrid* propertyGrid() const { return m_grid; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }

    void accept() override { onOk(); }

private:
    void attachHelp();
    void disconnectSession();

    bool m_creating;
    std::unique_ptr<vorn::PropertyModel> m_properties;
    vorn::gui::wx::PropertyGrid* m_grid = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
    ObjectModelSession* m_session = nullptr;
    vorncom::LogMap* m_current = nullptr;
    std::unique_ptr<UserLogMap> m_newLogMap;
    vorncom::LogMap* m_edited = nullptr;
    std::vector<vorn::SignalConnection> m_connections;
};
