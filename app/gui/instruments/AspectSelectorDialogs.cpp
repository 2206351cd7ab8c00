/*
 * Builds the dialogs that edit an aspect selector's items and requirements, and turns one item
 * into XML text and back. The items dialog works straight on the view's item model. It opens the
 * XML preview for new and edited items, and the requirements dialog for the list its validation
 * checks against. The dialogs on a view hold a guard beside the plain view pointer, and handlers
 * look the view up again after a modal loop, because it may have gone meanwhile. Text from the
 * user is parsed into a fresh object or a copy first, and items change only after that succeeded.
 */
#include "app/gui/instruments/AspectSelectorDialogs.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/instruments/AspectSelectorView.h"
#include "ecu/definition/AspectValueList.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Paths.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/sizer.h>
#include <wx/statline.h>

#include <exception>
#include <string>

namespace vorn {

namespace gw = gui::wx;

namespace {

constexpr const char* kItemsGeometryKey = "AspectSelectorItemDialog/geometry";
constexpr const char* kRequirementsGeometryKey = "AspectSelectorDialog/geometry";
// The longest name the name prompt takes.
constexpr std::size_t kMaxNameLength = 1024;

// The conversion to GuardedObject goes by way of the Panel base. A guard made from this pointer
// tells only whether the view still exists; the dialogs keep the typed view pointer beside it for
// the calls themselves.
GuardedObject* viewGuard(AspectSelectorView* view) { return static_cast<gw::Panel*>(view); }

String errorText(const std::exception& error) { return vorn::exceptionText(error); }

// The order matters: the help id is assigned first, so a tooltip the window has by then wins, and
// tip is merely the fallback. With an empty tip, as for the items grid, the window keeps whatever
// it has.
void attachItemHelp(const std::string& id, wxWindow* window, const String& tip) {
    HelpIds::instance().ensure(id);
    AssignHelpId(id, window);
    // The help resource names no tip for most of them: every button still
    // says what it does.
    if (window->GetToolTipText().empty() && !tip.empty()) window->SetToolTip(tip);
}

// Null when the view, its session or the session's ECU is missing, so callers have one result to
// test instead of three.
vorncom::Ecu* ecuOf(AspectSelectorView* view) {
    Session* session = view ? view->session() : nullptr;
    return session ? session->ecu() : nullptr;
}

vorncom::Vyn* definitionOf(AspectSelectorView* view) {
    vorncom::Ecu* ecu = ecuOf(view);
    return ecu ? ecu->definition().get() : nullptr;
}

// The name prompt: "Enter Name", at most 1024 characters; empty when the
// user cancels or enters nothing.
String askName(wxWindow* parent, const String& start, const gw::Icon& icon) {
    String name = gw::msgbox::AppGetTextFromUser(tr("Enter Name"), tr("Enter Name"), icon, parent, start);
    // A longer entry is cut without a message: of 1030 characters the first 1024 are kept.
    if (std::size_t(name.length()) > kMaxNameLength) name = String(name.Left(kMaxNameLength));
    return name;
}

// The grid the dialogs share: variable columns, the traits' own drawing.
template <class M>
gw::ModelGrid* makeGrid(wxWindow* parent, M* model) {
    auto* columns = new gui::GridAxisVariable();
    auto* grid = new gw::ModelGrid(parent, columns, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->setDefaultRenderer(createTraitsRenderer(model).get(), true);
    return grid;
}

// The stretch spacer takes all spare width, so the left windows stay at the left edge and the
// right ones at the right. With an empty left list, as in buttonRow({}, {ok, cancel}), both
// buttons end up on the right.
wxBoxSizer* buttonRow(std::initializer_list<wxWindow*> left, std::initializer_list<wxWindow*> right) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : left) row->Add(w, 0, wxALL, gw::defaultSpacing());
    row->AddStretchSpacer();
    for (wxWindow* w : right) row->Add(w, 0, wxALL, gw::defaultSpacing());
    return row;
}

}  // namespace

// ---- the item's XML text ----

String aspectItemXml(const AspectSelectorItem& item) {
    ArchiveXml writer(Archive::Save);
    writer.setPrettyPrint(true);
    {
        // The element is open for as long as this object lives. The inner block ends it before
        // toString runs, so the text holds a finished "item" element.
        ArchiveElement element(writer, L"item");
        // A local copy is needed because the same archive call also reads names in
        // aspectItemFromXml and so takes a string it may change, while the item here is const.
        String name = item.name;
        archiveStringAttribute(writer, L"name", name);
        // An item without an aspect still gives a readable text: an "item" element with just its
        // name.
        if (item.aspect) item.aspect->saveXml(writer);
    }
    String text;
    writer.toString(text, true);
    return text;
}

