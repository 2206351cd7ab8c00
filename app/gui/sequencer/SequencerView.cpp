#include "app/gui/sequencer/SequencerView.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/install/InstalledEcus.h"
#include "app/base/sequencer/SeqItem.h"
#include "app/base/session/Session.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/workspace/AppTabInfo.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/LogTextView.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/GridColumnWidths.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/dataobj.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <algorithm>
#include <exception>
#include <typeinfo>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::SequencerView), "SequencerView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::SequencerView(parent); }))
// A sequencer environment without a view works on the main frame's session,
// which the work pages' session hook gives.
CALVIX_REGISTER(vorn::SequencerEnv::setMainSessionSource([]() -> ObjectModelSession* { return vorn::currentTabSession(); }))

namespace vorn {

namespace gw = gui::wx;

namespace {

wxColour wxOf(uint32_t packed) {
    const ColourRgba c = unpackRgba(packed);
    return wxColour(c.red, c.green, c.blue);
}

// Black on light backgrounds, white on dark ones, by the grids' rule.
wxColour contrasting(const wxColour& background) {
    const int luma = int(0.587 * background.Green() + 0.299 * background.Red() + 0.114 * background.Blue());
    return 255 - luma < 128 ? *wxBLACK : *wxWHITE;
}

void assignTopic(const char* name, wxWindow* window) {
    const std::string topic = "SequencerView/" + std::string(name);
    // Only topics the help texts know: the rest keep the view's own.
    if (window && HelpIds::instance().find(topic)) AssignHelpId(topic, window);
}

}  // namespace

SequencerView::SequencerView(wxWindow* parent)
    : AppViewPanel(parent, wxString("SequencerView")),
      m_env(new SequencerEnv()),
      m_controller(new SeqController()) {
    m_model = new SequencerModel(m_env.get(), m_controller.get());
    m_env->setOwnerView(static_cast<GuardedObject*>(this));
    if (Session* current = session()) setEnvironmentSession(current);

    m_xSplitter = new gw::Splitter(this);
    m_leftPanel = new gw::Panel(m_xSplitter);
    m_ySplitter = new gw::Splitter(m_leftPanel);
    m_itemPanel = new gw::Panel(m_ySplitter);
    m_grid = new SequencerTreeGrid(m_itemPanel);
    m_buttonPanel = new gw::Panel(m_itemPanel);
    m_runButton = new gw::Button(m_buttonPanel, gw::findThemedPng(String("play.png")), wxString(tr("Run")));
    m_runButton->SetToolTip(wxString(tr("Run every step of the sequence.")));
    m_cancelButton = new gw::Button(m_buttonPanel, gw::findThemedPng(String("stop.png")), wxString(tr("Cancel")));
    m_cancelButton->SetToolTip(wxString(tr("Cancel the running sequence.")));
    m_trace = new gw::LogTextView(m_ySplitter, wxBORDER_THEME, wxString("text"));
    m_trace->setBound(kTraceWindowBytes, kTraceWindowRows);
    m_trace->setDroppedNote([](std::size_t characters) { return leftOutText(characters); });
    m_statusPanel = new gw::Panel(m_leftPanel);
    m_statusLabel = new gw::Label(m_statusPanel, wxString(tr("Ready")));
    m_propertyGrid = new gw::PropertyGridPanel(m_xSplitter, wxBORDER_NONE);

    m_xSplitter->split(m_leftPanel, m_propertyGrid, 1);
    m_xSplitter->setSashPosition(FromDIP(250), -1);
    // On a low page the steps keep their rows and the trace gives up its
    // height first: the trace asks for about six lines of its own, which
    // took the whole pane from the steps.
    m_trace->SetMinSize(wxSize(-1, FromDIP(24)));
    m_ySplitter->split(m_itemPanel, m_trace, 0);
    m_ySplitter->setSashPosition(FromDIP(150), -1);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_runButton, 0, wxALL, 2);
    buttons->Add(m_cancelButton, 0, wxTOP | wxBOTTOM | wxRIGHT, 2);
    m_buttonPanel->SetSizer(buttons);
    auto* items = new wxBoxSizer(wxVERTICAL);
    items->Add(m_grid, 1, wxEXPAND);
    items->Add(m_buttonPanel, 0, wxEXPAND);
    m_itemPanel->SetSizer(items);
    // The header, one row and the buttons stay whatever the sash does.
    m_itemPanel->SetMinSize(wxSize(-1, m_buttonPanel->GetBestSize().y + FromDIP(48)));
    auto* status = new wxBoxSizer(wxVERTICAL);
    status->Add(m_statusLabel, 1, wxEXPAND | wxALL, 3);
    m_statusPanel->SetSizer(status);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_ySplitter, 1, wxEXPAND);
    left->Add(m_statusPanel, 0, wxEXPAND);
    m_leftPanel->SetSizer(left);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_xSplitter, 1, wxEXPAND);
    SetSizer(all);

    m_grid->setModel(m_model.get());
    m_grid->setDefaultRenderer(new SeqGridRenderer, true);
    m_grid->createHeaderView();
    m_grid->setSelectionUnit(1);
    m_grid->setSelectionMode(4);
    m_grid->setEditTriggers(0);
    m_grid->setToggleOnDoubleClick(false);
    m_grid->setDimSelectionUnfocused(false);
    m_propertyGrid->grid()->setModel(&m_properties);

    m_traceTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { writeTraceBatch(); }, m_traceTimer->GetId());

    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    m_runButton->clicked.connect([this] { runAll(); }, this);
    m_cancelButton->clicked.connect([this] { cancel(); }, this);
    m_grid->doubleClicked.connect([this](ModelIndex index) {
        if (!index.isInvalid()) runSingleStep(m_grid->toRoot(index));
    }, this);
    m_grid->selectionChanged.connect([this](ModelSelection&) { refreshProperties(); }, this);
    m_model->traceLine.connect([this](const String& text, bool withTime) { appendTrace(text, withTime); }, this);
    m_model->outputLeftOut.connect([this](std::size_t characters) { countLeftOut(characters); }, this);
    m_model->itemDataChanged.connect([this](SeqItem*) { m_properties.notifyAllChanged(); }, this);
    m_model->itemPropertySetChanged.connect([this, alive](SeqItem*) {
        // Not inside the model's notice: the step may still be changing.
        if (m_refreshQueued) return;
        m_refreshQueued = true;
        CallAfter([this, alive] {
            if (!alive) return;
            m_refreshQueued = false;
            refreshProperties();
        });
    }, this);
    m_env->traceRequested.connect([this](const String& text, bool withTime) { appendTrace(text, withTime); }, this);
    m_env->clearTraceRequested.connect([this] { clearTrace(); }, this);
    m_controller->runStateChanged.connect([this](SeqItemState state) { onStateChanged(state); }, this);
    m_controller->currentItemChanged.connect([this](const ModelIndex&) { updateStatusText(); }, this);
    m_model->stateChanged.connect([this](SeqItem*, SeqItemState) { onStepStateChanged(); }, this);

    assignTopic("xSplitter", m_xSplitter);
    assignTopic("leftPanel", m_leftPanel);
    assignTopic("ySplitter", m_ySplitter);
    assignTopic("itemPanel", m_itemPanel);
    assignTopic("itemTreeGrid", m_grid);
    assignTopic("buttonPanel", m_buttonPanel);
    assignTopic("runButton", m_runButton);
    assignTopic("cancelButton", m_cancelButton);
    assignTopic("propertyGrid", m_propertyGrid);
    assignTopic("trace", m_trace);
    assignTopic("statusPanel", m_statusPanel);
    assignTopic("statusLabel", m_statusLabel);

    setBestSize(FromDIP(wxSize(600, 400)));
    onStateChanged(SeqItemState::Stopped);
}

