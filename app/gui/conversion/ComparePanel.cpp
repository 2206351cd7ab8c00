/*
 * Shows how a source calibration differs from a destination and copies source values across.
 * setComparison stores both sides and posts a refresh; refresh runs the comparer into m_result,
 * and rebuildDifferences turns that into lists of differences plus the pages of unmatched and
 * ignored items. Selecting a list puts its model behind the sorting proxy m_sorted, which feeds
 * the differences grid, so grid rows must be mapped back before they serve as model rows. A change
 * of the destination's data marks the comparison as pending and, with auto refresh on and the
 * panel on screen, leads to another refresh.
 */
#include "app/gui/conversion/ComparePanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/ColumnConfigFrame.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/AppTabInfo.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/VynItemMatcher.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/ProfileSpace.h"
#include "framework/core/Archive.h"
#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/gui/shell/TabPage.h"

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>

namespace vorncom {

namespace gw = vorn::gui::wx;

namespace {

// A function-local static, so the registry exists from its first use. The constructor enters each
// panel; the destructor takes it out together with entries that have gone null.
std::vector<vorn::GuardedPtr<ComparePanel>>& livingPanels() {
    static std::vector<vorn::GuardedPtr<ComparePanel>> panels;
    return panels;
}

// Compared with the first axis in objectValueText: 256 sites are written out, 257 give the type
// name in braces.
constexpr int kMaxListedSites = 256;

vorn::String siteText(const MetaObject* item, const SiteIndex& site, ICalibration* calibration) {
    vorn::String text;
    item->getText(text, site, nullptr, calibration);
    return text;
}

// A missing axis counts as 0 sites, so the loops in objectValueText do not run for it.
int sitesOf(const MetaObject* item, int axis, ICalibration* calibration) {
    const MetaObject* a = item->axis(axis, calibration);
    return a ? vorncom::intSites(a->siteCount(calibration)) : 0;
}

vorn::String fileNameOnly(const vorn::String& path) { return vorn::String(wxFileName(path).GetFullName()); }

// Holds the function that asks the user for a file. Until setSourceFileChooser supplies one it is
// empty, and selectSourceFile then does nothing.
ComparePanel::SourceFileChooser& sourceFileChooser() {
    static ComparePanel::SourceFileChooser chooser;
    return chooser;
}

// The side's own definition unless the selection names one.
ProfileSelection onDefinitionOf(ProfileSelection selection, ICalibration* side) {
    if (!selection.definition && side) selection.definition = side->vyn();
    return selection;
}

// The items of the list in the side's selected profiles, in order.
template <class List>
void fillFiltered(EcuObjectValueModel& model, const List& items, const ProfileSelection& selection) {
    // The items are pushed directly, and the one notifyAllChanged at the end covers both the
    // clearing and the filling.
    model.clear();
    for (MetaObject* item : items)
        if (VynNameAndProfileMatcher::inProfiles(item, selection.profiles)) model.items.push_back(item);
    model.notifyAllChanged();
}

// The list of changed items' width where there is room, unscaled.
constexpr int kItemListWidth = 300;
// The least height of the list of items and the differences beside it,
// unscaled: a header and a few rows.
constexpr int kListsLeastHeight = 120;

}  // namespace

// Builds the text by the number of axes. Without axes it is the text of the single site; with one
// axis the sites follow each other, separated by commas; with two there is a line for each site of
// the second axis, each ended by a newline. An item of 2 by 3 sites gives three lines of two
// values. More than two axes, or a first axis that is too long, give the type name in braces, and
// a null item gives an empty text.
vorn::String objectValueText(const MetaObject* item, ICalibration* calibration) {
    if (!item) return vorn::String();
    const int axes = item->axisCount(calibration);
    if (axes == 0) return siteText(item, SiteIndex::empty(), calibration);
    const int first = sitesOf(item, 0, calibration);
    if (axes > 2 || first > kMaxListedSites) return vorn::String(L"{") + typeDisplayName(*item) + vorn::String(L"}");
    vorn::String text;
    if (axes == 1) {
        for (int i = 0; i < first; ++i) {
            if (i) text += vorn::String(L", ");
            text += siteText(item, SiteIndex({uint32_t(i)}), calibration);
        }
        return text;
    }
    const int second = sitesOf(item, 1, calibration);
    for (int j = 0; j < second; ++j) {
        for (int i = 0; i < first; ++i) {
            if (i) text += vorn::String(L", ");
            // The first axis runs across a line and comes first in the SiteIndex; the second picks
            // the line.
            text += siteText(item, SiteIndex({uint32_t(i), uint32_t(j)}), calibration);
        }
        text += vorn::String(L"\n");
    }
    return text;
}

// Each row of this model is itself a model of differences, shown by its title.
DifferencesSourceModelTraits::DifferencesSourceModelTraits() {
    addColumn(vorn::tr("Differences")).displayTextFunction = [](const vorn::RCPtr<DifferencesModel>& m) {
        return m->title();
    };
}

EcuObjectValueModelTraits::EcuObjectValueModelTraits() {
    addColumn(vorn::tr("Name")).displayTextFunction = [](MetaObject* const& item) {
        return typeDisplayName(*item) + vorn::String(L": ") + item->name();
    };
    addColumn(vorn::tr("Value")).displayTextFunction = [](MetaObject* const& item) {
        return objectValueText(item, nullptr);
    };
}

MessageModelTraits::MessageModelTraits() {
    addColumn(vorn::tr("Message")).displayTextFunction = [](const vorn::String& text) { return text; };
}

TitledPanel::TitledPanel(wxWindow* parent) : Panel(parent) {
    m_label = new wxStaticText(this, wxID_ANY, wxString());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_label, 0, wxEXPAND | wxALL, FromDIP(3));
    SetSizer(column);
}

// The child has to be created with this panel as its parent, because the panel's sizer places it
// below the label and gives it the remaining height.
void TitledPanel::setChild(wxWindow* child) { GetSizer()->Add(child, 1, wxEXPAND); }

void TitledPanel::setTitle(const vorn::String& title) {
    m_label->SetLabel(title);
    // A new text changes the size the label needs, so the sizer has to run again.
    Layout();
}

void ComparePanel::setSourceFileChooser(SourceFileChooser chooser) { sourceFileChooser() = std::move(chooser); }

// ---- construction ---------------------------------------------------------------------------