// Reads in stages, each of which throws: the text must be well-formed XML, it must hold an "item"
// element, and the aspect must load without a single warning. The caller gets either a complete
// item or an exception, never a partly read one.
AspectSelectorItem aspectItemFromXml(const String& text) {
    ArchiveXml reader(Archive::Load);
    // The archive keeps what it could parse of a broken text: it is checked
    // whole first.
    const XmlParseResult parsed = XmlFormat().parse(reader.document(), text);
    if (!parsed.ok) throw DomXmlException(parsed);
    reader.fromString(text);
    if (!reader.hasChild(L"item")) throw Exception(tr("The text holds no \"item\" element"));
    AspectSelectorItem item;
    // A new aspect is made for each read, so the result shares nothing with the item whose text
    // was edited.
    item.aspect = std::make_shared<vorncom::CalibrationAspect>();
    ArchiveElement element(reader, L"item");
    archiveStringAttribute(reader, L"name", item.name);
    std::vector<String> warnings;
    item.aspect->loadXml(reader, warnings);
    // Warnings are as good as errors here: they are joined one per line into the exception's text.
    // AspectSelectorItemDialog::addFile is more lenient and keeps an item whose file gave
    // messages.
    if (!warnings.empty()) {
        String all;
        for (const String& w : warnings) all += w + String(L"\n");
        throw Exception(all);
    }
    return item;
}

// ---- AspectCodeEditorDialog ----

