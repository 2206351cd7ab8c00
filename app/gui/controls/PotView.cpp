/*
 * Shows a dial for one number and passes each turn of it on to a script, a bound ECU object and
 * the script event "change". A move reaches dialChanged, which hands the value to the enabled
 * script, writes it to the bound object and then fires the event. The other way, the listener's
 * changes are gathered into one deferred call that sets the dial without writing back. The dial's
 * range comes from the object and the custom limits, or from the script while that is enabled. The
 * flags m_showingObject, m_writing, m_readingProperties and m_serialising keep these paths from
 * feeding each other.
 */
#include "app/gui/controls/PotView.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/instruments/ScriptProperty.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/tables/KnobContextMenu.h"
#include "app/gui/tables/ProgramModifierMap.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/KnobRenderer.h"
#include "framework/gui/shell/HelpIds.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Separates the stacked rows and pads the bottom row at both sides.
constexpr int kOuterGap = 5;
// Separates the selector from the program button when both are shown.
constexpr int kInnerGap = 2;

void topic(const char* id, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(id), window); }

}  // namespace

// The dial on top as a square, the label and the value text under it,
// then the selector and the program button side by side.
class PotView::Sizer : public wxSizer {
public:
    explicit Sizer(PotView* view) : m_view(view) {}

    wxSize CalcMin() override {
        const Parts p = parts();
        wxSize size = m_view->m_dial->GetBestSize();
        if (p.rowShown) {
            size.y += p.rowHeight;
            int width = 0;
            if (p.selectorShown && p.buttonShown)
                width = kInnerGap + 2 * kOuterGap + p.button.x + p.selector.x;
            else
                width = (p.selectorShown ? p.selector.x : p.button.x) + 2 * kOuterGap;
            size.x += width;
        }
        if (p.labelShown) {
            size.x += p.label.x;
            size.y += p.label.y;
        }
        return size;
    }

    // Works from the bottom up: the shown rows take their heights first and the dial gets the
    // largest square that is left. In an area of 120 by 170 with a bottom row 24 high and two
    // texts 16 high, the height left is 170 - 29 - 21 - 21 = 99, so the dial is 99 wide and starts
    // at x = 10. The texts then stand at y = 104 and 125, the row at 146.
    void RepositionChildren(const wxSize&) override {
        const Parts p = parts();
        const wxPoint origin = GetPosition();
        const wxSize area = GetSize();
        int height = area.y;
        if (p.rowShown) height -= kOuterGap + p.rowHeight;
        if (p.labelShown) height -= kOuterGap + p.label.y;
        if (p.valueShown) height -= kOuterGap + p.value.y;
        // In an area too small for the rows the remaining height is negative; the dial then gets
        // size 0 instead of a negative size.
        const int side = std::max(0, std::min(area.x, height));
        m_view->m_dial->SetSize(wxRect(origin.x + (area.x - side) / 2, origin.y, side, side));
        int y = origin.y + side + kOuterGap;
        if (p.labelShown) {
            m_view->m_label->SetSize(wxRect(origin.x + (area.x - p.label.x) / 2, y, p.label.x, p.label.y));
            y += p.label.y + kOuterGap;
        }
        if (p.valueShown) {
            m_view->m_valueLabel->SetSize(wxRect(origin.x + (area.x - p.value.x) / 2, y, p.value.x, p.value.y));
            y += p.value.y + kOuterGap;
        }
        if (p.selectorShown && p.buttonShown) {
            // The selector takes the width the button leaves. With a width of 120 and a button of
            // 24 it gets 120 - 2 - 24 - 10 = 84 and spans 5 to 89; the button starts at 91 and
            // ends 5 short of the edge.
            m_view->m_selector->SetSize(wxRect(origin.x + kOuterGap, y + (p.rowHeight - p.selector.y) / 2,
                                               area.x - kInnerGap - p.button.x - 2 * kOuterGap, p.selector.y));
            m_view->m_programButton->SetSize(wxRect(origin.x + area.x - p.button.x - kOuterGap,
                                                    y + (p.rowHeight - p.button.y) / 2, p.button.x, p.button.y));
        } else if (p.selectorShown) {
            m_view->m_selector->SetSize(wxRect(origin.x + kOuterGap, y + (p.rowHeight - p.selector.y) / 2,
                                               area.x - 2 * kOuterGap, p.selector.y));
        } else if (p.buttonShown) {
            m_view->m_programButton->SetSize(wxRect(origin.x + (area.x - p.button.x) / 2,
                                                    y + (p.rowHeight - p.button.y) / 2, p.button.x, p.button.y));
        }
    }

private:
    // One measurement of the children, taken afresh for each pass, so that a text or visibility
    // changed since the last layout is picked up.
    struct Parts {
        bool labelShown, valueShown, selectorShown, buttonShown, rowShown;
        wxSize label, value, selector, button;
        int rowHeight = 0;
    };

