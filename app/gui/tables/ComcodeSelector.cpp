/*
 * Edits one comm-code value in place through an object selector, its text field and a byte-order
 * toggle. Each edit path writes to the bound object and then calls refresh, which reads the stored
 * value back and sets the controls from it, so the controls hold no value of their own. refresh
 * also records in m_bytes which bytes of the shown object the code covers, and pointAt uses that
 * record for the next choice. bind must run first, as without an object the edit methods return
 * early. The bound object and the definition are held by guarded pointers that are fetched and
 * tested at each use.
 */
#include "app/gui/tables/ComcodeSelector.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ObjectToolTip.h"
#include "app/base/tables/ComTypeEditorRules.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuComCodeResolver.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/sizer.h>

#include <algorithm>
#include <stdexcept>

using vorn::String;
using vorncom::ComType;
using vorncom::EcuComCode;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Comm codes are stored in two to four bytes.
int codeWidth(const ComType& object) { return std::clamp(int(object.elementSize()), 2, 4); }

// The code is packed to the object's own width within the clamp: an element size of 3 gives 3
// bytes, 1 gives 2 and 8 gives 4.
bool writeCode(const ComType& object, const EcuComCode& code) {
    return writeRawIfChanged(object, SiteIndex::empty(), Var::fromComCode(code, codeWidth(object)));
}

// A cleared code is a plain raw zero, so it needs no data reference and no width.
bool clearCode(const ComType& object) { return writeRawIfChanged(object, SiteIndex::empty(), Var(uint32_t(0))); }

bool isEnterKey(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

}  // namespace

bool ComcodeSelector::isAvailable() { return hasObjectSelectorMaker(); }

ComcodeSelector::ComcodeSelector(wxWindow* parent, vorncom::Vyn* definition, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxTAB_TRAVERSAL), m_definition(definition) {
    SetName(wxT("ComcodeSelector"));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The maker can yield null, so m_selector is tested before each use here and in the other
    // methods.
    m_selector = makeObjectSelector(this, wxBORDER_NONE);
    // m_lists holds the references to the models while the selector receives bare pointers, so an
    // entry must not be dropped while the selector still uses it. Without a definition the
    // selector gets an empty set of lists.
    if (definition) {
        m_lists.emplace_back(new VynObjectModel<vorncom::Parameter>(definition));
        m_lists.emplace_back(new VynObjectModel<vorncom::Option>(definition));
        m_lists.emplace_back(new VynObjectModel<vorncom::Table>(definition));
        m_lists.emplace_back(new VynObjectModel<vorncom::Map>(definition));
    }
    if (m_selector) {
        ObjectSelectorControl::Lists lists;
        for (const auto& list : m_lists) lists.emplace_back(list.get());
        m_selector->setLists(lists);
        sizer->Add(m_selector->window(), 1, wxEXPAND);
        // The choice is written before finished is raised, so a listener that reads the object on
        // finished sees the new value.
        m_chosenConnection = m_selector->objectChosen.connect([this](MetaObject* chosen) {
            chooseObject(chosen);
            finished();
        });
        if (vorn::gui::wx::TextEdit* field = m_selector->textField())
            field->Bind(wxEVT_KEY_DOWN, &ComcodeSelector::onFieldKey, this);
    }
    m_byteOrder = new vorn::gui::wx::BitmapToggleButton(this);
    const vorn::gui::wx::Icon icon = vorn::gui::wx::findThemedPng("reverse-endian");
    m_byteOrder->addItem(kReleased, icon);
    m_byteOrder->addItem(kPressed, icon, icon, icon);
    m_byteOrder->setDisabledIcon(vorn::gui::wx::makeDisabledIcon(icon));
    m_byteOrder->selectValue(kReleased);
    m_byteOrder->SetName(wxT("byteOrder"));
    m_byteOrder->SetToolTip(vorn::tr("Swap byte order (endian)"));
    m_byteOrder->valueChanged.connect([this](int) { toggleByteOrder(); }, this);
    // The toggle stays hidden and disabled until refresh finds a byte-order option for the bound
    // object.
    m_byteOrder->Hide();
    m_byteOrder->Disable();
    sizer->Add(m_byteOrder, 0, wxEXPAND | wxSHAPED);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
}

