/*
 * Shows one CAN telemetry channel: a selector for its messages, a grid for the chosen message's
 * slots, a property list for channel and message values, and a warning line for conflicts.
 * Choosing a message runs through selectMessage, which reloads the slot grid, rebuilds the
 * properties and checks the warnings again; a change in values goes through onChange, which only
 * refreshes what is already there. The toolbar actions call the owning view, while the page's own
 * import, export and info methods work on its channel. The current message is looked up from the
 * selector each time, so no method keeps a pointer to it.
 */
#include "app/gui/intlog/CanTelemetrySetupPage.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSupport.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/intlog/CanTelemetrySetupView.h"
#include "app/gui/intlog/TelemetryWindowSeams.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace {

const char* const kBitRateHelp =
    "Bit rate for the current channel.\nCAN Bit Rate is hexadecimal encoded (at present)\nBit 15-14: "
    "Synchronization jump width in Tsegs, typically %11\nBit 13-8: Baud rate clock divide ,%000001 for "
    "500kb/S\nBit 7: Samples %0 one, %1 three\nBit 6-4: Sample point in Tsegs\nBit 3-0: Tsegs per bit "
    "time\nBitrate = (((Bit 13-8) +1) + ((Bit 3-0) +1) )+1 +/- 125nS\nTypical setting $C149 For more detail See "
    "CANBTR0-1 in Freescale document MSCAN block guide V02.14";

using TextAccessor = vorn::PropertyAccessor<std::function<String()>, std::function<void(const String&)>>;

// An ECU object's text: read through the object, written through the
// calibration only when it differs. An option picks from its texts.
struct OptionPolicy : vorn::StringPropertyPolicy {
    // Pairs of shown text and enumeration index. While the list is empty the editor is a plain
    // text field, otherwise a drop-down.
    std::vector<std::pair<String, int64_t>> choices;

    void describeEditor(vorn::PropertyEditorRequest& request) const {
        request.kind = choices.empty() ? vorn::PropertyEditorKind::Text : vorn::PropertyEditorKind::EnumCombo;
        request.choices = choices;
    }
};

// The choices are read once, when the property is built. An option whose texts are "Off" and "On"
// gets the pairs ("Off", 0) and ("On", 1); an object that is no option, or has no enumeration,
// keeps an empty list.
OptionPolicy policyFor(vorncom::MetaObject& object) {
    OptionPolicy policy;
    if (object.asOption())
        if (const vorncom::Enumeration* texts = object.enumeration())
            for (int i = 0; i < texts->count(); ++i) policy.choices.emplace_back(texts->textAt(i), i);
    return policy;
}

// The object must not be null, because policyFor dereferences it at once. The property may outlive
// the object, so both accessors go through a guarded pointer: reading after the object has gone
// throws ObjectExpiredException, while writing then does nothing. Writes to a read-only object are
// dropped as well.
vorn::RCPtr<vorn::Property> objectProperty(vorncom::MetaObject* object, const char* name, const char* label,
                                           const String& help) {
    vorn::GuardedPtr<vorncom::MetaObject> guard(object);
    TextAccessor accessor{[guard]() -> String {
                              vorncom::MetaObject* o = guard.get();
                              if (!o) throw vorn::ObjectExpiredException();
                              return o->getText(vorncom::SiteIndex::empty());
                          },
                          [guard](const String& text) {
                              if (vorncom::MetaObject* o = guard.get())
                                  if (!o->isReadOnly()) qvcore::setTextIfChanged(*o, vorncom::SiteIndex::empty(), text);
                          }};
    return vorn::RCPtr<vorn::Property>(new vorn::Property2<TextAccessor, OptionPolicy>(
        vorn::makePropertyDescription(String(name), tr(label), help), policyFor(*object), std::move(accessor)));
}

// An undefined value counts as 0.0, so callers can do arithmetic on the result without checking.
double realOf(vorncom::MetaObject* object) {
    const vorncom::Var v = object->getReal();
    return v.isUndefined() ? 0.0 : v.toDouble();
}

// Null when the application's settings object is of another type, so every caller tests the result
// before using it.
UserSettings* userSettings() { return dynamic_cast<UserSettings*>(gw::appSettingsObject()); }

void saveSettings(UserSettings& settings) {
    try {
        settings.save();
    } catch (const std::exception&) {
        // The folder is a convenience; the command goes on.
    }
}

