/*
 * Turns each item's aspect into byte patterns and uses them to find the row to show for the
 * current calibration. buildPatterns applies an aspect to a scratch clone, reads back the bytes
 * and files them under the item's match key in an exact and a flexible matcher. Data changes then
 * reach those matchers through calibrationChanged, while a changed dependency only raises a flag
 * that onTick turns into rebuildAll. These paths end in display, which reads the two current keys.
 * A pick by the user goes the other way, through applyItem into the Ecu. An empty match key means
 * "not built yet", and m_updating keeps the view's own changes from looking like picks.
 */
#include "app/gui/instruments/AspectSelectorView.h"

#include "app/gui/instruments/AspectSelectorDialogs.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/Command.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include <exception>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::AspectSelectorView), "AspectSelectorView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::AspectSelectorView(parent); }))

namespace vorn {

namespace {

// Orange marks a calibration that holds no item, or one only flexibly.
const wxColour kNoMatchColour(255, 127, 0);
// A burst of dependency changes rebuilds once, this long after it began.
constexpr int64_t kRebuildDelayUs = 10000;

// The clock counts whole milliseconds, scaled here to microseconds, so kRebuildDelayUs amounts to
// ten steps of it. Only differences between two readings are used.
int64_t nowUs() { return int64_t(wxGetLocalTimeMillis().GetValue()) * 1000; }

// Marks the view's own changes of the drop-down and the calibration, and
// restores the flag it found (the display runs inside an apply).
class UpdatingScope {
public:
    // Scopes nest: applyItem holds one while its writes lead through calibrationChanged to
    // display, which opens another. The inner one finds true and leaves true, so the drop-down
    // stays quiet until the outer one ends. The flag is held by reference and must outlive the
    // scope.
    explicit UpdatingScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~UpdatingScope() { m_flag = m_was; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// Names the Panel base on the way to GuardedObject, so the guards and guarded connections the view
// makes of itself refer to one and the same base object.
GuardedObject* guardOf(AspectSelectorView* view) { return static_cast<gui::wx::Panel*>(view); }

// The memory of the object's dependencies (scalings, axes), which decide
// what bytes the item's values become.
void collectDependencies(vorncom::MetaObject* object, vorncom::ICalibration* calibration, std::vector<vorncom::EcuDataRef>& out,
                         std::set<const vorncom::MetaObject*>& seen) {
    // The set ends cycles and keeps shared dependencies single. If a map uses axis X and scaling
    // S, and X uses S too, the walk adds X, goes into X and adds S, then skips S on return to the
    // map. The starting object enters the set but not the output, because its own bytes belong to
    // the pattern.
    if (!object || !seen.insert(object).second) return;
    const int count = object->dependencyCount(calibration);
    for (int i = 0; i < count; ++i) {
        vorncom::MetaObject* dependency = object->dependency(i, calibration);
        if (!dependency || seen.count(dependency)) continue;
        const vorncom::EcuDataRef ref = dependency->fullDataRef(calibration);
        // A dependency without memory of its own is left out, yet the walk still goes into it,
        // since what it depends on may have an address.
        if (ref.size && ref.address != vorncom::kNoEcuAddress) out.push_back(ref);
        collectDependencies(dependency, calibration, out, seen);
    }
}

}  // namespace

// Starts with no session and no items, so the closing display shows the no-match text. The size is
// taken first, from the empty drop-down, and again after patterns are built.
AspectSelectorView::AspectSelectorView(wxWindow* parent) : AppViewPanel(parent, wxString("AspectSelectorView")) {
    m_combo = new gui::wx::StandardModelComboBox(this, wxCB_READONLY);
    m_combo->SetName("aspectChoice");
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->Add(m_combo, 1, wxALL | wxEXPAND, gui::wx::defaultSpacing());
    SetSizer(m_sizer);
    GuardedPtr<GuardedObject> alive(guardOf(this));
    m_combo->currentChanged.connect(
        [this, alive](ModelIndex index) {
            // display sets the current index itself; without the m_updating test, following the
            // calibration could write an item back into it. The model row can be used as the
            // item's row because fillComboBox inserts the items in list order.
            if (alive && !m_updating && !index.isInvalid()) applyItem(index.row());
        },
        guardOf(this));
    // The items dialog edits the list in place: the drop-down and the
    // patterns follow each change.
    const auto changed = [this, alive] {
        // setItems announces several changes for one new list; the flag lets it refill and rebuild
        // once at the end instead of once per signal.
        if (alive && !m_changingItems) itemsChanged();
    };
    m_itemConnections.emplace_back(
        m_items.dataChanged->connect([changed](const ModelSelection&, const Model*) { changed(); }));
    m_itemConnections.emplace_back(m_items.rowsRemoved->connect([changed](const ModelIndex&, int, int) { changed(); }));
    m_timer = gui::wx::AnimTimer::instance();
    // The connection is the view's member: it ends with the view.
    if (m_timer) m_tick = m_timer->tick.connect([this] { onTick(); });
    updateBestSize();
    display();
}

// The handlers use the matchers, the list and the drop-down, so their connections are cut before
// those members go. The dialog was built on this view and edits its list, so it must not outlive
// the view. The weak reference is null if the dialog has already been destroyed, and then nothing
// is left to do.
AspectSelectorView::~AspectSelectorView() {
    m_tick.disconnect();
    m_sessionConnections.clear();
    m_itemConnections.clear();
    if (wxWindow* dialog = m_itemsDialog.get()) dialog->Destroy();
}

// Null before the first use and again after the dialog window is destroyed, because the weak
// reference clears itself. showItemsDialog relies on this to know when to make a new one.
AspectSelectorItemDialog* AspectSelectorView::itemsDialog() const {
    return dynamic_cast<AspectSelectorItemDialog*>(m_itemsDialog.get());
}

AspectSelectorItemDialog* AspectSelectorView::showItemsDialog() {
    AspectSelectorItemDialog* dialog = itemsDialog();
    if (!dialog) {
        dialog = new AspectSelectorItemDialog(this);
        m_itemsDialog = dialog;
    }
    dialog->Show();
    dialog->Raise();
    return dialog;
}

void AspectSelectorView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<GuardedObject> alive(guardOf(this));
    // Opened once the menu has closed, while the view still exists.
    menu.append(tr("Edit Items..."), gui::wx::findThemedPng(String("aspect.png")), [this, alive] {
        CallAfter([this, alive] {
            if (alive) showItemsDialog();
        });
    });
}

// Rows can arrive without an aspect, while buildPatterns and serialize dereference it unchecked,
// so the gap is filled first. The drop-down is refilled whole, but only items with an empty match
// key get new patterns. An item whose values changed therefore has to lose its key through
// removeItemPatterns before the change is announced.
void AspectSelectorView::itemsChanged() {
    for (AspectSelectorItem& item : m_items.items)
        if (!item.aspect) item.aspect = std::make_shared<vorncom::CalibrationAspect>();
    fillComboBox();
    buildPatterns();
}

// The match key holds the name under which the patterns were stored, which may differ from the
// item's present name. Both removals need that stored key, so it is emptied last. The empty key is
// also what makes buildPatterns take up the item again. A row outside the list, or one not built
// yet, is ignored.
void AspectSelectorView::removeItemPatterns(int row) {
    if (row < 0 || row >= m_items.count()) return;
    AspectSelectorItem& item = m_items.items[std::size_t(row)];
    if (item.matchKey.empty()) return;
    m_exact.removePattern(item.matchKey);
    m_flexible.removePattern(item.matchKey);
    item.matchKey.clear();
}

gui::wx::Icon AspectSelectorView::icon() const { return gui::wx::findThemedPng(String("aspect.png")); }

// With no flexible requirement, both matchers would hold the same patterns. Callers then reuse the
// exact key and do not consult the flexible matcher.
bool AspectSelectorView::flexibleMode() const {
    return std::any_of(m_requirements.begin(), m_requirements.end(), [](const AspectRequirement& r) { return r.flexible; });
}

void AspectSelectorView::setItems(std::vector<AspectSelectorItem> items) {
    for (AspectSelectorItem& item : items) {
        // An item copied from elsewhere may bring a key along, which would pass for a pattern
        // already built in this view's matchers.
        item.matchKey.clear();
        if (!item.aspect) item.aspect = std::make_shared<vorncom::CalibrationAspect>();
    }
    {
        // The whole list at once: announced as inserted rows, followed here.
        UpdatingScope own(m_changingItems);
        const int before = m_items.count();
        m_items.items = std::move(items);
        // Row ranges include their last row: three old items are announced as 0 to 2. An empty
        // list would give 0 to -1, hence the count tests around both signals.
        if (before > 0) m_items.rowsRemoved(rootIndex(), 0, before - 1);
        if (m_items.count() > 0) m_items.rowsInserted(rootIndex(), 0, m_items.count() - 1);
        m_items.notifyAllChanged();
    }
    fillComboBox();
    rebuildAll();
}

void AspectSelectorView::addItem(AspectSelectorItem item) {
    // A key left from a copied item would make buildPatterns skip the new row.
    item.matchKey.clear();
    if (!item.aspect) item.aspect = std::make_shared<vorncom::CalibrationAspect>();
    m_items.insert(m_items.count(), item);
}

// Keeps one model row per item in the same order, which the row numbers in applyItem and display
// rely on. Clearing drops the selection, so callers go on to buildPatterns, whose recomputeMatches
// selects the matching row again.
void AspectSelectorView::fillComboBox() {
    UpdatingScope updating(m_updating);
    StandardItemModel& model = m_combo->standardModel();
    model.clear();
    for (const AspectSelectorItem& item : m_items.items)
        model.insert(model.count(), StandardModelItemPtr(new StandardModelItem(item.name, ItemSelectable | ItemEnabled)));
}

// The old connections go first, so the former Ecu no longer reports here. The matchers are bound
// to the new one before rebuildAll adds patterns to them. Without a session they are bound to
// null, the keys stay empty and the view shows no match.
void AspectSelectorView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    m_sessionConnections.clear();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    m_exact.bind(ecu);
    m_flexible.bind(ecu);
    if (ecu) {
        GuardedObject* guard = guardOf(this);
        const auto changed = [this](const vorncom::ICalibration::Changes& changes) { calibrationChanged(changes); };
        m_sessionConnections.emplace_back(ecu->dataChanged.connect(changed, guard));
        // A new calibration or definition: every pattern again, once.
        const auto replaced = [this] {
            // The rebuild is left to onTick, so several replacements in a row cost one rebuild.
            // Each replacement restarts the wait, whereas a data change keeps the time of the
            // first one.
            m_rebuildPending = true;
            m_pendingSinceUs = nowUs();
        };
        m_sessionConnections.emplace_back(ecu->replaced.connect(replaced, guard));
    }
    rebuildAll();
}

// Works incrementally: items that have a match key are skipped, so adding one item to a long list
// builds one pair of patterns. For a full build the caller has to empty the keys, the matchers and
// the watch list together, as rebuildAll does.
void AspectSelectorView::buildPatterns() {
    Session* s = session();
    vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->definition().get() : nullptr;
    vorncom::Calibration* current = ecu && ecu->currentCalibration() ? ecu->currentCalibration()->asCalibration() : nullptr;
    // The match keys stay empty here, so the items are still due for building once a calibration
    // is present.
    if (!definition || !current) {
        recomputeMatches();
        return;
    }
    try {
        // Whether the first requirement of each kind and name is flexible:
        // looked up per entry, so not a walk of the list each time.
        std::unordered_map<std::string, bool> flexibleByKey;
        for (const AspectRequirement& r : m_requirements) flexibleByKey.emplace(r.key, r.flexible);
        std::unique_ptr<vorncom::Calibration> scratch;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> states;
        for (AspectSelectorItem& item : m_items.items) {
            if (!item.matchKey.empty()) continue;
            item.matchKey = toUtf8(item.name);
            // The clone is made for the first item that needs it and shared by the rest; when no
            // item needs building, nothing is copied.
            if (!scratch) scratch.reset(current->clone());
            ++m_rebuilds;
            std::vector<String> warnings;
            // Applying the aspect to the copy shows which bytes its values become under the
            // current scalings, without touching the real calibration.
            item.aspect->applyTo(definition, scratch.get(), warnings);
            vorncom::DataMatcher::Pattern exact;
            vorncom::DataMatcher::Pattern flexible;
            for (const vorncom::CalibrationAspect::Entry& entry : item.aspect->entries()) {
                std::vector<String> alternatives;
                if (entry.item) alternatives = entry.item->altNames;
                vorncom::MetaObject* object = resolveAspectObject(definition, entry.kind, entry.name, alternatives);
                // An entry whose object the definition lacks, or whose object has no memory, adds
                // no bytes, so the match does not depend on it.
                if (!object) continue;
                const vorncom::EcuDataRef ref = object->fullDataRef(scratch.get());
                if (!ref.size || ref.address == vorncom::kNoEcuAddress) continue;
                bytes.assign(ref.size, 0);
                states.assign(ref.size, 0);
                scratch->peek(ref, bytes.data(), states.data());
                exact.push_back({ref, bytes});
                // The lookup key has to be spelled as in AspectRequirement: kind 3 with the name
                // "Boost" gives "3:Boost". An entry without a requirement counts as not flexible.
                // With Boost flexible and Fuel not, the exact pattern holds the bytes of both and
                // the flexible one those of Fuel alone, so a changed Boost leaves the flexible
                // match standing.
                const auto requirement = flexibleByKey.find(std::to_string(entry.kind) + ":" + toUtf8(entry.name));
                if (requirement == flexibleByKey.end() || !requirement->second) flexible.push_back({ref, bytes});
                // The set is new for each entry, so two maps sharing a scaling list it twice in
                // m_watch. That does no harm, as calibrationChanged stops at the first overlap.
                std::set<const vorncom::MetaObject*> seen;
                collectDependencies(object, scratch.get(), m_watch, seen);
                // The scratch copy holds the calibration's bytes again for
                // the next item.
                current->peek(ref, bytes.data(), states.data());
                scratch->writeWithState(ref, bytes.data(), states.data(), 0);
            }
            m_exact.addPattern(item.matchKey, std::move(exact));
            m_flexible.addPattern(item.matchKey, std::move(flexible));
        }
    } catch (const std::exception& error) {
        appErrorBox(vorn::exceptionText(error), wxOK, this);
    } catch (...) {
        appErrorBox(tr("Unspecified Exception"), wxOK, this);
    }
    // Reached after an error too, so the view shows what the patterns built so far can tell.
    recomputeMatches();
    updateBestSize();
}

// The pending flag drops first, since this build covers what it stood for. The match keys must be
// emptied along with the matchers: a key left behind would mark its item as built though its
// patterns are gone.
void AspectSelectorView::rebuildAll() {
    m_rebuildPending = false;
    for (AspectSelectorItem& item : m_items.items) item.matchKey.clear();
    m_watch.clear();
    m_exact.clear();
    m_flexible.clear();
    buildPatterns();
}

// Looks the state up afresh, where calibrationChanged only follows differences. Used after
// patterns were built or an item applied. If several items match, the first in the list wins.
void AspectSelectorView::recomputeMatches() {
    const auto first = [this](const vorncom::DataMatcher& matcher) {
        for (const AspectSelectorItem& item : m_items.items)
            if (!item.matchKey.empty() && matcher.isMatched(item.matchKey)) return item.matchKey;
        return std::string();
    };
    m_exactKey = first(m_exact);
    m_flexibleKey = flexibleMode() ? first(m_flexible) : m_exactKey;
    display();
}

void AspectSelectorView::calibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    for (const vorncom::EcuDataRef& ref : m_watch)
        if (vorncom::dataRefOverlapsAny(ref, changes)) {
            // The start time is kept through a burst. With changes at 0, 4 and 8 ms it stays at 0,
            // so a tick at 8 ms still waits and one at 11 ms rebuilds, even if changes go on.
            // Restarting the wait at each change could put the rebuild off for as long as the user
            // drags a value.
            if (!m_rebuildPending) m_pendingSinceUs = nowUs();
            m_rebuildPending = true;
            break;
        }
    const std::string exactBefore = m_exactKey;
    const std::string flexibleBefore = m_flexibleKey;
    const auto follow = [](vorncom::DataMatcher& matcher, const std::vector<vorncom::ChangeDetail>& c,
                           std::string& key) {
        // A newly matched key takes over. A key that stops matching clears the result only if it
        // is the current one, so the loss of another item's match changes nothing.
        for (const vorncom::DataMatcher::StateChange& change : matcher.update(c)) {
            if (change.matched)
                key = change.key;
            else if (change.key == key)
                key.clear();
        }
    };
    follow(m_exact, changes, m_exactKey);
    if (flexibleMode())
        follow(m_flexible, changes, m_flexibleKey);
    else
        m_flexibleKey = m_exactKey;
    // Writes that alter neither key leave the drop-down untouched, which spares a repaint for
    // edits elsewhere in the calibration.
    if (m_exactKey != exactBefore || m_flexibleKey != flexibleBefore) display();
}

