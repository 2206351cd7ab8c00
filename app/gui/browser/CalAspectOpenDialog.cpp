/*
 * Imports a calibration aspect in one pass: load the file, show its items in a modal dialog, strip
 * the ones left unchecked, write the rest into the calibration and, if wanted, open the stored
 * tab. The dialog does not write to the calibration itself. It edits the OpenedAspect it was
 * given, and the function that ran it applies what is left once the dialog ends with Apply. File
 * choice, loading, problem reports, tab opening and help go through one shared set of callbacks,
 * so these must be installed before the open command can do anything.
 */
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/browser/CalAspectOpenModel.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/sizer.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

constexpr const char* kGeometryKey = "CalAspectOpenDialog/geometry";
constexpr int kHelpTopic = 2;

// Newlines go only between entries: "a" and "b" give two lines with no trailing break, and an
// empty list gives an empty string.
String joinedLines(const std::vector<String>& lines) {
    String out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += String("\n");
        out += lines[i];
    }
    return out;
}

}  // namespace

namespace {

class FileOpenedAspect : public OpenedAspect {
public:
    explicit FileOpenedAspect(vorncom::CalibrationAspect aspect) : m_aspect(std::move(aspect)) {}

    // Walks the entries once per kind, so options come first, then tables, then maps, whatever
    // order the entries have. The dialog's model adds its rows in this order.
    void forEachItem(const std::function<void(int kind, const ItemPtr& item)>& visit) const override {
        // Entries that only name an object carry no values to import.
        for (int kind : {int(vorncom::kObjOption), int(vorncom::kObjTable), int(vorncom::kObjMap)})
            for (const vorncom::CalibrationAspect::Entry& entry : m_aspect.entries())
                if (entry.kind == kind && entry.item) visit(kind, entry.item);
    }
    void removeItem(int kind, const ItemPtr& item) override { m_aspect.removeItem(kind, item); }
    // The work page saved with the aspect, as the text of a tab template.
    bool hasTabFile() const override { return m_aspect.hasTabFile(); }
    String tabFile() const override { return m_aspect.tabFile(); }
    // Definition and undo handler are taken from the calibration being written, not from the
    // definition the dialog matched against. A null calibration passes null for all three.
    void applyTo(vorncom::Ecu* calibration, std::vector<String>& warnings) override {
        vorncom::Vyn* definition = calibration ? calibration->definition().get() : nullptr;
        m_aspect.applyTo(definition, calibration, warnings, calibration ? calibration->undoHandler() : nullptr);
    }

private:
    vorncom::CalibrationAspect m_aspect;
};

}  // namespace

std::unique_ptr<OpenedAspect> readAspectFile(const String& path, std::vector<String>& warnings) {
    vorncom::CalibrationAspect aspect;
    aspect.load(path, warnings);
    return std::make_unique<FileOpenedAspect>(std::move(aspect));
}

bool readAspectSelection(const String& path, vorncom::CalibrationAspect& out, std::vector<String>& warnings) {
    return out.load(path, warnings);
}

// Created on first use, so static initialisers can call it in any order.
CalAspectOpening& calAspectOpening() {
    static CalAspectOpening services;
    return services;
}

// Replaces the whole set: a callback left empty in the argument is empty afterwards, even if it
// was set before.
void setCalAspectOpening(CalAspectOpening services) { calAspectOpening() = std::move(services); }

namespace {
// The reader is the part the open command waits for; the rest is the
// application's.
const vorn::HookSlot kHookSlotCalibrationAspectReader("CalibrationAspectReader",
                                                      [] { return bool(calAspectOpening().load); });
}  // namespace

// Initialisers follow the member order, so m_keepModel takes its reference from the m_model set
// just before it. The model reads the aspect's items here, once; later changes to the aspect do
// not reach the grid.
CalAspectOpenDialog::CalAspectOpenDialog(wxWindow* parent, OpenedAspect& aspect, const String& path,
                                         vorncom::Vyn* definition)
    : gw::Dialog(parent, wxString(tr("Open Calibration Aspect : Item Selection")),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxID_ANY, wxT("CalAspectOpenDialog")),
      m_aspect(aspect),
      m_path(path),
      m_model(new CalAspectOpenModel(aspect, definition)),
      m_keepModel(m_model),
      m_sort(new vorn::ModelProxySort()) {
    const wxSize size = gw::scaleSize(this, 400, 500);
    auto* intro = new gw::IconLabel(this, gw::findThemedPng(String("info.png")),
                                    tr("Select items to import into the current calibration from the aspect file."));
    // Multiplies before dividing, since 35 / 40 alone is 0 in integers. A width of 400 wraps the
    // text at 350 and leaves the rest for the icon and margins.
    if (intro->label()) intro->label()->Wrap(size.x * 35 / 40);

    m_sort->setSourceModel(m_model);
    // By the second column, then the first: first-column order, ties kept.
    m_sort->setSort(1, vorn::SortAscending);
    m_sort->setSort(0, vorn::SortAscending);
    m_grid = new gw::ModelGridAuto(this, 0);
    m_grid->SetName(wxT("grid"));
    m_grid->setModel(m_sort.get());
    m_grid->setDefaultRenderer(m_model, false);
    if (auto* header = m_grid->createHeaderView()) {
        // The proxy was sorted before the header existed, so the mark is set here to match the
        // last sort, column 0 ascending.
        if (gw::HeaderView* view = header->setSortProxy(m_sort.get())) view->setSortIndicator(0, vorn::SortAscending);
    }
    // Half the width goes to the name and a quarter each to value and type: 200, 100 and 100 for a
    // width of 400.
    const int widths[] = {size.x / 2, size.x / 4, size.x / 4};
    m_grid->columnAxis()->setSizes(widths, 3);
    m_grid->SetMinSize(wxSize(-1, gw::scaleInt(this, 200)));
    m_find.setGrid(m_grid->kbdFindGrid());

    m_loadTab = new gw::CheckBox(this, tr("Load tab file from aspect"));
    m_loadTab->SetName(wxT("loadTabFile"));
    const bool hasTab = aspect.hasTabFile();
    // Ticked by default when the aspect has a tab file; otherwise greyed out and clear.
    m_loadTab->Enable(hasTab);
    m_loadTab->SetValue(hasTab);

    m_help = new gw::Button(this, tr("&Help"), 0, wxID_HELP);
    m_help->SetName(wxT("helpButton"));
    m_apply = new gw::Button(this, tr("&Apply"), 0, wxID_ANY);
    m_apply->SetName(wxT("applyButton"));
    m_cancel = new gw::Button(this, tr("&Cancel"), 0, kCancelId);
    m_cancel->SetName(wxT("cancelButton"));
    SetEscapeId(kCancelId);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_help, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(m_apply, 0, wxALL, 5);
    buttons->Add(m_cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(intro, 0, wxEXPAND | wxALL, 5);
    column->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(m_loadTab, 0, wxALL, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);
    // Size and centring are only defaults. The geometry key has to be set before restoreGeometry,
    // and the restore comes last so that a kept geometry wins over them.
    SetSize(size);
    CentreOnParent();
    setGeometryKey(String(kGeometryKey));
    // The kept size holds from construction on: callers size their own
    // windows by it before the dialog is shown.
    restoreGeometry();

    m_help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        // Looked up at each click, so a help service installed after the dialog was built is used
        // too.
        if (calAspectOpening().showHelp) calAspectOpening().showHelp(kHelpTopic);
    });
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancelId); });
}