void SequencerView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    setEnvironmentSession(session);
}

void SequencerView::setEnvironmentSession(Session* session) {
    m_env->setSession(session, session);
    // The CAN steps log their frames through the session's comms monitor.
    EcuMediator* mediator = session ? session->mediator() : nullptr;
    m_env->setCommsMonitor(mediator ? mediator->trafficMonitor() : std::shared_ptr<vcap::Sink>());
}

SequencerView::~SequencerView() {
    m_traceTimer->Stop();
    if (SeqVarDialog* dialog = variablesDialog()) dialog->Destroy();
    m_variables = nullptr;
    m_propertyGrid->grid()->setModel(nullptr);
    m_properties.clear();
    m_controller->cancel();
    m_grid->setModel(static_cast<SequencerModel*>(nullptr));
    m_model->clear();
}

String SequencerView::defaultTitle() { return tr("Sequencer"); }

gw::Icon SequencerView::icon() const { return gw::findThemedPng(String("sequencer.png")); }

SeqVarDialog* SequencerView::variablesDialog() const { return dynamic_cast<SeqVarDialog*>(m_variables.get()); }

// ---- trace and status -----------------------------------------------------------------

String SequencerView::traceTimestamp() {
    if (qvcore::isHelpGenerationRun()) return String("2044-01-01T12:00:00");
    return String(wxDateTime::Now().FormatISOCombined('T'));
}