    // Hidden children are measured too, so a size in the result counts only together with its
    // shown flag.
    Parts parts() const {
        Parts p{};
        p.labelShown = m_view->m_label->IsShown();
        p.valueShown = m_view->m_valueLabel->IsShown();
        p.selectorShown = m_view->m_selector->IsShown();
        p.buttonShown = m_view->m_programButton->IsShown();
        p.rowShown = p.selectorShown || p.buttonShown;
        p.label = m_view->m_label->GetBestSize();
        p.value = m_view->m_valueLabel->GetBestSize();
        p.selector = m_view->m_selector->GetBestSize();
        p.button = m_view->m_programButton->GetBestSize();
        // The row is as high as its taller control and the other is centred in it: a selector of
        // 22 beside a button of 28 gives a row of 28, with the selector 3 lower.
        if (p.selectorShown && p.buttonShown)
            p.rowHeight = std::max(p.selector.y, p.button.y);
        else if (p.rowShown)
            p.rowHeight = p.selectorShown ? p.selector.y : p.button.y;
        return p;
    }

    // The view owns this sizer through SetSizer, so the pointer stays valid as long as the sizer
    // does.
    PotView* m_view;
};

// Built on first use and kept until the program ends, so the reference stays valid. The text is
// what the script editor starts from when the view has no script yet; its limits of -1 and 1 are
// those the constructor gives the dial.
const String& PotView::defaultScriptText() {
    static const String text(
        L"// e.g.\n"
        L"// var opt = vyn.options.find(\"Test\");\n"
        L"function onGetMin() {\n"
        L"    // e.g.\n"
        L"    // return opt.minReal();\n"
        L"    return -1;\n"
        L"}\n"
        L"function onGetMax() {\n"
        L"    // e.g.\n"
        L"    // return opt.maxReal();\n"
        L"    return 1;\n"
        L"}\n"
        L"function onGetValue() {\n"
        L"    // e.g.\n"
        L"    // return opt.getReal();\n"
        L"    return 0;\n"
        L"}\n"
        L"function onSetValue(value) {\n"
        L"    // e.g.\n"
        L"    // opt.setReal(value);\n"
        L"}\n"
        L"// If defined will enable the program button:\n"
        L"// function onProgramButton() {}\n");
    return text;
}

PotView::PotView(wxWindow* parent)
    : AppViewPanel(parent, "DialView"), ValueScriptHolder(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this))) {
    setScriptErrorOwner(this);
    setBestSize(wxSize(120, 170));
    SetBackgroundColour(gui::wx::themeColour(15));
    m_renderer = new gui::gfx::EncoderKnobRenderer;
    m_dial = new gui::wx::Knob(this, gui::gfx::KnobRendererPtr(m_renderer));
    m_dial->SetBackgroundColour(gui::wx::themeColour(15));
    m_dial->SetMinSize(wxSize(64, 64));
    {
        gui::wx::UpdateSuppressionGuard<gui::wx::Knob> quiet(*m_dial);
        m_dial->setRange(-1.0, 1.0);
        m_dial->setKnobValue(0.0);
    }
    m_programButton = new gui::wx::Button(this, gui::wx::findThemedPng(String("store-flash.png")), wxString());
    m_programButton->SetToolTip(tr("Double clicking on the pot will also trigger this action."));
    m_label = new gui::wx::Label(this, wxT("-"));
    m_valueLabel = new gui::wx::Label(this, wxT("-"), wxALIGN_CENTRE_HORIZONTAL);
    m_selector = new MetaObjectSelector(this);
    m_selector->SetToolTip(tr("The ECU object the dial sets"));
    // Starts hidden because nothing is bound yet; updateProgramButton shows it once there is a
    // modifier channel or a script with the handler for it.
    m_programButton->Hide();
    topic("DialView/dial", m_dial);
    topic("DialView/programButton", m_programButton);
    topic("DialView/label", m_label);
    topic("DialView/valueLabel", m_valueLabel);
    topic("DialView/objectSelect", m_selector);
    SetSizer(new Sizer(this));

    // The handlers are connected last, when the children and the sizer exist, so nothing the setup
    // does to the dial or the selector can reach dialChanged or objectChanged.
    const GuardedObject* receiver = static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this));
    m_dial->valueChanged.connect([this](double v) { dialChanged(v); }, receiver);
    m_dial->doubleClicked.connect([this](int) { program(); }, receiver);
    m_selector->objectChosen.connect([this](vorncom::MetaObject*) { objectChanged(); }, receiver);
    m_programButton->clicked.connect([this] { program(); }, receiver);
    m_listener.changed.connect([this] { postListenerChanged(); }, receiver);
}

