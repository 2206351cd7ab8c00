/*
 * Shows and edits the properties of one or more log channels in a modeless window that writes to
 * the channels model as the user works. build() makes the controls and binds their events,
 * loadInitialValues() fills them, and later edits mostly reach the model through apply();
 * interpolation, zero offset and the global switches are written by their own handlers instead.
 * Two members steer this: m_loading is true while code fills the controls, so their events are
 * ignored, and m_context turns null on detaching, after which nothing more is written. When logs
 * close or channels change, the selection is trimmed and the window is refreshed, or closed if no
 * channel is left.
 */
#include "logdata/view/gui/ChannelPropertiesDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/gui/UnitSelector.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogContext.h"
#include "logdata/view/gui/AdjustmentChannelConfigPanel.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace yev {

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::units::UnitID;

namespace {

// The list holds plain pointers and owns nothing. The constructor adds a dialog at the end and the
// destructor takes it out, so entries stay in opening order and do not outlive their dialogs.
std::vector<ChannelPropertiesDialog*>& dialogList() {
    static std::vector<ChannelPropertiesDialog*> list;
    return list;
}

// Replace() works in place, so the pattern is copied first. "Default (%0)" with "Linear" gives
// "Default (Linear)".
String withValue(const String& pattern, const String& value) {
    String out = pattern;
    out.Replace(L"%0", value);
    return out;
}

// "%0 [on all]" with the common text, "Mixed" when the channels differ.
template <class Read>
String commonText(const std::vector<LogChannelPtr>& channels, Read read) {
    // The list must not be empty. Channels are compared with the first one by their text, so
    // values that print alike count as equal: 100, 100 and 50 give "Mixed", while 100 three times
    // gives "100 [on all]".
    const String first = read(*channels.front());
    for (const LogChannelPtr& c : channels)
        if (!read(*c).IsSameAs(first)) return vorn::tr("Mixed");
    return withValue(vorn::tr("%0 [on all]"), first);
}

// The number is written with a decimal point whatever the locale, which is the form readNumber()
// parses. NaN becomes a word that readNumber() rejects, so a bound shown as invalid is not written
// back and the stored value stays.
String numberText(double value) {
    if (std::isnan(value)) return L"invalid";
    return String(wxString::FromCDouble(value));
}

// NaN when the text is no number.
double readNumber(const wxTextCtrl* edit) {
    // ToCDouble() succeeds only when the whole text is a number, so an empty box, a lone minus
    // sign or "invalid" gives NaN, while blanks around a number are ignored. Callers test for NaN
    // before they store, so half-typed text leaves the stored value alone.
    double value = 0.0;
    const wxString text = edit->GetValue().Strip(wxString::both);
    if (text.ToCDouble(&value)) return value;
    return std::numeric_limits<double>::quiet_NaN();
}

bool isAdjustment(const LogChannel& channel) { return (channel.info()->flags() & LogChannelInfo::IsAdjustment) != 0; }

// The channels model writes the zero-offset pair into every channel, and the
// information keeps no mark of channels without one: every channel takes it.
bool takesZeroOffset(const LogChannel&) { return true; }

// A quantity alone does not count; the unit itself has to be there.
bool namesUnit(const UnitID& units) { return !units.unit.empty(); }

// The position here is also the index in the choice control: loadInitialValues() searches the
// array to select an item, and the choice handler indexes it with the selection. build() must
// append its entries in this same order. MultiSelect is not in the array, so channels that differ
// match no item.
const Interpolation kItems[] = {Interpolation::Default, Interpolation::Hold, Interpolation::Linear,
                                Interpolation::Cosine, Interpolation::Cubic};

wxStaticText* caption(wxWindow* parent, wxSizer* sizer, const String& text) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    wxFont bold = label->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    label->SetFont(bold);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxStaticLine(parent), 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    return label;
}

// Without wxCHK_ALLOW_3RD_STATE_FOR_USER only code can set the undetermined state; a click always
// ends in checked or unchecked. An undetermined box therefore means that the user has not decided,
// and apply() relies on this to leave such a setting as it is.
wxCheckBox* threeState(wxWindow* parent, const String& label) {
    return new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
}

// An undetermined box is neither determined nor checked. A plain !checked() would treat it as
// unchecked, which is why the branch of apply() for several channels asks determined() first.
bool determined(const wxCheckBox* box) { return box->Get3StateValue() != wxCHK_UNDETERMINED; }
bool checked(const wxCheckBox* box) { return box->Get3StateValue() == wxCHK_CHECKED; }

}  // namespace