void AspectSelectorView::onTick() {
    // The delay has to be exceeded: at exactly 10000 the tick still waits.
    if (!m_rebuildPending || nowUs() - m_pendingSinceUs <= kRebuildDelayUs) return;
    // Once per burst: a later tick finds the flag already taken.
    m_rebuildPending = false;
    GuardedPtr<GuardedObject> alive(guardOf(this));
    // The rebuild can open an error box, so it runs from the event loop and not inside the shared
    // clock's signal. The view may be gone by then, hence the guard.
    CallAfter([this, alive] {
        if (alive) rebuildAll();
    });
}

// Turns the two keys into a row, a text and a colour. Rows are tried in list order and the first
// that holds either key is taken. Within a row the exact key is tested first, so when both keys
// are equal, as they are without flexible requirements, the row is not marked as flexible.
void AspectSelectorView::display() {
    UpdatingScope updating(m_updating);
    m_shownRow = -1;
    m_shownFlexibly = false;
    for (std::size_t i = 0; i < m_items.items.size(); ++i) {
        const std::string& key = m_items.items[i].matchKey;
        // Keys that match nothing are empty too; without this test an unbuilt item would equal
        // them and be shown as matching.
        if (key.empty()) continue;
        if (key == m_exactKey) {
            m_shownRow = int(i);
            break;
        }
        if (key == m_flexibleKey) {
            m_shownRow = int(i);
            m_shownFlexibly = true;
            break;
        }
    }
    StandardItemModel& model = m_combo->standardModel();
    // The index is set before the text, so the drop-down ends up with the text chosen below: for a
    // flexible match of "Stock" that is "* Stock", not the plain row name.
    m_combo->setCurrentIndex(m_shownRow >= 0 ? model.index(m_shownRow, 0, rootIndex()) : ModelIndex());
    if (m_shownRow < 0)
        m_combo->setText(m_settings.noMatchText);
    else if (m_shownFlexibly)
        m_combo->setText(String(L"* ") + m_items.items[std::size_t(m_shownRow)].name);
    else
        m_combo->setText(m_items.items[std::size_t(m_shownRow)].name);
    m_combo->SetForegroundColour(shownColour());
    m_combo->Refresh();
}