PotView::~PotView() {
    // The script and the listener call back into the view: both go first.
    m_listener.setObject(nullptr);
    dropScript();
}

// ---- the value ----

// The value last set when the dial still stands where it put it: the
// position's round trip would change its last digits.
double PotView::value() const {
    if (m_setValue && m_dial->position() == m_setValue->second) return m_setValue->first;
    return m_dial->knobValue();
}
double PotView::minimum() const { return m_dial->offset(); }
// The scale is signed, so this can lie below minimum(): an offset of 10 with a scale of -10 runs
// from 10 to 0. Callers that need an ordered pair must sort the two, as setValue does.
double PotView::maximum() const { return m_dial->offset() + m_dial->scale(); }

// Without a band the result is the pair 0, 0, the same pair applyRange gives the dial to mean
// none.
std::pair<double, double> PotView::band() const { return m_band.value_or(std::make_pair(0.0, 0.0)); }

// Moves the dial by position and remembers the exact number beside it. While the properties are
// being read the number is only parked in m_readValue, since the limits it belongs to may not be
// read yet; serialize takes it from there.
void PotView::setValue(double value) {
    if (m_readingProperties) {
        m_readValue = value;
        return;
    }
    // Setting the value already shown ends here, which stops a value that comes back from the
    // object or the script from going round again. NaN and infinity never reach the dial.
    if (!std::isfinite(value) || value == this->value()) return;
    const double position = std::clamp(m_dial->normalize(value), 0.0, 1.0);
    // std::clamp needs its bounds in order, and a reversed dial has its minimum above its maximum.
    const double low = std::min(minimum(), maximum());
    const double high = std::max(minimum(), maximum());
    // Must be stored before the dial moves: a handler run by the move asks value(), which finds
    // the exact number only if this pair already matches the new position. For a range of 0 to 10
    // a value of 12 is stored as 10.
    m_setValue = std::make_pair(std::clamp(value, low, high), position);
    m_dial->setPosition(position);
}

// The dial's own number is ignored in favour of value(), which keeps the exact digits of a value
// that was set. Script code and object listeners run in here and may destroy the view, so after
// such calls the guard is checked before a member is touched.
void PotView::dialChanged(double) {
    const double value = this->value();
    GuardedPtr<gui::wx::Panel> alive(this);
    if (ValueScript* script = valueScript(); script && m_enableScript) {
        script->setValue(jscript::ScriptValue::of(value));
        if (!alive) return;
        if (m_listener.object()) showValueText(toString(value));
    }
    // The object's own value shown is not written back: the dial's range
    // would clamp it, and a value read before an edit would undo it.
    if (vorncom::MetaObject* bound = m_showingObject ? nullptr : object()) {
        vorncom::Ecu* ecu = m_objectSession ? m_objectSession->ecu() : nullptr;
        // The session's ECU is the current calibration. The object's echo
        // of the dial's own write is not a change from elsewhere.
        if (ecu) {
            FlagScope writing(m_writing);
            bound->setReal(vorncom::Var(value), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, ecu);
        }
        if (!alive) return;
        // The object's answer to this write was dropped by postListenerChanged, so the text has to
        // be brought up to date here.
        if (!m_enableScript && m_listener.object()) showValueText(m_listener.valueText());
        if (!alive) return;
    }
    // Fired for a value taken over from the object as well, not just for a turn of the dial.
    emitScriptEvent("change", {Variant(value)});
}

