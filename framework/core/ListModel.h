#pragma once
// List models over value records. A model author writes the record type and
// a traits class whose constructor adds one column after another; the
// templates answer texts, values, flags, colours, headers and edits through
// those columns and implement the row operations over a random-access
// container. DequeModel and VectorModel are the ready-made final classes.
//
// The GUI's grids ask a model for in-place editors through
// gui::wx::ModelEditorFactory; it is declared here, without the toolkit,
// because every list model implements it. Its default commit disposes of the
// editor through the window seam the GUI controls install
// (PropertyEditorHost), since the core cannot destroy windows itself.

#include "framework/core/Exception.h"
#include "framework/core/Model.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/SmartColour.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

class wxWindow;

namespace vorn {

// Through this an in-place editor's owner asks the grid showing it to close
// it; the grids implement it.
class ModelEditorHost {
public:
    virtual ~ModelEditorHost() = default;
    virtual void closeEditor(bool commit) = 0;
};

namespace gui::wx {
struct GridCellRenderInfo;
class AbstractBitmapGridCellRenderer;

// What a model grid tells a factory about the edited cell.
struct ModelEditorStyle {
    int alignment = -1;  // the column's alignment; -1 when none is known
    uint32_t flags = 0;  // the grid's editor flags word
};

// How a model grid obtains in-place editors for its cells and hands them
// back when editing ends.
class ModelEditorFactory {
public:
    virtual ~ModelEditorFactory() = 0;
    // True: the grid maps the item to the root model of its proxy chain and
    // passes that model.
    virtual bool editsRootModel() const { return true; }
    // index is an index of model; null when the item has no editor.
    virtual wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                                   const ModelEditorStyle& style, ModelEditorHost* host) = 0;
    // Called when editing ends; writes nothing and disposes of the editor
    // later on the GUI thread. Factories that write on commit override it.
    virtual void commit(wxWindow* editor, Model& model, const ModelIndex& index, const ModelEditorStyle& style,
                        ModelEditorHost* host);
};

inline ModelEditorFactory::~ModelEditorFactory() = default;

inline void ModelEditorFactory::commit(wxWindow* editor, Model&, const ModelIndex&, const ModelEditorStyle&,
                                       ModelEditorHost*) {
    if (!editor) return;
    if (PropertyEditorHost* windows = propertyEditorHost()) windows->destroyLater(editor);
}
}  // namespace gui::wx

// What a column's editor function receives.
template <class T>
struct EditorRequest {
    Model* model = nullptr;
    wxWindow* parent = nullptr;
    ModelIndex index;
    gui::wx::ModelEditorStyle style;
    ModelEditorHost* host = nullptr;
    bool appendRow = false;
    int editorKind = 0;
    const T* item = nullptr;  // the row's item, or the new-row template
};

// What a column's custom drawing receives.
struct DrawRequest {
    wxWindow* grid = nullptr;
    ModelIndex index;  // of the list model
    gui::wx::GridCellRenderInfo* context = nullptr;
    gui::wx::AbstractBitmapGridCellRenderer* renderer = nullptr;
};

// One column of a list model.
template <class T, class Ref = T&>
struct FieldTraitsColumn {
    String title;
    String description;
    int width = -1;
    String format;
    int tag = -1;
    uint32_t extraFlags = 0;
    std::function<String()> titleFunction;
    std::function<String(const T&)> displayTextFunction;
    std::function<String(const T&)> toolTipFunction;
    std::function<uint32_t(const T&)> flagsFunction;
    std::map<int, std::function<String(const T&)>> roleTexts;
    std::function<Variant(const T&, const ModelIndex&, int)> dataFunction;
    std::function<bool(T&, const ModelIndex&, int, const Variant&)> setDataFunction;
    std::function<Variant(int)> headerDataFunction;
    std::map<int, std::function<Variant(const T&)>> roleData;
    std::map<int, std::function<bool(T&, const Variant&)>> roleSetters;
    std::map<int, std::function<bool(const T&, uint32_t&)>> roleColours;
    int editorKind = -1;
    bool showIcon = false;
    std::function<wxWindow*(const EditorRequest<T>&)> createEditorFunction;
    std::function<bool(const T&, const DrawRequest&)> drawFunction;

    String titleText() const { return titleFunction ? titleFunction() : title; }

