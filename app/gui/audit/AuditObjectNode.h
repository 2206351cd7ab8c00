#pragma once
// The node that stands for one ECU object of the loaded definition: its
// junctions come from the object's shape (an input per axis, a value or
// switch input, an output), its title line shows the object's name and live
// value, and a display mode may embed a live view of the object (a gauge,
// a dial, a scope, a value editor, a grid or a graph) as a real child
// window. Boolean values are drawn as a changeover switch. Values are heard
// through the session's data listeners only while the node's graph is shown,
// so a change elsewhere repaints nothing. GUI thread only.

#include "app/gui/audit/AuditDialogs.h"
#include "app/gui/audit/AuditNodes.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/bitmap.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <vector>

class ParameterHandler;
class Session;

namespace vorncom {
class MetaObject;
}

namespace vorn {

namespace gui::wx {
class AnimTimer;
}

enum class AuditDisplayMode { Default = 0, Icon, Number, Bar, Scope, Tacho, Control, Pot, Grid, Graph };
// The archive and menu name of a mode ("Default" .. "Graph").
String auditDisplayModeName(AuditDisplayMode mode);

class AuditNodeMetaObject : public AuditConfigurableNode {
public:
    AuditNodeMetaObject();
    ~AuditNodeMetaObject() override;

    vorncom::MetaObject* metaObject() const { return m_object.get(); }
    // Junctions from the object's shape (the old ones go with their edges),
    // then the embedded window of the current display mode.
    void bindObject(vorncom::MetaObject* object);
    // Rebinds, keeping every edge whose junction (by id name) still exists.
    void setObject(vorncom::MetaObject* object);
    AuditJunction* findJunction(const String& idName) const;
    void removeJunctions();

    // The modes the object offers, in menu order; empty without an object.
    std::vector<AuditDisplayMode> displayModes() const;
    AuditDisplayMode mode() const { return AuditDisplayMode(displayMode); }
    // A change rebuilds the embedded window.
    void setDisplayMode(AuditDisplayMode mode);

    bool isSwitch() const { return m_switch; }
    bool isLive() const { return m_live; }
    bool showsUnits() const { return m_units; }
    // The embedded window is a value editor, as high as it needs.
    bool showsEditor() const { return m_editor; }
    wxWindow* embeddedWindow() const { return m_window.get(); }
    // The switch symbol, node-relative, as the last layout left it.
    const AuditRect& switchRect() const { return m_switchRect; }
    // " " and the object's value text; empty without an object.
    String valueText() const;
    // The object's raw value now (0 without one); the switch lever follows it.
    double rawValue() const;
    // The lever's end the last paint drew: true at the lower ("on") contact.
    bool drawnLeverOn() const { return m_drawnOn; }

    String name() const override;
    bool canNavigate() const override { return true; }
    // Opens the object in a floating view beside the audit view: a dial
    // for a modifier channel or an option, a number gauge for any other
    // value, the grid of a table or map.
    void navigate() override;
    void serialize(Archive& archive) override;
    void draw(AuditPainter& painter) override;
    void layout(const AuditLayoutMetrics& metrics) override;
    void attached() override;
    // The bound object's whole memory, when it has any.
    void addDataRanges(std::vector<vorncom::EcuDataRef>& ranges) override;
    void setWindowsShown(bool on) override;
    // The view's session changed: values and views follow the new one.
    void sessionChanged();

protected:
    AuditNodeConfigDialog* createDialog(wxWindow* parent) override;

private:
    void createEmbeddedWindow();
    void destroyEmbeddedWindow();
    wxWindow* createValueEditor(wxWindow* parent, uint32_t flags);
    // The embedded window's height in a content area this high: all of it,
    // or an editor's own best height when that is smaller.
    int embeddedHeight(int contentHeight) const;
    void showEmbeddedWindow(wxWindow* window);
    void updateListening(bool painting = false);
    Session* session() const;

    GuardedPtr<vorncom::MetaObject> m_object;
    wxWeakRef<wxWindow> m_window;
    wxBitmap m_icon;
    bool m_switch = false;
    bool m_live = false;
    bool m_units = false;
    bool m_editor = false;
    bool m_drawnOn = false;
    // The editor's best height when it was last placed; -1 before that.
    int m_placedBestHeight = -1;
    AuditRect m_switchRect;
    std::unique_ptr<ParameterHandler> m_handler;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
    SignalConnection m_tick;
};

// The object node's dialog: the name read-only, "Select Object" to rebind
// at once, the display mode, and the junctions' names and sides.
class AuditObjectNodeDialog : public AuditNodeConfigDialog {
public:
    AuditObjectNodeDialog(wxWindow* parent, AuditNodeMetaObject* node);
    // The junctions, then the chosen display mode.
    void apply() override;
    // Rebinds the node to the picked object when it is another one.
    void selectObject(vorncom::MetaObject* picked);
    // The modes in the display row's order ("Pot" shown as "Dial").
    const std::vector<AuditDisplayMode>& offeredModes() const { return m_modes; }
    // The row's entry for the node's mode is chosen.
    void fillModes();

protected:
    void onSelectObject() override;

private:
    AuditNodeMetaObject* m_objectNode;
    std::vector<AuditDisplayMode> m_modes;
};

}  // namespace vorn
