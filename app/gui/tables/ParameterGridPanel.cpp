/*
 * Draws and edits a live list of channels with their values, limits, waveforms and scripts. The
 * grid maps a shown cell to an entry of the model, and from that entry colours the cell, paints
 * its value bar or builds its editor. Waveform edits write into the entry, then mark the model
 * dirty and the layout modified. The model's dirty signal starts the panel's refresh timer, which
 * repaints while there is news and the panel is on screen, and otherwise stops. Limits, rates and
 * decimal places act on the selected rows.
 */
#include "app/gui/tables/ParameterGridPanel.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/tables/LimitsDialog.h"
#include "app/gui/tables/ParameterGridProperties.h"
#include "app/gui/tables/ScriptEditorButtonEdit.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/dc.h>
#include <wx/thread.h>

#include <algorithm>

using vorn::ModelIndex;
using vorn::String;
using vorn::gui::wx::GridCellRenderInfo;

const wchar_t* const ParameterGridPanel::kViewKindId = L"{010B3E9C-35B5-46ee-BE6B-C8B26915C893}";

CALVIX_REGISTER(vorn::registerView(typeid(ParameterGridPanel), "ParameterGridPanel", [](wxWindow* parent) -> wxWindow* {
    return new ParameterGridPanel(parent);
}))

// ---- ParameterGrid ------------------------------------------------------------------------------------------------

ParameterGrid::ParameterGrid(wxWindow* parent) : AbstractVynItemGrid(parent) {}

void ParameterGrid::setValueBars(bool on) {
    // An unchanged setting returns here, so that it neither lays the grid out again nor marks the
    // layout modified.
    if (on == m_valueBars) return;
    m_valueBars = on;
    relayout();
    layoutModified();
}

void ParameterGrid::setMinMaxTicks(bool on) {
    if (on == m_minMaxTicks) return;
    m_minMaxTicks = on;
    relayout();
    layoutModified();
}

// Finds the entry behind a shown cell. For a child row the entry is its parent's and child is set,
// so callers must test child before they treat the cell as the channel's own row. The outputs may
// be used only when the result is true: the early returns leave them unset, and the last one can
// leave entry null.
bool ParameterGrid::entryOfCell(const ModelIndex& index, ParamEntry*& entry, int& id, bool& child) const {
    ParameterGridModel* m = parameterModel();
    auto* self = const_cast<ParameterGrid*>(this);
    // model() is reached through a non-const pointer; nothing in the grid is changed through it
    // here.
    vorn::Model* shown = self->model();
    if (!m || !shown) return false;
    const ModelIndex mapped = shown->mapToModel(index, m);
    if (mapped.row() < 0) return false;
    const int parentRow = ParameterGridModel::parentRowOf(mapped);
    child = parentRow >= 0;
    entry = m->entry(child ? parentRow : mapped.row());
    id = m->columnIdAt(mapped.column());
    return entry != nullptr;
}

void ParameterGrid::cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text) {
    AbstractVynItemGrid::cellColours(info, background, text);
    ParamEntry* entry = nullptr;
    int id = -1;
    bool child = false;
    if (!entryOfCell(info.index(), entry, id, child)) return;
    // Child rows get a mix of background and text colour, and return before the alarm test. Either
    // output pointer may be null, so the mix needs both.
    if (child) {
        if (background && text) *background = vorn::gui::wx::blendColours(*background, *text, 0.3);
        return;
    }
    // With value bars on, the value, minimum and maximum cells are left out here because drawBar
    // paints their alarm colours itself. The other cells of a row in alarm turn red whatever their
    // column, as the test looks at the current value.
    const bool barColumn = m_valueBars && (id == kItemColumnValue || id == kItemColumnMin || id == kItemColumnMax);
    if (!barColumn && entry->parameter() && entry->limits.isInAlarm(entry->value)) {
        if (background) *background = *wxRED;
        if (text) *text = vorn::gui::wx::contrastingTextColour(*wxRED);
    }
}