ComparePanel::ComparePanel(wxWindow* parent)
    : AppViewPanel(parent, wxTAB_TRAVERSAL, wxT("ComparePanel")),
      m_sources(new DifferencesSourceModel()),
      m_onlyInCurrent(new EcuObjectValueModel()),
      m_notInCurrent(new EcuObjectValueModel()),
      m_ignoredInSource(new EcuObjectValueModel()),
      m_ignoredInCurrent(new EcuObjectValueModel()),
      m_sorted(new vorn::ModelProxySort()),
      m_messages(new MessageModel()),
      m_noSelection(new EmptyDifferencesModel(vorn::tr("No Selection"))),
      m_multipleSelection(new EmptyDifferencesModel(vorn::tr("Multiple Selection"))) {
    // The panel offers optionA to the user as Snap Nearest and optionB as Alias Warnings; both
    // start switched on.
    m_comparer.optionA = true;
    m_comparer.optionB = true;
    const int border = FromDIP(5);

    // Everything lies on a body as wide as the tab and at least as high as
    // it takes to show the lists a few rows high: a tab shorter than that (a
    // docked panel beside it at a large font scale) scrolls it.
    m_scroller = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE);
    // A horizontal rate of 0 rules out scrolling sideways; fitBody keeps the body as wide as the
    // client area instead.
    m_scroller->SetScrollRate(0, FromDIP(10));
    m_body = new gw::Panel(m_scroller);
    wxWindow* const body = m_body;

    // The row wraps in a narrow tab rather than cutting its last controls off.
    auto* top = new wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES);
    // A long pair of paths is shortened in the middle rather than cut.
    m_title = new wxStaticText(body, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    m_title->SetFont(m_title->GetFont().MakeBold());
    m_autoClose = new wxCheckBox(body, wxID_ANY, vorn::tr("Auto Close"));
    m_autoClose->SetToolTip(vorn::tr("Close this tab automatically when a new comparison is done."));
    // Checked from the start, so building the next panel closes this one unless the user or a
    // loaded layout has cleared the box.
    m_autoClose->SetValue(true);
    m_autoRefresh = new wxCheckBox(body, wxID_ANY, vorn::tr("Auto Refresh"));
    m_autoRefresh->SetToolTip(vorn::tr("Compare again whenever the current calibration changes"));
    // With this box checked, updateButtons keeps the Refresh button disabled.
    m_autoRefresh->SetValue(true);
    m_refresh = new gw::Button(body, gw::findThemedPng("refresh.png"), vorn::tr("&Refresh"));
    m_refresh->SetToolTip(vorn::tr("Compare the two calibrations again now"));
    top->Add(m_title, 1, wxALIGN_CENTER_VERTICAL | wxALL, border);
    top->Add(m_autoClose, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    top->Add(m_autoRefresh, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    m_selectSource = new gw::Button(body, gw::findThemedPng("folder-open.png"), vorn::tr("Select Source File..."));
    m_selectSource->SetToolTip(vorn::tr("Compare another calibration file with the current calibration"));
    top->Add(m_refresh, 0, wxALL, border);
    top->Add(m_selectSource, 0, wxALL, border);

    m_pages = new wxNotebook(body, wxID_ANY);
    // A notebook deletes its pages outright, which a grid must not meet (its
    // destroy handler would run after its destructor): every page is a panel.
    const auto page = [this](const wxString& title) {
        auto* panel = new gw::Panel(m_pages);
        // The sizer is set here so that the code filling a page can add its content through
        // GetSizer().
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_pages->AddPage(panel, title);
        return panel;
    };
    // An item list sorts by either column's text from its header.
    const auto listGrid = [this](wxWindow* parent, EcuObjectValueModel* model) {
        vorn::RefCountedGuardedPtr<vorn::ModelProxySort> sorted(new vorn::ModelProxySort());
        sorted->setSourceModel(model);
        // The panel holds on to each proxy, which lets the destructor detach it from its list.
        m_listSorts.push_back(sorted);
        auto* grid = new gw::ModelGrid(parent);
        grid->setModel(sorted.get());
        if (gw::HeaderViewGridAdapter* header = grid->createHeaderView()) header->setSortProxy(sorted.get());
        grid->setColWidth(0, float(gw::scaleInt(this, 300)));
        grid->setColWidth(1, float(gw::scaleInt(this, 200)));
        return grid;
    };
    const auto listPage = [&](const wxString& title, EcuObjectValueModel* model) {
        gw::Panel* panel = page(title);
        gw::ModelGrid* grid = listGrid(panel, model);
        panel->GetSizer()->Add(grid, 1, wxEXPAND);
        return grid;
    };
    gw::Panel* differences = page(vorn::tr("Differences"));
    auto* splitter = new gw::Splitter(differences);
    differences->GetSizer()->Add(splitter, 1, wxEXPAND);
    splitter->setMinimumPaneSize(150);
    const int listsHeight = gw::scaleInt(this, kListsLeastHeight);
    m_sourcesGrid = new gw::ModelGrid(splitter);
    // The splitter takes its least size from its panes'.
    m_sourcesGrid->SetMinSize(wxSize(-1, listsHeight));
    m_sourcesGrid->setModel(m_sources.get());
    auto* right = new wxPanel(splitter);
    m_differencesGrid = new gw::ModelGrid(right);
    m_differencesGrid->SetMinSize(wxSize(300, listsHeight));
    m_differencesGrid->setModel(m_sorted.get());
    if (gw::HeaderViewGridAdapter* header = m_differencesGrid->createHeaderView()) {
        // The item lists let their header sort the proxy directly. This grid passes the request to
        // sortDifferences instead, which carries the selection over to the new order.
        header->header()->setSortable(1);
        header->header()->sortRequested.connect(
            [this](int column, vorn::ModelSortMode mode) { sortDifferences(column, mode); }, this);
    }
    m_copySelection = new gw::Button(differences, vorn::tr("Copy &Selection"));
    m_copySelection->SetToolTip(vorn::tr("Copy the selected rows' source values into the current calibration"));
    m_copyAll = new gw::Button(differences, vorn::tr("Copy &All"));
    m_copyAll->SetToolTip(vorn::tr("Copy every row of the selected lists into the current calibration"));
    m_raw = new wxCheckBox(differences, wxID_ANY, vorn::tr("Use Raw Conversion"));
    m_raw->SetToolTip(vorn::tr("Copy the raw values instead of converting the real values"));
    m_userScalars = new wxCheckBox(differences, wxID_ANY, vorn::tr("Enable User Scalars"), wxDefaultPosition, wxDefaultSize,
                                   wxCHK_3STATE);
    m_userScalars->SetToolTip(vorn::tr("Take into account scaling options\ne.g. Load Scalar/Load Offset."));
    m_configure = new gw::Button(differences, vorn::tr("&Configure Columns..."));
    m_configure->SetToolTip(vorn::tr("Add, remove or edit the difference columns"));
    m_createAspect = new gw::Button(differences, vorn::tr("Create Aspect..."));
    m_createAspect->SetName(wxT("createAspect"));
    m_createAspect->SetToolTip(vorn::tr("Save the differing items of the current calibration to an aspect file"));
    auto* rightColumn = new wxBoxSizer(wxVERTICAL);
    rightColumn->Add(m_differencesGrid, 1, wxEXPAND);
    // The row runs under both panes and wraps: under the right pane alone a
    // narrow tab stacked its controls below the tab's bottom, out of reach.
    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    buttons->Add(m_copySelection, 0, wxALL, border);
    buttons->Add(m_copyAll, 0, wxALL, border);
    buttons->Add(m_raw, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(m_userScalars, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(m_configure, 0, wxALL, border);
    buttons->Add(m_createAspect, 0, wxALL, border);
    differences->GetSizer()->Add(buttons, 0, wxEXPAND);
    right->SetSizer(rightColumn);
    splitter->split(m_sourcesGrid, right, 1);
    // The list of items keeps its width; the differences take the rest.
    splitter->setSashPosition(gw::scaleInt(this, kItemListWidth), -1);
    m_differencesSplit = splitter;
    // Once the user has released the sash, fitDifferencesSplit no longer moves it.
    if (gw::SplitterSash* sash = splitter->sash()) sash->released.connect([this] { m_splitMoved = true; }, this);
    splitter->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip lets the splitter handle the resize itself. The fit measures the panes and
        // therefore waits for CallAfter; the guarded pointer covers a panel that is destroyed
        // before the call runs.
        event.Skip();
        CallAfter([self = vorn::GuardedPtr<ComparePanel>(this)] {
            if (self) self->fitDifferencesSplit();
        });
    });
    // The order of these calls fixes the page numbers: Differences is 0 and these two are 1 and 2.
    // fillItemLists sets their titles by those numbers, so a page inserted before them needs a
    // change there too.
    listPage(vorn::tr("Added"), m_onlyInCurrent.get());
    listPage(vorn::tr("Removed"), m_notInCurrent.get());
    gw::Panel* ignored = page(vorn::tr("Ignored"));
    auto* halves = new gw::Splitter(ignored);
    ignored->GetSizer()->Add(halves, 1, wxEXPAND);
    halves->setMinimumPaneSize(150);
    m_ignoredSourcePanel = new TitledPanel(halves);
    m_ignoredSourceGrid = listGrid(m_ignoredSourcePanel, m_ignoredInSource.get());
    m_ignoredSourcePanel->setChild(m_ignoredSourceGrid);
    m_ignoredCurrentPanel = new TitledPanel(halves);
    m_ignoredCurrentGrid = listGrid(m_ignoredCurrentPanel, m_ignoredInCurrent.get());
    m_ignoredCurrentPanel->setChild(m_ignoredCurrentGrid);
    halves->split(m_ignoredSourcePanel, m_ignoredCurrentPanel, 1);
    halves->setSashPosition(1, 1);
    {
        gw::Panel* messages = page(vorn::tr("Messages / Warnings"));
        auto* grid = new gw::ModelGrid(messages);
        grid->setModel(m_messages.get());
        messages->GetSizer()->Add(grid, 1, wxEXPAND);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND);
    column->Add(m_pages, 1, wxEXPAND);
    m_body->SetSizer(column);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(m_scroller, 1, wxEXPAND);
    SetSizer(whole);
    m_scroller->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        fitBody();
    });

    // Messages are appended in the order in which the comparer sends them; refresh empties the
    // list before each run.
    m_comparer.messages.connect([this](const vorn::String& text) { m_messages->insert(m_messages->count(), text); },
                                this);
    m_sourcesGrid->selectionChanged.connect([this](vorn::ModelSelection&) { onSourcesSelected(); }, this);
    m_differencesGrid->selectionChanged.connect([this](vorn::ModelSelection&) { updateButtons(); }, this);
    m_copySelection->clicked.connect([this] { copySelection(); }, this);
    m_copyAll->clicked.connect([this] { copyAll(); }, this);
    m_configure->clicked.connect([this] { configureColumns(); }, this);
    m_createAspect->clicked.connect([this] { createAspect(); }, this);
    m_refresh->clicked.connect([this] { refresh(); }, this);
    m_selectSource->clicked.connect([this] { selectSourceFile(); }, this);
    m_autoRefresh->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        updateButtons();
        vorn::refreshPropertiesPanelFor(*this);
    });
    m_raw->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { vorn::refreshPropertiesPanelFor(*this); });
    // A click chooses on or off for both flags; the third state only shows
    // that they differ.
    m_userScalars->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // A click sets both flags alike, so showUserScalars then finds them equal and the
        // undetermined state is gone.
        const bool on = m_userScalars->Get3StateValue() == wxCHK_CHECKED;
        m_context.displayUserScaled = on;
        m_context.compareUserScaled = on;
        showUserScalars();
        requestRefresh();
        vorn::refreshPropertiesPanelFor(*this);
    });
    // requestRefresh posts this signal, so the comparison runs from the event loop and not inside
    // the change that asked for it.
    m_refreshRequest.connect([this] { refresh(); }, this);
    // A hidden panel catches up with its pending change when shown.
    shownChanged.connect(
        [this](bool shown) {
            if (shown && m_pending) requestRefresh();
        },
        this);

    // showModel ends in updateButtons, which reads both grids and sets several buttons, so this
    // has to come after all of them exist.
    showModel(m_noSelection.get());
    showUserScalars();
    // Runs before this panel enters the registry, so it deals with the earlier panels.
    closeAutoClosePanels();
    livingPanels().emplace_back(this);
    updateButtons();
}