String AspectSelectorView::shownText() const { return String(m_combo->GetValue()); }

wxColour AspectSelectorView::shownColour() const {
    return m_shownRow < 0 || m_shownFlexibly ? kNoMatchColour : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

void AspectSelectorView::applyItem(int row) {
    // Ignores calls made while the view itself is changing the drop-down or already applying an
    // item.
    if (m_updating) return;
    Session* s = session();
    vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
    if (row >= 0 && row < m_items.count() && ecu) {
        UpdatingScope updating(m_updating);
        const AspectSelectorItem& item = m_items.items[std::size_t(row)];
        const String step = tr("%0: Apply option \"%1\"").arg(title()).arg(item.name);
        std::vector<String> warnings;
        try {
            // The writes report back through dataChanged while this runs, so calibrationChanged
            // may redraw the drop-down before the call returns. The step text names the undo entry
            // after the view's title and the item. Warnings and an exception's text are gathered
            // and shown in one box.
            item.aspect->applyTo(ecu->definition().get(), ecu, warnings, ecu->undoHandler(), step);
        } catch (const std::exception& error) {
            warnings.push_back(vorn::exceptionText(error));
        }
        if (!warnings.empty()) {
            String text;
            for (const String& w : warnings) text += w + String(L"\n");
            appErrorBox(text, wxOK, this);
        }
    }
    // Runs even if the row was invalid, no Ecu was there or the write failed. The drop-down
    // already shows the picked row by then, and this puts it back to what the calibration really
    // holds.
    recomputeMatches();
}

void AspectSelectorView::setNoMatchText(const String& text) {
    m_settings.noMatchText = text;
    // While an item is shown, the new text only waits in the settings; display uses it at the next
    // mismatch.
    if (m_shownRow < 0) m_combo->setText(text);
}

// The button is made once, on the first show, and afterwards only hidden and shown. Hiding it
// before it exists just stores the setting.
void AspectSelectorView::setShowCustomizeButton(bool show) {
    m_settings.showCustomizeButton = show;
    if (m_customize) {
        m_customize->Show(show);
    } else if (show) {
        m_customize = new gui::wx::Button(this, customizeButtonIcon(m_settings), wxString(), wxBU_NOTEXT);
        m_customize->SetName("customizeButton");
        m_customize->SetToolTip(tr("Customize"));
        m_customize->clicked.connect([this] { onCustomizeClicked(); }, guardOf(this));
        // The shaped item keeps its ratio with its border counted, so the
        // border is the same on every side: the button itself is square.
        const int side = m_combo->GetBestSize().y;
        m_customize->SetMinSize(wxSize(side, side));
        m_customize->SetSize(wxSize(side, side));
        m_sizer->Add(m_customize, 0, wxEXPAND | wxSHAPED | wxALL, gui::wx::defaultSpacing())
            ->SetRatio(1.0f);
    }
    Layout();
}

void AspectSelectorView::setCustomizeButtonIcon(const gui::wx::Icon& icon) {
    m_settings.customizeButtonIcon = icon;
    if (m_customize) m_customize->setIcon(customizeButtonIcon(m_settings));
    Layout();
}

void AspectSelectorView::setCustomizeWizard(const std::string& id) {
    m_settings.customizeWizard = id;
    // customizeButtonIcon works from the whole settings, wizard included, so a new wizard asks for
    // the icon again.
    if (m_customize) m_customize->setIcon(customizeButtonIcon(m_settings));
    Layout();
}

void AspectSelectorView::onCustomizeClicked() { runCustomizeWizardLater(this, m_settings.customizeWizard); }

void AspectSelectorView::setComboBoxSettings(const ComboBoxSettings& settings) {
    // A copy is needed because the setters below write m_settings field by field. Only differing
    // fields reach their setter. The button is made before the icon and wizard are set, so those
    // calls then update its icon.
    const ComboBoxSettings before = m_settings;
    if (settings.noMatchText != before.noMatchText) setNoMatchText(settings.noMatchText);
    if (settings.showCustomizeButton != before.showCustomizeButton)
        setShowCustomizeButton(settings.showCustomizeButton);
    if (!(settings.customizeButtonIcon == before.customizeButtonIcon))
        setCustomizeButtonIcon(settings.customizeButtonIcon);
    if (settings.customizeWizard != before.customizeWizard) setCustomizeWizard(settings.customizeWizard);
}

double AspectSelectorView::fontSize() const { return m_combo->GetFont().GetFractionalPointSize(); }

// wxWidgets caches a control's best size, so it is invalidated before updateBestSize measures the
// new font, and the layout follows with the new size. The range is not tested here but in the
// property's setter.
void AspectSelectorView::setFontSize(double points) {
    wxFont font = m_combo->GetFont();
    font.SetFractionalPointSize(points);
    m_combo->SetFont(font);
    m_combo->InvalidateBestSize();
    updateBestSize();
    Layout();
    Refresh();
    markLayoutModified();
}

void AspectSelectorView::setRequirements(std::vector<AspectRequirement> requirements) {
    if (requirements == m_requirements) return;
    // The keys compared below, and looked up in buildPatterns, must be up to date, so they are
    // derived before the lists are compared.
    for (AspectRequirement& r : requirements) r.derive();
    const std::vector<AspectRequirement> old = m_requirements;
    m_requirements = std::move(requirements);
    const auto keysOf = [](const std::vector<AspectRequirement>& list) {
        std::unordered_set<std::string> keys;
        for (const AspectRequirement& r : list) keys.insert(r.key);
        return keys;
    };
    const std::unordered_set<std::string> oldKeys = keysOf(old), newKeys = keysOf(m_requirements);
    const auto has = [](const std::unordered_set<std::string>& keys, const std::string& key) { return keys.count(key) != 0; };
    // Going from A, B to B, C, this loop takes A out of each aspect, B stays with its values, and
    // C is added further down and asked for in the dialog. Each aspect is rebuilt without the
    // entry and put in as a new object, so another holder of the old pointer keeps the old
    // entries.
    for (const AspectRequirement& r : old) {
        if (has(newKeys, r.key)) continue;
        for (AspectSelectorItem& item : m_items.items) {
            vorncom::CalibrationAspect replaced;
            replaced.setName(item.aspect->name());
            for (const vorncom::CalibrationAspect::Entry& e : item.aspect->entries()) {
                if (e.kind == r.kind && e.name == r.name) continue;
                if (e.item)
                    replaced.addItem(e.kind, e.item);
                else
                    replaced.add(e.kind, e.name);
            }
            item.aspect = std::make_shared<vorncom::CalibrationAspect>(std::move(replaced));
        }
    }
    std::vector<AspectRequirement> added;
    for (const AspectRequirement& r : m_requirements)
        if (!has(oldKeys, r.key)) added.push_back(r);
    if (!added.empty() && m_items.count() > 0) {
        for (const AspectRequirement& r : added)
            for (AspectSelectorItem& item : m_items.items)
                if (!item.aspect->contains(r.kind, r.name)) item.aspect->add(r.kind, r.name);
        Session* s = session();
        vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
        GuardedPtr<GuardedObject> alive(guardOf(this));
        RequirementValuesDialog values(this, m_items.items, added, tr("Add Missing Requirement Values"),
                                       ecu ? ecu->definition().get() : nullptr, ecu);
        const int answer = values.ShowModal();
        // The modal dialog runs its own event loop, in which the view can be destroyed. From here
        // on no member may be touched until the guard has been tested.
        if (!alive) return;
        if (answer != wxID_OK) m_requirements = old;
    }
    rebuildAll();
}

std::vector<String> AspectSelectorView::validate() const {
    Session* s = session();
    vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
    return validateAspects(m_requirements, m_items.items, ecu ? ecu->definition().get() : nullptr);
}

void AspectSelectorView::updateBestSize() {
    // Integer division gives a tenth of the scale percentage in pixels: 10 at 100 percent, 12 at
    // 125, 15 at 150. The width does not fall below 100 DPI-scaled units, so an empty list still
    // leaves a usable drop-down.
    const int extra = gui::wx::dpiScalePercent(this) / 10;
    const wxSize best = m_combo->GetBestSize();
    setBestSize(wxSize(std::max(best.x, FromDIP(100)), best.y + extra));
}

void AspectSelectorView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    GuardedPtr<GuardedObject> alive(guardOf(this));
    PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    RealPropertyPolicy sizePolicy(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize(),
                                  PropertyPolicy::SaveIfChanged);
    // Minimum plus range gives 24, the upper limit the setter below tests; the two places have to
    // change together. The setter repeats the limits because values outside them are to be
    // dropped, not applied.
    sizePolicy.minimum = 8.0;
    sizePolicy.range = 16.0;
    sizePolicy.maxDecimals = 1;
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "font_size", tr("Font Size"), tr("Size of the text."), sizePolicy,
                          [this, alive] { return alive ? fontSize() : 0.0; },
                          [this, alive](const double& points) {
                              if (alive && points >= 8.0 && points <= 24.0) setFontSize(points);
                          }),
                      appearance);
    defineComboBoxProperties(model, *this, guardOf(this));
}

