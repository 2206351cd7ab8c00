/*
 * Moves a user-defined wizard between memory and XML and opens its run and edit windows. The
 * properties and steps pass through one routine for both directions, while the window layout is
 * kept as a memento whose content only a layout host interprets. A host can fill that memento with
 * captureLayout, read it back with restoreLayout, or write its live layout straight into a saved
 * file. Windows come from a maker function, which has to be installed before run or edit can open
 * one.
 */
#include "app/gui/wizards/model/UserWizard.h"

#include "app/base/scripting/ScriptTrust.h"
#include "app/gui/workspace/AppView.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/services/system/Uuid.h"

#include <wx/filename.h>

#include <utility>

namespace vorn {

namespace {

// Being a local static, the maker is constructed on first use, so it can be installed or asked for
// at any point of program start. Until one is installed it is an empty function, which showDialog
// tests for.
UserWizardWindowMaker& windowMaker() {
    static UserWizardWindowMaker maker;
    return maker;
}

String utf8Text(const std::string& text);

// A narrow UTF-8 member in a named attribute.
void archiveUtf8Attribute(Archive& archive, const wchar_t* name, std::string& value) {
    // The text starts from the member's present value, which is what saving writes. On loading,
    // the member changes only when the attribute call returns true.
    String text = utf8Text(value);
    if (archiveStringAttribute(archive, name, text) && archive.isLoading()) value = std::string(text.utf8_str());
}

String utf8Text(const std::string& text) { return String(wxString::FromUTF8(text.c_str())); }

// A value that reports a failed conversion counts as empty text.
String textOf(const Variant& value) {
    bool ok = false;
    String text = value.toString(&ok);
    return ok ? text : String();
}

// A text column over a narrow ID member: typed text becomes a script ID.
template <class Member>
void bindScriptId(FieldTraitsColumn<UserWizardStep>& column, Member member) {
    // The lambdas outlive this call, so they capture the member pointer by value.
    column.displayTextFunction = [member](const UserWizardStep& step) {
        return utf8Text(step.*member);
    };
    column.roleData[ValueRole] = [member](const UserWizardStep& step) {
        return Variant(utf8Text(step.*member));
    };
    // The stored ID can differ from what was typed. The ID, previous and next columns all use this
    // conversion, so links are stored in the same form as the IDs they refer to.
    column.roleSetters[ValueRole] = [member](UserWizardStep& step, const Variant& value) {
        step.*member = AppView::makeScriptIdentifier(textOf(value));
        return true;
    };
}

}  // namespace

void setUserWizardWindowMaker(UserWizardWindowMaker maker) { windowMaker() = std::move(maker); }

// ---- steps ----

UserWizardStep::UserWizardStep() : uuid(Uuid(Uuid::Create).toStdString()) {}

// The constructor has already given the step a fresh uuid, which loading replaces when the archive
// supplies one. The links in prev and next refer to script IDs, not to uuids.
void UserWizardStep::serialize(Archive& archive) {
    archiveUtf8Attribute(archive, L"uuid", uuid);
    archiveStringAttribute(archive, L"title", title);
    archiveUtf8Attribute(archive, L"script_id", scriptId);
    archiveUtf8Attribute(archive, L"prev", prev);
    archiveUtf8Attribute(archive, L"next", next);
    archiveBoolAttribute(archive, L"show_in_list", showInList);
}

UserWizardStepModelTraits::UserWizardStepModelTraits() {
    auto& title = addColumn(tr("Title"));
    title.displayTextFunction = [](const UserWizardStep& step) { return step.title; };
    title.bindValue(&UserWizardStep::title);
    bindScriptId(addColumn(tr("ID")), &UserWizardStep::scriptId);
    bindScriptId(addColumn(tr("Previous"),
                           tr("ID of the previous step. Leave empty for the first step or when setting step "
                              "linkages via scripting")),
                 &UserWizardStep::prev);
    bindScriptId(addColumn(tr("Next"), tr("ID of the next step. Leave empty for the last step or when setting step "
                                          "linkages via scripting")),
                 &UserWizardStep::next);
    auto& shown = addColumn(tr("Show in list"));
    shown.displayTextFunction = [](const UserWizardStep& step) { return step.showInList ? tr("Yes") : tr("No"); };
    shown.bindValue(&UserWizardStep::showInList);
}

// Copies only the rows; the base is default-constructed, so nothing else of the other model is
// carried over.
UserWizardStepModel::UserWizardStepModel(const UserWizardStepModel& other)
    : DequeModel<UserWizardStep, UserWizardStepModelTraits>() {
    items = other.items;
}

// Clearing first would empty the source in a self-assignment, hence the early return. The rows are
// then assigned directly, so views must be told explicitly: three steps are announced as rows 0 to
// 2. An empty source returns before that, since its range would be 0 to -1.
UserWizardStepModel& UserWizardStepModel::operator=(const UserWizardStepModel& other) {
    if (this == &other) return *this;
    clear();
    if (other.items.empty()) return *this;
    items = other.items;
    rowsInserted(rootIndex(), 0, count() - 1);
    notifyAllChanged();
    return *this;
}

void UserWizardStepModel::serialize(Archive& archive) {
    if (!archive.isLoading()) {
        if (!items.empty()) {
            unsigned int length = static_cast<unsigned int>(items.size());
            archiveUnsignedAttribute(archive, L"length", length);
        }
        for (UserWizardStep& step : items) {
            ArchiveElement element(archive, L"item");
            step.serialize(archive);
        }
        return;
    }
    // The count is read but the items present decide.
    unsigned int length = 0;
    archiveUnsignedAttribute(archive, L"length", length);
    clear();
    ArchiveElementIterator it(archive, String(L"item"));
    while (it.next()) {
        // A new step per item keeps values of the previous item from showing through where an
        // attribute is absent.
        UserWizardStep step;
        step.serialize(archive);
        append(step);
    }
}

// ---- wizard ----

UserWizard::UserWizard() : icon(gui::wx::findThemedPng("windows.png")) {}

// Shared by serialize and serializeWithLayout, so a property added here reaches both. The quoted
// names are the file format: renaming one cuts off the values in existing files.
void UserWizard::serializeProperties(Archive& archive) {
    archiveStringAttribute(archive, L"title", title);
    archiveUtf8Attribute(archive, L"script_id", scriptId);
    archiveBoolAttribute(archive, L"save_geometry", saveGeometry);
    Archive::serializeChildObject(archive, L"icon", icon);
    Archive::serializeNamed(archive, L"description", description);
    archiveBoolAttribute(archive, L"show_in_menu", showInMenu);
    archiveBoolAttribute(archive, L"show_steps_sidebar", showStepsSidebar);
    archiveBoolAttribute(archive, L"allow_step_select", allowStepSelect);
    archiveBoolAttribute(archive, L"show_button_strip", showButtonStrip);
    archiveBoolAttribute(archive, L"show_back_button", showBackButton);
    archiveBoolAttribute(archive, L"show_next_button", showNextButton);
    archiveBoolAttribute(archive, L"show_finish_button", showFinishButton);
    archiveBoolAttribute(archive, L"show_cancel_button", showCancelButton);
    archiveBoolAttribute(archive, L"show_help_button", showHelpButton);
    archiveBoolAttribute(archive, L"show_custom_button", showCustomButton);
    archiveStringAttribute(archive, L"finish_text", finishText);
    archiveStringAttribute(archive, L"custom_button_text", customButtonText);
    archiveStringAttribute(archive, L"custom_button_action", customButtonAction);
    archiveBoolAttribute(archive, L"show_on_zol_sidebar", showOnZolSidebar);
    Archive::serializeChildObject(archive, L"steps", steps);
    archiveStringAttribute(archive, L"help_url", helpUrl);
    Archive::serializeNamed(archive, L"help_html", helpHtml);
}

void UserWizard::serialize(Archive& archive) {
    // A file without a layout returns early below, so the old layout has to be dropped here or it
    // would survive the load.
    if (archive.isLoading()) {
        steps.clear();
        layout = RCPtr<ArchiveMemento>();
    }
    serializeProperties(archive);
    ArchiveElement element(archive, L"layout");
    if (!element) return;
    if (archive.isLoading())
        layout = archive.createMemento();
    else if (layout)
        layout->clone()->replayInto(archive);
}

// The layout passes directly between the archive and the host; the layout member is neither used
// nor updated.
void UserWizard::serializeWithLayout(Archive& archive, UserWizardLayoutHost& host) {
    if (archive.isLoading()) steps.clear();
    serializeProperties(archive);
    ArchiveElement element(archive, L"layout");
    if (element) host.serializeLayout(archive);
}

// Without a "wizard" root the object stays as it was. The path is recorded only after reading has
// finished, and scriptsMayRun decides by it from then on.
void UserWizard::loadFile(const String& path) {
    ArchiveXmlDoc archive(path, Archive::Load);
    ArchiveElement root(archive, L"wizard");
    if (!root) return;
    serialize(archive);
    importedFrom = path;
}

// Everything is written to a temporary file first, so an exception during serialization leaves the
// file at path untouched.
void UserWizard::saveFile(const String& path, UserWizardLayoutHost* host) {
    const String temporary = wxFileName::CreateTempFileName(String(L"wizard"));
    if (temporary.empty()) throw Exception(tr("Failed to overwrite %0").arg(path));
    // Deletes the temporary file on every way out, exceptions included. It holds a reference, so
    // the path string must be declared before it.
    struct Remove {
        const String& path;
        ~Remove() { wxRemoveFile(path); }
    } remove{temporary};
    {
        // The inner block ends the lifetime of the root element and the archive before the file is
        // copied.
        ArchiveXmlDoc archive(temporary, Archive::Save);
        ArchiveElement root(archive, L"wizard");
        if (host)
            serializeWithLayout(archive, *host);
        else
            serialize(archive);
    }
    if (!copyFile(temporary, path, true)) throw Exception(tr("Failed to overwrite %0").arg(path));
}

// The host writes into an in-memory document that is then read from its start. The block closes
// the "layout" element before reading begins. The reader is kept only once it has entered that
// element, so restoreLayout can hand the host the content directly; otherwise the earlier layout
// stays.
void UserWizard::captureLayout(UserWizardLayoutHost& host) {
    ArchiveXmlDoc memory(Archive::Save);
    {
        ArchiveElement element(memory, L"layout");
        host.serializeLayout(memory);
    }
    RCPtr<ArchiveMemento> reader = memory.readerAtStart();
    if (reader->openChild(L"layout")) layout = reader;
}

void UserWizard::restoreLayout(UserWizardLayoutHost& host) {
    if (!layout) return;
    // Reading happens on a clone, so the held layout can be restored again.
    RCPtr<ArchiveMemento> reader = layout->clone();
    host.serializeLayout(*reader);
}

// Looks for "script" inside "wizard_layout" in the held layout. If there is no layout or either
// part is not found, out keeps the value the caller gave it.
void UserWizard::readScript(String& out) const {
    if (!layout) return;
    RCPtr<ArchiveMemento> reader = layout->clone();
    ArchiveElement wizardLayout(*reader, L"wizard_layout");
    if (!wizardLayout) return;
    String script;
    if (Archive::serializeNamed(*reader, L"script", script)) out = script;
}

// A wizard without a recorded import path is allowed outright; for others the path decides.
bool UserWizard::scriptsMayRun() const { return importedFrom.empty() || jscript::scriptsMayRun(importedFrom); }

void UserWizard::run() { showDialog(runDialog, UserWizardMode::Run); }

void UserWizard::edit() { showDialog(editDialog, UserWizardMode::Edit); }

// Run and edit each pass their own pointer, so one window of each kind can be open at once, while
// a repeated request raises the existing one. With no maker installed the call does nothing.
void UserWizard::showDialog(GuardedPtr<UserWizardWindow>& window, UserWizardMode mode) {
    if (UserWizardWindow* open = window.get()) {
        open->raiseAndFlash();
        return;
    }
    if (!windowMaker()) return;
    window = windowMaker()(mode, shared_from_this());
}

// Both placeholders take the same extension: for "abc" the result would be "Wizards
// (*.abc)|*.abc", label first and pattern second.
String UserWizard::fileWildcard() {
    return String(L"Wizards (*.%0)|*.%1").arg(String(kFileExtension)).arg(String(kFileExtension));
}

}  // namespace vorn