void ParameterGrid::drawCell(GridCellRenderInfo& info) {
    ParamEntry* entry = nullptr;
    int id = -1;
    bool child = false;
    // The order of the tests matters: entry, id and child are filled by entryOfCell, and only
    // after it succeeds may they be read. Child rows and rows without a channel fall through to
    // the ordinary drawing.
    if (m_valueBars && entryOfCell(info.index(), entry, id, child) && !child && entry->parameter() &&
        (id == kItemColumnValue || id == kItemColumnMin || id == kItemColumnMax)) {
        drawBar(info, *entry, id);
        return;
    }
    AbstractVynItemGrid::drawCell(info);
}

// Paints the whole cell itself: background, bar, alarm ticks, extreme ticks and last the text, so
// that the text lies on top of the others.
void ParameterGrid::drawBar(GridCellRenderInfo& info, ParamEntry& entry, int id) {
    // Comes first, because the text and colours read from the info below are taken after it.
    defaultRenderer()->prepare(info);
    wxDC& dc = *info.dc;
    const wxRect cell = info.cellRect;
    ParameterGridModel* m = parameterModel();
    vorncom::Ecu* ecu = m ? m->ecu() : nullptr;
    // The scale depends on the channel and its limits, not on the column, so the bars for the
    // value, minimum and maximum of one row can be compared by eye.
    const BarScale scale = barScaleOf(*entry.parameter(), ecu, entry.limits);
    const vorncom::Var shown = id == kItemColumnMin   ? entry.observedMinimum
                               : id == kItemColumnMax ? entry.observedMaximum
                                                      : entry.value;
    const BarLayout bar = barLayout(cell.x, cell.width, shown, scale, entry.limits);
    wxColour barColour = ParameterGrid::barColour();
    vorncom::CommsApi* comms = commsFacadeOf(ecu);
    // Without a connection the bar is blended half way to the cell's background, which sets a
    // value that is not live apart from one that is.
    if (!comms || !comms->isConnected()) barColour = vorn::gui::wx::blendColours(barColour, info.backgroundColour, 0.5);
    // The alarm is tested on the current value in each of the three columns, so the minimum and
    // maximum cells turn red together with the value cell, even though their bars show the
    // observed extremes.
    const bool alarm = entry.limits.isInAlarm(entry.value);
    const wxColour background = alarm ? *wxRED : info.backgroundColour;
    const wxColour text = alarm ? vorn::gui::wx::contrastingTextColour(*wxRED) : info.textColour;

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(cell);
    const wxRect barRect(cell.x, cell.y, bar.barWidth, cell.height);
    if (shown.isDefined() && barRect.width >= 1 && barRect.height >= 1) {
        dc.SetBrush(wxBrush(barColour));
        dc.DrawRectangle(barRect);
    }
    // Draws a tick of two pixels at the top edge and one at the bottom edge. GetRight() is the
    // last pixel inside a rectangle, hence the + 1: a cell at x 100 with width 80 takes ticks from
    // 100 to 179 and ignores others. DrawLine leaves out its end point, so y to y + 2 covers two
    // pixels. The colour depends on whether the tick lies on the bar or beside it.
    const auto mark = [&](int x, const wxColour& inside, const wxColour& outside) {
        if (x < cell.x || x >= cell.GetRight() + 1) return;
        dc.SetPen(wxPen(x < barRect.GetRight() + 1 && shown.isDefined() ? inside : outside, 1));
        dc.DrawLine(x, cell.y, x, cell.y + 2);
        dc.DrawLine(x, cell.GetBottom() - 1, x, cell.GetBottom() + 1);
    };
    mark(bar.alarmMinimumX, text, vorn::gui::wx::contrastingTextColour(background));
    mark(bar.alarmMaximumX, text, vorn::gui::wx::contrastingTextColour(background));
    if (m_minMaxTicks && id == kItemColumnValue) {
        for (const vorncom::Var& extreme : {entry.observedMinimum, entry.observedMaximum}) {
            if (extreme.isUndefined()) continue;
            // The fraction is held to 0 to 1, so an extreme beyond the scale is drawn at the
            // cell's edge. Scaling by width - 1 keeps the full fraction inside: at x 100 and width
            // 81, 0.25 gives 120 and 1.0 gives 180, the last pixel.
            const int x = cell.x + int(std::clamp(barFraction(extreme, scale), 0.0, 1.0) * (cell.width - 1));
            dc.SetPen(wxPen(text, 1));
            dc.DrawLine(x, cell.y, x, cell.GetBottom() + 1);
        }
    }
    const wxSize extent = dc.GetTextExtent(info.text);
    // Aligned right with a small gap: at x 100 and width 80, a text 30 wide starts at 148. Text
    // higher than the cell starts at its top edge, because the vertical offset is not allowed
    // below 0.
    const int tx = cell.GetRight() - 1 - extent.x;
    const int ty = cell.y + std::max(0, (cell.height - extent.y) / 2);
    {
        // The text is drawn twice at the same place, clipped first to the bar and then to the
        // rest, so that a number crossing the bar's end changes colour there and can be read on
        // both sides.
        wxDCClipper clip(dc, barRect.Intersect(cell));
        dc.SetTextForeground(background);
        if (barRect.width > 0) dc.DrawText(info.text, tx, ty);
    }
    {
        // The rest begins one pixel after the bar: in a cell at x 100 and width 80 with a bar of
        // 30, the bar ends at 129, and the rest starts at 130 with width 179 - 129 = 50. Without a
        // defined value or a bar, the rest is the whole cell.
        wxRect rest(barRect.GetRight() + 1, cell.y, cell.GetRight() - barRect.GetRight(), cell.height);
        if (!shown.isDefined() || barRect.width <= 0) rest = cell;
        wxDCClipper clip(dc, rest);
        dc.SetTextForeground(text);
        dc.DrawText(info.text, tx, ty);
    }
}

