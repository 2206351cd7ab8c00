/*
 * Backs the pickers for colours and gradients with list and tree models written once as templates
 * over a traits type that supplies the groups, the recent list and the dialog. Each model holds
 * group objects and turns a row into a group plus a row inside it, then asks that group for text
 * or value. The recent lists are function statics shared by every model, so a value added through
 * one is seen by the others when they next read. The dialogs can be replaced through setters
 * consulted at each call. A separate grid model shows the named colours sorted by saturation,
 * brightness and hue.
 */
#include "framework/gui/colour/ColourModels.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/GradientEditor.h"
#include "framework/gui/controls/Colours.h"

#include <wx/colordlg.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

// Constructed on first use, so a setter that runs during another file's static initialisation
// still finds a finished object to assign to.
SystemColourChooser& colourChooser() {
    static SystemColourChooser chooser;
    return chooser;
}

GradientEditorRunner& gradientRunner() {
    static GradientEditorRunner runner;
    return runner;
}

}  // namespace

// Takes effect from the next chooseSystemColour call; a chooser that tests false brings back the
// built-in dialog.
void setSystemColourChooser(SystemColourChooser chooser) { colourChooser() = std::move(chooser); }

// colour is both the starting selection and the result. In the built-in path it is written only
// after the dialog is confirmed, so a cancel leaves the caller's colour as it was.
bool chooseSystemColour(wxWindow* parent, ColourRgba& colour) {
    if (colourChooser()) return colourChooser()(parent, colour);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(toWxColour(colour));
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() == wxID_CANCEL) return false;
    colour = toRgba(dialog.GetColourData().GetColour());
    return true;
}

void setGradientEditorRunner(GradientEditorRunner runner) { gradientRunner() = std::move(runner); }

// An installed runner replaces the built-in editor entirely; its result is passed on unchanged.
bool runGradientEditor(wxWindow* parent, Gradient& gradient) {
    return gradientRunner() ? gradientRunner()(parent, gradient) : editGradientInDialog(parent, gradient);
}

std::deque<SmartColour>& recentColours() {
    static std::deque<SmartColour> list;
    return list;
}

std::deque<SmartGradient>& recentGradients() {
    static std::deque<SmartGradient> list;
    return list;
}

// Keeps list ordered from newest to oldest without duplicates. A value already present moves to
// the front, so [A, B, C] given C becomes [C, A, B] and nothing is dropped.
template <class Value>
void addRecentValue(std::deque<Value>& list, const Value& value) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const Value& v) { return v == value; });
    if (found != list.end()) {
        // Copied before the erase, which destroys the element. value may itself refer to that
        // element, so it must not be read after the erase either.
        const Value moved(*found);
        list.erase(found);
        list.push_front(moved);
        // Room is made before the push, so the list never ends above the limit: with a limit of 3,
        // a full list shrinks to 2 and the new value makes it 3 again.
        return;
    }
    while (int(list.size()) >= kRecentLimit) list.pop_back();
    list.push_front(value);
}

// The template's body is visible only in this file, so each value type used elsewhere needs its
// own instantiation here or the link fails.
template void addRecentValue(std::deque<SmartColour>&, const SmartColour&);
template void addRecentValue(std::deque<SmartGradient>&, const SmartGradient&);

// ---- traits --------------------------------------------------------------------

int ColourModelTraits::groupCount() { return wx::groupCount(); }
// The qualification is needed: inside the member, plain group would find the member itself and
// recurse without end.
ColourGroup* ColourModelTraits::group(int index) { return wx::group(index); }
String ColourModelTraits::sourceName(IColourSource* source) {
    String out;
    if (source) source->name(out);
    return out;
}
std::deque<SmartColour>& ColourModelTraits::recent() { return recentColours(); }
// Works on a plain copy of the colour, so value keeps its old state, including where it came from,
// unless the user confirms.
bool ColourModelTraits::choosePicker(wxWindow* parent, SmartColour& value) {
    ColourRgba colour = value.value();
    if (!chooseSystemColour(parent, colour)) return false;
    value.setColour(colour);
    return true;
}

int GradientModelTraits::groupCount() { return gradientGroupCount(); }
GradientGroup* GradientModelTraits::group(int index) { return gradientGroup(index); }
String GradientModelTraits::sourceName(IGradientSource* source) {
    String out;
    if (source) source->name(out);
    return out;
}
std::deque<SmartGradient>& GradientModelTraits::recent() { return recentGradients(); }
// Same contract as the colour version: the editor changes a local gradient, and value receives it
// only on success.
bool GradientModelTraits::choosePicker(wxWindow* parent, SmartGradient& value) {
    Gradient gradient = value.gradient();
    if (!runGradientEditor(parent, gradient)) return false;
    value.setGradient(gradient);
    return true;
}