ComparePanel::~ComparePanel() {
    auto& panels = livingPanels();
    panels.erase(std::remove_if(panels.begin(), panels.end(),
                                [this](const vorn::GuardedPtr<ComparePanel>& p) { return !p || p.get() == this; }),
                 panels.end());
    // The frame's apply handler works on this panel, so a frame that is still open must not stay
    // behind.
    if (ColumnConfigFrame* frame = m_columnFrame.get()) frame->Destroy();
    // The grids go with the window tree; they must not paint models gone.
    m_differencesGrid->setModel(nullptr);
    m_sourcesGrid->setModel(nullptr);
    m_sorted->setSourceModel(nullptr);
    for (const auto& sorted : m_listSorts) sorted->setSourceModel(nullptr);
}

std::vector<ComparePanel*> ComparePanel::panels() {
    std::vector<ComparePanel*> out;
    for (const auto& p : livingPanels())
        if (p) out.push_back(p.get());
    return out;
}

ComparePanel* ComparePanel::openComparison(ICalibration* destination, ICalibration* source, const vorn::String& title) {
    // Mind the order of the arguments: the destination comes first here but second in
    // setComparison. The result is null without a document panel or without an open calibration.
    // Building the panel already closes the other comparisons whose Auto Close box is checked.
    vorn::MainDocumentPanel* documents = vorn::MainDocumentPanel::instance();
    if (!documents || !documents->hasCalibration()) return nullptr;
    auto* panel = new ComparePanel(documents);
    panel->setSession(documents->session());
    panel->setComparison(source, destination);
    documents->insertPage(gw::findThemedPng("compare.png"), true, false, gw::TabPage::ofWindow(panel), title);
    return panel;
}

