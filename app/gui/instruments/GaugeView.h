#pragma once
// The common base of the number and bar gauges of a work page: one ECU
// channel bound through a parameter handler, the session (the page's ECU)
// and its comms status, the "..." caption button and the "Pick Channel"
// picker, the channel becoming the session's current object when the view
// is activated, and the value pipeline: data mark the handler dirty, the
// process-wide animation tick offers one repaint, which the gauge takes
// only while its window is shown. A hidden gauge has no listener.
//
// Limits: a ParamEntry per gauge holds the alarm range (and the bar's view
// range); the "limits" property edits it through the limits dialog.
// GUI thread only.

#include "app/base/tables/ParameterGridModel.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"

#include "framework/gui/grids/Canvas.h"

#include <wx/colour.h>
#include <wx/image.h>

namespace vorncom {
class Ecu;
struct CommsStatus;
}  // namespace vorncom

namespace vorn {

namespace gui::wx {
class AnimTimer;
}

class GaugeView : public AppViewPanel, public ICreatedView {
public:
    using ObjectId = ParameterHandler::ObjectId;

    explicit GaugeView(wxWindow* parent);
    ~GaugeView() override;

    // ---- AppView ----
    // The session is the page's layout context: its ECU feeds the gauge.
    void setSession(Session* session) override;
    void dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) override;
    // Activation makes the channel the session's current object.
    void focusEntered() override;
    vorncom::MetaObject* currentObject() override { return m_handler.object(); }
    // The channel's name; else the name stored in the identity; else the
    // translated caption.
    String defaultTitle() override;
    gui::wx::Icon icon() const override;
    void refresh() override;
    // The common entries, then "Limits..." (the limits dialog).
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    bool Show(bool show = true) override;

    // ---- ICreatedView: the factories bind the picked channel ----
    void setChannel(vorncom::MetaObject* channel) override { setObject(channel); }

    // ---- the gauge ----
    virtual void addCaptionButtons(DockedWindowInfo* info);
    // "Pick Channel" over the session's channels; a channel picked binds.
    virtual void selectNewObject();
    virtual void setObjectId(const ObjectId& id);
    virtual ObjectId objectId() const { return m_handler.objectId(); }
    virtual void commsStatusChanged(const vorncom::CommsStatus&) { repaint(); }
    void setObject(vorncom::MetaObject* object);
    bool isEcuLive() const { return m_handler.isEcuLive(); }
    // The channel's value: the last live one, else the ECU's image of it;
    // empty without a channel.
    vorncom::Var currentValue() const;
    vorncom::Ecu* ecu() const { return m_ecu.get(); }

    ParameterHandler& handler() { return m_handler; }
    const ParameterHandler& handler() const { return m_handler; }
    ParamEntry& limits() { return m_limits; }
    // The limits dialog over the entry, when a channel is bound; true when
    // confirmed (the gauge then takes the new limits).
    bool editLimits();
    // The gauge drawn now at its client size, as a paint would show it.
    wxImage snapshot();
    // Whether the last repaint drew the ECU as live.
    bool drawnLive() const { return m_drawnLive; }
    // Repaints drawn so far (each a canvas invalidation).
    int repaintCount() const { return m_repaints; }

    static wxColour toColour(const SmartColour& colour);
    // Half-way between the two, channel by channel.
    static wxColour midColour(const wxColour& a, const wxColour& b);

protected:
    virtual String caption() const = 0;
    virtual const char* iconName() const = 0;
    // The handler's repaint: only while the window itself is shown; then
    // valueChanged draws.
    bool repaintRequested();
    virtual void valueChanged() { repaint(); }
    // After every rebinding of the handler.
    virtual void objectChanged();
    virtual void limitsChanged();
    // Invalidates the drawing.
    virtual void repaint() = 0;
    virtual gui::wx::Canvas& drawingCanvas() = 0;
    void countRepaint() { ++m_repaints; }
    // The common properties: "parameter", "update_rate" (top level).
    void defineGaugeProperties(PropertyModel& model, const String& parameterHelp);
    // "limits" into the category.
    void defineLimitsProperty(PropertyModel& model, Property* category);

private:
    ParameterHandler m_handler;
    ParamEntry m_limits;
    GuardedPtr<vorncom::Ecu> m_ecu;
    SignalConnection m_commsConnection;
    SignalConnection m_tickConnection;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
    RCPtr<DockButton> m_selectButton;
    bool m_drawnLive = false;
    int m_repaints = 0;
};

// The policy of a gauge's "limits" property: its text is "{limits}", its
// editor a field with a "..." button that runs the gauge's limits dialog.
struct ParameterLimitsPolicy : PropertyPolicy {
    GaugeView* gauge = nullptr;

    ParameterLimitsPolicy() = default;
    explicit ParameterLimitsPolicy(GaugeView* gauge) : PropertyPolicy(SaveNever), gauge(gauge) {}

    String toText(ParamEntry*) const;
    bool parseText(const String&, ParamEntry*&) const { return false; }
    Variant toVariant(ParamEntry* entry) const { return Variant(toText(entry)); }
    bool fromVariant(const Variant&, ParamEntry*&) const { return false; }
    static bool sameValue(ParamEntry* a, ParamEntry* b) { return a == b; }
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::Text; }
    wxWindow* createEditor(const PropertyEditorRequest& request) const;
};

}  // namespace vorn