AspectCodeEditorDialog::AspectCodeEditorDialog(wxWindow* parent)
    : gw::Dialog(parent, tr("Aspect Preview"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_editor = new gw::CodeEditor(this);
    m_editor->SetName("aspectCode");
    m_editor->SetLexer(wxSTC_LEX_XML);
    gw::Button* ok = gw::createOkButton(this);
    gw::Button* cancel = gw::createCancelButton(this);
    ok->clicked.connect([this] { accept(); }, this);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_editor, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    main->Add(buttonRow({}, {ok, cancel}), 0, wxEXPAND);
    SetSizer(main);
    SetSize(FromDIP(wxSize(500, 400)));
    CentreOnParent();
}

AspectCodeEditorDialog::~AspectCodeEditorDialog() = default;

// Setting the text counts as an edit in the control. Without emptying the undo buffer, undo could
// take the user back to an empty editor; without the save point, wasModified would be true before
// anything was typed.
void AspectCodeEditorDialog::loadItem(const AspectSelectorItem& item) {
    m_editor->SetText(wxString(aspectItemXml(item)));
    m_editor->EmptyUndoBuffer();
    m_editor->SetSavePoint();
}

// Measured against the save point that loadItem sets, so an edit that is undone completely counts
// as unmodified again. Callers use this to skip reading the text back.
bool AspectCodeEditorDialog::wasModified() const { return m_editor->GetModify(); }

// The whole text is read into a separate item before the first assignment, so an exception leaves
// the target as it was. The aspect pointer is replaced rather than the aspect changed, so other
// holders of the old aspect don't see the edit. The match key was kept with the old content and is
// emptied along with it.
void AspectCodeEditorDialog::storeItem(AspectSelectorItem& item) const {
    AspectSelectorItem read = aspectItemFromXml(String(m_editor->GetText()));
    item.name = read.name;
    item.aspect = read.aspect;
    item.matchKey.clear();
}

// ---- RequirementValuesDialog ----

String RequirementValuesTraits::getDisplayText(const RequirementValuesRow& row, int column) const {
    if (column == 0) return row.item;
    // Column 0 is the item's name, so requirement columns are shifted by one: column 3 shows
    // texts[2]. A column past the row's texts gives an empty string.
    const std::size_t at = std::size_t(column - 1);
    return at < row.texts.size() ? row.texts[at] : String();
}

// Builds one column per added requirement, then one row per item. The items are held by reference
// and the definition as a plain pointer, and accept uses both, so the caller must keep them alive
// while the dialog is open; the calibration is held through a guard.
RequirementValuesDialog::RequirementValuesDialog(wxWindow* parent, std::vector<AspectSelectorItem>& items,
                                                 std::vector<AspectRequirement> added, const String& title,
                                                 vorncom::Vyn* definition, vorncom::ICalibration* calibration)
    : gw::Dialog(parent, wxString(title), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_items(items),
      m_added(std::move(added)),
      m_definition(definition),
      m_calibration(calibration) {
    RequirementValuesTraits& traits = m_values.traits;
    RequirementValuesTraits::Column& name = traits.addColumn(tr("Item"));
    name.displayTextFunction = [](const RequirementValuesRow& row) { return row.item; };
    name.flagsFunction = [](const RequirementValuesRow&) { return uint32_t(ItemSelectable | ItemEnabled); };
    // Each cell starts from what the calibration holds now.
    std::vector<String> current;
    std::vector<bool> resolved;
    // Each pass adds one column and exactly one entry to both current and resolved. That keeps the
    // requirement's number r valid as an index into m_added, texts and editable alike, which
    // accept relies on when it reads texts[r].
    for (std::size_t r = 0; r < m_added.size(); ++r) {
        const AspectRequirement& requirement = m_added[r];
        RequirementValuesTraits::Column& column = traits.addColumn(requirement.label);
        // r is captured by value, because the function is called long after this loop has ended.
        column.displayTextFunction = [r](const RequirementValuesRow& row) {
            return r < row.texts.size() ? row.texts[r] : String();
        };
        // A requirement that names no object in the definition keeps its column, but its cells can
        // only be selected, since there is no object whose value could be read or parsed.
        column.flagsFunction = [r](const RequirementValuesRow& row) {
            const bool editable = r < row.editable.size() && row.editable[r];
            return uint32_t(ItemSelectable | ItemEnabled | (editable ? uint32_t(ItemEditable) : 0u));
        };
        const int columnIndex = int(r) + 1;
        // The editor's callback may fire while the dialog is going away, so it tests this guard
        // before it touches the dialog.
        GuardedPtr<GuardedObject> alive(this);
        column.createEditorFunction = [this, alive, columnIndex,
                                       r](const EditorRequest<RequirementValuesRow>& request) -> wxWindow* {
            // No editor is given for a request without an item, for the append row, or for a
            // requirement that was not resolved.
            if (!request.item || request.appendRow || r >= request.item->editable.size() ||
                !request.item->editable[r])
                return nullptr;
            auto* edit = new gw::TextEdit(request.parent, request.item->texts[r], wxBORDER_NONE);
            const int row = request.index.row();
            // The row is fixed when the editor opens. setValueText counts requirements rather than
            // grid columns, hence the subtraction: column 3 commits to requirement 2.
            edit->committed.connect([this, alive, row, columnIndex](const String& text) {
                if (alive) setValueText(row, columnIndex - 1, text);
            });
            return edit;
        };
        vorncom::MetaObject* object =
            resolveAspectObject(definition, requirement.kind, requirement.name, requirement.alternativeNames);
        String text;
        if (object && calibration) {
            // A throwaway aspect with one entry fetches the value: readValues fills the entry from
            // the calibration, and writeAspectValues turns it into the text form that accept
            // parses again. If either yields nothing, the cell starts empty but can still be
            // edited.
            vorncom::CalibrationAspect probe;
            probe.add(requirement.kind, object->name());
            std::vector<String> warnings;
            probe.readValues(definition, calibration, warnings);
            if (!probe.entries().empty() && probe.entries().front().item)
                if (const auto written = vorncom::writeAspectValues(*probe.entries().front().item)) text = *written;
        }
        current.push_back(text);
        resolved.push_back(object != nullptr);
    }
    // Every row starts with the same texts, because they come from the calibration and not from
    // the item's own aspect.
    for (const AspectSelectorItem& item : m_items) m_values.insert(m_values.count(), {item.name, current, resolved});

    auto* grid = makeGrid(this, &m_values);
    grid->SetName("valuesGrid");
    grid->setModel(&m_values);
    grid->setEditorFactory(&m_values);
    m_grid = grid;
    m_ok = gw::createOkButton(this);
    gw::Button* cancel = gw::createCancelButton(this);
    m_ok->clicked.connect([this] { accept(); }, this);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(grid, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    main->Add(buttonRow({}, {m_ok, cancel}), 0, wxEXPAND);
    SetSizer(main);
    SetSize(FromDIP(wxSize(500, 300)));
    CentreOnParent();
}

RequirementValuesDialog::~RequirementValuesDialog() {
    // m_values is a member and is destroyed before the base class deletes the child windows.
    // Detaching it here keeps the grid from reaching a model that is already gone.
    if (m_grid) m_grid->setModel(nullptr);
}

// Calls with a row or requirement out of range, or for a cell that can't be edited, are ignored.
// The text is stored as typed; whether it can be read is found out in accept.
void RequirementValuesDialog::setValueText(int row, int requirement, const String& text) {
    if (row < 0 || row >= m_values.count() || requirement < 0) return;
    RequirementValuesRow& values = m_values.items[std::size_t(row)];
    if (std::size_t(requirement) >= values.texts.size() || !values.editable[std::size_t(requirement)]) return;
    values.texts[std::size_t(requirement)] = text;
    m_values.notifyAllChanged();
}

void RequirementValuesDialog::accept() {
    // A cell may still be open when OK is pressed. Closing its editor with commit brings the last
    // typed text into m_values before the texts are read.
    if (m_grid) m_grid->closeEditor(true);
    // Every text is read before any item changes: a bad one changes none.
    std::vector<std::vector<vorncom::CalibrationAspect::ItemPtr>> read(m_values.items.size());
    // The first pass parses into read, which has one list per row and one slot per requirement,
    // and leaves the items alone.
    for (std::size_t row = 0; row < m_values.items.size() && row < m_items.size(); ++row) {
        const RequirementValuesRow& values = m_values.items[row];
        for (std::size_t r = 0; r < m_added.size(); ++r) {
            const AspectRequirement& requirement = m_added[r];
            vorncom::MetaObject* object =
                resolveAspectObject(m_definition, requirement.kind, requirement.name, requirement.alternativeNames);
            // An unresolved object or a blank text means that the item gets no value for this
            // requirement. The null keeps the slots in step with m_added: if requirement 0 is
            // blank and requirement 1 is filled, the list is {null, item} and index 1 still finds
            // the right kind.
            if (!object || values.texts[r].trimmed().empty()) {
                read[row].push_back(nullptr);
                continue;
            }
            // The object's shape, units and former names, as the calibration
            // gives them; then the values the user entered.
            vorncom::CalibrationAspect probe;
            probe.add(requirement.kind, object->name());
            std::vector<String> warnings;
            probe.readValues(m_definition, m_calibration.get(), warnings);
            if (probe.entries().empty() || !probe.entries().front().item) {
                read[row].push_back(nullptr);
                continue;
            }
            // A copy of the probe's item gives the parser the expected shape to fill in,
            // separately for each row.
            auto item = std::make_shared<vorncom::CalibrationAspectItem>(*probe.entries().front().item);
            // The object may have been found under one of the alternative names, so the item is
            // given the requirement's own name, and the alternatives are added to those it already
            // has.
            item->name = requirement.name;
            for (const String& alternative : requirement.alternativeNames) item->altNames.push_back(alternative);
            try {
                // The parser is given raw pointers into this UTF-8 text, so the string must stay
                // alive until parse has returned. The end pointer counts bytes, not characters.
                const std::string text = toUtf8(values.texts[r]);
                vorncom::CalibrationAspectValueParser parser(*item, text.data(), text.data() + text.size());
                parser.parse();
            } catch (const std::exception& error) {
                appErrorBox(tr("The value of '%1' for '%2' cannot be read: %3")
                                .arg(requirement.label)
                                .arg(values.item)
                                .arg(errorText(error)),
                            wxOK, this);
                // Leaves before the base accept, so the dialog stays open with the texts as typed
                // and no item has been changed.
                return;
            }
            read[row].push_back(item);
        }
    }
    // Reached only when every text could be read. Empty slots and items without an aspect are
    // passed over.
    for (std::size_t row = 0; row < read.size() && row < m_items.size(); ++row)
        for (std::size_t r = 0; r < read[row].size(); ++r)
            if (read[row][r] && m_items[row].aspect) m_items[row].aspect->addItem(m_added[r].kind, read[row][r]);
    gw::Dialog::accept();
}

// ---- AspectSelectorRequirementsDialog ----

class AspectSelectorRequirementsDialog::Editor : public gw::GenericModelEditor {
public:
    explicit Editor(AspectSelectorRequirementsDialog& dialog) : m_dialog(dialog) {}
    // Sends the add button to the object picker. Removal is not overridden here, since dropping a
    // row of the dialog's own copy needs no further work; compare the items dialog's editor.
    void onAdd() override { m_dialog.addObjects(); }

private:
    AspectSelectorRequirementsDialog& m_dialog;
};

AspectSelectorRequirementsDialog::AspectSelectorRequirementsDialog(AspectSelectorView* view)
    : gw::Dialog(view, tr("Aspect Selector Requirements"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(viewGuard(view)),
      m_viewWindow(view) {
    for (const AspectRequirement& r : view->requirements()) m_requirements.insert(m_requirements.count(), r);
    m_editor = std::make_unique<Editor>(*this);
    m_editor->setAddRemoveIcons(gw::findThemedPng(String("plus.png")), gw::findThemedPng(String("delete.png")));
    auto* grid = makeGrid(this, &m_requirements);
    grid->SetName("requirementsGrid");
    wxSizer* editorSizer = m_editor->build(
        this, grid, gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove |
                        gw::GenericModelEditor::RemoveDeletes | gw::GenericModelEditor::ShowHeader);
    m_editor->setModel(&m_requirements);
    m_editor->addButton()->SetToolTip(tr("Add Objects..."));
    m_editor->removeButton()->SetToolTip(tr("Remove the selected requirements"));
    m_ok = gw::createOkButton(this);
    gw::Button* cancel = gw::createCancelButton(this);
    m_ok->clicked.connect([this] { accept(); }, this);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(editorSizer, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    main->Add(buttonRow({}, {m_ok, cancel}), 0, wxEXPAND);
    SetSizer(main);
    SetSize(FromDIP(wxSize(400, 400)));
    CentreOnParent();
    setGeometryKey(String(kRequirementsGeometryKey));
}

AspectSelectorRequirementsDialog::~AspectSelectorRequirementsDialog() {
    // The grid is a child window and is deleted by the base class after the members are gone, so
    // it must let go of m_requirements first.
    if (m_editor && m_editor->grid()) m_editor->grid()->setModel(nullptr);
}

gw::GenericModelEditor& AspectSelectorRequirementsDialog::editor() const { return *m_editor; }

// Does nothing when the view is gone or when there is no session, ECU, definition or model
// manager, because the picker is filled from the manager's object models. The selection is passed
// on to the overload below.
void AspectSelectorRequirementsDialog::addObjects() {
    if (!m_view) return;
    Session* session = m_viewWindow->session();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    ModelManager* manager = session ? session->modelManager() : nullptr;
    if (!ecu || !ecu->definition() || !manager) return;
    VynObjectSelectDialog picker(this, tr("Add Objects..."), ecu->definition().get());
    picker.setModels({manager->vynObjectModelFor<vorncom::Option>(), manager->vynObjectModelFor<vorncom::Table>(),
                      manager->vynObjectModelFor<vorncom::Map>()});
    picker.setMultipleSelection(true);
    if (picker.ShowModal() != wxID_OK) return;
    std::vector<vorncom::MetaObject*> chosen;
    picker.selectedObjects(chosen);
    addObjects(chosen);
}

void AspectSelectorRequirementsDialog::addObjects(const std::vector<vorncom::MetaObject*>& objects) {
    // Null objects and those that are not a VynItem are skipped, as a requirement takes its kind
    // from the item's object id.
    for (vorncom::MetaObject* object : objects) {
        vorncom::VynItem* item = object ? object->asVynItem() : nullptr;
        if (!item) continue;
        std::vector<String> formerNames;
        // The former names go into the requirement as alternatives, which resolveAspectObject is
        // later given along with the name, so an object can also be looked up by a name it used to
        // have.
        for (int i = 0; i < object->oldNameCount(); ++i) formerNames.push_back(object->oldName(i));
        const AspectRequirement made =
            AspectRequirement::make(int(item->objectId()), object->name(), false, std::move(formerNames));
        // The check runs against the list as it grows, so an object that occurs twice in one
        // selection is added once.
        const bool listed = std::any_of(m_requirements.items.begin(), m_requirements.items.end(),
                                        [&](const AspectRequirement& r) { return r == made; });
        if (!listed) m_requirements.insert(m_requirements.count(), made);
    }
}

// Commits an open cell first, so its text is part of the list handed over. If the view has gone
// meanwhile, the list is dropped and the dialog just closes.
void AspectSelectorRequirementsDialog::accept() {
    if (m_editor && m_editor->grid()) m_editor->grid()->closeEditor(true);
    if (m_view) m_viewWindow->setRequirements(m_requirements.items);
    gw::Dialog::accept();
}

// ---- AspectSelectorItemDialog ----

class AspectSelectorItemDialog::Editor : public gw::GenericModelEditor {
public:
    explicit Editor(AspectSelectorItemDialog& dialog) : m_dialog(dialog) {}
    void onAdd() override { m_dialog.addFromCalibration(); }
    // Removal goes through the dialog because the view also keeps patterns for each item, which
    // must go with the row.
    void onRemove() override { m_dialog.removeSelected(); }

private:
    AspectSelectorItemDialog& m_dialog;
};

AspectSelectorItemDialog::AspectSelectorItemDialog(AspectSelectorView* view)
    : gw::Dialog(view, tr("Aspect Selector Items"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(viewGuard(view)),
      m_viewWindow(view) {
    m_editor = std::make_unique<Editor>(*this);
    m_editor->setAddRemoveIcons(gw::findThemedPng(String("plus.png")), gw::findThemedPng(String("delete.png")));
    m_editor->setUpDownIcons(gw::findThemedPng(String("arrow-up.png")), gw::findThemedPng(String("arrow-down.png")));
    m_editor->setExtraIcon1(gw::findThemedPng(String("folder-open.png")));
    m_editor->setExtraIcon2(gw::findThemedPng(String("rename.png")));
    // This is the view's own model and not a copy, so changes in the grid take effect at once and
    // the dialog has no cancel button.
    AspectSelectorItemModel& items = view->itemModel();
    auto* grid = makeGrid(this, &items);
    grid->SetName("itemsGrid");
    wxSizer* editorSizer =
        m_editor->build(this, grid,
                        gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove |
                            gw::GenericModelEditor::ShowUp | gw::GenericModelEditor::ShowDown |
                            gw::GenericModelEditor::ShowExtra1 | gw::GenericModelEditor::ShowExtra2);
    m_editor->setModel(&items);
    m_editor->extraButton1()->clicked.connect([this] { addFile(); }, this);
    m_editor->extraButton2()->clicked.connect([this] { renameSelected(); }, this);
    grid->activated.connect([this](ModelIndex index) { editItem(index.row()); }, this);
    grid->selectionChanged.connect([this](ModelSelection&) { updateRenameButton(); }, this);

    m_properties = std::make_unique<PropertyModel>();
    // The properties are bound to the view and are given its guard as well, because this dialog is
    // modeless and the view may go first.
    defineComboBoxProperties(*m_properties, *view, viewGuard(view));
    m_form = new gw::PropertyForm(this);
    m_form->SetName("itemProperties");
    m_form->setModel(GuardedPtr<PropertyModel>(m_properties.get()));

    m_requirementsButton = new gw::Button(this, tr("Requirements..."));
    m_requirementsButton->SetName("requirementsButton");
    m_requirementsButton->clicked.connect([this] { editRequirements(); }, this);
    m_validateButton = new gw::Button(this, tr("Validate"));
    m_validateButton->SetName("validateButton");
    m_validateButton->clicked.connect([this] { validate(); }, this);
    m_ok = gw::createOkButton(this);
    m_ok->clicked.connect([this] { accept(); }, this);

    const std::string prefix = "AspectSelectorItemDialog/";
    attachItemHelp(prefix + "grid", grid, String());
    attachItemHelp(prefix + "add", m_editor->addButton(), tr("Add an item from the current calibration values"));
    attachItemHelp(prefix + "addFile", m_editor->extraButton1(), tr("Add an item from an aspect file"));
    attachItemHelp(prefix + "remove", m_editor->removeButton(), tr("Remove the selected items"));
    attachItemHelp(prefix + "up", m_editor->upButton(), tr("Move the selected items up"));
    attachItemHelp(prefix + "down", m_editor->downButton(), tr("Move the selected items down"));
    attachItemHelp(prefix + "rename", m_editor->extraButton2(), tr("Rename the selected item"));
    attachItemHelp(prefix + "requirementsButton", m_requirementsButton, tr("Edit the objects every item must hold"));
    attachItemHelp(prefix + "validateButton", m_validateButton,
               tr("Validate the selected aspects against the requirements (if any)."));
    attachItemHelp(prefix + "ok", m_ok, tr("Close"));

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(editorSizer, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    main->Add(m_form, 0, wxEXPAND | wxLEFT | wxRIGHT, gw::defaultSpacing());
    main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxTOP, gw::defaultSpacing());
    main->Add(buttonRow({m_requirementsButton, m_validateButton}, {m_ok}), 0, wxEXPAND);
    SetSizer(main);
    m_form->SetMinSize(wxSize(-1, FromDIP(150)));
    SetSize(FromDIP(wxSize(420, 480)));
    CentreOnParent();
    setGeometryKey(String(kItemsGeometryKey));
    // Sets the rename button's first state; from here on the selectionChanged handler keeps it up
    // to date.
    updateRenameButton();
}

AspectSelectorItemDialog::~AspectSelectorItemDialog() {
    // The form and the grid are child windows that outlive the members. The form must drop
    // m_properties before that is destroyed, and the grid must leave the item model, which belongs
    // to the view and stays in use.
    if (m_form) m_form->setModel(GuardedPtr<PropertyModel>());
    if (m_editor && m_editor->grid()) m_editor->grid()->setModel(nullptr);
}

// Null once the view has been destroyed; m_viewWindow alone would then dangle. Handlers should
// fetch the view here, and again after anything that ran a modal loop.
AspectSelectorView* AspectSelectorItemDialog::view() const { return m_view ? m_viewWindow : nullptr; }

gw::GenericModelEditor& AspectSelectorItemDialog::editor() const { return *m_editor; }

gw::AbstractModelGrid* AspectSelectorItemDialog::grid() const { return m_editor ? m_editor->grid() : nullptr; }

// Renaming needs exactly one row: the button is off for no selection and for two or more rows.
void AspectSelectorItemDialog::updateRenameButton() {
    std::vector<int> rows;
    m_editor->rootSelection().rows(rows);
    m_editor->extra2Enabled = rows.size() == 1;
    m_editor->updateButtons();
}

// The requirements decide which objects go into the new aspect, so an empty list is refused up
// front. The item is built locally and reaches the view in the last line, so cancelling the name
// prompt or the preview leaves the list unchanged.
void AspectSelectorItemDialog::addFromCalibration() {
    AspectSelectorView* owner = view();
    if (!owner) return;
    if (owner->requirements().empty()) {
        appErrorBox(tr("No requirements have been defined - so an aspect can't be created from the current "
                       "calibration values."),
                    wxOK, this);
        return;
    }
    vorncom::Ecu* ecu = ecuOf(owner);
    vorncom::Vyn* definition = definitionOf(owner);
    AspectSelectorItem item{String(), std::string(), std::make_shared<vorncom::CalibrationAspect>()};
    for (const AspectRequirement& r : owner->requirements()) {
        vorncom::MetaObject* object = resolveAspectObject(definition, r.kind, r.name, r.alternativeNames);
        // One requirement that can't be resolved stops the whole operation, so no item is made
        // that lacks a required object.
        if (!object) {
            appErrorBox(tr("Failed to resolve requirement item '%1'").arg(r.name), wxOK, this);
            return;
        }
        // The object's present name is used rather than the requirement's, which matters when it
        // was found under an alternative name.
        item.aspect->add(r.kind, object->name());
    }
    std::vector<String> warnings;
    item.aspect->readValues(definition, ecu, warnings);
    item.name = askName(this, String(), gw::Icon());
    if (item.name.empty()) return;
    AspectCodeEditorDialog preview(this);
    preview.loadItem(item);
    if (preview.ShowModal() != wxID_OK) return;
    if (preview.wasModified()) {
        // The preview is read into a copy, and item takes it over only on success. If the text
        // can't be read, the error is shown and item still holds the values read from the
        // calibration, which are then added.
        AspectSelectorItem edited = item;
        try {
            preview.storeItem(edited);
            item = edited;
        } catch (const std::exception& error) {
            appErrorBox(errorText(error), wxOK, this);
        }
    }
    // The name prompt and the preview each ran a modal loop, so the owner from the start may be
    // gone and is looked up again.
    if (AspectSelectorView* still = view()) still->addItem(item);
}

void AspectSelectorItemDialog::addFile() {
    const CalAspectOpening& services = calAspectOpening();
    // The file chooser is a replaceable service; when none is set, the command does nothing.
    if (!services.chooseFile) return;
    UserSettings& user = ::appSettings().user;
    const String path = services.chooseFile(this, tr("Choose an aspect file"), user.getLastFolder(String("aspect")));
    if (path.empty()) return;
    // Stored as soon as a file is chosen, so the next prompt opens in this folder even if the file
    // then fails to load.
    user.setLastFolder(String("aspect"), parentPath(path));
    addFile(path);
}

// The file is loaded completely before the item is added, so a file that throws leaves the list
// unchanged. Messages from a file that did load do not stop the item from being added; they are
// reported afterwards, and then the requirements are checked with the new item in the list.
void AspectSelectorItemDialog::addFile(const String& path) {
    AspectSelectorView* owner = view();
    if (!owner) return;
    AspectSelectorItem item{aspectNameFromFile(path), std::string(), std::make_shared<vorncom::CalibrationAspect>()};
    std::vector<String> messages;
    try {
        item.aspect->loadXml(path, messages);
    } catch (const std::exception& error) {
        appErrorBox(errorText(error), wxOK, this);
        return;
    }
    owner->addItem(item);
    if (!messages.empty() && calAspectOpening().reportProblems) calAspectOpening().reportProblems(messages);
    validate();
}

void AspectSelectorItemDialog::removeSelected() {
    AspectSelectorView* owner = view();
    if (!owner || !grid()) return;
    // Ends an open cell editor while its row still exists, and before the selection is read.
    grid()->closeEditor(true);
    const ModelSelection selection = m_editor->rootSelection();
    if (selection.isEmpty()) return;
    std::vector<int> rows;
    selection.rows(rows);
    // The patterns must go first, because removeItemPatterns finds its item by row number. With
    // rows 1 and 3 selected, removing the rows first would leave those numbers pointing at other
    // items or past the end.
    for (int row : rows) owner->removeItemPatterns(row);
    owner->itemModel().removeRows(selection);
    updateRenameButton();
}

void AspectSelectorItemDialog::renameSelected() {
    AspectSelectorView* owner = view();
    if (!owner) return;
    const ModelSelection selection = m_editor->rootSelection();
    std::vector<int> rows;
    selection.rows(rows);
    if (rows.size() != 1) return;
    const int row = rows.front();
    AspectSelectorItemModel& items = owner->itemModel();
    if (row < 0 || row >= items.count()) return;
    const String old = items.items[std::size_t(row)].name;
    const String name = askName(this, old, gw::findThemedPng(String("rename.48x48.png")));
    // The prompt ran a modal loop, so the view is checked before items, which refers to the view's
    // model, is used again. An empty name, also the result of cancelling, and an unchanged name
    // end here.
    if (!view() || name.empty() || name == old) return;
    // Names must be unique in the list. The item's own row is left out, and the comparison is
    // exact, so names that differ only in case count as different.
    for (int other = 0; other < items.count(); ++other)
        if (other != row && items.items[std::size_t(other)].name == name) {
            appErrorBox(tr("Duplicate Name"), wxOK, this);
            return;
        }
    // Done while the item still carries its old name, so the view sees it as it was when the
    // patterns were made.
    owner->removeItemPatterns(row);
    items.items[std::size_t(row)].name = name;
    items.notifyChanged(ModelSelection(items.index(row, 0, rootIndex())));
}

// The row is checked before and after the preview, because the modal loop gives the list time to
// shrink or the view time to go. Closing with OK but without a change does nothing, so the item
// and its patterns stay.
void AspectSelectorItemDialog::editItem(int row) {
    AspectSelectorView* owner = view();
    if (!owner || row < 0 || row >= owner->itemModel().count()) return;
    AspectCodeEditorDialog preview(this);
    preview.loadItem(owner->itemModel().items[std::size_t(row)]);
    if (preview.ShowModal() != wxID_OK || !preview.wasModified()) return;
    owner = view();
    if (!owner || row >= owner->itemModel().count()) return;
    // A copy takes the parsed text, so a text that can't be read leaves the listed item alone. The
    // patterns are removed and the row replaced only after storeItem has succeeded.
    AspectSelectorItem edited = owner->itemModel().items[std::size_t(row)];
    try {
        preview.storeItem(edited);
    } catch (const std::exception& error) {
        appErrorBox(errorText(error), wxOK, this);
        return;
    }
    AspectSelectorItemModel& items = owner->itemModel();
    owner->removeItemPatterns(row);
    items.items[std::size_t(row)] = edited;
    items.notifyChanged(ModelSelection(items.index(row, 0, rootIndex())));
}

void AspectSelectorItemDialog::editRequirements() {
    AspectSelectorView* owner = view();
    if (!owner) return;
    // The requirements dialog has the view as its parent, not this dialog, so this one may be
    // destroyed while the other is open. The guard is tested before any member is used again.
    GuardedPtr<GuardedObject> alive(this);
    int answer = wxID_CANCEL;
    {
        // The inner block destroys the requirements dialog before validate can put up its error
        // box. After a cancel the requirements are unchanged, so no check is run.
        AspectSelectorRequirementsDialog requirements(owner);
        answer = requirements.ShowModal();
    }
    if (alive && answer == wxID_OK) validate();
}

// The checks themselves are the view's; this gathers their messages into one box, a line each.
// With no messages nothing is shown, so pressing the button then gives no visible answer.
void AspectSelectorItemDialog::validate() {
    AspectSelectorView* owner = view();
    if (!owner) return;
    const std::vector<String> messages = owner->validate();
    if (messages.empty()) return;
    String text = tr("The following errors were found:\n\n");
    for (const String& message : messages) text += message + String(L"\n");
    appErrorBox(text, wxOK, this);
}

}  // namespace vorn