// ---- groups ----------------------------------------------------------------------

template <class T>
String ValueModelGroupRecent<T>::name() const {
    return tr("Recent");
}

// Reads the shared list afresh at each call. The list can change through another model between two
// calls, hence the range check here; a row outside it gives empty text.
template <class T>
String ValueModelGroupRecent<T>::entryText(int row) const {
    const auto& list = T::recent();
    return row >= 0 && row < int(list.size()) ? list[std::size_t(row)].text() : String();
}

template <class T>
typename T::Value ValueModelGroupRecent<T>::entryValue(int row) const {
    const auto& list = T::recent();
    return row >= 0 && row < int(list.size()) ? list[std::size_t(row)] : Value();
}

template <class T>
String ValueModelGroupGeneric<T>::entryText(int row) const {
    return row >= 0 && row < count() ? T::sourceName(m_group->entry(row)) : String();
}

template <class T>
typename T::Value ValueModelGroupGeneric<T>::entryValue(int row) const {
    return row >= 0 && row < count() ? Value(m_group->entry(row)) : Value();
}

// Picking from a fixed group needs no dialog, so the window goes unused. A negative row means
// nothing is selected and leaves value alone.
template <class T>
bool ValueModelGroupGeneric<T>::choose(wxWindow*, int row, Value& value) {
    if (row < 0) return false;
    value = entryValue(row);
    return true;
}

template <class T>
ValueModelGroupPicker<T>::ValueModelGroupPicker() : ValueModelGroupSingleBase<T>(tr("Custom...")) {}

template <class T>
ValueModelGroupDefault<T>::ValueModelGroupDefault() : ValueModelGroupSingleBase<T>(tr("Default")) {}

// ---- the tree --------------------------------------------------------------------

template <class T>
ValueModel<T>::ValueModel() {
    m_pickerGroup = new ValueModelGroupPicker<T>();
    m_defaultGroup = new ValueModelGroupDefault<T>();
    m_groups.push_back(m_pickerGroup);
    m_groups.push_back(m_defaultGroup);
    auto* recent = new ValueModelGroupRecent<T>();
    // Kept beside the list entry so that addRecent can build an index into this group and
    // isRecentEntry can recognise one by pointer.
    m_recentGroup = recent;
    m_groups.emplace_back(recent);
    for (int i = 0; i < T::groupCount(); ++i) m_groups.emplace_back(new ValueModelGroupGeneric<T>(T::group(i)));
}

// Accepts both kinds of index: an entry carries its group as the private node, while a group row
// carries no node and is looked up by its row number. Anything else gives null.
template <class T>
typename ValueModel<T>::Group* ValueModel<T>::groupOf(const ModelIndex& index) const {
    if (auto* group = dynamic_cast<Group*>(index.privateNode())) return group;
    if (!index.ownsNode() && index.row() >= 0 && index.row() < int(m_groups.size()))
        return m_groups[std::size_t(index.row())].get();
    return nullptr;
}

template <class T>
String ValueModel<T>::text(const ModelIndex& index, int role) const {
    if (role != DisplayRole) return String();
    // The node is tested first because row numbers overlap: row 1 with a node is the second entry
    // of that group, row 1 without one is the second group.
    if (auto* group = dynamic_cast<Group*>(index.privateNode())) return group->entryText(index.row());
    if (isGroupRow(index)) return m_groups[std::size_t(index.row())]->name();
    return String();
}

template <class T>
Variant ValueModel<T>::data(const ModelIndex& index, int role) const {
    return Variant(text(index, role));
}

template <class T>
int ValueModel<T>::rowCount(const ModelIndex& parent) const {
    if (parent.isInvalid()) return int(m_groups.size());
    if (isGroupRow(parent)) return m_groups[std::size_t(parent.row())]->count();
    return 0;
}

// Answers from the live count, so a recent group with no values yet reports no children.
template <class T>
bool ValueModel<T>::hasChildren(const ModelIndex& parent) const {
    if (parent.isInvalid()) return true;
    return isGroupRow(parent) && m_groups[std::size_t(parent.row())]->count() > 0;
}