wxString SequencerView::leftOutText(std::size_t characters) {
    return wxString(tr("[... %0 characters of output left out ...]").arg(String(wxString::Format("%zu", characters))));
}

void SequencerView::appendTrace(const String& text, bool withTime) {
    const String stamp = withTime ? traceTimestamp() + String(" - ") : String();
    const std::size_t added = stamp.length() + text.length() + 1;
    if (pendingTraceLength() + added > kTracePendingLimit) {
        // Past the queue's limit the window takes what waits now, and a
        // piece longer than the whole queue goes in at once: the window
        // takes text in time linear in its length and keeps its own bound.
        writeTraceBatch();
        if (added > kTracePendingLimit) {
            m_trace->appendText(stamp);
            m_trace->appendText(text);
            m_trace->appendText(wxString('\n'));
            m_leftOutLineCount = 0;
            m_trace->showEnd();
            return;
        }
    }
    m_pendingTrace += stamp;
    m_pendingTrace += text;
    m_pendingTrace += '\n';
    if (!m_traceTimer->IsRunning()) scheduleTraceBatch();
}

void SequencerView::leaveOutTrace(std::size_t keep) {
    const std::size_t pending = pendingTraceLength();
    if (pending <= keep) return;
    std::size_t from = pending - keep;
    // The part kept starts at a line when it holds a line end.
    const std::size_t lineEnd = m_pendingTrace.find('\n', from);
    if (lineEnd != wxString::npos && lineEnd + 1 < m_pendingTrace.length()) from = lineEnd + 1;
    m_traceLeftOut += from;
    m_traceLeftOutTotal += from;
    m_pendingTrace.erase(0, from);
}

void SequencerView::countLeftOut(std::size_t characters) {
    m_traceLeftOut += characters;
    m_traceLeftOutTotal += characters;
    if (!m_traceTimer->IsRunning()) scheduleTraceBatch();
}

// Once per frame at most: text that comes within a frame of the last write
// waits for the frame's end, and text after a quiet spell goes in on the
// next turn of the loop. A timer, not a posted call, brings the write:
// posted calls made while the queue of posted calls is worked through run
// in that same pass, and would keep input, painting and other timers
// waiting.
void SequencerView::scheduleTraceBatch() {
    const auto since = std::chrono::steady_clock::now() - m_lastTraceWrite;
    const auto wait = std::chrono::milliseconds(kTraceFrameMs) - std::chrono::duration_cast<std::chrono::milliseconds>(since);
    m_traceTimer->StartOnce(int(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, kTraceFrameMs)));
}

void SequencerView::writeTraceBatch() {
    m_traceTimer->Stop();
    if (m_traceLeftOut > 0) {
        // Output left out batch after batch with nothing traced between (a
        // cancelled child that writes on until it is killed) is told in one
        // line whose count grows.
        const std::size_t told = m_leftOutLineCount + m_traceLeftOut;
        const wxString line = leftOutText(told);
        if (m_leftOutLineCount > 0 && m_trace->replaceLastLine(leftOutText(m_leftOutLineCount), line)) {
            m_leftOutLineCount = told;
        } else {
            m_trace->appendText(line + '\n');
            m_leftOutLineCount = m_traceLeftOut;
        }
        m_traceLeftOut = 0;
    }
    if (!m_pendingTrace.empty()) {
        m_trace->appendText(m_pendingTrace);
        m_pendingTrace.clear();
        m_leftOutLineCount = 0;
    }
    m_trace->showEnd();
    m_lastTraceWrite = std::chrono::steady_clock::now();
}

