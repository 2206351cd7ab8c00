/*
 * Binds one ECU channel to a gauge that a derived class draws, and decides when it is redrawn.
 * Changes only mark the handler dirty; the animation tick then drives the handler, whose repaint
 * request is turned down while the window is hidden. A new session supplies the ECU first and then
 * goes to the handler, and a rebinding comes back through objectChanged, which aims the limits
 * entry at the new channel. Functions stored in menus, buttons and properties can outlive the
 * gauge, so they check a guard before they touch it.
 */
#include "app/gui/instruments/GaugeView.h"

#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/tables/LimitsDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/dcmemory.h>

namespace vorn {

GaugeView::GaugeView(wxWindow* parent)
    : AppViewPanel(parent, wxT("GaugeView")), m_handler([this](ParameterHandler&) { return repaintRequested(); }) {
    // Keeps wx from erasing the background before each paint, which would flicker; the paint
    // handler must therefore fill the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_handler.setObjectChangedCallback([this](ParameterHandler&) { objectChanged(); });
    m_timer = gui::wx::AnimTimer::instance();
    if (gui::wx::AnimTimer* timer = m_timer.get())
        m_tickConnection = timer->tick.connect(
            [this] {
                // A link that dropped or came back changes the look of the
                // last value: one repaint then.
                if (m_handler.object() && m_handler.isEcuLive() != m_drawnLive) m_handler.markDirty();
                // Runs after the check above, so a changed link can be drawn in this same tick. An
                // accepted repaint updates m_drawnLive and ends the mismatch; a refused one leaves
                // it, and the next tick marks the handler dirty again.
                m_handler.onTick();
            },
            static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    // A press anywhere on the face starts what a press on the window's
    // caption starts: dragging the docked window while the layout is edited.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        // Skip lets wx go on with its own handling of the press, which a bound handler would
        // otherwise stop.
        event.Skip();
        if (DockedWindow* docked = dockedWindow()) docked->beginDrag(1, ClientToScreen(event.GetPosition()));
    });
}

GaugeView::~GaugeView() {
    // The tick and comms handlers capture `this`, so they are cut off first. The callback is
    // emptied before the session is released, so that the release cannot run objectChanged: it
    // calls repaint, which is pure virtual here, and the derived part that implements it is
    // already gone.
    m_tickConnection.disconnect();
    m_commsConnection.disconnect();
    m_handler.setObjectChangedCallback({});
    m_handler.setSession(nullptr);
}

void GaugeView::setSession(Session* session) {
    AppView::setSession(session);
    if (!session) return;
    // Drops the former session's signal, so that the gauge does not listen to two sessions at
    // once.
    m_commsConnection.disconnect();
    // Set before the handler takes the session, because that may rebind the channel, and
    // objectChanged reads m_ecu for the limits.
    m_ecu = session->ecu();
    m_commsConnection = session->commsStatusChanged.connect(
        [this](const vorncom::CommsStatus& status) { commsStatusChanged(status); },
        static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    m_handler.setSession(session);
}

void GaugeView::setObject(vorncom::MetaObject* object) {
    // Null, or an object that is no parameter, leaves the present binding as it is.
    vorncom::Parameter* parameter = object ? object->asParameter() : nullptr;
    if (!parameter) return;
    setObjectId(ObjectId(parameter));
}

void GaugeView::setObjectId(const ObjectId& id) {
    m_handler.setObjectId(id);
    // An id that resolves to no object gives the limits a null parameter, so they do not stay tied
    // to the former channel.
    m_limits.setObject(m_handler.object() ? m_handler.object()->asParameter() : nullptr, m_ecu.get());
}

void GaugeView::objectChanged() {
    m_limits.setObject(m_handler.object() ? m_handler.object()->asParameter() : nullptr, m_ecu.get());
    updateTitle();
    repaint();
}

void GaugeView::limitsChanged() {
    m_handler.markDirty();
    repaint();
}

bool GaugeView::repaintRequested() {
    if (!IsShown()) return false;
    m_drawnLive = m_handler.isEcuLive();
    valueChanged();
    return true;
}

bool GaugeView::Show(bool show) {
    // The handler is switched before the window, so a gauge being shown is already active when its
    // first paint comes.
    m_handler.setActive(show);
    return AppViewPanel::Show(show);
}

void GaugeView::refresh() {
    AppView::refresh();
    repaint();
}

String GaugeView::defaultTitle() {
    if (vorncom::MetaObject* object = m_handler.object()) return object->name();
    const String stored = m_handler.objectId().key().name;
    return stored.empty() ? tr(caption()) : stored;
}

gui::wx::Icon GaugeView::icon() const { return gui::wx::findThemedPng(String(iconName())); }

void GaugeView::focusEntered() {
    AppView::focusEntered();
    if (Session* s = session())
        if (vorncom::MetaObject* object = m_handler.object()) s->setCurrentObject(object);
}

void GaugeView::dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(dockedWindow, info);
    if (!info) return;
    // Emptied and refilled on each call, so that repeated docking changes do not pile up buttons.
    info->captionButtons.clear();
    addCaptionButtons(info);
}