// Returns false when the dialog is cancelled or yields no path, and then leaves path and
// chosenFolder untouched. Only the first chosen path is used.
bool chooseFile(wxWindow* parent, const String& title, const String& folder, const String& filter, long style,
                String& path, String& chosenFolder) {
    gw::FileDialog dialog(parent, title, folder, String(), filter, style, wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return false;
    path = choice.paths.front();
    chosenFolder = choice.directory;
    return true;
}

}  // namespace

CanTelemetrySetupPage::CanTelemetrySetupPage(wxWindow* parent, CanTelemetrySetupView* view,
                                             std::shared_ptr<CanTeleChannel> channel, vorncom::Ecu* ecu)
    : gw::Panel(parent, wxString("CanTelemetrySetupPage"), wxTAB_TRAVERSAL),
      m_viewGuard(view),
      m_view(view),
      m_channel(std::move(channel)) {
    // Sets up one toolbar action and ties it to a view method. The command looks the view up
    // through the guard when it is triggered, so an action fired after the view has gone does
    // nothing.
    auto make = [this](gw::Action& action, const char* icon, const char* label, const char* help,
                       void (CanTelemetrySetupView::*command)()) {
        action.set(this, tr(label), tr(help), gw::findThemedPng(String(icon)));
        action.triggered.connect(
            [this, command](bool, gw::ActionEventArgs&) {
                if (CanTelemetrySetupView* v = m_viewGuard.get()) (v->*command)();
            },
            this);
    };
    make(importAction, "folder-open.png", "Import CAN Channel...", "Import CAN Telemetry Setup.",
         &CanTelemetrySetupView::importSetup);
    make(exportAction, "save.png", "Export CAN Channel...", "Export CAN Telemetry Setup.",
         &CanTelemetrySetupView::exportSetup);
    make(dbcAction, "database-save.png", "Export DBC...", "Export CAN Signal Database (DBC).",
         &CanTelemetrySetupView::exportDbc);
    make(radioAction, "beacon.png", "Export Radio Telemetry...",
         "Export Radio Telemetry (ECU defintition + Aspect file)...", &CanTelemetrySetupView::exportRadioTelemetry);
    make(infoAction, "info.png", "Show Info", "Display CAN setup information.", &CanTelemetrySetupView::showInfo);

    m_toolbar = new gw::AuiToolBar(this, wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_NO_AUTORESIZE);
    m_toolbar->SetArtProvider(new gw::AuiToolbarArt);
    gw::ActionHandler::instance().registerAuiToolBar(m_toolbar, this);
    importAction.addTo(*m_toolbar);
    exportAction.addTo(*m_toolbar);
    dbcAction.addTo(*m_toolbar);
    radioAction.addTo(*m_toolbar);
    m_toolbar->AddSeparator();
    infoAction.addTo(*m_toolbar);
    // The tool bar lays out its tools here, so it has to come after the last one is added.
    m_toolbar->Realize();

    auto* label = new gw::Label(this, wxString(tr("Message")));
    m_selector = new gw::ComboBox(this, wxCB_READONLY);
    m_grid = makeStreamGrid(this);
    m_panel = new gw::PropertyGridPanel(this, wxBORDER_NONE);
    m_warning = new gw::IconLabel(this, gw::findThemedPng(String("warning.png")), String(" "));
    m_warning->Hide();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_toolbar, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_warning, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    sizer->Add(top, 0, wxEXPAND);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(m_selector, 0, wxEXPAND | wxALL, 5);
    left->Add(grid, 0, wxEXPAND);
    left->Add(m_grid->window(), 1, wxEXPAND | wxALL, 5);
    body->Add(left, 1, wxEXPAND);
    body->Add(m_panel, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);
    sizer->Add(body, 1, wxEXPAND);
    SetSizer(sizer);

    {
        // The grid first learns the ECU with no message chosen; fillMessages below then puts the
        // first message into it.
        wxBusyCursor busy;
        m_grid->setMessage(ecu, nullptr);
    }
    // The grid only borrows the model, which is a member of this page; the destructor has to
    // detach it again.
    m_panel->grid()->setModel(&m_properties);
    m_selector->indexChanged.connect([this](int index) { selectMessage(index); }, this);
    fillMessages();
    updateWarning();
}