// Both slots capture this, and the calibration can outlive the editor, so the connections are cut
// before the members go.
ComcodeSelector::~ComcodeSelector() {
    m_calibrationConnection.disconnect();
    m_chosenConnection.disconnect();
}

vorn::gui::wx::TextEdit* ComcodeSelector::textField() const { return m_selector ? m_selector->textField() : nullptr; }

MetaObject* ComcodeSelector::shownObject() const { return m_selector ? m_selector->currentObject() : nullptr; }

vorncom::ICalibration* ComcodeSelector::calibration() const {
    ComType* object = m_object.get();
    return object ? object->calibration() : nullptr;
}

// The old connection goes first, so changes in the former calibration no longer refresh this
// editor. m_object must be set before refresh and calibration(), which both read it. Binding null
// leaves the editor unconnected and with no object shown.
void ComcodeSelector::bind(ComType* object) {
    m_calibrationConnection.disconnect();
    m_object = object;
    refresh();
    if (vorncom::ICalibration* cal = calibration())
        m_calibrationConnection = cal->dataChanged.connect([this](const vorncom::ICalibration::Changes&) { refresh(); }, this);
    updateToolTips();
}

// The option is looked up by the bound object's name at each call rather than cached, so the
// answer follows a new bind.
vorncom::Option* ComcodeSelector::byteOrderOption() const {
    ComType* object = m_object.get();
    vorncom::Vyn* definition = m_definition.get();
    return object && definition ? findByteOrderOption(*definition, object->name()) : nullptr;
}

// Resolves the stored code to the objects it may mean, shows one of them, then sets the text and
// the toggle from stored values. It runs after each edit and at each calibration change, so it
// must not write to the object.
void ComcodeSelector::refresh() {
    ComType* object = m_object.get();
    vorncom::Vyn* definition = m_definition.get();
    vorncom::EcuComCodeResolver::Result found;
    if (object && definition) {
        try {
            found = vorncom::EcuComCodeResolver::resolve(object->commCodeValue(SiteIndex::empty(), calibration()),
                                                         definition);
        } catch (const std::exception&) {
            // A byte order the resolver cannot place: show the value alone.
            found.matches.clear();
        }
    }
    if (found.matches.empty()) {
        if (m_selector) m_selector->setObject(nullptr);
    } else {
        // Several objects can match one code. The one the object names as its target is swapped to
        // the front: with matches A, B, C and target C the order becomes C, B, A and C is shown.
        // Without such a match the resolver's first one stands. object is not null here, since
        // matches are only looked up for a bound object.
        MetaObject* referenced = object->commCodeTarget(SiteIndex::empty(), calibration());
        auto at = std::find_if(found.matches.begin(), found.matches.end(),
                               [referenced](const auto& match) { return referenced && match.object == referenced; });
        if (at != found.matches.end()) std::iter_swap(found.matches.begin(), at);
        if (m_selector) m_selector->setObject(found.matches.front().object);
        m_bytes = found.matches.front().bytes;
    }
    // Must follow setObject, so that the field ends up with the value's own text.
    showValueText();
    if (vorncom::Option* option = byteOrderOption()) {
        // The option is read through its own calibration, not the bound object's. Any value other
        // than zero counts as pressed.
        const Var raw = option->getRaw(SiteIndex::empty(), nullptr, option->calibration());
        m_byteOrder->Show();
        m_byteOrder->Enable();
        m_byteOrder->selectValue(raw.toDouble() != 0.0 ? kPressed : kReleased);
    } else {
        m_byteOrder->Hide();
        m_byteOrder->selectValue(kReleased);
        m_byteOrder->Disable();
    }
    // Showing or hiding the toggle changes the room left for the selector, so the sizer has to run
    // again.
    Layout();
}

void ComcodeSelector::showValueText() {
    vorn::gui::wx::TextEdit* field = textField();
    ComType* object = m_object.get();
    if (!field || !object) return;
    String text;
    object->getText(text, SiteIndex::empty(), nullptr, calibration());
    // Equal text is not set again, which leaves the caret and the selection alone during a
    // refresh.
    if (String(field->GetValue()) != text) field->ChangeValue(text);
}