// Sets the encoding the other methods rely on: top-level indexes have no node, entries hold a
// pointer to their group. Entries are never parents, so the tree is two levels deep.
template <class T>
ModelIndex ValueModel<T>::index(int row, int column, const ModelIndex& parent) const {
    if (parent.isInvalid()) {
        return row >= 0 && row < int(m_groups.size()) ? ModelIndex(row, column) : invalidIndex();
    }
    if (!isGroupRow(parent)) return invalidIndex();
    Group* group = m_groups[std::size_t(parent.row())].get();
    return row >= 0 && row < group->count() ? ModelIndex(row, column, group) : invalidIndex();
}

// The entry knows its group but not the group's row, so the row is found by searching m_groups.
// Group rows have no parent.
template <class T>
ModelIndex ValueModel<T>::parent(const ModelIndex& index) const {
    auto* group = dynamic_cast<Group*>(index.privateNode());
    if (!group) return invalidIndex();
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].get() == group) return ModelIndex(int(i), 0);
    return invalidIndex();
}

// The list is changed before the views are told, so they read the new order. The returned index is
// row 0 because addRecentValue puts the value at the front whether it was new or moved.
template <class T>
ModelIndex ValueModel<T>::addRecent(const Value& value) {
    addRecentValue(T::recent(), value);
    notifyAllChanged();
    return ModelIndex(0, 0, m_recentGroup);
}

template <class T>
bool ValueModel<T>::isGroupRow(const ModelIndex& index) const {
    return !index.ownsNode() && index.row() >= 0 && index.row() < int(m_groups.size());
}

template <class T>
bool ValueModel<T>::isRecentEntry(const ModelIndex& index) const {
    return index.ownsNode() && index.privateNode() == m_recentGroup;
}

// ---- one group -----------------------------------------------------------------

template <class T>
String ValueModelGroupModel<T>::text(const ModelIndex& index, int role) const {
    if (role != DisplayRole || index.row() < 0 || index.row() >= m_group->count()) return String();
    return m_group->entryText(index.row());
}

template <class T>
typename T::Value ValueModelGroupModel<T>::valueAt(const ModelIndex& index) const {
    if (index.row() < 0 || index.row() >= m_group->count()) return Value();
    return m_group->entryValue(index.row());
}

// Returns the first matching row; the search is linear and builds each entry's value along the
// way.
template <class T>
ModelIndex ValueModelGroupModel<T>::find(const Value& value) const {
    for (int r = 0; r < m_group->count(); ++r)
        if (m_group->entryValue(r) == value) return ModelIndex(r, 0);
    return invalidIndex();
}

// ---- auto-completion -------------------------------------------------------------

template <class T>
ValueModelAutoComplete<T>::ValueModelAutoComplete() {
    auto* recent = new ValueModelGroupRecent<T>();
    m_recentGroup = recent;
    m_groups.emplace_back(recent);
    for (int i = 0; i < T::groupCount(); ++i) m_groups.emplace_back(new ValueModelGroupGeneric<T>(T::group(i)));
}

template <class T>
int ValueModelAutoComplete<T>::rowCount(const ModelIndex& parent) const {
    if (!parent.isInvalid()) return 0;
    int total = 0;
    for (const auto& group : m_groups) total += group->count();
    return total;
}

// Maps a row of the flat list to a group and a row inside it by subtracting the counts of the
// groups before it. With counts 3, 0 and 5, row 4 becomes 1 after the first group, passes the
// empty one and lands on row 1 of the third. Past the end it returns null and leaves groupRow
// untouched.
template <class T>
typename ValueModelAutoComplete<T>::Group* ValueModelAutoComplete<T>::locate(int row, int& groupRow) const {
    if (row < 0) return nullptr;
    for (const auto& group : m_groups) {
        const int n = group->count();
        if (row < n) {
            groupRow = row;
            return group.get();
        }
        row -= n;
    }
    return nullptr;
}

template <class T>
String ValueModelAutoComplete<T>::text(const ModelIndex& index, int role) const {
    if (role != DisplayRole) return String();
    int row = 0;
    Group* group = locate(index.row(), row);
    return group ? group->entryText(row) : String();
}

template <class T>
typename T::Value ValueModelAutoComplete<T>::valueAt(const ModelIndex& index) const {
    int row = 0;
    Group* group = locate(index.row(), row);
    return group ? group->entryValue(row) : Value();
}

// ---- swatches ------------------------------------------------------------------