// The child windows are destroyed by the base class, after this class's members have gone. The
// tool bar must leave the action handler and the grid must let go of m_properties while both sides
// still exist.
CanTelemetrySetupPage::~CanTelemetrySetupPage() {
    gw::ActionHandler::instance().unregisterAuiToolBar(m_toolbar);
    m_panel->grid()->setModel(nullptr);
}

// Null without a channel, without a selection (index -1) or when the index is past the end of the
// message list. The selector shows numbers from 1, so the entry "3" is messages()[2]. The pointer
// is borrowed from the channel.
CANTeleMsg* CanTelemetrySetupPage::currentMessage() const {
    const int index = m_selector->currentIndex();
    if (!m_channel || index < 0 || std::size_t(index) >= m_channel->messages().size()) return nullptr;
    return m_channel->messages()[std::size_t(index)].get();
}

// Rebuilds the numbers from the channel and selects the first, or -1 when there are no messages.
// selectMessage is called directly so that the grid and the properties are also brought up to date
// for the empty case.
void CanTelemetrySetupPage::fillMessages() {
    m_selector->Clear();
    if (m_channel)
        for (std::size_t i = 0; i < m_channel->messages().size(); ++i) m_selector->Append(String(std::to_wstring(i + 1)));
    m_selector->SetSelection(m_selector->GetCount() > 0 ? 0 : -1);
    selectMessage(m_selector->currentIndex());
}

// The index passed in is ignored: currentMessage reads the selector itself, which must therefore
// already hold the new selection. The view is used unguarded here and has to be alive.
void CanTelemetrySetupPage::selectMessage(int) {
    m_grid->setMessage(m_view->ecu(), currentMessage());
    refreshProperties();
    updateWarning();
}

// Rebuilds the property list from nothing, since a different message brings different objects. The
// open editor is closed first because the property it edits is about to be removed.
void CanTelemetrySetupPage::refreshProperties() {
    m_panel->grid()->closeEditor(true);
    m_properties.clear();
    if (m_channel) {
        auto* channel = m_properties.addCategory(
            vorn::RCPtr<vorn::Property>(new vorn::PropertyCategory(String("channel"), tr("Channel"))));
        auto add = [this](vorn::Property* category, vorncom::MetaObject* object, const char* name, const char* label,
                          const String& help) {
            // Objects the channel or message doesn't have are left out of the list, which also
            // keeps null away from objectProperty.
            if (object) m_properties.addProperty(objectProperty(object, name, label, help), category);
        };
        add(channel, m_channel->speedObject(), "speed", "Speed", tr("Speed for the current channel."));
        add(channel, m_channel->bitRateObject(), "bit_rate", "Bit Rate", tr(kBitRateHelp));
        add(channel, m_channel->rateObject(), "rate", "Rate", tr("Update interval for CAN message transmission."));
        add(channel, m_channel->enableObject(), "enable", "Enable", tr("Enables / Disables the current channel."));

        if (CANTeleMsg* message = currentMessage()) {
            auto* category = m_properties.addCategory(
                vorn::RCPtr<vorn::Property>(new vorn::PropertyCategory(String("message"), tr("Message"))));
            using IdAccessor = vorn::PropertyAccessorMfn<CanTelemetrySetupPage, String>;
            // The CAN ID is bound to the page's own methods instead of to an ECU object, because
            // its text depends on the view's hexadecimal or decimal setting. The accessor holds
            // the page through a guarded pointer.
            m_properties.addProperty(
                vorn::RCPtr<vorn::Property>(new vorn::Property2<IdAccessor, vorn::StringPropertyPolicy>(
                    vorn::makePropertyDescription(String("can_id"), tr("CAN ID"),
                                                  tr("CAN Identifier for the currently selected message.")),
                    vorn::StringPropertyPolicy{},
                    IdAccessor{vorn::GuardedPtr<CanTelemetrySetupPage>(this), &CanTelemetrySetupPage::canIdText,
                               &CanTelemetrySetupPage::setCanIdText})),
                category);
            if (message->byteCountObject()) {
                add(category, message->byteCountObject(), "byte_count", "Byte Count",
                    tr("Number of bytes emitted in the CAN message.  0 is valid."));
                using AutoAccessor = vorn::PropertyAccessorMfn<CanTelemetrySetupView, bool>;
                // This switch belongs to the view, not to the message, so setting it here affects
                // whatever else reads the view's autoByteCount. It is offered only for messages
                // that have a byte count object.
                m_properties.addProperty(
                    vorn::RCPtr<vorn::Property>(new vorn::Property2<AutoAccessor, vorn::BoolPropertyPolicy>(
                        vorn::makePropertyDescription(String("auto_byte_count"), tr("Auto Byte Count"),
                                                      tr("If set, the byte count is automatically updated.")),
                        vorn::BoolPropertyPolicy{},
                        AutoAccessor{m_viewGuard, &CanTelemetrySetupView::autoByteCount,
                                     &CanTelemetrySetupView::setAutoByteCount})),
                    category);
            }
            add(category, message->rateObject(), "rate", "Rate", tr("Message rate."));
            add(category, message->disableObject(), "disable", "Disable", tr("Disables the message."));
            add(category, message->extendedObject(), "extended", "Extended", String());
        }
    }
    // Told once after the whole list is rebuilt. The expansion of the categories is restored last,
    // as it can only apply to rows the grid already knows.
    m_properties.notifyReset();
    m_panel->restoreExpansion();
}

