/*
 * Builds the one window that lists the manager's controller links and turns its buttons into calls
 * on that manager. The grid shows the manager's linked model directly, so the handlers map rows to
 * targets and ask the manager to link, unlink or clear. Adding runs in two steps: onAdd shows an
 * object picker, and its accepted signal leads to onObjectChosen, which hands the object to the
 * manager's link dialog. showLinkedControllers reaches an open window through a guarded global
 * that the constructor sets and the destructor empties.
 */
#include "app/gui/controllers/LinkedControllersDialog.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/evtloop.h>
#include <wx/sizer.h>

#include <set>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Null while no window is open. It decides whether showLinkedControllers raises a window or makes
// one.
GuardedPtr<LinkedControllersDialog> g_openLinked;

void linkedTopic(const char* id, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(id), window); }

}  // namespace

// Routes the grid editor's add and remove requests to the dialog. The dialog owns the editor, so
// the reference held here does not outlive its target.
class LinkedControllersDialog::Editor : public gw::GenericModelEditor {
public:
    explicit Editor(LinkedControllersDialog& dialog) : m_dialog(dialog) {}
    void onAdd() override { m_dialog.onAdd(); }
    void onRemove() override { m_dialog.onRemove(); }

private:
    LinkedControllersDialog& m_dialog;
};