// ---- the waveform and script cells --------------------------------------------------------------------------------

ParamEntry* ParameterGrid::channelEntry(int row) const {
    // Gives null for a missing model, a missing entry or a row without a channel. The waveform
    // setters below rely on this to ignore such rows without marking anything modified.
    ParameterGridModel* m = parameterModel();
    ParamEntry* entry = m ? m->entry(row) : nullptr;
    return entry && entry->parameter() ? entry : nullptr;
}

// Shared ending of the waveform setters, called after the entry is written. The cached texts must
// be cleared before the repaint, or the old waveform text could be shown again. row is the model's
// row, not the shown one.
void ParameterGrid::waveChanged(int row) {
    ParameterGridModel* m = parameterModel();
    if (!m) return;
    m->setDirty(true);
    if (ParamEntry* entry = m->entry(row)) entry->clearCachedTexts();
    if (m->layoutModified) m->layoutModified();
    refresh();
}

void ParameterGrid::setWaveform(SimWaveformShape shape, int row) {
    if (ParamEntry* entry = channelEntry(row)) {
        entry->wave.shape = shape;
        waveChanged(row);
    }
}

void ParameterGrid::setWaveMin(double value, int row) {
    if (ParamEntry* entry = channelEntry(row)) {
        entry->wave.minimum = value;
        waveChanged(row);
    }
}

void ParameterGrid::setWaveMax(double value, int row) {
    if (ParamEntry* entry = channelEntry(row)) {
        entry->wave.maximum = value;
        waveChanged(row);
    }
}

void ParameterGrid::setWaveStep(double value, int row) {
    if (ParamEntry* entry = channelEntry(row)) {
        entry->wave.step = value;
        waveChanged(row);
    }
}

void ParameterGrid::setWaveRateMs(double value, int row) {
    if (ParamEntry* entry = channelEntry(row)) {
        entry->wave.periodMs = value;
        waveChanged(row);
    }
}