ChannelSummary summarizeChannels(LogContext& context, const std::vector<LogChannelPtr>& channels) {
    ChannelSummary s;
    // An empty selection returns the default summary; everything below may use front().
    if (channels.empty()) return s;
    ChannelsModel& model = context.channelsModel();
    // Only a single channel gets a type and maths details. With several channels those fields stay
    // empty.
    if (channels.size() == 1) {
        const LogChannel& c = *channels.front();
        s.name = c.name();
        s.type = isAdjustment(c) ? vorn::tr("Adjustment") : c.isComputed() ? vorn::tr("Math") : vorn::tr("Logged");
        s.rate = withValue(L"%0", c.info()->rateText());
        s.samples = withValue(L"%0", String::Format(L"%llu", static_cast<unsigned long long>(c.sampleCount())));
        s.format = c.info()->valueLayoutText();
        // Two different things are read here: the model's setting, which may be Default, and the
        // mode the channel itself carries. build() puts the latter into the text of the Default
        // entry, so the user sees what Default stands for.
        s.interpolationSetting = model.settings(c.name()).interpolation;
        s.ownInterpolation = Interpolation(c.info()->interpolation);
        s.mathsExpression = c.info()->script;
        if (c.isComputed()) {
            String text, second;
            CompileStatus status;
            // errorState() fills the text and the status through its reference parameters. If it
            // leaves the text empty, the status message is shown in its place; when the status is
            // ok, neither is used.
            const_cast<LogChannel&>(c).errorState(text, second, status);
            if (text.empty()) text = status.message;
            s.mathsIcon = status.ok ? L"tick.png" : L"warning.png";
            s.mathsStatus = status.ok ? vorn::tr("Maths OK") : text;
        }
    } else {
        s.name = vorn::tr("[Multiple Selection]");
        s.samples = commonText(channels, [](const LogChannel& c) {
            return String::Format(L"%llu", static_cast<unsigned long long>(c.sampleCount()));
        });
        s.rate = commonText(channels, [](const LogChannel& c) { return c.info()->rateText(); });
        s.format = commonText(channels, [](const LogChannel& c) { return c.info()->valueLayoutText(); });
        // The first channel is the reference, and one channel that differs is enough for
        // MultiSelect. The setting and the channel's own mode are judged separately: Linear,
        // Linear, Hold as settings give MultiSelect even when all three share the same own mode.
        const Interpolation setting = model.settings(channels.front()->name()).interpolation;
        const Interpolation own = Interpolation(channels.front()->info()->interpolation);
        s.interpolationSetting = setting;
        s.ownInterpolation = own;
        for (const LogChannelPtr& c : channels) {
            if (model.settings(c->name()).interpolation != setting) s.interpolationSetting = Interpolation::MultiSelect;
            if (Interpolation(c->info()->interpolation) != own) s.ownInterpolation = Interpolation::MultiSelect;
        }
    }
    // Channels are counted by their stored flag and the two counts give the state: 3 on and 0 off
    // is 1, 0 on and 3 off is 0, and 2 on with 1 off is 2, shown as an undetermined box.
    int on = 0, off = 0;
    for (const LogChannelPtr& c : channels) {
        if (!takesZeroOffset(*c)) continue;
        (model.settings(c->name()).zeroOffset ? on : off) += 1;
    }
    s.zeroOffsetKnown = on + off > 0;
    s.zeroOffsetState = on && off ? 2 : on ? 1 : 0;
    return s;
}

// ---- opening ----

const std::vector<ChannelPropertiesDialog*>& ChannelPropertiesDialog::openDialogs() { return dialogList(); }

ChannelPropertiesDialog* ChannelPropertiesDialog::open(LogContext& context, const std::vector<LogChannelPtr>& channels,
                                                       wxWindow* parent) {
    // Construction reads the first channel in many places, so no dialog is made for an empty
    // selection.
    if (channels.empty()) return nullptr;
    // Channels are matched by object, not by name, against the first channel of each open dialog.
    // A selection of several channels skips this search and gets a new dialog each time.
    if (channels.size() == 1)
        for (ChannelPropertiesDialog* open : dialogList())
            if (!open->m_channels.empty() && open->m_channels.front().get() == channels.front().get()) {
                open->Raise();
                return open;
            }
    auto* dialog = new ChannelPropertiesDialog(context, channels, parent);
    dialog->Show();
    return dialog;
}

ChannelPropertiesDialog* ChannelPropertiesDialog::openForNames(LogContext& context, wxWindow* parent,
                                                               const std::vector<String>& names) {
    // The order of the names is kept, and the first one found becomes the channel whose values
    // fill the controls. If none is found the list is empty and open() returns null.
    std::vector<LogChannelPtr> found;
    for (const String& name : names)
        if (LogChannelPtr c = context.channelsModel().findChannel(name)) found.push_back(c);
    return open(context, found, parent);
}

ChannelPropertiesDialog* ChannelPropertiesDialog::openForName(LogContext& context, wxWindow* parent,
                                                              const String& name) {
    return openForNames(context, parent, {name});
}

// ---- construction ----

