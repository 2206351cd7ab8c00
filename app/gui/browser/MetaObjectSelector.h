#pragma once
// The compact ECU-object chooser of property panels and tool bars: a text
// field over the objects of one or more list models, in which the user
// types to find an object, steps through the sorted list with Up and Down,
// or opens the full object picker (Shift+Down, the "..." button, F4) for
// searching, categories and multiple selection. Choices are announced
// through the signals below; the program's own settings (setObject,
// setValue) announce nothing.
//
// GUI thread only.

#include "app/base/browser/MetaObjectListModel.h"
#include "framework/core/BytePack.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/popup/GridPicker.h"

#include <vector>

class VynObjectSelectDialog;

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

class AbstractMetaObjectSelector : public vorn::gui::wx::GridPicker {
public:
    using ListModels = std::vector<vorn::GuardedPtr<AbstractMetaObjectListModel>>;

    ~AbstractMetaObjectSelector() override;

    void setModels(const ListModels& models);
    void setModels(AbstractMetaObjectListModel* model);
    const ListModels& models() const { return m_models; }
    // The first live list of that kind name; empty when none is.
    vorn::GuardedPtr<AbstractMetaObjectListModel> modelOfKind(const vorn::String& kindName) const;

    // Silent; null makes row 0 (the first list's none row) current.
    void setObject(const vorncom::MetaObject* object);
    // The same as a user's choice, announced when it changes the row.
    void chooseObject(const vorncom::MetaObject* object);
    vorncom::MetaObject* currentObject() const;
    MetaObjectSelectorValue currentValue() const;
    // Silent. A value without object makes row 0 current; one whose kind and
    // object no live list holds, the invalid index.
    void setValue(const MetaObjectSelectorValue& value);
    // The text as if typed, then committed.
    void enterText(const vorn::String& text);

    void setMultipleSelection(bool on) { m_multipleSelection = on; }
    void setBytesSelectable(bool on) { m_bytesSelectable = on; }
    void setBytes(const vorn::BytePack& pack) { m_bytes = pack; }
    const vorn::BytePack& bytes() const { return m_bytes; }
    // Empty: "Select Object".
    void setTitle(const vorn::String& title) { m_title = title; }
    const vorn::String& title() const { return m_title; }

    // The full picker, modal, over the lists.
    virtual void openPicker();
    // Moves the current row by n in the sorted order, clamped, announced.
    virtual void step(int n);

    vorn::gui::wx::TextEdit* textField() const { return m_textField; }
    MetaObjectSelectorModel& selectorModel() { return *m_selectorModel; }
    vorn::ModelProxySort& sortedModel() { return m_sortedModel; }
    vorncom::Vyn* definition() const { return m_definition.get(); }
    VynObjectSelectDialog* pickerDialog() const { return m_pickerDialog.get(); }
    bool isPicking() const { return m_picking; }

    void SetFocus() override;
    void SetFocusFromKbd() override { SetFocus(); }
    bool SetFont(const wxFont& font) override;
    void selectAll();

    // ---- the grid picker's operations ----
    void chooseIndex(const vorn::ModelIndex& index) override;
    void setCurrent(const vorn::ModelIndex& index) override;
    void showPopup() override { openPicker(); }
    void moveSelection(int delta) override { step(delta); }
    void notifyCurrentChanged(const vorn::ModelIndex& index) override;

    vorn::Signal<int> rowChosen;
    vorn::Signal<vorncom::MetaObject*> objectChosen;
    vorn::Signal<const MetaObjectSelectorValue&> valueChosen;
    vorn::Signal<const std::vector<vorncom::MetaObject*>&> objectsPicked;
    vorn::Signal<> enterPressed;
    vorn::Signal<> pickedFromDialog;

protected:
    AbstractMetaObjectSelector(wxWindow* parent, long style);
    // Makes the text field and its handlers.
    void buildControl();
    // After a choice changed the current index.
    virtual void onPicked(const vorn::ModelIndex& index);
    void setText(const vorn::String& text);

private:
    void showCurrentText();
    void onTyped(const vorn::String& text);
    void onCommit();
    void onKey(wxKeyEvent& event);
    void onButtonKey(wxKeyEvent& event);
    vorn::ModelIndex indexOfObject(const vorncom::MetaObject* object) const;

    vorn::gui::wx::TextEdit* m_textField = nullptr;
    ListModels m_models;
    vorn::RefCountedGuardedPtr<MetaObjectSelectorModel> m_selectorModel;
    vorn::ModelProxySort m_sortedModel;
    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    bool m_multipleSelection = false;
    vorn::String m_title;
    vorn::GuardedPtr<VynObjectSelectDialog> m_pickerDialog;
    bool m_bytesSelectable = false;
    vorn::BytePack m_bytes{0xFF, 1};
    bool m_picking = false;
    bool m_settingText = false;
};

class MetaObjectSelector : public AbstractMetaObjectSelector {
public:
    explicit MetaObjectSelector(wxWindow* parent, long style = 0);
};
