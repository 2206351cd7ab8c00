#pragma once
// The item models the colour and gradient pickers offer their values from:
// a tree of groups (the "Custom..." and "Default" actions, the recently
// picked values, then the framework's colour or gradient groups), a flat
// model per group (one tab of a picker dialog each) and one flat model over
// the recent and named entries for auto-completing typed text.
//
// Colours and gradients share the code: ValueModel... templates over a
// traits type, named for each side below. GUI thread only.
#include "framework/core/Model.h"
#include "framework/gui/controls/CoreTypes.h"

#include <deque>
#include <functional>
#include <vector>

class wxWindow;

namespace vorn::gui::wx {

// Runs the system colour dialog starting at colour; true (with the chosen
// colour in colour) unless it was cancelled. Tests put their own in place.
using SystemColourChooser = std::function<bool(wxWindow* parent, ColourRgba& colour)>;
// An empty chooser brings back the system's dialog.
void setSystemColourChooser(SystemColourChooser chooser);
bool chooseSystemColour(wxWindow* parent, ColourRgba& colour);

// Edits gradient in the gradient editor dialog; true unless cancelled. Tests
// put their own in place; an empty runner brings back the dialog.
using GradientEditorRunner = std::function<bool(wxWindow* parent, Gradient& gradient)>;
void setGradientEditorRunner(GradientEditorRunner runner);
bool runGradientEditor(wxWindow* parent, Gradient& gradient);

struct ColourModelTraits {
    using Value = SmartColour;
    using Group = ColourGroup;
    using Source = IColourSource;
    static int groupCount();
    static Group* group(int index);
    static String sourceName(Source* source);
    static std::deque<Value>& recent();
    static bool choosePicker(wxWindow* parent, Value& value);
};

struct GradientModelTraits {
    using Value = SmartGradient;
    using Group = GradientGroup;
    using Source = IGradientSource;
    static int groupCount();
    static Group* group(int index);
    static String sourceName(Source* source);
    static std::deque<Value>& recent();
    static bool choosePicker(wxWindow* parent, Value& value);
};

// The most recently picked values shown first; at most kRecentLimit, kept
// for the life of the process.
inline constexpr int kRecentLimit = 10;
std::deque<SmartColour>& recentColours();
std::deque<SmartGradient>& recentGradients();
// Moves an equal entry to the front, else inserts a copy there, dropping
// the oldest beyond the limit.
template <class Value>
void addRecentValue(std::deque<Value>& list, const Value& value);

// One group of entries. Indexes under a group carry it as private node.
template <class T>
class ValueModelGroup : public ModelPrivate {
public:
    using Value = typename T::Value;
    virtual String name() const = 0;
    virtual int count() const = 0;
    virtual String entryText(int row) const = 0;
    // An unset value when row is out of range.
    virtual Value entryValue(int row) const = 0;
    // Applies the entry (or runs the action) to value; true when it changed.
    virtual bool choose(wxWindow* parent, int row, Value& value) = 0;
    virtual bool isRecent() const { return false; }
    bool equals(const ModelPrivate* other) const override { return other == this; }
};

template <class T>
class ValueModelGroupRecent final : public ValueModelGroup<T> {
public:
    using Value = typename T::Value;
    String name() const override;
    int count() const override { return int(T::recent().size()); }
    String entryText(int row) const override;
    Value entryValue(int row) const override;
    bool choose(wxWindow*, int row, Value& value) override {
        value = entryValue(row);
        return true;
    }
    bool isRecent() const override { return true; }
};

template <class T>
class ValueModelGroupGeneric final : public ValueModelGroup<T> {
public:
    using Value = typename T::Value;
    explicit ValueModelGroupGeneric(typename T::Group* group) : m_group(group) {}
    String name() const override { return m_group->name(); }
    int count() const override { return m_group->count(); }
    String entryText(int row) const override;
    // Follows the entry's source, so it changes with the theme.
    Value entryValue(int row) const override;
    bool choose(wxWindow*, int row, Value& value) override;
    typename T::Group* group() const { return m_group; }

private:
    typename T::Group* m_group;
};

template <class T>
class ValueModelGroupSingleBase : public ValueModelGroup<T> {
public:
    using Value = typename T::Value;
    explicit ValueModelGroupSingleBase(const String& label) : m_label(label) {}
    String name() const override { return m_label; }
    int count() const override { return 0; }
    String entryText(int) const override { return String(); }
    Value entryValue(int) const override { return Value(); }

private:
    String m_label;
};

template <class T>
class ValueModelGroupPicker final : public ValueModelGroupSingleBase<T> {
public:
    using Value = typename T::Value;
    ValueModelGroupPicker();
    bool choose(wxWindow* parent, int, Value& value) override { return T::choosePicker(parent, value); }
};

template <class T>
class ValueModelGroupDefault final : public ValueModelGroupSingleBase<T> {
public:
    using Value = typename T::Value;
    ValueModelGroupDefault();
    bool choose(wxWindow*, int, Value& value) override {
        value.reset();
        return true;
    }
};

// The tree of all groups: "Custom...", "Default", Recent, then the
// framework's groups in registry order.
template <class T>
class ValueModel final : public Model {
public:
    using Value = typename T::Value;
    using Group = ValueModelGroup<T>;
    ValueModel();

    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex&) const override { return 1; }
    bool hasChildren(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    uint32_t flags(const ModelIndex&) const override { return ItemSelectable | ItemEnabled; }

    // Adds to the shared recent list, tells the views that everything
    // changed and answers the Recent group's first row.
    ModelIndex addRecent(const Value& value);
    bool isGroupRow(const ModelIndex& index) const;
    bool isRecentEntry(const ModelIndex& index) const;
    // The group of a top-level row or of an entry; null otherwise.
    Group* groupOf(const ModelIndex& index) const;

    const std::vector<RCPtr<Group>>& groups() const { return m_groups; }
    Group& defaultGroup() const { return *m_defaultGroup; }
    Group& pickerGroup() const { return *m_pickerGroup; }
    Group* recentGroup() const { return m_recentGroup; }

private:
    std::vector<RCPtr<Group>> m_groups;
    RCPtr<Group> m_defaultGroup;
    RCPtr<Group> m_pickerGroup;
    Group* m_recentGroup = nullptr;
};

// A flat list over one group.
template <class T>
class ValueModelGroupModel final : public Model {
public:
    using Value = typename T::Value;
    explicit ValueModelGroupModel(ValueModelGroup<T>* group) : m_group(group) {}

    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override { return Variant(text(index, role)); }
    int rowCount(const ModelIndex& parent) const override { return parent.isInvalid() ? m_group->count() : 0; }
    int columnCount(const ModelIndex&) const override { return 1; }
    Value valueAt(const ModelIndex& index) const;
    // The first row whose value equals value; the invalid index when none.
    ModelIndex find(const Value& value) const;
    using Model::find;
    ValueModelGroup<T>* group() const { return m_group.get(); }

private:
    RCPtr<ValueModelGroup<T>> m_group;
};

// A flat list over the Recent group and every framework group, in that
// order: the values typed text is completed from.
template <class T>
class ValueModelAutoComplete final : public Model {
public:
    using Value = typename T::Value;
    using Group = ValueModelGroup<T>;
    ValueModelAutoComplete();

    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override { return Variant(text(index, role)); }
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex&) const override { return 1; }
    uint32_t flags(const ModelIndex&) const override { return ItemSelectable | ItemEnabled; }
    Value valueAt(const ModelIndex& index) const;
    // The group and the row within it of a flat row; null when outside.
    Group* locate(int row, int& groupRow) const;
    Group* recentGroup() const { return m_recentGroup; }

private:
    std::vector<RCPtr<Group>> m_groups;
    Group* m_recentGroup = nullptr;
};