    Variant data(const T& item, const ModelIndex& index, int role) const {
        if (dataFunction) {
            Variant v = dataFunction(item, index, role);
            if (v.type() != Variant::Null) return v;
        }
        auto it = roleData.find(role);
        if (it != roleData.end()) return it->second(item);
        if (role == TagRole) return Variant(static_cast<int32_t>(tag));
        return Variant();
    }

    String text(const T& item, const ModelIndex& index, int role) const {
        if (role == DisplayRole) {
            if (displayTextFunction) return displayTextFunction(item);
            bool ok = false;
            String s = data(item, index, ValueRole).toString(&ok);
            return ok ? s : String();
        }
        if (role == ToolTipRole) return toolTipFunction ? toolTipFunction(item) : text(item, index, DisplayRole);
        auto it = roleTexts.find(role);
        return it != roleTexts.end() ? it->second(item) : String();
    }

    bool setData(T& item, const ModelIndex& index, int role, const Variant& value) const {
        if (setDataFunction && setDataFunction(item, index, role, value)) return true;
        auto it = roleSetters.find(role);
        return it != roleSetters.end() && it->second(item, value);
    }

    Variant headerData(int role) const {
        if (headerDataFunction) {
            Variant v = headerDataFunction(role);
            if (v.type() != Variant::Null) return v;
        }
        if (role == TagRole) return Variant(static_cast<int32_t>(tag));
        return Variant::empty();
    }

    // The member is the column's value (role 13) and is set from it.
    template <class Member>
    FieldTraitsColumn& bindValue(Member member, int role = ValueRole) {
        using V = std::remove_cvref_t<decltype(std::declval<T&>().*member)>;
        roleData[role] = [member](const T& item) { return Variant(item.*member); };
        roleSetters[role] = [member](T& item, const Variant& value) {
            if constexpr (std::is_same_v<V, String>) {
                bool ok = false;
                String s = value.toString(&ok);
                if (!ok) return false;
                item.*member = s;
            } else if constexpr (std::is_same_v<V, bool>) {
                bool ok = false;
                const bool b = value.toBool(&ok);
                if (!ok) return false;
                item.*member = b;
            } else if constexpr (std::is_floating_point_v<V>) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                if (!ok) return false;
                item.*member = static_cast<V>(d);
            } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
                item.*member = static_cast<V>(value.toInt64());
            } else {
                item.*member = static_cast<V>(value.toUInt64());
            }
            return true;
        };
        return *this;
    }
};

// Base of a traits class: `struct MyTraits : FieldTraits<MyTraits, Record>`.
template <class Traits, class T>
struct FieldTraits {
    using Item = T;
    using Column = FieldTraitsColumn<T, T&>;

    std::vector<Column> columns;
    // Background of disabled items (flag 0x40); unset by default.
    SmartColour disabledColour;

    Column& addColumn(const String& title, const String& description = String()) {
        columns.emplace_back();
        columns.back().title = title;
        columns.back().description = description;
        return columns.back();
    }

    // The text a sorting compares; traits that sort define their own.
    template <class U>
    String getDisplayText(const U&, int) const {
        throw InternalException(String("ModelTraits: Unexpected function call getDisplayText"));
    }
};

// One column of plain values (Strings, numbers) shown as they are.
template <class T>
struct StandardFieldTraits : FieldTraits<StandardFieldTraits<T>, T> {
    StandardFieldTraits() {
        auto& column = this->addColumn(String());
        column.displayTextFunction = [](const T& value) { return textOf(value); };
        column.roleData[ValueRole] = [](const T& value) { return Variant(value); };
    }
    String getDisplayText(const T& value, int) const { return textOf(value); }

    static String textOf(const T& value) {
        if constexpr (std::is_same_v<T, String>)
            return value;
        else
            return Variant(value).toString();
    }
};

// The order of a sorting proxy's rows, reordered by a model.
class ModelSortPolicy {
public:
    virtual ~ModelSortPolicy() = default;
    // order holds rows of view; only modes 1 and 2 sort.
    virtual void sort(const Model* view, std::vector<int>& order, int column, ModelSortMode mode) const = 0;
};

template <class T, class Container>
class RandomAccessModelBase : public Model {
public:
    using Item = T;

    Container items;
    // When set, the row after the last is an append row: data set on it
    // first inserts a copy of the template there. Not owned.
    const T* newRowTemplate = nullptr;