ChannelPropertiesDialog::ChannelPropertiesDialog(LogContext& context, const std::vector<LogChannelPtr>& channels,
                                                 wxWindow* parent)
    : Dialog(parent, vorn::tr("Channel Properties"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY,
             wxT("ChannelPropertiesDialog")),
      m_context(&context), m_channels(channels) {
    // The order of these steps matters. build() needs the context and at least one channel,
    // loadInitialValues() needs the controls, updateEnabling() reads the box states just loaded,
    // and Fit() comes last so that the window is sized for the filled labels.
    dialogList().push_back(this);
    // open() creates the dialog with new and no owner deletes it, so closing has to destroy it.
    setDestroyOnClose(true);
    m_context->addListener(this);
    build();
    loadInitialValues();
    updateEnabling();
    Fit();
}

ChannelPropertiesDialog::~ChannelPropertiesDialog() {
    // Does nothing when the dialog was already detached by closing or by the end of the context.
    detachContext();
    auto& list = dialogList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void ChannelPropertiesDialog::detachContext() {
    // May be called more than once: the null pointer shows that the listener is already removed.
    // The same null is what the event handlers test before they use the model.
    if (m_context) m_context->removeListener(this);
    m_context = nullptr;
}

void ChannelPropertiesDialog::handle(const events::ContextDestroyed&) {
    // The channels and the model are the context's: nothing may touch them now.
    detachContext();
    m_channels.clear();
    // wxWidgets deletes top-level windows later, not inside Destroy(), so control events can still
    // arrive after this. They find a null context and write nothing.
    Destroy();
}

void ChannelPropertiesDialog::build() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(4);
    // The summary is needed before the controls exist: it decides whether there are zero offset
    // boxes and gives the Default entry and the maths icon. The remaining values are filled in by
    // loadInitialValues().
    ChannelSummary summary = summarizeChannels(*m_context, m_channels);

    caption(this, main, vorn::tr("Channel"));
    m_name = new wxStaticText(this, wxID_ANY, summary.name);
    wxFont bold = m_name->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_name->SetFont(bold);
    main->Add(m_name, 0, wxALL, gap);
    auto* facts = new wxFlexGridSizer(2, gap, gap * 3);
    // Adds one row of the two-column grid, a caption and an empty value label, and returns the
    // value label so that showSummary() can set it later.
    auto fact = [&](const String& label) {
        facts->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* value = new wxStaticText(this, wxID_ANY, String());
        facts->Add(value, 0, wxALIGN_CENTER_VERTICAL);
        return value;
    };
    m_type = fact(vorn::tr("Type"));
    m_rate = fact(vorn::tr("Rate"));
    m_samples = fact(vorn::tr("Samples"));
    m_format = fact(vorn::tr("Format"));
    facts->Add(new wxStaticText(this, wxID_ANY, vorn::tr("Interpolate")), 0, wxALIGN_CENTER_VERTICAL);
    m_interpolation = new wxChoice(this, wxID_ANY);
    const int metric = GetCharHeight();
    m_interpolation->SetMinSize(wxSize(6 * (metric + 8), -1));
    // These five entries follow the order of kItems. The name in brackets is set once here and is
    // not updated by refresh().
    m_interpolation->Append(withValue(vorn::tr("Default (%0)"), interpolationName(summary.ownInterpolation)));
    for (const wchar_t* name : {L"Hold", L"Linear", L"Cosine", L"Cubic"}) m_interpolation->Append(vorn::tr(name));
    facts->Add(m_interpolation, 0);
    main->Add(facts, 0, wxALL, gap);
    // Both zero offset controls are made together or not at all, so later code tests only
    // m_zeroOffset before using either.
    if (summary.zeroOffsetKnown) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_zeroOffset = threeState(this, vorn::tr("Zero Offset"));
        m_globalZeroOffset = new wxCheckBox(this, wxID_ANY, vorn::tr("Global"));
        row->Add(m_zeroOffset, 0, wxRIGHT, gap * 3);
        row->Add(m_globalZeroOffset, 0);
        main->Add(row, 0, wxALL, gap);
    }

    m_pages = new wxNotebook(this, wxID_ANY);
    auto* options = new wxPanel(m_pages);
    auto* page = new wxBoxSizer(wxVERTICAL);

    caption(options, page, vorn::tr("View Options"));
    // The grid has three columns and fills row by row, so the spacers stand for empty cells.
    // Without them "Decimal Places" would slide up into the row of the colour switches.
    auto* view = new wxFlexGridSizer(3, gap, gap);
    m_globalColour = new wxCheckBox(options, wxID_ANY, vorn::tr("Global Colour"));
    m_colour = new gw::ColourPicker(options);
    view->Add(m_globalColour, 0, wxALIGN_CENTER_VERTICAL);
    view->Add(m_colour, 0, wxEXPAND);
    view->AddSpacer(0);
    m_globalColourOnAll = new wxCheckBox(options, wxID_ANY, vorn::tr("Global Colour on all channels"));
    view->Add(m_globalColourOnAll, 0);
    view->AddSpacer(0);
    view->AddSpacer(0);
    view->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Decimal Places")), 0, wxALIGN_CENTER_VERTICAL);
    // The spin control is limited to 0 to 20. The model's value for automatic places, -1, lies
    // outside this range and is carried by the Auto box.
    m_decimals = new wxSpinCtrl(options, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 20);
    view->Add(m_decimals, 0, wxEXPAND);
    m_decimalsAuto = threeState(options, vorn::tr("Auto"));
    view->Add(m_decimalsAuto, 0, wxALIGN_CENTER_VERTICAL);
    page->Add(view, 0, wxALL, gap);

    // The null pointer means that the validator moves no data in or out; it only restricts what
    // can be typed. SetValidator() stores a copy, so this local object can serve all four number
    // boxes and then go out of scope.
    wxFloatingPointValidator<double> number(6, nullptr, wxNUM_VAL_NO_TRAILING_ZEROES);
    auto numberEdit = [&](wxWindow* parent) {
        auto* edit = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        edit->SetValidator(number);
        return edit;
    };
    caption(options, page, vorn::tr("View Range"));
    // Four columns here: caption, number, Auto and the menu button. The button stands in the
    // Maximum row, so the Minimum row ends with a spacer.
    auto* range = new wxFlexGridSizer(4, gap, gap);
    range->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Minimum")), 0, wxALIGN_CENTER_VERTICAL);
    m_minimum = numberEdit(options);
    range->Add(m_minimum, 1, wxEXPAND);
    m_minimumAuto = threeState(options, vorn::tr("Auto"));
    range->Add(m_minimumAuto, 0, wxALIGN_CENTER_VERTICAL);
    range->AddSpacer(0);
    range->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Maximum")), 0, wxALIGN_CENTER_VERTICAL);
    m_maximum = numberEdit(options);
    range->Add(m_maximum, 1, wxEXPAND);
    m_maximumAuto = threeState(options, vorn::tr("Auto"));
    range->Add(m_maximumAuto, 0, wxALIGN_CENTER_VERTICAL);
    m_rangeMenu = new gw::Button(options, wxT("..."), wxBU_EXACTFIT);
    m_rangeMenu->SetMinSize(wxSize(metric + 6, metric + 6));
    range->Add(m_rangeMenu, 0, wxALIGN_CENTER_VERTICAL);
    page->Add(range, 0, wxALL, gap);

    caption(options, page, vorn::tr("Alarm Limits"));
    auto* alarms = new wxFlexGridSizer(3, gap, gap);
    alarms->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Minimum")), 0, wxALIGN_CENTER_VERTICAL);
    m_alarmMinimum = numberEdit(options);
    alarms->Add(m_alarmMinimum, 1, wxEXPAND);
    m_alarmMinimumEnabled = threeState(options, vorn::tr("Enabled"));
    alarms->Add(m_alarmMinimumEnabled, 0, wxALIGN_CENTER_VERTICAL);
    alarms->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Maximum")), 0, wxALIGN_CENTER_VERTICAL);
    m_alarmMaximum = numberEdit(options);
    alarms->Add(m_alarmMaximum, 1, wxEXPAND);
    m_alarmMaximumEnabled = threeState(options, vorn::tr("Enabled"));
    alarms->Add(m_alarmMaximumEnabled, 0, wxALIGN_CENTER_VERTICAL);
    page->Add(alarms, 0, wxALL, gap);

    caption(options, page, vorn::tr("Units"));
    auto* units = new wxFlexGridSizer(2, gap, gap);
    units->AddGrowableCol(1);
    units->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Base Units")), 0, wxALIGN_CENTER_VERTICAL);
    m_baseUnits = new UnitSelector(options);
    units->Add(m_baseUnits, 1, wxEXPAND);
    units->Add(new wxStaticText(options, wxID_ANY, vorn::tr("Display Units")), 0, wxALIGN_CENTER_VERTICAL);
    m_displayUnits = new UnitSelector(options);
    units->Add(m_displayUnits, 1, wxEXPAND);
    page->Add(units, 0, wxEXPAND | wxALL, gap);
    // The selectors get the units model before loadInitialValues() sets their units. A context
    // without a units model leaves both selectors without one.
    if (const auto& model = m_context->channelsModel().unitsModel()) {
        m_baseUnits->setUnitsModel(*model);
        m_displayUnits->setUnitsModel(*model);
    }
    options->SetSizer(page);
    m_pages->AddPage(options, vorn::tr("Options"));

    // The page loads the first channel's information, and its edits go back to that channel.
    if (isAdjustment(*m_channels.front())) {
        m_adjustment = new AdjustmentChannelConfigPanel(m_pages, m_context);
        m_adjustment->load(*m_channels.front()->info());
        m_pages->AddPage(m_adjustment, vorn::tr("Adjustment Channel"));
        m_adjustment->changed.connect(
            [this] {
                if (!m_context || m_channels.empty()) return;
                // The edit goes into a copy, which then replaces the published information, so the
                // object that others may be reading is not changed under them. The notification
                // comes after publishing, so that listeners find the new values.
                LogChannelInfoPtr copy(new LogChannelInfo(*m_channels.front()->info()));
                m_adjustment->store(*copy);
                m_channels.front()->publishInfo(copy);
                m_channels.front()->notifyPropertiesChanged();
            },
            m_adjustment);
    }
    main->Add(m_pages, 1, wxEXPAND | wxALL, gap);

    // The maths controls exist only for a single computed channel. In other cases both pointers
    // stay null, which showSummary() checks.
    if (m_channels.size() == 1 && m_channels.front()->isComputed()) {
        caption(this, main, vorn::tr("Maths"));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_mathsIcon = new wxStaticBitmap(this, wxID_ANY, gw::findPngSilently(summary.mathsIcon).bitmap(this));
        row->Add(m_mathsIcon, 0, wxALIGN_TOP | wxRIGHT, gap);
        m_mathsText = new wxStaticText(this, wxID_ANY, String());
        row->Add(m_mathsText, 1, wxALIGN_CENTER_VERTICAL);
        main->Add(row, 0, wxALL, gap);
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (m_context->mayEditMaths(*m_channels.front())) {
        m_editMaths = new gw::Button(this, gw::findPngSilently(L"formula.png"), vorn::tr("Edit..."));
        buttons->Add(m_editMaths, 0);
        m_editMaths->clicked.connect(
            [this] {
                // A selection of several channels never edits maths.
                if (m_context && m_channels.size() == 1) m_context->editMaths(*m_channels.front(), this);
            },
            this);
    }
    buttons->AddStretchSpacer();
    buttons->Add(gw::createOkButton(this), 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizer(main);

    // What each control does at once.
    m_interpolation->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int item = m_interpolation->GetSelection();
        if (m_loading || !m_context || item < 0) return;
        for (const LogChannelPtr& c : m_channels) m_context->channelsModel().setInterpolation(c->name(), kItems[item]);
    });
    if (m_zeroOffset) {
        // One click gives all selected channels the same state, which also settles a box that was
        // undetermined because they differed.
        m_zeroOffset->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (m_loading || !m_context) return;
            for (const LogChannelPtr& c : m_channels)
                m_context->channelsModel().setZeroOffset(c->name(), checked(m_zeroOffset));
        });
        m_globalZeroOffset->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (!m_loading && m_context) m_context->channelsModel().setGlobalZeroOffset(m_globalZeroOffset->GetValue());
        });
    }
    m_globalColourOnAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (!m_loading && m_context) m_context->channelsModel().setGlobalColourOnAll(m_globalColourOnAll->GetValue());
    });
    // The switch is shared by all channels and can be changed elsewhere, so the box follows the
    // model. SetValue() sends no checkbox event, so this does not call the model back.
    m_context->channelsModel().globalColourChanged.connect([this](bool on) { m_globalColourOnAll->SetValue(on); },
                                                           this);
    // Shared by the controls whose edit needs nothing beyond fresh enabling and a write of the
    // whole form. Events raised while the form is being loaded are ignored, since they would write
    // half-loaded values to the model.
    auto applyNow = [this](wxCommandEvent&) {
        if (!m_loading) {
            updateEnabling();
            apply();
        }
    };
    m_colour->changed.connect([this](const vorn::SmartColour&) {
        if (!m_loading) apply();
    }, this);
    m_globalColour->Bind(wxEVT_CHECKBOX, applyNow);
    m_decimals->Bind(wxEVT_SPINCTRL, applyNow);
    m_decimalsAuto->Bind(wxEVT_CHECKBOX, applyNow);
    m_alarmMinimum->Bind(wxEVT_TEXT, applyNow);
    m_alarmMaximum->Bind(wxEVT_TEXT, applyNow);
    m_alarmMinimumEnabled->Bind(wxEVT_CHECKBOX, applyNow);
    m_alarmMaximumEnabled->Bind(wxEVT_CHECKBOX, applyNow);
    m_baseUnits->unitsSelected.connect([this](const UnitID&) { if (!m_loading) apply(); }, this);
    m_displayUnits->unitsSelected.connect([this](const UnitID&) { if (!m_loading) apply(); }, this);
    // The view bounds have handlers of their own because a typed bound must also change its mode,
    // which apply() does not do.
    m_minimum->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onBoundEdited(false); });
    m_maximum->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onBoundEdited(true); });
    m_minimumAuto->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onBoundAuto(false); });
    m_maximumAuto->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onBoundAuto(true); });
    // PopupMenu() returns only after the menu is dismissed, so a local menu lives long enough. The
    // numbers 1 to 3 have meaning only within this menu.
    m_rangeMenu->clicked.connect([this] {
        wxMenu menu;
        menu.Append(1, vorn::tr("Full Scale View Range"));
        menu.Append(2, vorn::tr("Calculated Scale View Range"));
        menu.Append(3, vorn::tr("Auto Scale View Range"));
        menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            if (e.GetId() == 1) fullScaleViewRange();
            if (e.GetId() == 2) calculatedScaleViewRange();
            if (e.GetId() == 3) autoScaleViewRange();
        });
        PopupMenu(&menu, m_rangeMenu->GetPosition() + wxPoint(0, m_rangeMenu->GetSize().y));
    }, this);
}