// The grid is a child window, deleted by the base class after this class's members are gone. It
// must let go of the sort proxy, and the keyboard search of the grid, while all of them still
// exist.
CalAspectOpenDialog::~CalAspectOpenDialog() {
    m_find.setGrid(nullptr);
    m_grid->setModel(nullptr);
}

bool CalAspectOpenDialog::loadTabFile() const { return m_loadTab && m_loadTab->IsEnabled() && m_loadTab->GetValue(); }

// The removal must come before EndModal: the caller applies whatever the aspect still holds as
// soon as ShowModal returns.
void CalAspectOpenDialog::apply() {
    m_model->removeUncheckedItems();
    EndModal(kApplyCode);
}

void openCalibrationAspect(wxWindow* parent, EcuMediator* mediator) {
    const CalAspectOpening& services = calAspectOpening();
    if (!services.chooseFile) return;
    UserSettings& user = ::appSettings().user;
    const String path =
        services.chooseFile(parent, tr("Choose a calibration aspect file to open"), user.getLastFolder(String("aspect")));
    if (path.empty()) return;
    // Remembered before the file is read, so the folder is kept even if loading fails or the user
    // cancels the import.
    user.setLastFolder(String("aspect"), vorn::parentPath(path));
    applyCalibrationAspect(parent, mediator, path);
}

// Without a mediator or calibration both pointers are null. The dialog still opens, with each item
// marked as missing.
void applyCalibrationAspect(wxWindow* parent, EcuMediator* mediator, const String& path) {
    vorncom::Ecu* calibration = mediator ? mediator->calibration() : nullptr;
    applyCalibrationAspect(parent, calibration, calibration ? calibration->definition().get() : nullptr, path);
}

void applyCalibrationAspect(wxWindow* parent, vorncom::Ecu* calibration, vorncom::Vyn* definition,
                            const String& path) {
    const CalAspectOpening& services = calAspectOpening();
    if (!services.load) return;
    try {
        std::vector<String> warnings;
        std::unique_ptr<OpenedAspect> aspect = services.load(path, warnings);
        if (services.reportProblems) services.reportProblems(warnings);
        // The load warnings have been reported by now; clearing them keeps the final message to
        // those raised by applyTo.
        warnings.clear();
        if (!aspect) return;
        // ShowModal runs an event loop in which the calibration or the dialog can go away, so both
        // are held through guarded pointers and checked again afterwards.
        vorn::GuardedPtr<vorncom::Ecu> target(calibration);
        auto* dialog = new CalAspectOpenDialog(parent, *aspect, path, definition);
        vorn::GuardedPtr<CalAspectOpenDialog> alive(dialog);
        const int answer = dialog->ShowModal();
        // Read before Destroy, while the check box can still be asked.
        const bool loadTab = alive && dialog->loadTabFile();
        // Done before the answer is tested, so the dialog goes away on Cancel too. A top-level
        // window is deleted later, not in this call, so the dialog can outlast the aspect it
        // refers to and its destructor must not use it.
        if (alive) dialog->Destroy();
        if (answer != CalAspectOpenDialog::kApplyCode) return;
        // The stored calibration stays alive while the items are written.
        vorn::RefCountedGuardedPtr<vorncom::ICalibration> held;
        if (vorncom::Ecu* ecu = target.get()) held = ecu->calibration();
        aspect->applyTo(target.get(), warnings);
        // The tab opens after the items are written, so its views start on the imported values.
        if (loadTab && aspect->hasTabFile() && services.openTabFile)
            services.openTabFile(aspect->tabFile(), path);
        if (!warnings.empty())
            vorn::appErrorBox(tr("There were some warnings raised when applying the aspect file."),
                              joinedLines(warnings), {gw::TaskDialogButton()});
    } catch (const vorn::Exception& error) {
        vorn::appMessageBox(error.message(), wxOK, parent);
    }
}