void ComparePanel::closeAutoClosePanels() {
    // Destroying a panel removes it from the registry, so the loop runs over the copy that
    // panels() returns and not over the registry itself.
    for (ComparePanel* other : panels()) {
        if (other == this || !other->m_autoClose->GetValue()) continue;
        vorn::MainDocumentPanel* documents = vorn::MainDocumentPanel::instance();
        // A panel that sits in a tab is closed through the document panel, so that the tab goes
        // with it; one that has no tab is destroyed directly.
        if (documents && documents->tabsView() && documents->tabsView()->indexOfTab(gw::TabPage::ofWindow(other)) >= 0)
            documents->closeTab(gw::TabPage::ofWindow(other));
        else
            other->Destroy();
    }
}

// ---- comparison -----------------------------------------------------------------------------

void ComparePanel::setComparison(ICalibration* source, ICalibration* destination, ProfileSelection sourceProfiles,
                                 ProfileSelection destinationProfiles) {
    // The rows refer to items of the calibrations that are about to be replaced, so the lists are
    // emptied before either pointer changes.
    for (const auto& model : m_sources->items) model->clear();
    m_source = source;
    m_destination = destination;
    m_sourceProfiles = onDefinitionOf(std::move(sourceProfiles), source);
    m_destinationProfiles = onDefinitionOf(std::move(destinationProfiles), destination);
    updateButtons();
    // With a side missing, the panel shows the title below and posts no refresh. readComparison
    // depends on this, as it passes null for a side it could not load.
    if (!source || !destination) {
        m_title->SetLabel(vorn::tr("Invalid source or destination"));
        return;
    }
    // A calibration read from the ECU has no file: its side's name stands in.
    const vorn::String sourceName = source->fileName().empty() ? vorn::tr("Source") : fileNameOnly(source->fileName());
    // The source is shown by its file name alone, the destination by its full path. When neither
    // has a file, the title reads "Comparing Source with Current ECU".
    const vorn::String destinationName =
        destination->fileName().empty() ? vorn::tr("Current ECU") : destination->fileName();
    m_title->SetLabel(vorn::tr("Comparing %1 with %2").arg(sourceName).arg(destinationName));
    // Only the destination's data is followed here; a change in the source's data does not mark
    // the comparison as pending.
    m_destinationChanged = destination->dataChanged.connect([this](const ICalibration::Changes&) { onDestinationChanged(); },
                                                            this);
    requestRefresh();
}

void ComparePanel::onDestinationChanged() {
    // The grid is repainted at once, while the lists of differences wait for the next refresh.
    // m_pending remembers that one is due if the panel is hidden or auto refresh is off; the
    // shownChanged handler or setAutoRefresh then picks it up.
    m_differencesGrid->Refresh();
    m_pending = true;
    if (m_autoRefresh->GetValue() && IsShownOnScreen()) requestRefresh();
}

void ComparePanel::requestRefresh() {
    // Requests made before the posted call runs are merged into one: three option setters called
    // in a row lead to a single comparison. refresh clears the flag.
    if (m_posted) return;
    m_posted = true;
    vorn::callAfter(m_refreshRequest);
}

void ComparePanel::refresh() {
    // Both flags are cleared ahead of the early return below. If m_posted stayed set after a
    // refresh without two sides, requestRefresh would be blocked from then on.
    m_pending = false;
    m_posted = false;
    m_messages->clear();
    m_messages->notifyAllChanged();
    if (!m_source || !m_destination) return;
    wxBusyCursor busy;
    m_comparer.reset();
    m_result.differences.clear();
    // A ChecksumDifferencesModel is given the address of this list, not a copy, so
    // rebuildDifferences has to follow before the old models are used again.
    m_result.checksumDifferences.clear();
    // The difference models hold a pointer to m_context, so they are tied to the sides set here.
    m_context.source = m_source.get();
    m_context.current = m_destination.get();
    // A profile on one side is enough to take the second form. In both forms the destination comes
    // first, and the last argument is the negation of compareUserScaled.
    if (m_sourceProfiles.profiles.empty() && m_destinationProfiles.profiles.empty())
        m_comparer.compare(m_destination.get(), m_source.get(), &m_result, !m_context.compareUserScaled);
    else
        m_comparer.compareWithProfiles(m_destination.get(), m_source.get(), &m_result, m_destinationProfiles,
                                       m_sourceProfiles, !m_context.compareUserScaled);
    ++m_comparisons;
    rebuildDifferences();
}

void ComparePanel::rebuildDifferences() {
    // Read before anything is cleared, because the clearSelection below would lose it.
    const std::vector<int> keptSources = selectedRows(m_sourcesGrid);
    m_sourcesGrid->Freeze();
    m_differencesGrid->Freeze();
    // The differences grid lets go of the current list before that list is emptied and dropped
    // from m_sources.
    showModel(m_noSelection.get());
    m_sourcesGrid->clearSelection();
    // The models are emptied as well as dropped, because another holder, such as the local
    // reference in copySelection, can keep one alive.
    for (const auto& model : m_sources->items) model->clear();
    m_sources->clear();
    // Items without axes share one list for each C++ type; an item with axes gets a list of its
    // own. Two axis-free items of one type and one item with an axis therefore make two rows: the
    // list of the type, then the list of the single item.
    std::map<std::string, vorn::RCPtr<SingleDifferencesModel>> singles;
    std::vector<vorn::RCPtr<DifferencesModel>> multis;
    for (const auto& [current, source] : m_result.differences) {
        // A pair without a source item has nothing to compare or copy and gets no row.
        if (!source) continue;
        if (source->axisCount(m_source.get()) > 0) {
            multis.emplace_back(new MultiDifferencesModel(source->name() + vorn::String(L" ") + typeDisplayName(*source),
                                                          &m_context, current, source));
            continue;
        }
        const std::string kind = typeid(*source).name();
        auto found = singles.find(kind);
        if (found == singles.end()) {
            vorn::RCPtr<SingleDifferencesModel> model(new SingleDifferencesModel(typeDisplayName(*source), &m_context));
            found = singles.emplace(kind, model).first;
            // The list is entered when its type first turns up, so these lists stand in the order
            // of the comparison. The map refers to the same object, which is how later items of
            // the type still reach it.
            m_sources->items.emplace_back(model.get());
        }
        found->second->append(current, source);
    }
    // Stands after the lists by type and before the items with axes; without checksum differences
    // there is no such row.
    if (!m_result.checksumDifferences.empty())
        m_sources->items.emplace_back(
            new ChecksumDifferencesModel(vorn::tr("Region Checksums"), &m_context, &m_result.checksumDifferences));
    // The order ignores case, and titles that are equal in that sense keep the order of the
    // comparison because the sort is stable.
    std::stable_sort(multis.begin(), multis.end(), [](const auto& a, const auto& b) {
        return a->title().CmpNoCase(b->title()) < 0;
    });
    for (auto& model : multis) m_sources->items.push_back(model);
    m_sources->notifyAllChanged();
    fillItemLists();

    // The selection is restored by row number, leaving out rows past the new count. If rows 1 and
    // 4 were selected and three lists remain, row 1 is selected again; if it was row 4 alone,
    // nothing is left to restore and row 0 is taken.
    vorn::ModelSelection restored;
    for (int row : keptSources)
        if (row < m_sources->count()) restored.add(vorn::ModelIndex(row, 0));
    if (restored.count() == 0 && m_sources->count() > 0) restored.add(vorn::ModelIndex(0, 0));
    m_sourcesGrid->setSelection(restored);
    // Called directly, so that the right-hand grid is set whether or not setSelection raised
    // selectionChanged. The Freeze calls above need the two Thaw calls that follow, so no return
    // may come in between.
    onSourcesSelected();
    m_differencesGrid->Thaw();
    m_sourcesGrid->Thaw();
}