void ChannelPropertiesDialog::showSummary(const ChannelSummary& summary) {
    m_name->SetLabel(summary.name);
    m_type->SetLabel(summary.type);
    m_rate->SetLabel(summary.rate);
    m_samples->SetLabel(summary.samples);
    m_format->SetLabel(summary.format);
    if (m_mathsText) {
        m_mathsText->SetLabel(summary.mathsStatus);
        // Wrap() puts line breaks into the current label, so it must follow each SetLabel(), which
        // replaces the text wrapped before.
        m_mathsText->Wrap(290);
        m_mathsText->SetToolTip(summary.mathsExpression);
        m_mathsIcon->SetBitmap(gw::findPngSilently(summary.mathsIcon).bitmap(this));
    }
}

void ChannelPropertiesDialog::loadInitialValues() {
    // Everything below sets controls from the model. The flag stays up until the end so that their
    // events do not write the same values back.
    m_loading = true;
    const ChannelSummary summary = summarizeChannels(*m_context, m_channels);
    showSummary(summary);
    ChannelsModel& model = m_context->channelsModel();
    const LogChannel& first = *m_channels.front();
    const ChannelSettings& s = model.settings(first.name());
    m_colour->setColour(s.colour);
    m_globalColour->SetValue(s.useGlobalColour);
    m_globalColourOnAll->SetValue(model.globalColourOnAll());
    // The spin control shows the places the model works out for the channel, while the Auto box
    // looks at the raw setting, where a negative number means automatic. A stored -1 thus checks
    // Auto and still shows a usable number.
    m_decimals->SetValue(model.decimalPlaces(first.name()));
    m_decimalsAuto->Set3StateValue(s.decimalPlaces < 0 ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    // ChangeValue() sets the text without a wxEVT_TEXT event, unlike SetValue().
    m_minimum->ChangeValue(numberText(s.viewMinimum.value));
    m_maximum->ChangeValue(numberText(s.viewMaximum.value));
    // The same flag reads in opposite ways: a view bound that is set is fixed, so Auto is
    // unchecked, whereas an alarm limit that is set is active, so Enabled is checked. apply()
    // reverses both.
    m_minimumAuto->Set3StateValue(s.viewMinimum.set ? wxCHK_UNCHECKED : wxCHK_CHECKED);
    m_maximumAuto->Set3StateValue(s.viewMaximum.set ? wxCHK_UNCHECKED : wxCHK_CHECKED);
    m_alarmMinimum->ChangeValue(numberText(s.alarmMinimum.value));
    m_alarmMaximum->ChangeValue(numberText(s.alarmMaximum.value));
    m_alarmMinimumEnabled->Set3StateValue(s.alarmMinimum.set ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    m_alarmMaximumEnabled->Set3StateValue(s.alarmMaximum.set ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    m_baseUnits->setUnits(first.info()->fileUnits);
    m_displayUnits->setUnits(first.info()->displayUnits());
    // Starts with no selection and keeps it when the setting is MultiSelect, which matches no
    // entry. Channels that differ therefore show an empty choice.
    m_interpolation->SetSelection(wxNOT_FOUND);
    for (int i = 0; i < int(std::size(kItems)); ++i)
        if (kItems[i] == summary.interpolationSetting) m_interpolation->SetSelection(i);
    if (m_zeroOffset) {
        m_zeroOffset->Set3StateValue(summary.zeroOffsetState == 2   ? wxCHK_UNDETERMINED
                                     : summary.zeroOffsetState == 1 ? wxCHK_CHECKED
                                                                    : wxCHK_UNCHECKED);
        m_globalZeroOffset->SetValue(model.globalZeroOffset());
    }
    // The number boxes hold the first channel's values, which need not be true for the others.
    // Undetermined boxes stop apply() from spreading them and make updateEnabling() lock the
    // number boxes until the user decides.
    if (m_channels.size() > 1) {
        m_colour->Enable(false);
        m_globalColour->Enable(false);
        m_baseUnits->Enable(false);
        m_displayUnits->Enable(false);
        for (wxCheckBox* box : {m_decimalsAuto, m_minimumAuto, m_maximumAuto, m_alarmMinimumEnabled,
                                m_alarmMaximumEnabled})
            box->Set3StateValue(wxCHK_UNDETERMINED);
    }
    updateUnitsState();
    m_loading = false;
}

void ChannelPropertiesDialog::updateEnabling() {
    // An undetermined box disables its field: the Auto fields need an explicit unchecked state and
    // the alarm fields an explicit checked one.
    m_minimum->Enable(m_minimumAuto->Get3StateValue() == wxCHK_UNCHECKED);
    m_maximum->Enable(m_maximumAuto->Get3StateValue() == wxCHK_UNCHECKED);
    m_alarmMinimum->Enable(checked(m_alarmMinimumEnabled));
    m_alarmMaximum->Enable(checked(m_alarmMaximumEnabled));
    m_decimals->Enable(m_decimalsAuto->Get3StateValue() == wxCHK_UNCHECKED);
}

void ChannelPropertiesDialog::updateUnitsState() {
    if (!m_context || m_channels.empty()) return;
    // Called both during loading and from refresh(), so the previous flag is put back at the end.
    // Setting it to false would end the loading phase of loadInitialValues() too early.
    const bool wasLoading = m_loading;
    m_loading = true;
    const UnitID u = m_channels.front()->info()->fileUnits;
    // Unit and quantity are compared separately with the first channel. For a single channel both
    // stay true.
    bool sameUnit = true, sameQuantity = true;
    for (const LogChannelPtr& c : m_channels) {
        const UnitID units = c->info()->fileUnits;
        sameUnit = sameUnit && units.unit == u.unit;
        sameQuantity = sameQuantity && units.quantity == u.quantity;
    }
    // Display units need a common base unit. A quantity without a unit disables the selector,
    // while a unit with its quantity, or neither of the two, leaves it enabled as long as the
    // channels agree on the unit.
    const bool displayEnabled = sameUnit && !(!u.quantity.empty() && u.unit.empty());
    if (sameUnit && sameQuantity)
        m_baseUnits->setUnits(u);
    else if (m_channels.size() > 1)
        m_baseUnits->setUnits(UnitID());
    m_displayUnits->Enable(displayEnabled);
    if (displayEnabled) {
        UnitID d = m_channels.front()->info()->displayUnits();
        if (!namesUnit(d)) d = UnitID();
        // The loop starts at the second channel, so a single channel always agrees with itself.
        // When a channel differs the selector is blanked, and the flag records that this blank is
        // not a choice of the user.
        m_displayUnitsAgree = true;
        ChannelsModel& model = m_context->channelsModel();
        for (size_t i = 1; i < m_channels.size(); ++i) {
            const UnitID other = model.settings(m_channels[i]->name()).displayUnits;
            if (other.unit != d.unit || other.quantity != d.quantity) m_displayUnitsAgree = false;
        }
        m_displayUnits->setUnits(m_displayUnitsAgree ? d : UnitID());
        m_displayUnits->setQuantityFilter(u.quantity);
    } else {
        m_displayUnits->setUnits(UnitID());
        m_displayUnits->setQuantityFilter(String());
    }
    m_loading = wasLoading;
}

void ChannelPropertiesDialog::apply() {
    // After detaching there is no model to write to, and without channels front() would be
    // invalid.
    if (!m_context || m_channels.empty()) return;
    ChannelsModel& model = m_context->channelsModel();
    if (m_channels.size() == 1) {
        LogChannel& c = *m_channels.front();
        const String name = c.name();
        model.setColour(name, m_colour->colour());
        model.setUseGlobalColour(name, m_globalColour->GetValue());
        ChannelSettings& s = model.settings(name);
        // The bounds are copied so that the mode, and a value whose text cannot be read, carry
        // over. With Auto unchecked and the text 12.5, a stored bound that is unset with value 0
        // becomes set with value 12.5; with empty text it becomes set and keeps 0.
        BoundSetting minimum = s.viewMinimum, maximum = s.viewMaximum;
        minimum.set = !checked(m_minimumAuto);
        maximum.set = !checked(m_maximumAuto);
        // Text that is no number keeps the stored value.
        if (const double v = readNumber(m_minimum); !std::isnan(v)) minimum.value = v;
        if (const double v = readNumber(m_maximum); !std::isnan(v)) maximum.value = v;
        model.setViewRange(name, minimum, maximum);
        BoundSetting alarmMinimum = s.alarmMinimum, alarmMaximum = s.alarmMaximum;
        alarmMinimum.set = checked(m_alarmMinimumEnabled);
        alarmMaximum.set = checked(m_alarmMaximumEnabled);
        if (const double v = readNumber(m_alarmMinimum); !std::isnan(v)) alarmMinimum.value = v;
        if (const double v = readNumber(m_alarmMaximum); !std::isnan(v)) alarmMaximum.value = v;
        model.setAlarmLimits(name, alarmMinimum, alarmMaximum);
        // A blank selector is written only if it was not blanked because channels differ; a named
        // unit is written either way.
        if (m_displayUnits->IsEnabled() && (m_displayUnitsAgree || namesUnit(m_displayUnits->units())))
            model.setDisplayUnits(c, m_displayUnits->units());
        // The base units are written only when they really differ from the channel's, so editing a
        // colour or a limit does not set them again.
        if (m_baseUnits->IsEnabled() && !(m_baseUnits->units() == c.info()->fileUnits))
            model.setBaseUnits(c, m_baseUnits->units());
        model.setDecimalPlaces(name, checked(m_decimalsAuto) ? -1 : m_decimals->GetValue());
        return;
    }
    // For several channels each setting is written only if its box has been decided. With Auto
    // unchecked for the minimum and undetermined for the maximum, every channel gets the typed
    // minimum and keeps its own maximum.
    for (const LogChannelPtr& c : m_channels) {
        const String name = c->name();
        ChannelSettings& s = model.settings(name);
        BoundSetting minimum = s.viewMinimum, maximum = s.viewMaximum;
        bool range = false;
        if (determined(m_minimumAuto)) {
            minimum.set = !checked(m_minimumAuto);
            if (const double v = readNumber(m_minimum); !std::isnan(v)) minimum.value = v;
            range = true;
        }
        if (determined(m_maximumAuto)) {
            maximum.set = !checked(m_maximumAuto);
            if (const double v = readNumber(m_maximum); !std::isnan(v)) maximum.value = v;
            range = true;
        }
        // If neither bound was decided the range is not written at all. The alarm limits below
        // follow the same pattern.
        if (range) model.setViewRange(name, minimum, maximum);
        BoundSetting alarmMinimum = s.alarmMinimum, alarmMaximum = s.alarmMaximum;
        bool alarm = false;
        if (determined(m_alarmMinimumEnabled)) {
            alarmMinimum.set = checked(m_alarmMinimumEnabled);
            if (const double v = readNumber(m_alarmMinimum); !std::isnan(v)) alarmMinimum.value = v;
            alarm = true;
        }
        if (determined(m_alarmMaximumEnabled)) {
            alarmMaximum.set = checked(m_alarmMaximumEnabled);
            if (const double v = readNumber(m_alarmMaximum); !std::isnan(v)) alarmMaximum.value = v;
            alarm = true;
        }
        if (alarm) model.setAlarmLimits(name, alarmMinimum, alarmMaximum);
        if (determined(m_decimalsAuto)) model.setDecimalPlaces(name, checked(m_decimalsAuto) ? -1 : m_decimals->GetValue());
    }
}

void ChannelPropertiesDialog::onBoundEdited(bool maximumBound) {
    // Runs at every change of the text, so each keystroke that leaves a readable number reaches
    // the model.
    if (m_loading || !m_context) return;
    wxTextCtrl* edit = maximumBound ? m_maximum : m_minimum;
    const double value = readNumber(edit);
    if (!std::isnan(value)) {
        ChannelsModel& model = m_context->channelsModel();
        for (const LogChannelPtr& c : m_channels) {
            ChannelSettings& s = model.settings(c->name());
            BoundSetting minimum = s.viewMinimum, maximum = s.viewMaximum;
            // A reference picks the bound to change, while both copies go back together because
            // setViewRange() takes the pair.
            BoundSetting& bound = maximumBound ? maximum : minimum;
            // Mode 3 marks a typed bound; scaleViewRange() uses 2 for full scale and 0 for the
            // calculated range. The other bound keeps its mode.
            bound.mode = 3;
            bound.value = value;
            model.setViewRange(c->name(), minimum, maximum);
        }
    }
    // The loop set the mode and the value; apply() adds the set flag from the Auto box. It also
    // runs when the text is no number, and then the old value stays.
    apply();
}

void ChannelPropertiesDialog::onBoundAuto(bool maximumBound) {
    if (m_loading) return;
    updateEnabling();
    apply();
    wxCheckBox* box = maximumBound ? m_maximumAuto : m_minimumAuto;
    // Unchecking Auto turns the number on display into a fixed bound, so it is treated as if it
    // had just been typed. This gives it mode 3, which apply() alone would leave unchanged.
    if (box->Get3StateValue() == wxCHK_UNCHECKED) onBoundEdited(maximumBound);
}

void ChannelPropertiesDialog::scaleViewRange(bool fullScale) {
    if (!m_context || m_channels.empty()) return;
    // The boxes and numbers are changed together, and events in between would apply a mixture of
    // old and new bounds.
    m_loading = true;
    m_minimumAuto->Set3StateValue(wxCHK_UNCHECKED);
    m_maximumAuto->Set3StateValue(wxCHK_UNCHECKED);
    // Starting from plus and minus infinity lets the first channel set both ends. Ranges of 0 to
    // 100 and -20 to 50 combine to -20 to 100.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    ChannelsModel& model = m_context->channelsModel();
    for (const LogChannelPtr& c : m_channels) {
        const LogChannelInfo& info = *c->info();
        // The running value is the first argument on purpose: std::min and std::max return it when
        // the comparison fails, so a NaN limit of one channel does not spoil the result.
        low = std::min(low, fullScale ? info.rawMinimum() : info.rangeMinimum());
        high = std::max(high, fullScale ? info.rawMaximum() : info.rangeMaximum());
        ChannelSettings& s = model.settings(c->name());
        BoundSetting minimum = s.viewMinimum, maximum = s.viewMaximum;
        // Only the mode is changed here, since the combined range is known only after the loop.
        // apply() below then writes the same two numbers to every channel, both boxes being
        // unchecked.
        minimum.mode = maximum.mode = fullScale ? 2 : 0;
        model.setViewRange(c->name(), minimum, maximum);
    }
    m_minimum->ChangeValue(numberText(low));
    m_maximum->ChangeValue(numberText(high));
    m_loading = false;
    updateEnabling();
    apply();
}

void ChannelPropertiesDialog::autoScaleViewRange() {
    // Setting a box from code sends no event, so enabling and applying are called by hand. The
    // numbers stay in their boxes and return as fixed bounds if Auto is unchecked later.
    m_minimumAuto->Set3StateValue(wxCHK_CHECKED);
    m_maximumAuto->Set3StateValue(wxCHK_CHECKED);
    updateEnabling();
    apply();
}

void ChannelPropertiesDialog::refresh() {
    // The selection can become empty through dropGoneChannels(), and then there is nothing left to
    // show.
    if (m_channels.empty() || !m_context) {
        Close(true);
        return;
    }
    // Renews the labels and the unit selectors only. Number boxes, colour and check boxes keep
    // their content, so a change in the logs does not overwrite what the user is typing.
    showSummary(summarizeChannels(*m_context, m_channels));
    updateUnitsState();
}

void ChannelPropertiesDialog::dropGoneChannels() {
    if (!m_context) return;
    ChannelsModel& model = m_context->channelsModel();
    // A channel whose name no open log holds any more has gone with its log.
    std::erase_if(m_channels, [&](const LogChannelPtr& c) { return !model.findChannel(c->name()); });
    // Called even when no channel was dropped, because a change can also alter the rate, sample
    // count or maths state of those that remain. With none left it closes the dialog.
    refresh();
}

void ChannelPropertiesDialog::onClose(wxCloseEvent& event) {
    // Detaching comes first, so that the context sends no more events to a dialog that is about to
    // be destroyed.
    detachContext();
    Dialog::onClose(event);
}

bool ChannelPropertiesDialog::onEscape() {
    // Edits are already in the model, so Escape closes the window without undoing them.
    Close(true);
    return true;
}

void ChannelPropertiesDialog::accept() {
    // Must come before Close(): closing detaches the context, after which apply() returns without
    // writing.
    apply();
    Close(true);
}

}  // namespace yev