void GaugeView::addCaptionButtons(DockedWindowInfo* info) {
    // Made on first use and then reused. The button is reference-counted and may be held by a
    // caption after the gauge has gone, hence the guard in its handler.
    if (!m_selectButton) {
        GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
        m_selectButton = RCPtr<DockButton>(new DockButton(gui::wx::findThemedPng("dock_dotdotdot"),
                                                          [this, alive] {
                                                              if (alive) selectNewObject();
                                                          }));
        m_selectButton->setToolTip(tr("Select new object to display in this view"));
    }
    info->captionButtons.push_back(m_selectButton);
}

void GaugeView::selectNewObject() {
    Session* s = session();
    const ViewCreationHooks& hooks = viewCreationHooks();
    if (!s || !s->vyn() || !hooks.pickObject) return;
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    vorncom::MetaObject* picked = hooks.pickObject(this, s->vyn(), tr("Pick Channel"));
    // The gauge may be destroyed while the picker is open, so no member may be used before this
    // check.
    if (!alive) return;
    if (picked && picked->asParameter()) setObject(picked);
    SetFocus();
}

void GaugeView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    menu.append(tr("Limits..."), tr("Set up alarm limits for this gauge."), gui::wx::Icon(), [this, alive] {
        if (alive) editLimits();
    });
}

bool GaugeView::editLimits() {
    vorncom::Parameter* object = m_handler.object() ? m_handler.object()->asParameter() : nullptr;
    if (!object) return false;
    LimitsDialog dialog(this, tr("Limits"), m_limits.capabilities);
    // The row points straight at m_limits, so apply writes into the gauge's own entry. A cancelled
    // dialog returns before apply and leaves the entry alone.
    const std::vector<LimitsRow> rows{LimitsRow{&m_limits.limits, object, m_ecu.get()}};
    dialog.load(rows);
    if (dialog.ShowModal() != wxID_OK) return false;
    dialog.apply(rows);
    limitsChanged();
    refreshPropertiesPanelFor(*this);
    return true;
}

wxImage GaugeView::snapshot() {
    const wxSize size = GetClientSize();
    // A bitmap needs a positive width and height, so a gauge without an area gives an empty image.
    if (size.x <= 0 || size.y <= 0) return wxImage();
    wxBitmap out(size, 24);
    {
        // The inner scope ends the memory DC, which releases the bitmap, before the image is read
        // from it.
        wxMemoryDC dc(out);
        drawingCanvas().redraw(false);
        drawingCanvas().invalidate(false);
        drawingCanvas().paint(dc);
    }
    return out.ConvertToImage();
}

vorncom::Var GaugeView::currentValue() const {
    if (!m_handler.object()) return vorncom::Var();
    vorncom::Var value = m_handler.lastLiveValue();
    if (value.isUndefined()) m_handler.value(value);
    return value;
}

wxColour GaugeView::toColour(const SmartColour& colour) {
    // Alpha is not passed on, so the result is opaque.
    const ColourRgba& c = colour.value();
    return wxColour(c.red, c.green, c.blue);
}

wxColour GaugeView::midColour(const wxColour& a, const wxColour& b) {
    // The sums are made as int, so 255 + 255 does not overflow, and halves round down: 10 and 21
    // give 15.
    return wxColour((a.Red() + b.Red()) / 2, (a.Green() + b.Green()) / 2, (a.Blue() + b.Blue()) / 2);
}

void GaugeView::defineGaugeProperties(PropertyModel& model, const String& parameterHelp) {
    m_handler.defineParameterProperty(model, "parameter", tr("Input Value"), parameterHelp);
    m_handler.defineUpdateRateProperty(model, "update_rate", tr("Update Rate"),
                                       tr("Rate at which the input value is requested from the ECU."));
}

void GaugeView::defineLimitsProperty(PropertyModel& model, Property* category) {
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    // The value is a pointer to m_limits and stays the same however the limits are edited.
    // Comparing values therefore cannot reveal an edit, and the editor has to announce one with
    // notifyChanged, while the setter only makes the gauge take the limits.
    model.addProperty(makeFunctionProperty<ParamEntry*, ParameterLimitsPolicy>(
                          "limits", String("Limits"), tr("Set up alarm limits for this gauge."),
                          ParameterLimitsPolicy(this), [this, alive] { return alive ? &m_limits : nullptr; },
                          [this, alive](ParamEntry* const&) {
                              if (alive) limitsChanged();
                          }),
                      category);
}

String ParameterLimitsPolicy::toText(ParamEntry*) const { return tr("{limits}"); }

wxWindow* ParameterLimitsPolicy::createEditor(const PropertyEditorRequest& request) const {
    auto* edit = new gui::wx::ButtonEdit(request.parent, tr("{limits}"), wxT("..."), 0x10);
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(gauge)));
    GaugeView* owner = gauge;
    Property* property = request.property;
    // 16 is in display-independent pixels, 32 real ones at 200% scaling; -1 leaves the height at
    // its default.
    edit->button()->SetMinSize(wxSize(edit->FromDIP(16), -1));
    GuardedPtr<Property> liveProperty(property);
    // The gauge is checked before its modal dialog runs and the property after it, since the
    // property may go meanwhile. Without a channel, or on Cancel, editLimits returns false and
    // nothing is announced.
    edit->button()->clicked.connect([owner, alive, liveProperty] {
        // A confirmed edit reports the entry as set: the gauge takes it.
        if (alive && owner->editLimits() && liveProperty) liveProperty->notifyChanged();
    });
    return edit;
}

}  // namespace vorn