// With automatic byte count on, the current message's count is updated before the properties are
// announced as changed, so the list shows the new count. Other messages are not touched. The set
// of properties stays as it is; refreshProperties is the one that rebuilds it.
void CanTelemetrySetupPage::refresh() {
    CANTeleMsg* message = currentMessage();
    if (m_view->autoByteCount() && message) message->updateAutoByteCount();
    m_properties.notifyAllChanged();
}

void CanTelemetrySetupPage::onChange() {
    wxWindow* editor = m_panel->grid()->editor();
    if (editor) {
        wxWindow* focus = wxWindow::FindFocus();
        // An editor that has the focus, itself or through a child window, stays open so that a
        // change elsewhere doesn't interrupt typing. One without the focus is closed before its
        // value is refreshed.
        if (focus != editor && !editor->IsDescendant(focus)) m_panel->grid()->closeEditor(false);
    }
    refresh();
    updateWarning();
}

// The base serves both for showing and for parsing identifiers, so the two agree. Digits "100"
// stand for 256 in base 16 and for 100 in base 10.
int CanTelemetrySetupPage::idBase() const { return m_view->hexIds() ? 16 : 10; }

String CanTelemetrySetupPage::canIdText() const {
    CANTeleMsg* message = currentMessage();
    if (!message || !message->hasIdentifier()) return String();
    return canTeleIdText(message->identifier(), message->isExtended(), idBase());
}

// Text that doesn't parse as an identifier in the current base leaves the old identifier in place,
// without a message. A message without an identifier takes no input and shows an empty text.
void CanTelemetrySetupPage::setCanIdText(String text) {
    CANTeleMsg* message = currentMessage();
    if (!message || !message->hasIdentifier()) return;
    if (const std::optional<uint32_t> value = parseCanTeleId(text, idBase())) message->setIdentifier(*value);
}

// Finds at most one warning, in falling order of importance: two enabled messages with the same
// identifier, then enabled messages that mix extended and standard identifiers, then a current
// message that is not enabled. Each later check runs only while the text is still empty. Without a
// channel the text stays empty and the warning is hidden.
void CanTelemetrySetupPage::updateWarning() {
    String text;
    if (m_channel) {
        const auto& messages = m_channel->messages();
        // Also tests for a null entry, so the comparisons below must call it for both messages
        // before they dereference them.
        auto enabled = [&](std::size_t i) { return messages[i] && messages[i]->isEnabled(); };
        auto number = [](std::size_t i) { return String(std::to_wstring(i + 1)); };
        // The first match ends both loops, so the lowest message number comes first. If messages 1
        // and 3 are enabled and share an identifier, i = 0 and j = 2 give "Message 1 uses the same
        // CAN ID as Message 3."
        for (std::size_t i = 0; i < messages.size() && text.isEmpty(); ++i)
            for (std::size_t j = 0; j < messages.size() && text.isEmpty(); ++j)
                if (i != j && enabled(i) && enabled(j) && messages[i]->identifier() == messages[j]->identifier())
                    text = tr("Message %0 uses the same CAN ID as Message %1.").arg(number(i)).arg(number(j));
        for (std::size_t i = 0; i < messages.size() && text.isEmpty(); ++i)
            for (std::size_t j = 0; j < messages.size() && text.isEmpty(); ++j)
                if (i != j && enabled(i) && enabled(j) && messages[i]->isExtended() != messages[j]->isExtended()) {
                    // The pair is put in order for the text, which names the extended message
                    // first. With message 1 standard and message 2 extended, i = 0 and j = 1 give
                    // extended = 1 and standard = 0, so the text starts with "Message 2".
                    const std::size_t extended = messages[i]->isExtended() ? i : j;
                    const std::size_t standard = extended == i ? j : i;
                    text = tr("Message %0 has an extended CAN ID, Message %1 does not.")
                               .arg(number(extended))
                               .arg(number(standard));
                }
        if (text.isEmpty())
            if (CANTeleMsg* current = currentMessage(); current && !current->isEnabled())
                text = tr("Current message is not enabled.");
    }
    // An unchanged text skips the new layout, as this runs on every change of values. It also fits
    // the first call: the stored text starts empty and the constructor has already hidden the
    // label.
    if (text == m_warningText) return;
    m_warningText = text;
    m_warning->label()->SetLabel(text.isEmpty() ? wxString(" ") : wxString(text));
    m_warning->Show(!text.isEmpty());
    Layout();
}