wxWindow* ParameterGrid::createEditorAt(int row, int column) {
    ParameterGridModel* m = parameterModel();
    vorn::Model* shown = model();
    // With more than one cell selected the base class chooses the editor, as it does for child
    // rows and for rows without a channel, so the editors below write to a single channel.
    if (!m || !shown || selectionCount() > 1) return AbstractVynItemGrid::createEditorAt(row, column);
    const ModelIndex mapped = shown->mapToModel(index(row, column), m);
    if (mapped.row() < 0 || ParameterGridModel::parentRowOf(mapped) >= 0)
        return AbstractVynItemGrid::createEditorAt(row, column);
    const int entryRow = mapped.row();
    ParamEntry* entry = channelEntry(entryRow);
    const int id = m->columnIdAt(mapped.column());
    // The range test counts on the waveform column ids lying together, with kItemColumnWave first
    // and kItemColumnFormula last. A new id placed between them would reach the last branch and be
    // edited as the period.
    if (!entry || id < kItemColumnWave || id > kItemColumnFormula) return AbstractVynItemGrid::createEditorAt(row, column);

    // The slots hold the grid guarded: an edit that ends after the grid is
    // gone is dropped.
    vorn::GuardedPtr<ParameterGrid> self(this);
    wxWindow* editor = nullptr;
    if (id == kItemColumnWave) {
        auto* combo = new vorn::gui::wx::DataBoundComboBox<SimWaveformShape>(viewport(), wxCB_READONLY | wxBORDER_NONE);
        for (const auto& [name, shape] : waveShapeChoices()) combo->Append(name, shape);
        combo->setValue(SimWaveformShape(entry->wave.shape));
        // The handler keeps the model row and not the entry, so setWaveform looks the entry up
        // again and ignores a row that no longer has a channel.
        combo->valueChanged.connect([self, entryRow](SimWaveformShape shape) {
            if (self) self->setWaveform(shape, entryRow);
        });
        // False means not cancelled, as in the script editor's finished signal below: Enter keeps
        // the edit.
        combo->enterPressed.connect([self] {
            if (self) self->editFinished(false);
        });
        editor = combo;
    } else if (id == kItemColumnFormula) {
        // Unlike the other editors this one is given the entry itself, and reports back only that
        // it has finished and whether it was cancelled.
        auto* script = new ScriptEditorButtonEdit(viewport(), entry, entry, vorn::tr("Script"), wxBORDER_NONE);
        script->finished.connect([self](bool cancelled) {
            if (self) self->editFinished(cancelled);
        });
        editor = script;
    } else {
        // The field to show and the setter to call are picked by two parallel choices that must
        // stay in step. For kItemColumnWaveMax the editor starts with wave.maximum and stores
        // through setWaveMax; changing one list alone would show one number and write another.
        double ChannelWaveform::*field = id == kItemColumnWaveMin    ? &ChannelWaveform::minimum
                                         : id == kItemColumnWaveMax  ? &ChannelWaveform::maximum
                                         : id == kItemColumnWaveStep ? &ChannelWaveform::step
                                                                     : &ChannelWaveform::periodMs;
        void (ParameterGrid::*store)(double, int) = id == kItemColumnWaveMin    ? &ParameterGrid::setWaveMin
                                                    : id == kItemColumnWaveMax  ? &ParameterGrid::setWaveMax
                                                    : id == kItemColumnWaveStep ? &ParameterGrid::setWaveStep
                                                                                : &ParameterGrid::setWaveRateMs;
        auto* edit = new vorn::gui::wx::DoubleEdit(viewport(), wxBORDER_NONE, entry->wave.*field);
        // store is a pointer to a member function, so it is called on the plain pointer taken out
        // of the guard, once the guard has been tested.
        edit->numberChanged.connect([self, entryRow, store](double value) {
            if (self) (self.get()->*store)(value, entryRow);
        });
        edit->enterPressed.connect([self](const String&) {
            if (self) self->editFinished(false);
        });
        editor = edit;
    }
    editor->SetFont(GetFont());
    return editor;
}

// ---- ParameterGridPanel -------------------------------------------------------------------------------------------