// Once per burst of changes, after the event that made them: a turn of
// the dial writes the object, and the object's answer must not re-enter it.
void PotView::postListenerChanged() {
    // The first change of a burst posts the call and the rest find it pending: three changes
    // before the event loop runs again give one listenerChanged. It reads the value only then, so
    // it shows the latest.
    if (m_listenerPending || m_writing) return;
    m_listenerPending = true;
    GuardedPtr<gui::wx::Panel> alive(this);
    postDeferred([this, alive] {
        // The view may be gone by the time the posted call runs.
        if (!alive) return;
        // Cleared before the update, so that a change arising during it can post a call of its
        // own.
        m_listenerPending = false;
        listenerChanged();
    });
}

// Takes the object's value over to the dial and the text. Does nothing while the script is
// enabled, as the script then supplies the value. An undefined value leaves the dial where it is.
void PotView::listenerChanged() {
    if (m_enableScript) return;
    const vorncom::Var current = m_listener.value();
    if (current.isDefined()) {
        // Keeps dialChanged from writing. With an object at 12 and a dial from 0 to 10 the dial
        // goes to 10, while the object stays at 12 and the text below is still the object's own.
        FlagScope showing(m_showingObject);
        setValue(current.toDouble());
    }
    if (m_listener.object()) showValueText(m_listener.valueText());
}

void PotView::showValueText(const String& text) {
    // An unchanged text costs no layout. A changed one needs it, because the label is sized and
    // centred by its text.
    if (m_valueLabel->GetLabel() == wxString(text)) return;
    m_valueLabel->SetLabel(text);
    relayout();
}

// ---- the binding ----

void PotView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    setObjectSession(session);
}

// Changes the source of the object lists, the script and the listener together. The early return
// matters: swapping the lists for an unchanged session would disturb the selector for nothing.
void PotView::setObjectSession(ObjectModelSession* session) {
    if (session == m_objectSession) return;
    m_objectSession = session;
    AbstractMetaObjectSelector::ListModels lists;
    ModelManager* manager = session ? session->modelManager() : nullptr;
    // Without an ECU and its definition the lists stay empty, so the selector has nothing to
    // offer.
    if (manager && session->ecu() && session->ecu()->definition()) {
        // The user's own list comes first, but only when it has rows.
        if (MetaObjectListModel* general = manager->userObjectList(); general && general->rowCount(ModelIndex()) > 0)
            lists.emplace_back(general);
        lists.emplace_back(manager->vynObjectModelFor<vorncom::Parameter>());
        lists.emplace_back(manager->vynObjectModelFor<vorncom::Option>());
    }
    // Read before the lists are replaced and set again afterwards, so that the binding does not
    // hang on what the selector does with its choice when its lists change.
    vorncom::MetaObject* kept = m_selector->currentObject();
    m_selector->setModels(lists);
    m_selector->setObject(kept);
    setScriptSession(session);
    m_listener.setSession(session);
    updateListenerActivity();
}

vorncom::MetaObject* PotView::object() const { return m_selector->currentObject(); }

void PotView::setObject(vorncom::MetaObject* object) {
    if (object == this->object()) return;
    m_selector->setObject(object);
    objectChanged();
}

ModelIdMetaObject PotView::objectValue() const {
    vorncom::MetaObject* bound = object();
    if (!bound) return ModelIdMetaObject();
    // Finds which of the selector's lists holds the object, as the property value names the list's
    // id along with the object.
    auto held = modelHolding(m_selector->models(), bound);
    return ModelIdMetaObject(held.second, bound, MetaObjectRef::fromObject(bound));
}

void PotView::setObjectValue(const ModelIdMetaObject& value) { setObject(value.object); }

// Everything that depends on the binding is renewed here, after a pick, after setObject and when
// the script is switched off. The object's limits are left alone under an enabled script, whose
// own range is in force.
void PotView::objectChanged() {
    m_listener.setObject(object());
    if (!m_enableScript) updateLimitsFromObject();
    updateProgramButton();
    updateLabel();
    markLayoutModified();
}

// Runs with the dial's signals held back, so that a change of limits neither writes to the object
// nor fires "change".
void PotView::applyRange(const PotRange& range) {
    gui::wx::UpdateSuppressionGuard<gui::wx::Knob> quiet(*m_dial);
    // Must be read before setRange, as value() depends on the dial's current range. On a linear
    // dial from -1 to 1 the value 0.5 is position 0.75; left there under a range of 0 to 2 it
    // would read 1.5, so the dial is moved to 0.25 instead.
    const double kept = value();
    m_dial->setRange(range.minimum, range.maximum);
    m_band = range.band;
    if (range.band)
        m_dial->setLimits(range.band->first, range.band->second);
    else
        m_dial->setLimits(0.0, 0.0);
    // The position follows the new range; the value shown stays where it
    // was as far as the range allows.
    m_dial->setPosition(m_dial->normalize(kept));
    m_dial->Refresh();
}