void ComparePanel::fillItemLists() {
    // Each list is filtered by the profiles of the side its items come from: the destination's for
    // the items only in or ignored in the current calibration, the source's for the other two.
    fillFiltered(*m_onlyInCurrent, m_comparer.unassignedDest, m_destinationProfiles);
    fillFiltered(*m_notInCurrent, m_comparer.unusedSource, m_sourceProfiles);
    fillFiltered(*m_ignoredInSource, m_comparer.skippedSource, m_sourceProfiles);
    fillFiltered(*m_ignoredInCurrent, m_comparer.skippedDest, m_destinationProfiles);
    m_pages->SetPageText(1, vorn::tr("Only in %1").arg(vorn::tr("Current ECU")));
    m_pages->SetPageText(2, vorn::tr("Not in %1").arg(vorn::tr("Current ECU")));
    m_ignoredSourcePanel->setTitle(vorn::tr("Ignored in %1").arg(vorn::tr("Source")));
    m_ignoredCurrentPanel->setTitle(vorn::tr("Ignored in %1").arg(vorn::tr("Current ECU")));
}

// ---- selection ------------------------------------------------------------------------------

std::vector<int> ComparePanel::selectedRows(gw::ModelGrid* grid) const {
    // Gives each row once, in the order in which the selection lists it, however many of its cells
    // are selected. The cells (2,0), (2,1) and (0,0) give the rows 2 and 0. Negative rows are left
    // out.
    std::set<int> seen;
    std::vector<int> rows;
    for (const vorn::ModelIndex& index : grid->selection()) {
        const int row = index.row();
        if (row >= 0 && seen.insert(row).second) rows.push_back(row);
    }
    return rows;
}

std::vector<int> ComparePanel::selectedDifferenceRows() const {
    std::vector<int> rows;
    for (int row : selectedRows(m_differencesGrid)) {
        // The grid counts rows in sorted order, while the model's convertSelection takes the
        // model's own numbers. When sorting has put model row 7 on top, selecting grid row 0 must
        // give 7. Rows without a counterpart are skipped.
        const vorn::ModelIndex source = m_sorted->mapToSource(m_sorted->index(row, 0, vorn::rootIndex()));
        if (!source.isInvalid()) rows.push_back(source.row());
    }
    return rows;
}

void ComparePanel::showModel(DifferencesModel* model) {
    // copySelection and sortDifferences work on m_shown, so it has to change together with the
    // source of the proxy.
    m_shown = model;
    // The grid takes the new model's columns.
    m_differencesGrid->setModel(nullptr);
    m_sorted->setSourceModel(model);
    m_differencesGrid->setModel(m_sorted.get());
    // The sort belongs to the proxy and outlasts the change of model, so the header is told which
    // column and mode are in force.
    if (gw::GridHeader* header = m_differencesGrid->columnHeader())
        if (auto* view = dynamic_cast<gw::HeaderViewGridAdapter*>(header))
            view->header()->setSortIndicator(m_sorted->sortColumn(), m_sorted->sortMode());
    updateButtons();
}

void ComparePanel::sortDifferences(int column, vorn::ModelSortMode mode) {
    // The selection is taken as model rows because these do not change when the proxy sorts. If
    // model row 5 moves from grid row 0 to grid row 3, it is mapped back afterwards and grid row 3
    // is selected.
    std::vector<int> kept = selectedDifferenceRows();
    m_differencesGrid->clearSelection();
    m_sorted->setSort(column, mode);
    if (gw::GridHeader* header = m_differencesGrid->columnHeader())
        if (auto* view = dynamic_cast<gw::HeaderViewGridAdapter*>(header))
            view->header()->setSortIndicator(column, mode);
    // With nothing selected before, the selection stays cleared.
    if (kept.empty()) return;
    vorn::ModelSelection restored;
    for (int row : kept) {
        const vorn::ModelIndex shown = m_sorted->mapFromSource(m_shown->index(row, 0, vorn::rootIndex()));
        if (!shown.isInvalid()) restored.add(vorn::ModelIndex(shown.row(), 0));
    }
    m_differencesGrid->setSelection(restored);
}

void ComparePanel::onSourcesSelected() {
    // One selected row shows its list, while none or several show a placeholder model with a title
    // to that effect. A row past the end of the lists leaves the grid as it is.
    const std::vector<int> rows = selectedRows(m_sourcesGrid);
    if (rows.empty())
        showModel(m_noSelection.get());
    else if (rows.size() > 1)
        showModel(m_multipleSelection.get());
    else if (rows[0] < m_sources->count())
        showModel(m_sources->items[static_cast<std::size_t>(rows[0])].get());
}

void ComparePanel::updateButtons() {
    // The conditions follow the checks in copySelection and copyAll: single rows can be copied
    // from one list at a time, whole lists from several. Refresh is offered while auto refresh is
    // off. Choosing another source needs an existing one, as selectSourceFile does.
    const std::size_t sources = selectedRows(m_sourcesGrid).size();
    m_copySelection->Enable(sources == 1 && m_differencesGrid->selection().count() > 0);
    m_copyAll->Enable(sources >= 1);
    m_refresh->Enable(!m_autoRefresh->GetValue());
    m_selectSource->Enable(m_source.get() != nullptr);
}

// ---- options --------------------------------------------------------------------------------