ParameterGridPanel::ParameterGridPanel(wxWindow* parent, bool freezable)
    : VynItemGridPanel(parent, wxT("ParameterGridPanel")),
      m_model(new ParameterGridModel(freezable)),
      m_refresh(this),
      m_freezableDefault(freezable) {
    auto* grid = new ParameterGrid(this);
    installGrid(grid, m_model.get());
    setBestSize(wxSize(320, 240));
    resetTitle();
    // Alt+L in the grid is reported as handled, but the dialog is opened later through CallAfter,
    // so that its modal loop does not run inside the grid's key handling. The guard covers a panel
    // destroyed in between.
    grid->keyHook = [this](wxKeyEvent& event) {
        if (event.GetModifiers() != wxMOD_ALT || (event.GetKeyCode() != 'L' && event.GetKeyCode() != 'l')) return false;
        CallAfter([self = vorn::GuardedPtr<ParameterGridPanel>(this)] {
            if (self) self->openLimits();
        });
        return true;
    };
    m_model->layoutModified = [this] { markLayoutModified(); };
    // The model watches live values only while the panel is shown. Showing it also calls
    // followChanges, since the timer stops itself when it ticks on a hidden panel and news may
    // have gathered meanwhile.
    m_shown = shownChanged.connect([this](bool shown) {
        if (m_model) m_model->setLiveWatch(shown);
        if (shown) followChanges();
    });
    m_selection = grid->selectionChanged.connect([this](vorn::ModelSelection&) { onRowSelectionChanged(); });
    Bind(wxEVT_CHAR_HOOK, &ParameterGridPanel::onCharHookKey, this);
    Bind(wxEVT_TIMER, &ParameterGridPanel::onTimer, this);
    // The refresh timer runs only while the model has news to show.
    m_model->becameDirty = [this] {
        // The model may report from another thread, but a wxTimer must be started on the main one.
        // Such a report is posted with CallAfter and handled there.
        if (wxThread::IsMain()) {
            followChanges();
            return;
        }
        CallAfter([self = vorn::GuardedPtr<ParameterGridPanel>(this)] {
            if (self) self->followChanges();
        });
    };
    // Catches a model that became dirty before the hook above was in place.
    followChanges();
}

void ParameterGridPanel::followChanges() {
    // A running timer is left alone, because starting it again would put its next tick off:
    // changes at 0 ms and 60 ms share the tick at 100 ms. A steady stream of changes so costs
    // about ten repaints a second at most.
    if (m_model && m_model->isDirty() && !m_refresh.IsRunning()) m_refresh.Start(100);
}

ParameterGridPanel::~ParameterGridPanel() {
    // The timer, the dirty hook and the two connections lead back to this panel, so they are cut
    // before its members go. The live watch is ended last.
    m_refresh.Stop();
    if (m_model) m_model->becameDirty = nullptr;
    m_shown.disconnect();
    m_selection.disconnect();
    if (m_model) m_model->setLiveWatch(false);
}

void ParameterGridPanel::onTimer(wxTimerEvent&) {
    // The timer goes on after a repaint; a later tick that finds the model no longer dirty stops
    // it. IsShownOnScreen also takes hidden parents into account, as with a page that is not in
    // front.
    if (m_model && m_model->isDirty() && IsShownOnScreen()) {
        refresh();
        return;
    }
    // Nothing new, or hidden (its showing follows the changes again).
    m_refresh.Stop();
}

void ParameterGridPanel::onCharHookKey(wxKeyEvent& event) {
    if (event.GetModifiers() == wxMOD_ALT && (event.GetKeyCode() == 'L' || event.GetKeyCode() == 'l')) {
        openLimits();
        return;
    }
    // Passes every other key on; without Skip the key hook would swallow it before the focused
    // control saw it.
    event.Skip();
}

String ParameterGridPanel::defaultTitle() { return vorn::tr("Channels"); }

vorn::gui::wx::Icon ParameterGridPanel::icon() const { return vorn::gui::wx::findThemedPng(String("parameter.png")); }

// One writable channel in the selection is enough; an empty selection gives false.
bool ParameterGridPanel::canApplyValueCommands() const {
    for (vorncom::MetaObject* object : grid()->selectedObjects())
        if (object->isWritable(m_model->ecu())) return true;
    return false;
}