std::size_t SequencerView::traceLeftOut() const { return m_traceLeftOutTotal + m_trace->droppedCharacters(); }

void SequencerView::flushTrace() {
    if (pendingTraceLength() > 0 || m_traceLeftOut > 0) writeTraceBatch();
}

void SequencerView::clearTrace() {
    m_traceTimer->Stop();
    m_pendingTrace.clear();
    m_traceLeftOut = 0;
    m_traceLeftOutTotal = 0;
    m_leftOutLineCount = 0;
    m_trace->clear();
}

void SequencerView::onStepStateChanged() {
    const SeqItemState state = m_controller->runState();
    if (state != m_shownState) onStateChanged(state);
}

void SequencerView::onStateChanged(SeqItemState state) {
    // A cancelled run's output still waiting is not worth the wait.
    if (state == SeqItemState::Canceling && m_shownState != SeqItemState::Canceling) leaveOutTrace(0);
    m_shownState = state;
    const wxColour background = wxOf(seqItemStateColour(state));
    m_statusPanel->SetBackgroundColour(background);
    m_statusLabel->SetBackgroundColour(background);
    m_statusLabel->SetForegroundColour(contrasting(background));
    m_statusPanel->Refresh();
    updateStatusText();
    // A run that ended shows all it traced at once.
    if (!m_controller->running()) flushTrace();
}

void SequencerView::updateStatusText() {
    const SeqItemState state = m_controller->runState();
    const SeqItem* current = m_controller->currentItem();
    String text;
    const char* word = nullptr;
    switch (state) {
        case SeqItemState::Stopped: text = tr("Ready"); break;
        case SeqItemState::Passed: text = tr("Passed"); break;
        case SeqItemState::Failed: text = tr("Failed"); break;
        case SeqItemState::Running: word = "Running"; break;
        case SeqItemState::Canceling: word = "Cancelling"; break;
        case SeqItemState::Canceled: word = "Canceled"; break;
        case SeqItemState::Skipped: word = "Skipped"; break;
        default: break;
    }
    if (word) {
        text = tr(word);
        if (current && !current->name().empty()) text += String(": ") + current->name();
    }
    m_statusLabel->SetLabel(wxString(text));
    m_statusPanel->Layout();
    appendTrace(text, true);
}

void SequencerView::startRunTrace(bool clear) {
    if (clear) clearTrace();
    appendTrace(tr("Started"), true);
}

// ---- runs -----------------------------------------------------------------------------

void SequencerView::runAll() {
    startRunTrace(true);
    m_controller->runAll();
}

void SequencerView::runSelection() {
    startRunTrace(true);
    m_controller->runSelection(selectedSteps());
}

void SequencerView::runFromStep(const ModelIndex& index) {
    startRunTrace(true);
    m_controller->runFrom(index);
}

void SequencerView::runSingleStep(const ModelIndex& index) {
    startRunTrace(false);
    m_controller->runSingle(index);
}

void SequencerView::cancel() { m_controller->cancel(); }

// ---- steps ----------------------------------------------------------------------------

ModelIndex SequencerView::currentIndex() const {
    const ModelSelection& selection = m_grid->rootSelection();
    if (selection.isEmpty()) return ModelIndex();
    ModelIndex current = selection.current().isInvalid() ? selection.front() : selection.current();
    if (!m_model->itemAt(current)) return ModelIndex();
    return m_model->indexOf(m_model->itemAt(current));
}

ModelSelection SequencerView::selectedSteps() const { return m_grid->rootSelection(); }

String SequencerView::newStepName() {
    while (true) {
        String name = String("Item") + String(wxString::Format("%d", m_counter++));
        std::vector<ModelIndex> found;
        m_model->findByName(name, found);
        if (found.empty()) return name;
    }
}

SeqItemPtr SequencerView::pickStep() {
    if (m_picker) return m_picker(*this);
    SeqItemTypeDialog* dialog = new SeqItemTypeDialog(this, m_model.get());
    SeqItemPtr step;
    if (dialog->ShowModal() == wxID_OK) step = dialog->createSelectedStep();
    dialog->Destroy();
    return step;
}

