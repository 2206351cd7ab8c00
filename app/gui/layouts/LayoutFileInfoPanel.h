#pragma once
// What a layout file holds, shown before it is opened: for which ECU and by
// which program version it was made, when, its notes and the tree of its
// tabs, windows and wizards. Read-only; fed by the layout file browser.

#include "app/base/layouts/LayoutFileInfo.h"
#include "framework/core/TreeModel.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"

#include <memory>

namespace vorn::gui::wx {
class LabelSelectable;
class RichTextEdit;
class TreeGridAuto;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class LayoutFileInfoPanel : public gui::wx::Panel {
public:
    struct ViewItem {
        String text;
        gui::wx::Icon icon;
    };
    struct ViewItemTraits : FieldTraits<ViewItemTraits, ViewItem> {
        ViewItemTraits();
        String getDisplayText(const ViewItem& item, int) const { return item.text; }
    };
    using ViewNode = TTreeModelValueNode<ViewItem>;
    using ContentsModel = TTreeModel<ViewNode, ViewItemTraits>;

    explicit LayoutFileInfoPanel(wxWindow* parent);
    ~LayoutFileInfoPanel() override;

    void showInfo(const LayoutFileInfo& info);
    void clear() { showInfo(LayoutFileInfo()); }
    void setNotesText(const String& text);

    // What is shown, for the browser and the tests.
    String ecuText() const;
    String dateText() const;
    String versionText() const;
    String notesText() const;
    const ContentsModel& contents() const { return *m_contents; }
    gui::wx::TreeGridAuto* contentsGrid() const { return m_tree; }

    // The writer version as shown: four or more parts are cut to three.
    static String shownWriterVersion(const String& version);

private:
    void addContents(const LayoutContentItems& items, ViewNode* parent);

    gui::wx::LabelSelectable* m_ecu = nullptr;
    gui::wx::LabelSelectable* m_date = nullptr;
    gui::wx::LabelSelectable* m_version = nullptr;
    gui::wx::RichTextEdit* m_notes = nullptr;
    gui::wx::TreeGridAuto* m_tree = nullptr;
    std::unique_ptr<ContentsModel> m_contents;
};

}  // namespace vorn::layouts