void ParameterGridPanel::sessionChanged(Session* session) {
    m_model->setSession(session);
    ModelManager* manager = session ? session->modelManager() : nullptr;
    grid()->setSourceList(manager ? manager->vynObjectModelFor<vorncom::Parameter>() : nullptr);
    // A session given before its definition was loaded has no list yet.
    grid()->setSourceListFinder([this]() -> AbstractMetaObjectListModel* {
        ModelManager* models = this->session() ? this->session()->modelManager() : nullptr;
        return models ? models->vynObjectModelFor<vorncom::Parameter>() : nullptr;
    });
    // The title is upgraded only once a session is there, and the flag is then cleared, so a later
    // session change does not touch a title the user has set since.
    if (session && m_needNameUpgrade) {
        const String upgraded = upgradedChannelGridTitle(title(), true);
        if (upgraded != title()) setTitle(upgraded);
        m_needNameUpgrade = false;
    }
    // Applied again after the change of session, by whether the panel is shown now.
    m_model->setLiveWatch(IsShown());
}

void ParameterGridPanel::addChannels(const std::vector<vorncom::Parameter*>& channels) { m_model->addChannels(channels); }

void ParameterGridPanel::openLimits() {
    // Rows without a channel have no limits to edit; a channel listed twice
    // is edited once.
    std::vector<LimitsRow> rows;
    std::vector<const vorncom::Parameter*> seen;
    for (int row : grid()->selectedItemRows()) {
        ParamEntry* entry = m_model->entry(row);
        if (!entry || !entry->parameter()) continue;
        if (std::find(seen.begin(), seen.end(), entry->parameter()) != seen.end()) continue;
        seen.push_back(entry->parameter());
        // These are pointers to the limits inside the model's entries, so the entries must stay in
        // place until the dialog has closed and apply has run.
        rows.push_back({&entry->limits, entry->parameter(), m_model->ecu()});
    }
    if (rows.empty()) return;
    LimitsDialog dialog(this, vorn::tr("Limits"), kLimitsAll);
    dialog.load(rows);
    // Anything but OK leaves the limits alone and the layout unmarked.
    if (dialog.ShowModal() != wxID_OK) return;
    dialog.apply(rows);
    markLayoutModified();
    grid()->refresh();
}

int ParameterGridPanel::selectedRate() const {
    std::vector<int> rates;
    // Rows without an entry are left out, and commonValueOf is given an empty list when nothing is
    // selected.
    for (int row : grid()->selectedItemRows())
        if (ParamEntry* entry = m_model->entry(row)) rates.push_back(entry->rate);
    return commonValueOf(rates);
}

void ParameterGridPanel::setSelectedRate(int rate) {
    // A negative rate changes no row. setSelectedDecimalPlaces has no such test and passes its
    // number on as it is.
    if (rate < 0) return;
    for (int row : grid()->selectedItemRows()) m_model->setRowRate(row, rate);
}

void ParameterGridPanel::chooseRateFromMenu(int rate) {
    setSelectedRate(rate);
    // The rate was changed outside the properties panel, so that panel is told to read it again.
    vorn::refreshPropertiesPanelFor(*this);
    m_model->setDirty(true);
    refresh();
}

int ParameterGridPanel::selectedDecimalPlaces() const {
    std::vector<int> places;
    for (int row : grid()->selectedItemRows())
        if (ParamEntry* entry = m_model->entry(row)) places.push_back(entry->decimalPlaces);
    return commonValueOf(places);
}

void ParameterGridPanel::setSelectedDecimalPlaces(int places) {
    for (int row : grid()->selectedItemRows()) m_model->setRowDecimalPlaces(row, places);
    refresh();
}

void ParameterGridPanel::onRowSelectionChanged() {
    // The selection's category comes and goes with the selected rows.
    redefineProperties();
}