bool ComcodeSelector::pointAt(MetaObject* target) {
    ComType* object = m_object.get();
    vorncom::Vyn* definition = m_definition.get();
    if (!object || !definition || !target) return false;
    try {
        EcuComCode code = EcuComCode::fromDataRef(target->dataRef());
        // The same bytes of the new object as of the old one; a code that
        // covered a whole object covers the whole new one.
        if (m_bytes.size() > 0 && !m_bytes.isAll()) code = definition->adjustComCode(code, m_bytes);
        // The result of the write is not passed on: true means that a code could be formed, even
        // if the same code was already stored.
        writeCode(*object, code);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The order matters: the target is set, the limits are read again, and the code is written with
// the m_bytes of the previous refresh. Only then may refresh replace m_bytes. If pointAt fails,
// refresh shows the code that is still stored.
void ComcodeSelector::chooseObject(MetaObject* chosen) {
    ComType* object = m_object.get();
    if (!object) return;
    if (chosen) {
        // Only a parameter is kept as the explicit target. For an option, table or map the target
        // is set to null and the written code alone does the pointing.
        object->setCommCodeTarget(chosen->asParameter() ? chosen : nullptr);
        // The cached limits follow the new target.
        object->getLimits(nullptr, nullptr, nullptr, false, calibration());
        pointAt(chosen);
    } else {
        clearCode(*object);
    }
    refresh();
    updateToolTips();
}

// Tries the text as a channel name first and as value text second; text of blanks only counts as
// empty and clears the code. m_entering turns away a nested call made while the writes below are
// still running.
void ComcodeSelector::enterText(const String& typed) {
    ComType* object = m_object.get();
    vorncom::Vyn* definition = m_definition.get();
    if (!object || !definition || m_entering) return;
    m_entering = true;
    const String text = typed.trimmed();
    if (!text.empty()) {
        if (vorncom::Parameter* channel = definition->findChannel(text, vorncom::NameMatch())) {
            // The match may differ from the typed text, so the field takes the channel's own
            // spelling.
            if (vorn::gui::wx::TextEdit* field = textField(); field && channel->name() != text)
                field->ChangeValue(channel->name());
            object->setCommCodeTarget(channel);
            object->getLimits(nullptr, nullptr, nullptr, false, calibration());
            try {
                writeCode(*object, EcuComCode::fromDataRef(channel->dataRef()));
            } catch (const std::exception&) {
                // A channel whose size no code holds is left as it was.
            }
        } else {
            writeTextIfChanged(*object, SiteIndex::empty(), text);
            // Reads the value back, so the field shows the text of what was stored rather than
            // what was typed.
            showValueText();
        }
    } else {
        object->setCommCodeTarget(nullptr);
        clearCode(*object);
        showValueText();
    }
    refresh();
    updateToolTips();
    m_entering = false;
}

// The new state comes from the stored value, not from the button: 0 becomes 1, and 1 or any other
// value becomes 0. refresh then sets the button to match.
void ComcodeSelector::toggleByteOrder() {
    vorncom::Option* option = byteOrderOption();
    if (!option) return;
    const Var raw = option->getRaw(SiteIndex::empty(), nullptr, option->calibration());
    writeRawIfChanged(*option, SiteIndex::empty(), Var(uint32_t(raw.toDouble() == 0.0 ? 1 : 0)));
    refresh();
}

// A target that is missing or is no EcuObject gives an empty tip, which replaces the one of the
// former target.
void ComcodeSelector::updateToolTips() {
    ComType* object = m_object.get();
    String tip;
    if (object)
        if (auto* target = dynamic_cast<vorncom::EcuObject*>(object->commCodeTarget(SiteIndex::empty(), calibration())))
            tip = vorncom::ecuObjectToolTip(target);
    if (vorn::gui::wx::TextEdit* field = textField()) field->SetToolTip(tip);
    if (m_selector && m_selector->window()) m_selector->window()->SetToolTip(tip);
}

// While the list is open, Enter is skipped on like any other key, so the field and the selector
// can handle it. With the list closed it is consumed here, and finished is raised even if the text
// did not change.
void ComcodeSelector::onFieldKey(wxKeyEvent& event) {
    // Enter with no list open: the text itself is the value.
    if (isEnterKey(event.GetKeyCode()) && m_selector && !m_selector->isListShown()) {
        if (vorn::gui::wx::TextEdit* field = textField()) enterText(String(field->GetValue()));
        finished();
        return;
    }
    event.Skip();
}