// The range goes first, then the object's value, because the dial places a number by the range it
// has at that moment. Without an object the range follows from the view's own limit settings
// alone.
void PotView::updateLimitsFromObject() {
    vorncom::MetaObject* bound = object();
    vorncom::Ecu* ecu = m_objectSession ? m_objectSession->ecu() : nullptr;
    std::optional<PotObjectLimits> limits;
    if (bound) limits = potObjectLimits(*bound, ecu);
    applyRange(potRangeFor(m_limits, limits));
    if (bound && ecu) {
        vorncom::Var current;
        bound->getReal(current, vorncom::SiteIndex::empty(), nullptr, ecu);
        // An undefined value leaves the dial at what applyRange kept. A defined one is shown with
        // the signals held back, since it came from the object and must not be written to it.
        if (current.isDefined()) {
            gui::wx::UpdateSuppressionGuard<gui::wx::Knob> quiet(*m_dial);
            m_dial->setKnobValue(current.toDouble());
        }
    }
}

// Asks the script for its limits and then its value. Each call runs script code that may close the
// view, hence the check after each; nothing of the view is touched after the last one.
void PotView::updateLimitsFromScript() {
    ValueScript* script = valueScript();
    if (!m_enableScript || !script) return;
    GuardedPtr<gui::wx::Panel> alive(this);
    const auto [hasMinimum, low] = script->getMin();
    if (!alive) return;
    const auto [hasMaximum, high] = script->getMax();
    if (!alive) return;
    // A limit the script does not supply is passed on as empty, leaving potRangeFromScript to
    // settle it.
    applyRange(potRangeFromScript(hasMinimum ? std::optional<double>(low) : std::nullopt,
                                  hasMaximum ? std::optional<double>(high) : std::nullopt));
    script->getValue();
}

// The bound object if it is a parameter with a modifier map, otherwise null. A map index of 0
// counts as having none.
vorncom::Parameter* PotView::modifierChannel() const {
    vorncom::MetaObject* bound = object();
    vorncom::Parameter* channel = bound ? bound->asParameter() : nullptr;
    return channel && channel->modifierMapIndex() != 0 ? channel : nullptr;
}

void PotView::collectBoundItems(std::vector<vorncom::MetaObject*>& items) {
    if (vorncom::MetaObject* bound = object()) items.push_back(bound);
}

void PotView::collectBoundChannels(std::vector<vorncom::Parameter*>& channels) {
    if (vorncom::Parameter* channel = modifierChannel()) channels.push_back(channel);
}

void PotView::updateProgramButton() {
    // The setting only permits the button; it also needs something to program. With the setting
    // on, that is a modifier channel or, under an enabled script, a handler for the button.
    bool shown = m_showProgramButton && modifierChannel();
    if (ValueScript* script = valueScript(); script && m_enableScript && !shown) {
        shown = m_showProgramButton && script->hasHandler(ValueScript::kProgramButton);
    }
    if (shown != m_programButton->IsShown()) {
        m_programButton->Show(shown);
        relayout();
    }
}

void PotView::updateLabel() {
    // The user's label wins, then the object's name, then "-". An object "Boost" with no user
    // label shows "Boost"; clearing a user label therefore brings the name back.
    String text = m_userLabel;
    if (text.isEmpty())
        if (vorncom::MetaObject* bound = object()) text = bound->name();
    if (text.isEmpty()) text = String(L"-");
    if (m_label->GetLabel() != wxString(text)) {
        m_label->SetLabel(text);
        relayout();
    }
}

// The listener is idle while the view is hidden or the script supplies the value. Whatever changes
// either condition must call this afterwards.
void PotView::updateListenerActivity() { m_listener.setEnabled(IsShown() && !m_enableScript); }

bool PotView::Show(bool show) {
    const bool result = AppViewPanel::Show(show);
    // Has to follow the base call, since it asks IsShown() for the new state.
    updateListenerActivity();
    return result;
}

void PotView::relayout() {
    if (GetSizer()) GetSizer()->Layout();
    Refresh();
}