// Points into the model's entry, so it must not be kept longer than the entry. A row whose entry
// has no channel still gives its waveform, while channelOfRow gives null there.
ChannelWaveform* ParameterGridPanel::waveformOfRow(int row) const {
    ParamEntry* entry = m_model->entry(row);
    return entry ? &entry->wave : nullptr;
}

vorncom::Parameter* ParameterGridPanel::channelOfRow(int row) const {
    ParamEntry* entry = m_model->entry(row);
    return entry ? entry->parameter() : nullptr;
}

String ParameterGridPanel::formulaOfRow(int row) const {
    ParamEntry* entry = m_model->entry(row);
    return entry ? entry->runnableScriptText() : String();
}

// When loading, a layout without the element counts as needing the upgrade, and a stored value
// overrides that. If a session is already open, sessionChanged is run again to do the upgrade at
// once and clear the flag. Saving then writes false, so the next load of that layout leaves the
// title alone.
void ParameterGridPanel::serialize(vorn::Archive& archive) {
    VynItemGridPanel::serialize(archive);
    bool needUpgrade = m_needNameUpgrade;
    if (archive.isLoading()) {
        needUpgrade = true;
        if (vorn::ArchiveElement element{archive, L"need_name_upgrade"}) vorn::Archive::transferValue(archive, needUpgrade);
        m_needNameUpgrade = needUpgrade;
        if (session() && m_needNameUpgrade) sessionChanged(session());
    } else if (vorn::ArchiveElement element{archive, L"need_name_upgrade"}) {
        vorn::Archive::transferValue(archive, needUpgrade);
    }
}

// The base class defines its properties first, and these add to them. The getters and setters work
// directly on the model or the grid, so the menu items and the properties change the same
// settings. The freezable default is the value given to the constructor, so it can differ between
// panels.
void ParameterGridPanel::defineProperties(vorn::PropertyModel& model) {
    VynItemGridPanel::defineProperties(model);
    vorn::PropertyCategory* arrangement = model.findOrAddCategory(String("arrangement"), vorn::tr("Arrangement"));
    addYesNoProperty(model, arrangement, "expandable_minmax", vorn::tr("Expandable Min/Max"),
                     vorn::tr("Sets whether this view can display minimums/maximums in a tree based format."), false,
                     [this] { return m_model->isExpandableMinMax(); },
                     [this](bool on) { m_model->setExpandableMinMax(on); });
    addYesNoProperty(model, arrangement, "minmax_ticks", vorn::tr("Min/Max Ticks"),
                     vorn::tr("Sets whether this view displays min/max value telltales."), true,
                     [this] { return parameterGrid()->minMaxTicks(); },
                     [this](bool on) { parameterGrid()->setMinMaxTicks(on); });
    addYesNoProperty(model, arrangement, "value_bars", vorn::tr("Value Bars"),
                     vorn::tr("Sets whether this view displays bars indicating values in the value column."), true,
                     [this] { return parameterGrid()->valueBars(); },
                     [this](bool on) { parameterGrid()->setValueBars(on); });
    vorn::PropertyCategory* data = model.findOrAddCategory(String("data"), vorn::tr("Data"));
    addYesNoProperty(model, data, "freezable", vorn::tr("Freezable"),
                     vorn::tr("Sets whether this view is frozen when 'Freeze Mode' is enabled."), m_freezableDefault,
                     [this] { return m_model->isFreezable(); }, [this](bool on) { m_model->setFreezable(on); });
    // Depends on the selected rows, which is why onRowSelectionChanged has the properties defined
    // again.
    defineParameterGridSelectionProperties(*this, model);
}

vorn::DockedViewPtr ParameterGridPanel::createDroppedView(wxWindow* parent) {
    return vorn::createChannelListView(session(), parent, title());
}

void ParameterGridPanel::appendObjects(const std::vector<vorncom::MetaObject*>& objects) {
    std::vector<vorncom::Parameter*> channels;
    // Null objects and objects that are not channels are passed over; if none remain, the model is
    // not called.
    for (vorncom::MetaObject* object : objects)
        if (vorncom::Parameter* channel = object ? object->asParameter() : nullptr) channels.push_back(channel);
    if (!channels.empty()) addChannels(channels);
}

