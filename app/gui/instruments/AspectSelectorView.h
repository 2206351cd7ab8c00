#pragma once
// A work-page view offering named partial calibrations in a drop-down:
// it shows which item the calibration holds (every byte of the item's
// values equal, or equal but for the flexible requirements, shown "* "
// and orange) and writes a chosen item into the calibration as one undo
// step. Calibration writes are followed by comparing the touched bytes;
// a change of what the values depend on (scalings) rebuilds the byte
// patterns once per burst, on the animation clock. GUI thread only.
#include "app/base/instruments/AspectRequirement.h"
#include "app/base/instruments/DataMatcher.h"
#include "app/gui/instruments/ControlViewIconProperties.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <vector>

#include <wx/weakref.h>

class wxBoxSizer;

namespace vorn::gui::wx {
class AnimTimer;
class Button;
class StandardModelComboBox;
}

namespace vorn {

class AspectSelectorItemDialog;

class AspectSelectorView : public AppViewPanel, public ComboBoxPropertyAccess {
public:
    explicit AspectSelectorView(wxWindow* parent);
    ~AspectSelectorView() override;

    const std::vector<AspectSelectorItem>& items() const { return m_items.items; }
    // The list the items dialog edits in place: every change of it shows in
    // the drop-down and builds the patterns of items without a match key.
    AspectSelectorItemModel& itemModel() { return m_items; }
    void setItems(std::vector<AspectSelectorItem> items);
    void addItem(AspectSelectorItem item);
    // Drops the row's patterns from both matchers and empties its match key
    // (before a rename or a removal).
    void removeItemPatterns(int row);
    const std::vector<AspectRequirement>& requirements() const { return m_requirements; }
    // Entries of removed requirements leave the items' aspects, added ones
    // join them without values and are asked for in "Add Missing
    // Requirement Values"; unless that ends with OK the old list comes back
    // (the aspects keep the edits). Then every pattern is built again.
    void setRequirements(std::vector<AspectRequirement> requirements);
    std::vector<String> validate() const;
    // "Edit Items...": the view's one items dialog, made on first use and
    // shown again later.
    AspectSelectorItemDialog* showItemsDialog();
    AspectSelectorItemDialog* itemsDialog() const;

    // Writes the row's item into the calibration (one undo step); then the
    // drop-down shows what the calibration holds.
    void applyItem(int row);
    // The row shown as matching (exactly or flexibly); -1 for none.
    int shownRow() const { return m_shownRow; }
    bool shownFlexibly() const { return m_shownFlexibly; }
    String shownText() const;
    wxColour shownColour() const;

    const String& noMatchText() const { return m_settings.noMatchText; }
    void setNoMatchText(const String& text);
    // The square button right of the drop-down that runs the customize
    // wizard; made when first shown, null until then.
    gui::wx::Button* customizeButton() const { return m_customize; }
    void setShowCustomizeButton(bool show);
    void setCustomizeButtonIcon(const gui::wx::Icon& icon);
    void setCustomizeWizard(const std::string& id);
    void onCustomizeClicked();
    // The drop-down's text size in points.
    double fontSize() const;
    void setFontSize(double points);

    // ---- ComboBoxPropertyAccess ----
    const ComboBoxSettings& comboBoxSettings() const override { return m_settings; }
    void setComboBoxSettings(const ComboBoxSettings& settings) override;
    // Pattern rebuilds so far (a follow step compares bytes, never builds).
    int rebuildCount() const { return m_rebuilds; }
    bool rebuildPending() const { return m_rebuildPending; }
    gui::wx::StandardModelComboBox* comboBox() const { return m_combo; }

    gui::wx::Icon icon() const override;
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(Archive& ar) override;
    void setToolTip(const String& text) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;

private:
    void itemsChanged();
    void fillComboBox();
    void buildPatterns();
    void rebuildAll();
    void recomputeMatches();
    void calibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void onTick();
    void display();
    void updateBestSize();
    bool flexibleMode() const;

    gui::wx::StandardModelComboBox* m_combo = nullptr;
    gui::wx::Button* m_customize = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    AspectSelectorItemModel m_items;
    // Set while the view changes its own list, which it follows itself.
    bool m_changingItems = false;
    std::vector<SignalConnection> m_itemConnections;
    wxWeakRef<wxWindow> m_itemsDialog;
    std::vector<AspectRequirement> m_requirements;
    vorncom::DataMatcher m_exact;
    vorncom::DataMatcher m_flexible;
    std::string m_exactKey;
    std::string m_flexibleKey;
    std::vector<vorncom::EcuDataRef> m_watch;
    bool m_rebuildPending = false;
    int64_t m_pendingSinceUs = 0;
    bool m_updating = false;
    int m_shownRow = -1;
    bool m_shownFlexibly = false;
    int m_rebuilds = 0;
    ComboBoxSettings m_settings;
    std::vector<SignalConnection> m_sessionConnections;
    // Held, so the shared clock lives as long as the view.
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
    SignalConnection m_tick;
};

}  // namespace vorn