bool SequencerView::placeStep(const SeqItemPtr& step, Placement placement, const ModelIndex& index) {
    if (!step) return false;
    step->setName(newStepName());
    bool placed = false;
    switch (placement) {
        case Placement::End: placed = m_model->appendItem(step); break;
        case Placement::Before: placed = m_model->insertItem(step, index); break;
        case Placement::Child:
            placed = m_model->appendItem(step, index);
            if (placed) {
                m_model->layoutChanged();
                m_grid->setRootExpanded(index, true);
            }
            break;
    }
    if (placed) {
        m_grid->setRootSelection(ModelSelection(m_model->indexOf(step.get())));
        markLayoutModified();
    }
    refreshProperties();
    return placed;
}

void SequencerView::addThrough(Placement placement, const ModelIndex& index) {
    if (isPageLocked()) return;
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    SeqItemPtr step = pickStep();
    if (!alive || !step) return;
    placeStep(step, placement, index);
}

void SequencerView::addItem() { addThrough(Placement::End, ModelIndex()); }
void SequencerView::insertItem(const ModelIndex& before) { addThrough(Placement::Before, before); }
void SequencerView::addChildItem(const ModelIndex& parent) { addThrough(Placement::Child, parent); }

void SequencerView::refreshProperties() {
    m_propertyGrid->grid()->closeEditor(false);
    m_properties.clear();
    if (SeqItem* step = m_model->itemAt(currentIndex())) step->defineProperties(m_properties);
    m_properties.notifyReset();
    m_propertyGrid->grid()->setAllExpanded(true);
}

void SequencerView::showVariables() {
    SeqVarDialog* dialog = variablesDialog();
    if (!dialog) {
        dialog = new SeqVarDialog(m_env.get(), this);
        dialog->setDestroyOnClose(true);
        dialog->CentreOnParent();
        m_variables = static_cast<GuardedObject*>(dialog);
    }
    dialog->Show();
    dialog->Raise();
}

bool SequencerView::propertiesShown() const { return m_xSplitter->zoomed() == nullptr; }

void SequencerView::setPropertiesShown(bool shown) {
    if (shown == propertiesShown()) return;
    if (shown)
        m_xSplitter->unzoom();
    else
        m_xSplitter->zoom(m_leftPanel);
    markLayoutModified();
}

// ---- edit commands --------------------------------------------------------------------

void SequencerView::selectAll() {
    const int rows = m_grid->rowCount();
    if (rows <= 0) return;
    ModelSelection all;
    all.selectRange(m_grid->index(0, 0), m_grid->index(rows - 1, 0), m_grid->model());
    all.toRowSelection();
    m_grid->setSelection(all);
}

void SequencerView::selectNone() { m_grid->clearSelection(); }

void SequencerView::cut() {
    copy();
    deleteSelection();
}

void SequencerView::copy() {
    try {
        copyToClipboard();
    } catch (const std::exception& error) {
        appMessageBox(vorn::exceptionText(error), wxOK | wxICON_ERROR, this);
    }
}

void SequencerView::paste() {
    if (isPageLocked()) return;
    try {
        pasteFromClipboard();
    } catch (const std::exception& error) {
        appMessageBox(vorn::exceptionText(error), wxOK | wxICON_ERROR, this);
    }
}

bool SequencerView::deleteSelection() {
    if (isPageLocked()) return true;
    const ModelSelection selection = selectedSteps();
    if (selection.isEmpty()) return true;
    m_propertyGrid->grid()->closeEditor(false);
    m_properties.clear();
    m_properties.notifyReset();
    m_grid->clearSelection();
    m_model->removeRows(selection);
    m_grid->refresh();
    refreshProperties();
    markLayoutModified();
    return true;
}

void SequencerView::copyToClipboard() {
    const ModelSelection selection = selectedSteps();
    if (selection.isEmpty()) return;
    ArchiveXml archive(Archive::Save);
    {
        ArchiveElement items(archive, L"items");
        m_model->archiveSelection(archive, selection);
    }
    String text;
    archive.toString(text, false);
    wxClipboardLocker locker;
    if (!locker) throw std::runtime_error("The clipboard cannot be opened.");
    wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
}