// False means only that no page has set the hook. Otherwise the hook is called even with an empty
// list. A channel listed twice is passed once, at its first place in the list's order.
bool ParameterGridPanel::addToPcLogging() {
    const vorn::WorkPageHooks& hooks = vorn::workPageHooks();
    if (!hooks.addLoggingChannels) return false;
    std::vector<vorncom::MetaObject*> channels;
    for (int row = 0; row < m_model->objectRowCount(); ++row) {
        vorncom::MetaObject* object = m_model->objectAt(row);
        if (object && std::find(channels.begin(), channels.end(), object) == channels.end()) channels.push_back(object);
    }
    hooks.addLoggingChannels(channels);
    return true;
}

void ParameterGridPanel::addOwnMenuItems(vorn::gui::wx::MenuPopup& menu) {
    vorn::GuardedPtr<ParameterGridPanel> self(this);
    // The rate and limits items need selected rows, so they are left out without a selection; the
    // items after them concern the whole list.
    if (!grid()->selectedItemRows().empty()) {
        vorn::gui::wx::MenuPopup* rates = menu.appendSubMenu(vorn::tr("Update Rate"), vorn::gui::wx::Icon());
        const int common = selectedRate();
        for (int rate = 0; rate < kChannelRateCount; ++rate) {
            wxMenuItem* item = rates->AppendCheckItem(wxID_ANY, channelRateText(rate));
            // An item is ticked only when its rate equals the selection's common rate.
            item->Check(rate == common);
            // The item was made with wxID_ANY, so its real id has to be read back from it to bind
            // the handler to that item alone. rate is captured by value, since the loop variable
            // changes before an item is picked.
            rates->Bind(
                wxEVT_MENU,
                [self, rate](wxCommandEvent&) {
                    if (self) self->chooseRateFromMenu(rate);
                },
                item->GetId());
        }
        menu.append(vorn::tr("Limits..."), vorn::tr("Set up limits for the selected channel(s)."), vorn::gui::wx::Icon(),
                    [self] {
                        if (self) self->openLimits();
                    });
    }
    menu.append(vorn::tr("Add to PC Logging"), vorn::tr("Adds the channels in this list to the PC logging page."),
                vorn::gui::wx::findThemedPng("logger.png"), [self] {
                    if (self) self->addToPcLogging();
                });
    ParameterGrid* g = parameterGrid();
    // The label is fixed when the menu is built, but the handler reads the setting when picked and
    // reverses it. It reaches the grid through the guarded panel and not through g, which could be
    // gone by then.
    menu.append(g->minMaxTicks() ? vorn::tr("Hide Min/Max Ticks") : vorn::tr("Show Min/Max Ticks"),
                vorn::tr("Show/Hide min/max tick lines on view."), vorn::gui::wx::Icon(), [self] {
                    if (self) self->parameterGrid()->setMinMaxTicks(!self->parameterGrid()->minMaxTicks());
                });
    menu.append(g->valueBars() ? vorn::tr("Hide Value Bars") : vorn::tr("Show Value Bars"),
                vorn::tr("Show/Hide value bars on view."), vorn::gui::wx::Icon(), [self] {
                    if (self) self->parameterGrid()->setValueBars(!self->parameterGrid()->valueBars());
                });
    // Expanding and collapsing are offered only while the model has minimum and maximum child rows
    // enabled.
    if (m_model->isExpandableMinMax()) {
        menu.append(vorn::tr("Expand All (Mins/Maxes)"), vorn::tr("Expand all items (show minimums and maximums)."),
                    vorn::gui::wx::Icon(), [self] {
                        if (self) self->parameterGrid()->setAllExpanded(true);
                    });
        menu.append(vorn::tr("Collapse All (Mins/Maxes)"), vorn::tr("Collapse all items (hide minimums and maximums)."),
                    vorn::gui::wx::Icon(), [self] {
                        if (self) self->parameterGrid()->setAllExpanded(false);
                    });
    }
}