namespace {

struct Hsv {
    int v = 0;
    double s = 0;
    double h = -1;  // undefined for greys
    bool grey = true;
};

// Hue is in degrees from 0 up to 360, saturation from 0 to 1, v the largest channel; alpha plays
// no part. For 255, 128, 0 the spread d is 255, so s is 1 and h is 128 / 255 * 60, about 30.
Hsv toHsv(const ColourRgba& c) {
    const int r = c.red, g = c.green, b = c.blue;
    Hsv out;
    out.v = std::max({r, g, b});
    // Black leaves here because the saturation below divides by v.
    if (out.v == 0) return out;
    const int d = out.v - std::min({r, g, b});
    out.s = double(d) / out.v;
    // Equal channels have no hue, and the hue formulas would divide by zero.
    if (d == 0) return out;
    out.grey = false;
    double h;
    if (r == out.v)
        h = double(g - b) / d;
    else if (g == out.v)
        h = double(b - r) / d + 2;
    else
        h = double(r - g) / d + 4;
    h *= 60;
    // Reds leaning to blue come out negative: 255, 0, 64 gives about -15, which becomes about 345.
    if (h < 0) h += 360;
    out.h = h;
    return out;
}

}  // namespace

// Greys have saturation 0 and so come first, from dark to light. Colours that differ only in alpha
// compare as equal.
bool swatchLess(const ColourRgba& a, const ColourRgba& b) {
    const Hsv x = toHsv(a), y = toHsv(b);
    if (x.s != y.s) return x.s < y.s;
    if (x.v != y.v) return x.v < y.v;
    // Reached only with equal saturation, so both are grey here and have no hue to tell them
    // apart. False in both directions keeps the ordering strict, as std::sort requires.
    if (x.grey || y.grey) return false;
    return x.h < y.h;
}

ColourSwatchModel::ColourSwatchModel() {
    ColourGroup& named = namedGroup();
    for (int i = 0; i < named.count(); ++i) m_sources.push_back(named.entry(i));
    // Starts from opaque black so that a source that writes nothing still has a defined value to
    // sort by.
    auto valueOf = [](IColourSource* source) {
        ColourRgba c = kOpaqueBlack;
        source->colour(c);
        return c;
    };
    std::sort(m_sources.begin(), m_sources.end(),
              [&](IColourSource* a, IColourSource* b) { return swatchLess(valueOf(a), valueOf(b)); });
}

// Cells are filled row by row. The column is checked on its own because one past the last would
// otherwise run on into the next row, and negatives are refused before the conversion to an
// unsigned type. Cells beyond the last source give null.
IColourSource* ColourSwatchModel::sourceOf(const ModelIndex& index) const {
    if (index.row() < 0 || index.column() < 0 || index.column() >= kColumns) return nullptr;
    const std::size_t i = std::size_t(index.row()) * kColumns + std::size_t(index.column());
    return i < m_sources.size() ? m_sources[i] : nullptr;
}

// Names appear only as tooltips; for other roles the text stays empty.
String ColourSwatchModel::text(const ModelIndex& index, int role) const {
    IColourSource* source = role == ToolTipRole ? sourceOf(index) : nullptr;
    String name;
    if (source) source->name(name);
    return name;
}

// Succeeds for cells without a source too: they take the colour of invalidColourSource.
bool ColourSwatchModel::colour(const ModelIndex& index, int, uint32_t& colour) const {
    ColourRgba c = kOpaqueBlack;
    (sourceOf(index) ? sourceOf(index) : invalidColourSource())->colour(c);
    colour = packRgba(c);
    return true;
}

int ColourSwatchModel::rowCount(const ModelIndex& parent) const {
    return parent.isInvalid() ? int(m_sources.size()) / kColumns : 0;
}

SmartColour ColourSwatchModel::sourceAt(const ModelIndex& index) const {
    IColourSource* source = sourceOf(index);
    return source ? SmartColour(source) : SmartColour();
}

// The member bodies above live only in this file, so a further traits type needs the same set of
// instantiations here.
template class ValueModelGroupRecent<ColourModelTraits>;
template class ValueModelGroupRecent<GradientModelTraits>;
template class ValueModelGroupGeneric<ColourModelTraits>;
template class ValueModelGroupGeneric<GradientModelTraits>;
template class ValueModelGroupPicker<ColourModelTraits>;
template class ValueModelGroupPicker<GradientModelTraits>;
template class ValueModelGroupDefault<ColourModelTraits>;
template class ValueModelGroupDefault<GradientModelTraits>;
template class ValueModel<ColourModelTraits>;
template class ValueModel<GradientModelTraits>;
template class ValueModelGroupModel<ColourModelTraits>;
template class ValueModelGroupModel<GradientModelTraits>;
template class ValueModelAutoComplete<ColourModelTraits>;
template class ValueModelAutoComplete<GradientModelTraits>;

}  // namespace vorn::gui::wx