void ComparePanel::showUserScalars() {
    // One box stands for two flags. Display on and compare off, or the reverse, shows the
    // undetermined state; equal flags show checked or unchecked.
    const bool display = m_context.displayUserScaled, compare = m_context.compareUserScaled;
    m_userScalars->Set3StateValue(display != compare ? wxCHK_UNDETERMINED : (display ? wxCHK_CHECKED : wxCHK_UNCHECKED));
}

void ComparePanel::setDisplayUserScaled(bool on) {
    m_context.displayUserScaled = on;
    showUserScalars();
    requestRefresh();
}

void ComparePanel::setCompareUserScaled(bool on) {
    m_context.compareUserScaled = on;
    // Setting one flag alone can make the two differ, so the box has to be brought up to date as
    // well.
    showUserScalars();
    requestRefresh();
}

bool ComparePanel::autoRefresh() const { return m_autoRefresh->GetValue(); }

void ComparePanel::setAutoRefresh(bool on) {
    // SetValue raises no wxEVT_CHECKBOX, so the buttons are updated here. A change that came in
    // while auto refresh was off is caught up with now.
    m_autoRefresh->SetValue(on);
    updateButtons();
    if (on && m_pending) requestRefresh();
}

void ComparePanel::setSnapNearest(bool on) {
    // The option affects the lists once the comparer runs again, hence the request.
    m_comparer.optionA = on;
    requestRefresh();
}

void ComparePanel::setAliasWarnings(bool on) {
    m_comparer.optionB = on;
    requestRefresh();
}

bool ComparePanel::convertRaw() const { return m_raw->GetValue(); }

// The box is read when a copy starts. The comparison does not depend on it, so no refresh is
// requested.
void ComparePanel::setConvertRaw(bool on) { m_raw->SetValue(on); }

void ComparePanel::createAspect() {
    // The hook, the session and the mediator may each be absent; null is passed along the chain,
    // and the test below then shows the message.
    const vorn::WorkPageHooks& hooks = vorn::workPageHooks();
    Session* session = hooks.currentSession ? hooks.currentSession() : nullptr;
    EcuMediator* mediator = session ? session->mediator() : nullptr;
    Ecu* current = mediator ? mediator->calibration() : nullptr;
    // The cast turns the Ecu pointer into an ICalibration pointer, so that both sides of the
    // comparison have the same type and the same object compares equal.
    if (!current || m_destination.get() != static_cast<ICalibration*>(current)) {
        vorn::appMessageBox(vorn::tr("Can only generate an aspect file if you are comparing against the current ECU."),
                            wxOK, this);
        return;
    }
    CalAspectDialog* dialog = CalAspectDialog::create(wxGetTopLevelParent(this), mediator);
    if (!dialog) return;
    // The dialog could be destroyed while ShowModal runs, so Destroy is called only if the guarded
    // pointer still holds it.
    vorn::GuardedPtr<CalAspectDialog> alive(dialog);
    vorn::CommandHistory& history = dialog->history();
    // The additions are bracketed as one macro, so that a single undo in the dialog takes them all
    // back.
    history.beginUndoMacro(vorn::String(L"Add comparison items"));
    // The first of each pair is the current calibration's item, the second the source's.
    for (const auto& pair : m_result.differences) dialog->addObject(pair.first);
    history.endUndoMacro();
    dialog->ShowModal();
    if (alive) dialog->Destroy();
}

// ---- copying --------------------------------------------------------------------------------

void ComparePanel::copySelection() {
    const std::vector<int> sources = selectedRows(m_sourcesGrid);
    if (sources.size() != 1 || !m_destination || !m_shown) return;
    // The rows are mapped to the model's own numbering before any value is written, so a later
    // change in the grid's order cannot redirect the copy.
    const std::vector<int> rows = selectedDifferenceRows();
    m_converter.reset();
    // A local reference, because the writes change the destination and a handler that replaces
    // m_shown must not take the model away in the middle of the copy.
    vorn::RCPtr<DifferencesModel> shown = m_shown;
    // beginChanges and endChanges have to stay paired around the writes, so a further early return
    // belongs above this line.
    m_destination->beginChanges();
    shown->convertSelection(rows, m_converter, m_raw->GetValue());
    m_destination->endChanges();
}

void ComparePanel::copyAll() {
    const std::vector<int> sources = selectedRows(m_sourcesGrid);
    if (sources.empty() || !m_destination) return;
    // References to the chosen models are taken before anything is written, so the loop below does
    // not depend on m_sources staying as it is.
    std::vector<vorn::RCPtr<DifferencesModel>> chosen;
    for (int row : sources)
        if (row < m_sources->count()) chosen.push_back(m_sources->items[static_cast<std::size_t>(row)]);
    m_destination->beginChanges();
    for (const auto& model : chosen) {
        // The converter is reset for each list, so one list's copy does not start from the state
        // left by the list before.
        m_converter.reset();
        model->convertAll(m_converter, m_raw->GetValue());
    }
    m_destination->endChanges();
    // After several lists were copied, the first of them is selected, so the grid shows its rows
    // again and not the placeholder for several: of rows 2 and 5, row 2 stays selected.
    if (sources.size() > 1 && sources[0] < m_sources->count()) {
        m_sourcesGrid->setSelection(vorn::ModelSelection(vorn::ModelIndex(sources[0], 0)));
        onSourcesSelected();
    }
}

void ComparePanel::configureColumns() {
    // m_columnFrame turns null once the frame is destroyed, so a closed frame is built anew. An
    // open one is reused, and because apply is connected only on creation, one OK sets the columns
    // once.
    ColumnConfigFrame* frame = m_columnFrame.get();
    if (!frame) {
        frame = new ColumnConfigFrame(this);
        m_columnFrame = frame;
        frame->apply.connect(
            [this](ColumnConfigFrame* f) {
                m_context.setColumns(f->columns());
                columnsChanged();
            },
            this);
    }
    // This also runs for a frame that is already open: its list is filled again from m_context,
    // and edits not yet accepted are replaced.
    frame->setColumns(m_context.columns());
    frame->Show();
    frame->Raise();
}

void ComparePanel::columnsChanged() {
    for (const auto& model : m_sources->items) model->notifyAllChanged();
    // The model on show may be one of the placeholders, which m_sources does not contain, so it is
    // notified separately.
    if (m_shown) m_shown->notifyAllChanged();
    // Taking the model off and setting it again makes the grid take up the new columns, as in
    // showModel.
    m_differencesGrid->setModel(nullptr);
    m_differencesGrid->setModel(m_sorted.get());
    // The splitter may be as wide as before, and the fit would then stop early. No real width
    // equals -1, so this forces a new calculation for the changed columns.
    m_fittedWidth = -1;
    fitDifferencesSplit();
}