void SequencerView::pasteFromClipboard() {
    String text;
    {
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data)) return;
        text = String(data.GetText());
    }
    ArchiveXml archive(Archive::Load);
    // Half a sequence is refused whole, as a damaged file is.
    archive.fromString(text, true);
    ArchiveElement items(archive, L"items");
    if (!items) return;
    const std::vector<SeqItemPtr> pasted = m_model->pasteItems(archive, currentIndex());
    if (pasted.empty()) return;
    ModelSelection selection;
    for (const SeqItemPtr& step : pasted) selection.add(m_model->indexOf(step.get()));
    m_grid->setRootSelection(selection);
    refreshProperties();
    markLayoutModified();
}

// ---- context menu ---------------------------------------------------------------------

void SequencerView::addContextMenuItems(gw::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    const ModelIndex current = currentIndex();
    GuardedPtr<SeqItem> currentStep(m_model->itemAt(current));
    AppViewPanel::addContextMenuItems(menu, style, event);
    const bool locked = isPageLocked();
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    auto onThis = [this, alive](std::function<void(SequencerView&)> action) {
        return [this, alive, action] {
            if (alive) action(*this);
        };
    };
    // The edit commands' own entries, with the shortcuts the menu bar shows.
    if (!locked) {
        menu.appendSeparator();
        addCutMenu(menu, *this);
        addCopyMenu(menu, *this);
        addPasteMenu(menu, *this);
        addDeleteMenu(menu, *this);
    }
    menu.appendSeparator();
    addSelectAllMenu(menu, *this);
    addSelectNoneMenu(menu, *this);
    if (!locked) {
        menu.appendSeparator();
        menu.append(tr("Add Item..."), gw::findThemedPng(String("plus.png")), onThis([](SequencerView& v) { v.addItem(); }));
        if (currentStep) {
            menu.append(tr("Insert Item..."), gw::Icon(), onThis([current](SequencerView& v) { v.insertItem(current); }));
            if (currentStep->acceptsChildren())
                menu.append(tr("Add Child Item..."), gw::Icon(),
                            onThis([current](SequencerView& v) { v.addChildItem(current); }));
        }
        menu.append(tr("Variables..."), gw::Icon(), onThis([](SequencerView& v) { v.showVariables(); }));
        wxMenuItem* show = menu.AppendCheckItem(wxID_ANY, wxString(tr("Show Properties")));
        show->Check(propertiesShown());
        menu.Bind(wxEVT_MENU, [this, alive](wxCommandEvent&) {
            if (alive) setPropertiesShown(!propertiesShown());
        }, show->GetId());
    }
    menu.appendSeparator();
    menu.append(tr("Run All"), gw::findThemedPng(String("play.png")), onThis([](SequencerView& v) { v.runAll(); }));
    if (currentStep) {
        menu.append(tr("Run Selected"), gw::Icon(), onThis([](SequencerView& v) { v.runSelection(); }));
        menu.append(tr("Run From Here"), gw::Icon(), onThis([current](SequencerView& v) { v.runFromStep(current); }));
    }
}

// ---- archive --------------------------------------------------------------------------

void SequencerView::serialize(Archive& archive) {
    AppViewPanel::serialize(archive);
    String xsplit = m_xSplitter->saveState();
    String ysplit = m_ySplitter->saveState();
    if (archiveStringAttribute(archive, L"xsplit", xsplit) && archive.isLoading()) m_xSplitter->restoreState(xsplit);
    if (archiveStringAttribute(archive, L"ysplit", ysplit) && archive.isLoading()) m_ySplitter->restoreState(ysplit);
    gw::archiveColumnWidths(archive, String("columns"), *m_grid);
    bool shown = propertiesShown();
    // Read back without marking the layout changed.
    if (archiveBoolAttribute(archive, L"show_properties", shown) && archive.isLoading()) {
        if (shown)
            m_xSplitter->unzoom();
        else
            m_xSplitter->zoom(m_leftPanel);
    }
    if (!archive.isLoading()) {
        ArchiveElement items(archive, L"items");
        m_model->archive(archive);
        return;
    }
    ArchiveElement items(archive, L"items");
    if (!items) return;
    m_grid->clearSelection();
    m_properties.clear();
    m_properties.notifyReset();
    m_model->archive(archive);
    m_grid->refresh();
}

}  // namespace vorn