// Reached from the button and from a double click on the dial. The event "program" goes out first,
// then an enabled script may handle the action; if programButton() returns true the object's own
// map is not run.
void PotView::program() {
    GuardedPtr<gui::wx::Panel> alive(this);
    emitScriptEvent("program", {Variant(value())});
    if (!alive) return;
    ValueScript* script = valueScript();
    if (m_enableScript && script && script->programButton()) return;
    vorncom::MetaObject* bound = object();
    if (vorncom::Parameter* channel = bound ? bound->asParameter() : nullptr) runProgramMap(channel);
}

// ---- properties ----

void PotView::setShowLabel(bool on) {
    // An unchanged setting returns before markLayoutModified, so setting the same value again does
    // not mark the layout as modified. The other setters keep to this too.
    if (on == m_showLabel) return;
    m_showLabel = on;
    m_label->Show(on);
    relayout();
    markLayoutModified();
}

void PotView::setShowValue(bool on) {
    if (on == m_showValue) return;
    m_showValue = on;
    m_valueLabel->Show(on);
    relayout();
    markLayoutModified();
}

void PotView::setShowSelector(bool on) {
    if (on == m_showSelector) return;
    m_showSelector = on;
    m_selector->Show(on);
    relayout();
    markLayoutModified();
}

void PotView::setShowProgramButton(bool on) {
    if (on == m_showProgramButton) return;
    m_showProgramButton = on;
    // Visibility is left to updateProgramButton: switching the setting on does not show a button
    // that has nothing to program.
    updateProgramButton();
    markLayoutModified();
}

void PotView::setUserLabel(const String& label) {
    if (label == m_userLabel) return;
    m_userLabel = label;
    updateLabel();
    markLayoutModified();
}

void PotView::setUseExtendedLimits(bool on) {
    if (on == m_limits.useExtendedLimits) return;
    m_limits.useExtendedLimits = on;
    // Under an enabled script the setting is only stored. It takes effect when the script is
    // switched off, as enableScript then goes through objectChanged to the limits. The other limit
    // setters work the same way.
    if (!m_enableScript) updateLimitsFromObject();
    markLayoutModified();
}

void PotView::setShowExtendedLimits(bool on) {
    if (on == m_limits.showExtendedLimits) return;
    m_limits.showExtendedLimits = on;
    if (!m_enableScript) updateLimitsFromObject();
    markLayoutModified();
}

void PotView::setUseCustomLimits(bool on) {
    if (on == m_limits.useCustomLimits) return;
    m_limits.useCustomLimits = on;
    if (!m_enableScript) updateLimitsFromObject();
    markLayoutModified();
}

void PotView::setCustomMinimum(double value) {
    // NaN is unequal to everything, so the comparison alone would let it through; the finite check
    // keeps it and infinity out of the range.
    if (value == m_limits.customMinimum || !std::isfinite(value)) return;
    m_limits.customMinimum = value;
    if (!m_enableScript) updateLimitsFromObject();
    markLayoutModified();
}

void PotView::setCustomMaximum(double value) {
    if (value == m_limits.customMaximum || !std::isfinite(value)) return;
    m_limits.customMaximum = value;
    if (!m_enableScript) updateLimitsFromObject();
    markLayoutModified();
}

void PotView::enableScript(bool on) {
    if (on == m_enableScript) return;
    m_selector->Enable(!on);
    // Set before the limits are fetched: updateLimitsFromScript returns at once while the flag is
    // off, and objectChanged skips the object's limits while it is on.
    m_enableScript = on;
    if (on)
        updateLimitsFromScript();
    else
        objectChanged();
    // Matters when switching off: the dial and the text take over the object's value again. When
    // switching on it returns at once.
    listenerChanged();
    updateListenerActivity();
    updateProgramButton();
    markLayoutModified();
}

// ---- IScriptable and IValueScript ----

void PotView::setScript(const String& text) {
    // An empty text removes the script and, outside a layout read, switches it off; any other text
    // switches it on.
    if (text.isEmpty())
        dropScript();
    else
        setScriptText(text);
    // A layout read keeps the flag it archived.
    if (!m_serialising) enableScript(!text.isEmpty());
    updateProgramButton();
    // Needed although enableScript fetches the limits as well: it returns early when the script
    // was already on, so a replaced text would otherwise keep the old range. In a layout read this
    // is the call that applies the script's limits.
    updateLimitsFromScript();
    markLayoutModified();
    scriptChanged();
}