    int count() const { return static_cast<int>(items.size()); }

    int rowCount(const ModelIndex&) const override { return count(); }
    bool isValid(const ModelIndex& index) const override { return index.row() >= 0 && index.row() < count(); }

    bool setData(const ModelIndex& index, int role, const Variant& value) override {
        if (index.row() == count() && newRowTemplate) {
            insert(count(), *newRowTemplate);
            return setData(index, role, value);
        }
        return false;
    }

    bool removeRow(int row, const ModelIndex&) override {
        if (row < 0 || row >= count()) return false;
        removeAt(row);
        notifyAllChanged();
        return true;
    }

    bool removeRows(const ModelSelection& selection) override {
        if (selection.isEmpty()) return true;
        if (selection.count() == 1) return removeRow(selection.front().row(), rootIndex());
        std::vector<int> rows;
        selection.rows(rows);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            if (*it < count()) removeAt(*it);
        notifyAllChanged();
        return true;
    }

    bool moveRowsBy(const ModelSelection& selection, int direction) override {
        if (selection.isEmpty()) return false;
        std::vector<int> rows;
        selection.rows(rows);
        bool moved = true;
        if (direction < 0) {
            for (int row : rows) {
                if (row == 0 || row >= count()) {
                    moved = false;
                    break;
                }
                std::swap(items[row], items[row - 1]);
            }
        } else {
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                if (*it >= count() - 1) {
                    moved = false;
                    break;
                }
                std::swap(items[*it], items[*it + 1]);
            }
        }
        if (moved) notifyAllChanged();
        return moved;
    }

    virtual void clear() {
        const int n = count();
        items.clear();
        if (n > 0) rowsRemoved(rootIndex(), 0, n - 1);
        notifyAllChanged();
    }

    // Announces the removal but not a whole-model change.
    virtual void removeAt(int row) {
        items.erase(items.begin() + row);
        rowsRemoved(rootIndex(), row, row);
    }

    // Moves the selected rows as a block before destination (negative: the
    // end); returns the block's new first row, -1 for an empty selection.
    virtual int moveRows(const ModelSelection& selection, int destination) {
        if (selection.isEmpty()) return -1;
        if (destination < 0 || destination > count()) destination = count();
        std::vector<int> rows;
        selection.rows(rows);
        int shift = 0;
        int result = -1;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            int c = *it;
            if (destination < c) c += shift;
            if (c >= count()) continue;
            if (c < destination) --destination;
            if (result < 0)
                result = destination;
            else if (c < destination)
                --result;
            auto begin = items.begin();
            if (c < destination)
                std::rotate(begin + c, begin + c + 1, begin + destination + 1);
            else if (destination < c)
                std::rotate(begin + destination, begin + c, begin + c + 1);
            if (destination < c) ++shift;
        }
        notifyAllChanged();
        return result;
    }

    // Before row, or at the end when row is out of range.
    void insert(int row, const T& item) {
        if (row < 0 || row >= count()) row = count();
        items.insert(items.begin() + row, item);
        rowsInserted(rootIndex(), row, row);
        notifyAllChanged();
    }
};

template <class Base, class Traits>
class ModelAddTraits : public Base, public gui::wx::ModelEditorFactory {
public:
    using Item = typename Base::Item;
    using Column = FieldTraitsColumn<Item, Item&>;

    Traits traits;

    int columnCount(const ModelIndex&) const override { return static_cast<int>(traits.columns.size()); }
    String columnHeaderText(int c, const ModelIndex&) const override {
        const Column* col = column(c);
        return col ? col->titleText() : String();
    }
    String rowHeaderText(int, const ModelIndex&) const override { return String(); }

    String text(const ModelIndex& index, int role) const override {
        const Column* col = column(index.column());
        if (!col || !this->isValid(index)) return String();
        return col->text(item(index), index, role);
    }

    Variant data(const ModelIndex& index, int role) const override {
        const Column* col = column(index.column());
        if (index.row() < 0) return col ? col->headerData(role) : headerFallback(role);
        if (!col || !this->isValid(index)) return Variant();
        return col->data(item(index), index, role);
    }

    Variant headerData(const ModelIndex& index, int role) const override {
        const Column* col = column(index.column());
        if (!col) return Variant();
        switch (role) {
        case DisplayRole: return Variant(col->titleText());
        case ToolTipRole: return Variant(col->description);
        case TagRole: return Variant(static_cast<int32_t>(col->tag));
        default: return Variant();
        }
    }