LinkedControllersDialog::LinkedControllersDialog(wxWindow* parent, ControllerManager& manager)
    : gw::Dialog(parent, tr("Linked Controllers"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY,
                 wxT("LinkedControllersDialog")),
      m_manager(manager), m_editor(std::make_unique<Editor>(*this)) {
    const int gap = FromDIP(4);
    auto* main = new wxBoxSizer(wxVERTICAL);
    wxSizer* grid = m_editor->createGrid(this, gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove |
                                                   gw::GenericModelEditor::ShowHeader |
                                                   gw::GenericModelEditor::StretchLastColumn);
    m_editor->setModel(&m_manager.linkedModel());
    linkedTopic("LinkedControllersDialog/grid", m_editor->grid());
    if (gw::Button* add = m_editor->addButton()) add->SetToolTip(tr("Link Object to Controller..."));
    if (gw::Button* remove = m_editor->removeButton()) remove->SetToolTip(tr("Remove the selected links"));
    main->Add(grid, 1, wxEXPAND | wxALL, gap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_clearAll = new gw::Button(this, tr("Clear All"));
    m_clearAll->SetToolTip(tr("Remove every controller link"));
    linkedTopic("LinkedControllersDialog/clearAll", m_clearAll);
    m_close = new gw::Button(this, tr("Close"));
    m_close->SetToolTip(tr("Close this window"));
    linkedTopic("LinkedControllersDialog/close", m_close);
    buttons->Add(m_clearAll, 0, wxRIGHT, gap);
    buttons->AddStretchSpacer();
    buttons->Add(m_close, 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizer(main);
    SetSize(gw::scaleSize(this, 300, 400));
    Centre(wxBOTH);

    m_clearAll->clicked.connect([this] { onClearAll(); }, m_clearAll);
    m_close->clicked.connect([this] { Close(); }, m_close);
    // Activating a row edits its link, the same path onAdd ends in.
    m_editor->grid()->rootActivated.connect([this](ModelIndex index) { onActivated(index.row()); }, this);

    setGeometryKey(String(kGeometryKey));
    restoreGeometry();
    if (Settings* settings = gw::appSettingsObject()) m_editor->stateSetting(String(kGridKey))->load(*settings);
    g_openLinked = GuardedPtr<LinkedControllersDialog>(this);
}

LinkedControllersDialog::~LinkedControllersDialog() {
    saveState();
    // Only the window that is registered may clear the pointer, so another window's entry would
    // survive.
    if (g_openLinked.get() == this) g_openLinked = GuardedPtr<LinkedControllersDialog>();
    if (VynObjectSelectDialog* picker = m_picker.get()) picker->Destroy();
}

gw::GenericModelEditor& LinkedControllersDialog::editor() { return *m_editor; }

void LinkedControllersDialog::saveState() {
    // The first call writes the grid state and later calls return at once.
    if (m_saved) return;
    m_saved = true;
    if (Settings* settings = gw::appSettingsObject()) m_editor->stateSetting(String(kGridKey))->save(*settings);
}

// Stops at the first equal target. When none matches, the present selection and scroll position
// stay as they are.
void LinkedControllersDialog::selectTarget(const ControllerTarget& target) {
    const LinkedControllersModel& model = m_manager.linkedModel();
    for (int row = 0; row < model.count(); ++row) {
        if (!(model.items[size_t(row)] == target)) continue;
        ModelSelection selection;
        selection.add(ModelIndex(row, 0));
        m_editor->grid()->setRootSelection(selection);
        m_editor->grid()->scrollToRootIndex(ModelIndex(row, 0));
        return;
    }
}

// Does nothing without a session that has a definition, since there would be no objects to offer.
void LinkedControllersDialog::onAdd() {
    Session* session = m_manager.session();
    vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    if (!definition) return;
    // A picker lists the objects of one definition. When the session has moved to another one, the
    // picker is dropped and made again below; otherwise the same picker is shown again.
    if (m_picker && m_pickerDefinition.get() != definition) {
        m_picker->Destroy();
        m_picker = GuardedPtr<VynObjectSelectDialog>();
    }
    if (!m_picker) {
        auto* picker = new VynObjectSelectDialog(this, tr("Link Object to Controller..."), definition);
        m_parameters = std::make_unique<VynObjectModel<vorncom::Parameter>>(definition);
        m_options = std::make_unique<VynObjectModel<vorncom::Option>>(definition);
        // The models stay owned by this dialog; the picker gets guarded pointers to them.
        picker->setModels({GuardedPtr<AbstractMetaObjectListModel>(m_parameters.get()),
                           GuardedPtr<AbstractMetaObjectListModel>(m_options.get())});
        picker->setMultipleSelection(false);
        picker->accepted.connect([this] { onObjectChosen(); }, this);
        m_picker = GuardedPtr<VynObjectSelectDialog>(picker);
        m_pickerDefinition = GuardedPtr<vorncom::Vyn>(definition);
    }
    m_picker->Show();
}

void LinkedControllersDialog::onObjectChosen() {
    VynObjectSelectDialog* picker = m_picker.get();
    vorncom::MetaObject* object = picker ? picker->selectedObject() : nullptr;
    if (!object) return;
    ControllerTarget target;
    target.setObject(object);
    // setObject may leave the target without an object, and such a target is not passed on.
    if (target.object) m_manager.linkObjectToController(target, this);
}

void LinkedControllersDialog::onRemove() {
    const LinkedControllersModel& model = m_manager.linkedModel();
    // Targets are collected by value before the first unlink, so no row number is used once links
    // start to go. With rows 1 and 2 selected, removing row 1 directly would move the second
    // target to row 1 and row 2 would name another one. The set also folds several selected
    // indexes of one row into a single unlink.
    std::set<ControllerTarget> targets;
    const ModelSelection selection = m_editor->rootSelection();
    for (auto it = selection.begin(); it != selection.end(); ++it) {
        const int row = (*it).row();
        if (row >= 0 && row < model.count()) targets.insert(model.items[size_t(row)]);
    }
    for (const ControllerTarget& target : targets) m_manager.unlinkTarget(target);
}

void LinkedControllersDialog::onClearAll() {
    // No is the default button, so pressing Enter at once keeps the links.
    if (appMessageBox(tr("This will clear all controller assignments.\n\nContinue?"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES)
        m_manager.clear();
}

void LinkedControllersDialog::onActivated(int row) {
    const LinkedControllersModel& model = m_manager.linkedModel();
    // Rows outside the model are ignored, so the index below is in range.
    if (row < 0 || row >= model.count()) return;
    // A copy, not a reference into the list, because the manager may change that list while it
    // links.
    const ControllerTarget target = model.items[size_t(row)];
    m_manager.linkObjectToController(target, this);
}

// With a window already open, parent and manager are not used: the open window keeps the ones it
// was made with.
void showLinkedControllers(wxWindow* parent, const ControllerTarget* target, ControllerManager& manager) {
    if (LinkedControllersDialog* open = g_openLinked.get()) {
        open->Iconize(false);
        open->Show();
        open->Raise();
        // The toolkit flashes only from inside a running loop.
        if (wxEventLoopBase::GetActive()) open->RequestUserAttention();
        if (target) open->selectTarget(*target);
        return;
    }
    auto* dialog = new LinkedControllersDialog(parent, manager);
    // Closing must destroy the window, because its destructor is what saves the grid state and
    // clears the global pointer.
    dialog->setDestroyOnClose(true);
    if (target) dialog->selectTarget(*target);
    dialog->Show();
}

LinkedControllersDialog* openLinkedControllersDialog() { return g_openLinked.get(); }

}  // namespace vorn