// The swatch grid of the colour picker dialog: the "Named" colours in rows
// of 16, sorted by saturation, then value, then hue; only whole rows show.
class ColourSwatchModel final : public Model {
public:
    static constexpr int kColumns = 16;
    ColourSwatchModel();

    // The tool tip role gives the colour's name; cells show no text.
    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override { return Variant(text(index, role)); }
    // Every role: the cell's colour (the unset colour's outside the list).
    bool colour(const ModelIndex& index, int role, uint32_t& colour) const override;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex&) const override { return kColumns; }
    // Follows the cell's source; unset outside the list.
    SmartColour sourceAt(const ModelIndex& index) const;
    const std::vector<IColourSource*>& sources() const { return m_sources; }

private:
    IColourSource* sourceOf(const ModelIndex& index) const;
    std::vector<IColourSource*> m_sources;
};

// The swatch order: a before b when its saturation is less; on equal
// saturation, its value; on equal value, its hue (a grey's hue orders nothing).
bool swatchLess(const ColourRgba& a, const ColourRgba& b);

using ColourModelGroup = ValueModelGroup<ColourModelTraits>;
using ColourModelGroupRecent = ValueModelGroupRecent<ColourModelTraits>;
using ColourModelGroupGeneric = ValueModelGroupGeneric<ColourModelTraits>;
using ColourModelGroupSingleBase = ValueModelGroupSingleBase<ColourModelTraits>;
using ColourModelGroupPicker = ValueModelGroupPicker<ColourModelTraits>;
using ColourModelGroupDefault = ValueModelGroupDefault<ColourModelTraits>;
using ColourModel = ValueModel<ColourModelTraits>;
using ColourModelGroupModel = ValueModelGroupModel<ColourModelTraits>;
using ColourModelAutoComplete = ValueModelAutoComplete<ColourModelTraits>;

using GradientModelGroup = ValueModelGroup<GradientModelTraits>;
using GradientModelGroupRecent = ValueModelGroupRecent<GradientModelTraits>;
using GradientModelGroupGeneric = ValueModelGroupGeneric<GradientModelTraits>;
using GradientModelGroupSingleBase = ValueModelGroupSingleBase<GradientModelTraits>;
using GradientModelGroupPicker = ValueModelGroupPicker<GradientModelTraits>;
using GradientModelGroupDefault = ValueModelGroupDefault<GradientModelTraits>;
using GradientModel = ValueModel<GradientModelTraits>;
using GradientModelGroupModel = ValueModelGroupModel<GradientModelTraits>;
using GradientModelAutoComplete = ValueModelAutoComplete<GradientModelTraits>;

extern template class ValueModel<ColourModelTraits>;
extern template class ValueModel<GradientModelTraits>;
extern template class ValueModelGroupModel<ColourModelTraits>;
extern template class ValueModelGroupModel<GradientModelTraits>;
extern template class ValueModelAutoComplete<ColourModelTraits>;
extern template class ValueModelAutoComplete<GradientModelTraits>;

}  // namespace vorn::gui::wx