    Variant itemData(const ModelIndex& index, int role) const override {
        const Column* col = column(index.column());
        if (!col || !this->isValid(index)) return Variant();
        return col->data(item(index), ModelIndex(0, index.column()), role);
    }

    bool setData(const ModelIndex& index, int role, const Variant& value) override {
        const Column* col = column(index.column());
        if (!col || !this->isValid(index)) return Base::setData(index, role, value);
        GuardedPtr<Model> alive(this);
        const bool stored = col->setData(this->items[index.row()], index, role, value);
        if (!alive) return stored;
        if (stored) {
            this->notifyChanged(ModelSelection(index));
            return true;
        }
        return Base::setData(index, role, value);
    }

    uint32_t flags(const ModelIndex& index) const override {
        if (!this->isValid(index)) return 0;
        const Column* col = column(index.column());
        if (!col) return ItemSelectable | ItemEditable | ItemEnabled;
        if (col->flagsFunction) return col->flagsFunction(item(index));
        return col->extraFlags | ItemSelectable | ItemEditable | ItemEnabled;
    }

    bool colour(const ModelIndex& index, int role, uint32_t& out) const override {
        const Column* col = column(index.column());
        if (!col || !this->isValid(index)) return false;
        auto it = col->roleColours.find(role);
        if (it != col->roleColours.end()) return it->second(item(index), out);
        if (role == BackgroundColourRole && traits.disabledColour.isSet() && (flags(index) & ItemDisabled)) {
            out = packRgba(traits.disabledColour.value());
            return true;
        }
        return false;
    }

    void invokeAction(const ModelIndex& index, int, int) override {
        if (this->isValid(index)) this->notifyAllChanged();
    }

    int columnSpan(const ModelIndex&) const override { return 1; }
    int rowSpan(const ModelIndex&) const override { return 1; }

    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override {
        const ModelIndex mapped = &model == this ? index : model.mapToModel(index, this);
        const Column* col = column(mapped.column());
        if (!col || !col->createEditorFunction) return nullptr;
        EditorRequest<Item> request;
        request.model = this;
        request.parent = parent;
        request.index = mapped;
        request.style = style;
        request.host = host;
        request.editorKind = col->editorKind >= 0 ? col->editorKind : defaultEditorKind();
        if (this->isValid(mapped)) {
            request.item = &this->items[mapped.row()];
            return col->createEditorFunction(request);
        }
        if (mapped.row() != this->count()) return nullptr;
        const Item fresh{};
        request.appendRow = true;
        request.item = this->newRowTemplate ? this->newRowTemplate : &fresh;
        return col->createEditorFunction(request);
    }

    // The editor kind used when a column names none.
    virtual int defaultEditorKind() const { return 0; }

    const Column* column(int c) const {
        if (c < 0 || c >= static_cast<int>(traits.columns.size())) return nullptr;
        return &traits.columns[static_cast<std::size_t>(c)];
    }

protected:
    const Item& item(const ModelIndex& index) const { return this->items[index.row()]; }

private:
    static Variant headerFallback(int role) {
        return role == TagRole ? Variant(static_cast<int32_t>(-1)) : Variant::empty();
    }
};

template <class T, class Container, class Traits>
class RandomAccessModel : public ModelAddTraits<RandomAccessModelBase<T, Container>, Traits>, public ModelSortPolicy {
public:
    bool insertRow(int, const ModelIndex&) override { return false; }

    void sort(const Model* view, std::vector<int>& order, int column, ModelSortMode mode) const override {
        if (mode != SortAscending && mode != SortDescending) return;
        auto textOf = [&](int viewRow) {
            const ModelIndex mapped = view->mapToModel(view->index(viewRow, column, rootIndex()), this);
            if (mapped.row() < 0 || mapped.row() >= this->count()) return String();
            return this->traits.getDisplayText(this->items[mapped.row()], column);
        };
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = textOf(a).CmpNoCase(textOf(b));
            return mode == SortAscending ? c < 0 : c > 0;
        });
    }
};

template <class T, class Traits>
class DequeModel : public RandomAccessModel<T, std::deque<T>, Traits> {};

template <class T, class Traits>
class VectorModel : public RandomAccessModel<T, std::vector<T>, Traits> {};

}  // namespace vorn