void ComparePanel::fitBody() {
    const wxSize client = m_scroller->GetClientSize();
    // A window that has not been laid out yet can have an empty client area, and there is nothing
    // to fit then.
    if (client.x <= 0 || client.y <= 0) return;
    // Laid out at the tab's size first, so that the rows that wrap have
    // wrapped at its width when the least height is asked.
    m_body->SetSize(client);
    m_body->Layout();
    // The pages' least sizes as they are at this width, not as cached at an
    // earlier one.
    for (size_t page = 0; page < m_pages->GetPageCount(); ++page) m_pages->GetPage(page)->InvalidateBestSize();
    // The body is at least as high as the client area. With a client height of 400 and a least
    // height of 520 it becomes 520 high, and 120 of that are reached by scrolling; with a least
    // height of 300 it stays at 400 and nothing scrolls.
    const int height = std::max(client.y, m_body->GetSizer()->GetMinSize().y);
    if (height != client.y) {
        m_body->SetSize(client.x, height);
        m_body->Layout();
    }
    m_scroller->SetVirtualSize(m_body->GetSize());
    // The body where the scroll position puts it: at the top once nothing
    // scrolls.
    const wxPoint at = m_scroller->CalcScrolledPosition(wxPoint(0, 0));
    // When the view is scrolled down by 50 pixels, the body belongs at y = -50. It is moved only
    // if it is not there already.
    if (m_body->GetPosition() != at) m_body->Move(at);
}

void ComparePanel::fitDifferencesSplit() {
    // The user's own choice of sash position wins over the fit. The null checks cover calls that
    // come before the splitter and the grid's viewport exist.
    if (m_splitMoved || !m_differencesSplit || !m_differencesGrid || !m_differencesGrid->viewport()) return;
    const int available = m_differencesSplit->GetClientSize().x;
    // Size events that change the height alone stop here, as the split depends on the width.
    if (available <= 0 || available == m_fittedWidth) return;
    m_fittedWidth = available;
    // The grid's frame, row header and scroll bar beside its columns.
    const int around = std::max(0, m_differencesGrid->GetSize().x - m_differencesGrid->viewport()->GetClientSize().x);
    // The width at which the right-hand pane shows all its columns without scrolling sideways.
    const int columns = m_differencesGrid->columnAxis()->totalSize() + around;
    // What the splitter's sash takes between the panes.
    int first = 0, second = 0;
    m_differencesSplit->getSashPosition(&first, &second);
    // Worked out from the current sizes: whatever the two panes leave of the splitter's width. The
    // grid's parent is the right-hand pane.
    const int sash = std::max(0, available - m_sourcesGrid->GetSize().x - m_differencesGrid->GetParent()->GetSize().x);
    // The list gets what the columns leave over, held between 150 and its usual width. Unscaled,
    // with 500 for the columns and 6 for the sash, a width of 900 leaves 394 and gives 300; 700
    // leaves and gives 194; 600 leaves 94 and gives 150. The inner min keeps the lower bound from
    // exceeding the upper one, which std::clamp requires.
    const int list = std::clamp(available - columns - sash, std::min(150, gw::scaleInt(this, kItemListWidth)),
                                gw::scaleInt(this, kItemListWidth));
    // The sash is set only when its position differs.
    if (first != list || second != -1) m_differencesSplit->setSashPosition(list, -1);
}

void ComparePanel::selectSourceFile() {
    const SourceFileChooser& choose = sourceFileChooser();
    if (!m_source || !choose) return;
    const vorn::String path = choose(this, vorn::tr("Select New Source For Compare"), m_source->fileName());
    if (path.empty()) return;
    // Up to the setComparison at the end the panel is left untouched, so a cancelled choice or a
    // failed load keeps the current comparison.
    CalibrationMessages messages;
    vorn::RefCountedGuardedPtr<Calibration> loaded;
    try {
        loaded = Calibration::loadFile(path, messages);
    } catch (const vorn::Exception& error) {
        vorn::appMessageBox(vorn::tr("Failed to Load Calibration.") + vorn::String(L"\n\n") + error.message(), wxOK, this);
        return;
    } catch (const std::exception& error) {
        vorn::appMessageBox(vorn::tr("Failed to Load Calibration.") + vorn::String(L"\n\n") +
                                vorn::exceptionText(error),
                            wxOK, this);
        return;
    }
    // A load can also fail without an exception, by returning null; there is no detail to add to
    // the message then.
    if (!loaded) {
        vorn::appMessageBox(vorn::tr("Failed to Load Calibration."), wxOK, this);
        return;
    }
    const vorn::WorkPageHooks& hooks = vorn::workPageHooks();
    Session* session = hooks.currentSession ? hooks.currentSession() : nullptr;
    // The warnings of a successful load are shown through the mediator; without a session or a
    // mediator they are dropped.
    if (EcuMediator* mediator = session ? session->mediator() : nullptr; mediator && !messages.empty())
        mediator->showLoadWarnings(messages);
    // The destination and its profiles stay as they are. The source starts with an empty
    // selection, because the old profiles were chosen for the old source; setComparison then fills
    // in the new source's definition.
    setComparison(loaded.get(), m_destination.get(), ProfileSelection{}, m_destinationProfiles);
}

// ---- view and layouts -----------------------------------------------------------------------

void ComparePanel::defineProperties(vorn::PropertyModel& model) {
    AppView::defineProperties(model);
    using Accessor = vorn::PropertyAccessorMfn<ComparePanel, bool>;
    // The property objects can outlive the panel, so their accessors hold a guarded pointer to it
    // and not a plain one.
    const vorn::GuardedPtr<ComparePanel> self(this);
    const auto add = [&](vorn::PropertyCategory* category, const char* key, const char* label, const char* help,
                         bool (ComparePanel::*get)() const, void (ComparePanel::*set)(bool)) {
        model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<Accessor, vorn::BoolPropertyPolicy>(
                              vorn::makePropertyDescription(vorn::String(key), vorn::tr(label), vorn::tr(help)),
                              vorn::BoolPropertyPolicy{}, Accessor{self, get, set})),
                          category);
    };
    // The key user_scaled is used in both categories, once for displaying and once for comparing,
    // so a property has to be looked up together with its category.
    vorn::PropertyCategory* display =
        model.findOrAddCategory(vorn::String("display_options"), vorn::tr("Display Options"));
    vorn::PropertyCategory* compare =
        model.findOrAddCategory(vorn::String("compconv_options"), vorn::tr("Compare/Convert Options"));
    add(display, "user_scaled", "User Scaled", "If set, user scalars are enabled when displaying values.",
        &ComparePanel::displayUserScaled, &ComparePanel::setDisplayUserScaled);
    add(display, "auto_refresh", "Auto Refresh", "Automatically refresh the view when changes are made.",
        &ComparePanel::autoRefresh, &ComparePanel::setAutoRefresh);
    add(compare, "user_scaled", "User Scaled", "If set, user scalars are enabled when comparing values.",
        &ComparePanel::compareUserScaled, &ComparePanel::setCompareUserScaled);
    add(compare, "snap_nearest", "Snap Nearest",
        "If set, real values are snapped to the nearest target value to account for small rounding errors.",
        &ComparePanel::snapNearest, &ComparePanel::setSnapNearest);
    add(compare, "alias_warnings", "Alias Warnings",
        "If set, warnings about aliased values in the compare are given.  Aliased items occupy the same memory "
        "address and therefore may have conflicting comparison/conversion values.",
        &ComparePanel::aliasWarnings, &ComparePanel::setAliasWarnings);
    add(compare, "convert_raw", "Use Raw Conversions", "Convert items using a direct copy of its underlying raw value.",
        &ComparePanel::convertRaw, &ComparePanel::setConvertRaw);
}