String CanTelemetrySetupPage::warningText() const { return m_warningText; }

// Runs a file command and shows a vorn::Exception as an error box with its message and detail.
// Exceptions of other types pass through to the caller.
template <class F>
void CanTelemetrySetupPage::guarded(F&& command) {
    try {
        command();
    } catch (const vorn::Exception& e) {
        vorn::appErrorBox(e.message(), e.detail(), {gw::TaskDialogButton{}});
    }
}

template <class F>
void CanTelemetrySetupPage::withAutoByteCountOff(F&& write) {
    const bool before = m_view->autoByteCount();
    m_view->setAutoByteCount(false);
    try {
        write();
    } catch (...) {
        if (CanTelemetrySetupView* v = m_viewGuard.get()) v->setAutoByteCount(before);
        throw;
    }
}

// Picks the folder a .cts dialog starts in. The documents folder is tried only when no folder is
// remembered. A remembered folder that no longer exists goes straight to the application folder
// named by lastResort, as the second test sees a text that isn't empty and the third finds no such
// directory.
String CanTelemetrySetupPage::setupFolder(const char* lastResort) const {
    String folder;
    if (UserSettings* settings = userSettings()) folder = settings->lastCts;
    if (folder.isEmpty()) folder = vorn::appDocumentsFolder(false);
    if (folder.isEmpty() || !vorn::directoryExists(folder)) folder = vorn::appFolderPath(String(lastResort), true);
    return folder;
}