const String& PotView::script() const {
    // Copied into a member so that a reference can be returned; the next call overwrites what an
    // earlier reference shows.
    m_scriptText = scriptText();
    return m_scriptText;
}

String PotView::title() const {
    // The call through AppView finds that class's title() and not this one, which would call
    // itself. A view titled "Boost" gives "Boost - Script".
    AppView* self = const_cast<PotView*>(this);
    return self->title() + String(L" - Script");
}

jscript::Context* PotView::scriptContext() const { return valueScript() ? valueScript()->context() : nullptr; }

jscript::ScriptValue PotView::valueForScript() const { return jscript::ScriptValue::of(value()); }

// Goes through setValue, so a script's number is held to the dial's range, and NaN or infinity
// leaves the dial alone.
void PotView::takeScriptValue(const jscript::ScriptValue& value) { setValue(value.toNumber()); }

// ---- AppView ----

void PotView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    // The accessors below hold this guard because the model can outlive the view: afterwards the
    // getters give false, 0 or an empty value and the setters do nothing.
    GuardedPtr<gui::wx::Panel> alive(this);
    using YesNo = PropertyPolicyWithDefault<bool, YesNoPolicy>;
    // Binds a getter and setter pair of the view to a yes/no property. It is saved even at its
    // default, so a layout states each setting outright.
    const auto flag = [&](const char* key, const char* label, const char* help, bool byDefault, bool (PotView::*get)() const,
                          void (PotView::*set)(bool), PropertyCategory* category) {
        model.addProperty(makeFunctionProperty<bool, YesNo>(
                              key, tr(label), tr(help), YesNo(byDefault, PropertyPolicy::SaveAlways),
                              [this, alive, get] { return alive && (this->*get)(); },
                              [this, alive, set](const bool& on) {
                                  if (alive) (this->*set)(on);
                              }),
                          category);
    };
    const auto real = [&](const char* key, const char* label, const char* help, double byDefault,
                          std::function<double()> get, std::function<void(double)> set) {
        model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                              key, tr(label), tr(help), RealPropertyPolicy(byDefault, PropertyPolicy::SaveAlways),
                              [alive, get] { return alive ? get() : 0.0; },
                              [alive, set](const double& v) {
                                  if (alive) set(v);
                              }),
                          edit);
    };
    flag("show_label", "Show Label", "Show/hide the label", true, &PotView::showLabel, &PotView::setShowLabel,
         appearance);
    flag("show_value", "Show Value", "Show/hide the value", true, &PotView::showValue, &PotView::setShowValue,
         appearance);
    flag("show_selector", "Show Selector", "Show/hide the object selector", true, &PotView::showSelector,
         &PotView::setShowSelector, appearance);
    flag("show_pgm_button", "Show Program Button", "Show/hide the program button for modifier channels.", true,
         &PotView::showProgramButton, &PotView::setShowProgramButton, appearance);
    using Text = PropertyPolicyWithDefault<String, StringPropertyPolicy>;
    model.addProperty(makeFunctionProperty<String, Text>(
                          "user_label", tr("Label"), tr("Overrides the default label"),
                          Text(String(), PropertyPolicy::SaveAlways),
                          [this, alive] { return alive ? m_userLabel : String(); },
                          [this, alive](const String& text) {
                              if (alive) setUserLabel(text);
                          }),
                      appearance);
    // While a layout is read, this setter only parks the number; see setValue.
    real("value", "Value", "Sets the value.", 0.0, [this] { return value(); }, [this](double v) { setValue(v); });
    flag("use_extended_limits", "Use Extended Limits", "Allow values to be set for extended limits.", false,
         &PotView::useExtendedLimits, &PotView::setUseExtendedLimits, edit);
    flag("show_extended_limits", "Show Extended Limits", "Display extended limit range(s).", true, &PotView::showExtendedLimits,
         &PotView::setShowExtendedLimits, edit);
    flag("use_custom_limits", "Use Custom Limits", "Use custom minimum / maximum for this control only.", false,
         &PotView::useCustomLimits, &PotView::setUseCustomLimits, edit);
    real("custom_minimum", "Minimum", "Custom minimum for this control only.", 0.0,
         [this] { return m_limits.customMinimum; }, [this](double v) { setCustomMinimum(v); });
    real("custom_maximum", "Maximum", "Custom maximum for this control only.", 1.0,
         [this] { return m_limits.customMaximum; }, [this](double v) { setCustomMaximum(v); });
    // The script is saved with the view's own element.
    ScriptPropertyPolicy scriptPolicy(tr("Script"), this);
    scriptPolicy.saveMode = PropertyPolicy::SaveNever;
    model.addProperty(makeFunctionProperty<String, ScriptPropertyPolicy>(
                          "script", tr("Script"), tr("Edit the button script."), scriptPolicy,
                          [this, alive] { return alive ? script() : String(); },
                          [this, alive](const String& text) {
                              if (alive) setScript(text);
                          }),
                      edit);
    // Saved among the properties and so read before the script's text, which serialize handles
    // afterwards.
    flag("enable_script", "Enable Script",
         "Enable the script (prevents script overriding direct object connection).", false, &PotView::isScriptEnabled,
         &PotView::enableScript, edit);
    std::vector<AbstractMetaObjectListModel*> lists;
    // Lists that no longer exist are left out.
    for (const GuardedPtr<AbstractMetaObjectListModel>& list : m_selector->models())
        if (list) lists.push_back(list.get());
    model.addProperty(makeObjectProperty("object", tr("Object"), tr("The ECU object the dial shows and sets."),
                                         MultiMetaObjectPropertyPolicy(lists, true),
                                         [this, alive] { return alive ? objectValue() : ModelIdMetaObject(); },
                                         [this, alive](const ModelIdMetaObject& v) {
                                             if (alive) setObjectValue(v);
                                         }),
                      edit);
}