void ComparePanel::serialize(vorn::Archive& ar) {
    // The same code writes and reads; isLoading separates the directions. They part after the
    // columns, where loading goes on in readComparison, so an element or attribute changed in the
    // writing half below has to be changed there as well.
    AppView::serialize(ar);
    vorn::ArchiveElement comparison(ar, L"comparison");
    if (!comparison) return;
    // When loading, the value starts as false and not from the checked state that the constructor
    // gave the box.
    bool autoClose = ar.isLoading() ? false : m_autoClose->GetValue();
    vorn::archiveBoolAttribute(ar, L"auto_close", autoClose);
    if (ar.isLoading()) m_autoClose->SetValue(autoClose);
    {
        vorn::ArchiveElement columns(ar, L"columns");
        if (columns) {
            // Read while the layout's file is read: its expressions run only
            // where that file's scripts may.
            m_context.serializeColumns(ar);
            // The lists and the grid were set up for the earlier columns, so they have to take up
            // the loaded ones.
            if (ar.isLoading()) columnsChanged();
        }
    }
    if (ar.isLoading()) {
        readComparison(ar);
        return;
    }
    if (ICalibration* source = m_source.get()) {
        vorn::ArchiveElement src(ar, L"src");
        vorn::String path = source->fileName();
        // The name of the attribute records the kind of source: "profile" for a ProfileSpace,
        // "cal" for anything else. readComparison chooses how to load the path by that name.
        vorn::archiveStringAttribute(ar, dynamic_cast<ProfileSpace*>(source) ? L"profile" : L"cal", path);
        serializeProfileSelection(ar, m_sourceProfiles);
    }
    if (m_destination) {
        vorn::ArchiveElement dst(ar, L"dst");
        serializeProfileSelection(ar, m_destinationProfiles);
    }
}

void ComparePanel::readComparison(vorn::Archive& ar) {
    const vorn::String page = pageTitle();
    // Problems are reported as warnings on the archive, headed by the tab's title where there is
    // one, so that the rest of the layout can still be read.
    const vorn::String prefix = page.empty() ? vorn::tr("Comparison Panel: ") : vorn::tr("%0 Tab: ").arg(page);
    const auto report = [&](const vorn::String& error) { ar.reportWarning(prefix + error); };
    vorn::RefCountedGuardedPtr<ICalibration> source;
    ProfileSelection sourceProfiles;
    {
        vorn::ArchiveElement src(ar, L"src");
        if (src) {
            try {
                vorn::String cal, profile;
                vorn::archiveStringAttribute(ar, L"cal", cal);
                // The profile is read only when there is no calibration path, so the path wins if
                // both are present.
                if (cal.empty()) vorn::archiveStringAttribute(ar, L"profile", profile);
                vorn::String missing;
                if (!cal.empty()) {
                    // Checked ahead of the load, so that a missing file gets a message naming its
                    // path and not the general one.
                    if (!vorn::fileExists(cal)) {
                        missing = vorn::tr("Source file not found: ") + cal;
                    } else {
                        CalibrationMessages messages;
                        // The variable loaded ends with this statement; source holds the
                        // calibration from here on.
                        if (vorn::RefCountedGuardedPtr<Calibration> loaded = Calibration::loadFile(cal, messages))
                            source = loaded.get();
                        for (const CalibrationMessage& message : messages) ar.reportWarning(message.text);
                    }
                } else if (!profile.empty()) {
                    vorn::RefCountedGuardedPtr<ProfileSpace> space(new ProfileSpace());
                    // If the profile does not open, source stays null and the general message
                    // below is reported.
                    if (space->open(profile)) source = space.get();
                }
                if (!missing.empty()) {
                    report(missing);
                } else if (source) {
                    // The selection gets its definition before the archive fills in the rest, so
                    // the definition is in place while the profiles are read.
                    sourceProfiles.definition = source->vyn();
                    serializeProfileSelection(ar, sourceProfiles);
                } else {
                    report(vorn::tr("Failed to load source for comparison"));
                }
            } catch (const std::exception& error) {
                // The exception may come from reading the profiles, when source is already set. It
                // is taken back so that no comparison runs with a selection read only in part.
                source = vorn::RefCountedGuardedPtr<ICalibration>();
                report(vorn::tr("Failed to load source file for comparison:\n") + vorn::exceptionText(error));
            }
        }
    }
    vorn::RefCountedGuardedPtr<ICalibration> destination;
    ProfileSelection destinationProfiles;
    {
        vorn::ArchiveElement dst(ar, L"dst");
        if (dst) {
            try {
                // The comparison is against the calibration open now, whatever
                // file the layout was written with.
                Session* session = vorn::currentTabSession();
                // Without a current tab session, the panel's own session is used.
                if (!session) session = this->session();
                Ecu* ecu = session ? session->ecu() : nullptr;
                // With no calibration open, the destination stays null and no warning is reported;
                // setComparison then shows its title for an invalid side.
                if (ecu && ecu->calibration()) {
                    destination = ecu;
                    destinationProfiles.definition = ecu->vyn();
                    serializeProfileSelection(ar, destinationProfiles);
                }
            } catch (const std::exception& error) {
                destination = vorn::RefCountedGuardedPtr<ICalibration>();
                report(vorn::tr("Failed to load destination file for comparison:\n") + vorn::exceptionText(error));
            }
        }
    }
    setComparison(source.get(), destination.get(), std::move(sourceProfiles), std::move(destinationProfiles));
}

}  // namespace vorncom

// Ties the class to the name "ComparePanel" and to a function that builds one under a given
// parent. A panel built this way starts without a comparison; for a saved layout, serialize
// supplies it through readComparison.
CALVIX_REGISTER(vorn::registerView(typeid(vorncom::ComparePanel), "ComparePanel",
                                   [](wxWindow* parent) -> wxWindow* { return new vorncom::ComparePanel(parent); }))