void AspectSelectorView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    if (ar.isLoading()) {
        std::vector<AspectSelectorItem> items;
        std::vector<AspectRequirement> requirements;
        if (ar.hasChild(L"model")) {
            ArchiveElement model(ar, L"model");
            ArchiveElementIterator it(ar, String(L"item"));
            while (it.next()) {
                AspectSelectorItem item;
                archiveStringAttribute(ar, L"name", item.name);
                item.aspect = std::make_shared<vorncom::CalibrationAspect>();
                std::vector<String> warnings;
                try {
                    item.aspect->loadXml(ar, warnings);
                } catch (const std::exception&) {
                    // An item whose values cannot be read stays, empty: the
                    // layout keeps its name.
                }
                items.push_back(std::move(item));
            }
        }
        if (ar.hasChild(L"requirements")) {
            ArchiveElement list(ar, L"requirements");
            ArchiveElementIterator it(ar, String(L"item"));
            while (it.next()) {
                AspectRequirement r;
                String type;
                archiveStringAttribute(ar, L"type", type);
                archiveStringAttribute(ar, L"name", r.name);
                archiveBoolAttribute(ar, L"flexible", r.flexible);
                // The kind is stored by its type name and turned back into a number here; saving
                // does the reverse with vynObjectTypeName.
                r.kind = int(vorncom::vynObjectIdFromName(type));
                ArchiveElementIterator names(ar, String(L"alternative_name"));
                while (names.next()) {
                    String name;
                    archiveStringAttribute(ar, L"name", name);
                    r.alternativeNames.push_back(name);
                }
                // The key is not part of the archive, so it is derived again once the kind and
                // names are read.
                r.derive();
                requirements.push_back(std::move(r));
            }
        }
        // The requirements go in before the items: setItems builds the patterns at once and needs
        // to know which entries are flexible.
        m_requirements = std::move(requirements);
        setItems(std::move(items));
        return;
    }
    {
        ArchiveElement model(ar, L"model");
        unsigned int length = unsigned(m_items.count());
        // Loading does not read the length; it counts the items by iterating over them.
        if (length) archiveUnsignedAttribute(ar, L"length", length);
        for (AspectSelectorItem& item : m_items.items) {
            ArchiveElement element(ar, L"item");
            archiveStringAttribute(ar, L"name", item.name);
            item.aspect->saveXml(ar);
        }
    }
    // The block above has closed the model element, which makes this list its sibling. Loading
    // looks for both under the same parent.
    ArchiveElement list(ar, L"requirements");
    unsigned int length = unsigned(m_requirements.size());
    if (length) archiveUnsignedAttribute(ar, L"length", length);
    for (AspectRequirement& r : m_requirements) {
        ArchiveElement element(ar, L"item");
        String type = vorncom::vynObjectTypeName(uint32_t(r.kind));
        archiveStringAttribute(ar, L"type", type);
        archiveStringAttribute(ar, L"name", r.name);
        archiveBoolAttribute(ar, L"flexible", r.flexible);
        for (String& name : r.alternativeNames) {
            ArchiveElement alternative(ar, L"alternative_name");
            archiveStringAttribute(ar, L"name", name);
        }
    }
}

void AspectSelectorView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    // wxWidgets tooltips belong to single windows, and the drop-down covers most of the panel, so
    // it needs the text as well.
    m_combo->SetToolTip(wxString(text));
}

}  // namespace vorn