void CanTelemetrySetupPage::importSetup() {
    if (!m_channel) return;
    String path, folder;
    if (!chooseFile(this, tr("Import CAN Telemetry Setup"), setupFolder("telemetry setups"),
                    tr("Can Telemetry Setup Files (*.cts)|*.cts"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, path, folder))
        return;
    // The folder is remembered before the file is read, so the next dialog starts there even if
    // the import fails.
    if (UserSettings* settings = userSettings()) {
        settings->lastCts = folder;
        saveSettings(*settings);
    }
    guarded([&] {
        std::vector<String> missing;
        m_channel->importSetup(path, missing);
        // The page is brought up to date before the message box opens, so the imported values are
        // already in place behind it. Channels that were not found don't stop the import; their
        // names are collected and listed, one per line.
        refresh();
        updateWarning();
        if (!missing.empty()) {
            String names;
            for (const String& name : missing) names += name + "\n";
            vorn::appMessageBox(tr("The following channels could not be found when loading the setup:") + "\n\n" +
                                    names,
                                wxOK, this);
        }
    });
}

void CanTelemetrySetupPage::exportSetup() {
    if (!m_channel) return;
    String path, folder;
    if (!chooseFile(this, tr("Export CAN Telemetry Setup"), setupFolder("Telemetry Setups"),
                    tr("Can Telemetry Setup Files (*.cts)|*.cts"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path, folder))
        return;
    if (UserSettings* settings = userSettings()) {
        settings->lastCts = folder;
        saveSettings(*settings);
    }
    guarded([&] { withAutoByteCountOff([&] { m_channel->exportSetup(path); }); });
}

void CanTelemetrySetupPage::exportDbc() {
    if (!m_channel) return;
    String initial;
    if (UserSettings* settings = userSettings()) {
        // The DBC folder is remembered apart from the .cts folder, which stands in until a first
        // DBC export. Unlike setupFolder, this doesn't try the documents folder.
        initial = settings->lastDbc.isEmpty() ? settings->lastCts : settings->lastDbc;
    }
    if (initial.isEmpty() || !vorn::directoryExists(initial)) initial = vorn::appFolderPath(String("Telemetry setups"), true);
    String path, folder;
    if (!chooseFile(this, tr("Export DBC"), initial, tr("DBC Signal Database Files (*.dbc)|*.dbc"),
                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path, folder))
        return;
    if (UserSettings* settings = userSettings()) {
        settings->lastDbc = folder;
        saveSettings(*settings);
    }
    guarded([&] { withAutoByteCountOff([&] { m_channel->exportDbc(path); }); });
}

// The window is shown with a placeholder text first and gets the report once it is built.
void CanTelemetrySetupPage::showInfo() {
    HtmlWindow* window = makeHtmlWindow(
        this, tr("CAN Telemetry Info - %1").arg(String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString())));
    window->show();
    window->setHtml(tr("<html><body>Building telemetry info...</body></html>"));
    wxBusyCursor busy;
    window->setHtml(buildInfoHtml());
}

// Collects the channel's notes and one entry per message, then renders them in one go. Only reads
// from the channel and the view; without a channel the result is the rendering of an empty report.
String CanTelemetrySetupPage::buildInfoHtml() {
    TeleInfo info;
    if (!m_channel) return renderTeleInfoHtml(info);
    wxBusyCursor busy;
    info.header = tr("Telemetry information for CAN channel %1").arg(String(std::to_wstring(m_channel->number())));
    // The page doesn't store its own position, so it searches the view for itself to get the index
    // that channelName needs.
    for (int i = 0, n = m_view->pageCount(); i < n; ++i)
        if (m_view->page(i) == this) {
            const String name = m_view->channelName(i);
            if (!name.isEmpty()) info.header += ": " + name;
        }
    if (vorncom::MetaObject* speed = m_channel->speedObject())
        info.notes += tr("CAN Speed: %1<br />").arg(speed->getText(vorncom::SiteIndex::empty()));
    if (vorncom::MetaObject* bitRate = m_channel->bitRateObject()) {
        // The register value arrives as a double. Its fraction is cut off, and the cast goes
        // through a signed integer because turning a negative double straight into an unsigned
        // type is undefined. The mask keeps the low 32 bits: 49481.0 becomes 0xC149, and -1.0
        // becomes 0xFFFFFFFF.
        const double value = std::trunc(realOf(bitRate));
        info.notes += qvcore::formatHexArgument(tr("CAN Bit Rate: 0x%2<br />"),
                                                uint64_t(int64_t(value)) & 0xFFFFFFFFull, 4)
                          .str();
    }
    info.notes += tr("All CAN codes are displayed as 16 or 32 bit values.<br />");
    info.notes += tr("A '*' indicates that the value transmitted is the most significant byte of a 2 byte value.");

    const auto& messages = m_channel->messages();
    // Sized up front so that entry i always belongs to message i + 1. A null message is skipped
    // and leaves its entry at the defaults, without shifting the numbers after it.
    info.messages.resize(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        CANTeleMsg* message = messages[i].get();
        if (!message) continue;
        TeleInfoMessage& entry = info.messages[i];
        const uint32_t id = message->identifier();
        entry.text = tr("CAN message %0").arg(String(std::to_wstring(i + 1))) +
                     tr("<br />CAN ID: %0 (%1) - %2")
                         .arg(canTeleIdText(id, message->isExtended(), 16))
                         .arg(canTeleIdText(id, message->isExtended(), 10))
                         .arg(String(message->isExtended() ? "extended" : "standard"));
        // Stops at the byte count or the slot count, whichever is smaller, so a count larger than
        // the slots can't index past them. A byte count of 0 gives a message without rows.
        for (int j = 0; j < message->byteCount() && j < message->slotCount(); ++j) {
            const int width = message->slotWidth(j);
            // A placed channel wins over a fixed value. A raw value of 0 can't be told from an
            // unused slot here, so it is listed as an empty row.
            if (vorncom::MetaObject* placed = message->channelAt(j))
                entry.rows.push_back(m_channel->channelRow(*placed, width, j));
            else if (const uint64_t raw = message->commCodeValue(j))
                entry.rows.push_back(m_channel->fixedValueRow(raw, width, j));
            else
                entry.rows.push_back(m_channel->emptyRow(j));
        }
    }
    return renderTeleInfoHtml(info);
}