void PotView::serialize(Archive& ar) {
    // Drops a number left from an earlier read, so that a layout without a value does not apply an
    // old one.
    m_readValue.reset();
    if (ar.isLoading()) {
        // The value read with the properties is applied once its limits are.
        FlagScope reading(m_readingProperties);
        AppViewPanel::serialize(ar);
    } else {
        AppViewPanel::serialize(ar);
    }
    if (ar.isLoading() && m_readValue) {
        const double read = *m_readValue;
        m_readValue.reset();
        // A bound object shows its own value, so the stored number counts only without one or
        // under an enabled script. The signals are held back because restoring a layout is not a
        // change by the user.
        if (!object() || m_enableScript) {
            gui::wx::UpdateSuppressionGuard<gui::wx::Knob> quiet(*m_dial);
            m_dial->setKnobValue(read);
        }
    }
    // Tells setScript to leave the enable flag as the properties set it; otherwise a stored but
    // disabled script would be switched on by its text.
    FlagScope serialising(m_serialising);
    ArchiveElement element(ar, L"pot");
    String text = script();
    archiveStringAttribute(ar, L"script", text);
    // An empty text still goes through when the view has a script, so that loading a layout
    // without one removes the old script.
    if (ar.isLoading() && (!text.isEmpty() || hasValueScript())) setScript(text);
}

void PotView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    gui::wx::MenuItem* link = menu.append(tr("&Link to controller..."), [this, alive] {
        if (!alive) return;
        vorncom::MetaObject* bound = object();
        if (IControllerLinks* links = controllerLinks(); links && bound) links->showLinkDialog(bound, this);
    });
    // Greyed without an object, as there would be nothing to link. The action looks the object up
    // again when chosen, because the binding may have changed since.
    if (link) link->Enable(object() != nullptr);
    menu.append(tr("Edit Script..."), gui::wx::findThemedPng(String("script.png")), [this, alive] {
        if (!alive) return;
        // The editor never opens on an empty text the first time.
        if (!hasValueScript()) setScriptText(defaultScriptText());
        openScriptEditor(*this);
    });
    menu.append(m_enableScript ? tr("Disable Script") : tr("Enable Script"), [this, alive] {
        if (alive) enableScript(!m_enableScript);
    });
}

void PotView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    // Tool tips belong to single windows, and the dial covers much of the panel, so it needs the
    // text too.
    m_dial->SetToolTip(text);
}

gui::wx::Icon PotView::icon() const { return gui::wx::findThemedPng(String("potbox.png")); }

}  // namespace vorn

// The factory returns a bare pointer; wxWidgets deletes the view together with its parent. The
// registered name is "PotView", while the panel name and the help topics use "DialView".
CALVIX_REGISTER(vorn::registerView(typeid(vorn::PotView), "PotView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::PotView(parent); }))
