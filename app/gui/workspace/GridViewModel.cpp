/*
 * Presents script values as a flat grid model. Assigning data or columns builds a cell for each
 * script element and binds it, where it names one, to an ECU object; what the script leaves unset
 * is then taken from that object. Properties are read from the script when a view asks, and only
 * the flags are cached. Edits run through setCellValue, which prefers the cell's setter to the
 * bound object. Calibration changes that touch a bound object refresh the whole grid. The
 * definition must be set before the data if cells name options or channels by text, since binding
 * happens only while cells are built.
 */
#include "app/gui/workspace/GridViewModel.h"
#include "framework/core/HookSlots.h"

#include "app/base/session/Session.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/SmartColour.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/window.h>

namespace vorn {

namespace gw = gui::wx;
using Keys = GridViewModelKeys;

// The order must match the Key enumerators, because ensure uses one index for both the names and
// the keys. A key added in one place needs its name at the same position here.
const char* const GridViewModelKeys::names[Count] = {
    "option",     "channel",         "object",       "setter",       "editorOptions", "data",
    "text",       "value",           "columns",      "rows",         "cells",         "description",
    "toolTip",    "statusTip",       "userText",     "icon",         "iconExpanded",  "checked",
    "tag",        "sortKey",         "userValue",    "colSpan",      "rowSpan",       "color",
    "backgroundColor", "isSelectable", "isEditable", "isEnabled",    "isDefault",     "isNotIndented",
    "isCheckable", "isDisabled",     "isUserCheckDisabled",
};

// Creates only the keys still missing, so calling it on each assignment costs little. The keys
// come from one isolate, which is why updateIsolate refuses a second one.
void GridViewModelKeys::ensure(ScriptIsolate& isolate) {
    for (int i = 0; i < Count; ++i)
        if (!keys[i]) keys[i] = isolate.makeKey(names[i]);
}

namespace {

bool isKind(const ScriptValuePtr& v, ScriptValue::Kind kind) { return v && v->kind() == kind; }

// False, 0 and an empty string all count as set. A cell whose text is an empty string therefore
// shows blank and does not fall back to its value or object.
bool isSet(const Variant& v) { return v.type() != Variant::Null && v.type() != Variant::Empty; }

bool isText(const Variant& v) { return v.type() == Variant::String || v.type() == Variant::Utf8; }

// The flag keys and their bits, in key order.
constexpr std::pair<Keys::Key, uint32_t> kFlagKeys[] = {
    {Keys::IsSelectable, ItemSelectable}, {Keys::IsEditable, ItemEditable},   {Keys::IsEnabled, ItemEnabled},
    {Keys::IsDefault, ItemDefault},       {Keys::IsNotIndented, ItemNotIndented}, {Keys::IsCheckable, ItemCheckable},
    {Keys::IsDisabled, ItemDisabled},     {Keys::IsUserCheckDisabled, ItemCheckFixed},
};

String objectText(vorncom::MetaObject& object) {
    String text;
    object.getText(text, vorncom::SiteIndex::empty(), nullptr, nullptr);
    return text;
}

}  // namespace

GridViewModel::GridViewModel() = default;

GridViewModel::~GridViewModel() = default;

// Takes the isolate from the value or, failing that, from scriptThis. The first one found is kept
// for the model's lifetime, and a different one later throws before anything is changed. If
// neither argument has one, the present isolate and keys stay as they are.
void GridViewModel::updateIsolate(const ScriptValuePtr& scriptThis, const ScriptValuePtr& value) {
    ScriptIsolate* isolate = value ? value->isolate() : nullptr;
    if (!isolate && scriptThis) isolate = scriptThis->isolate();
    if (m_isolate && isolate && isolate != m_isolate)
        throw Exception(tr("GridViewModel::updateIsolate: isolate mismatch"));
    if (!m_isolate) m_isolate = isolate;
    m_scriptThis = scriptThis;
    if (m_isolate) m_keys.ensure(*m_isolate);
}

// An array is taken as the rows themselves; an object supplies them under "data" and may bring
// "columns" along. Other values leave the grid without rows but keep the present columns.
void GridViewModel::assignData(const ScriptValuePtr& scriptThis, const ScriptValuePtr& value) {
    // Checked before the views hear of a change that then would not come.
    updateIsolate(scriptThis, value);
    // Opens the change that notifyReset closes; the rows and columns are replaced between the two.
    layoutAboutToChange();
    m_dataValue = value;
    // The cache is keyed by cell address. The old cells are about to be freed, and a new cell at
    // the same address would otherwise inherit their flags.
    m_flagsCache.clear();
    ScriptValuePtr list;
    if (isKind(value, ScriptValue::Array)) {
        list = value;
    } else if (isKind(value, ScriptValue::Object)) {
        list = value->property(m_keys[Keys::Data]);
        // Columns come before rows because rebuildRows empties the set of watched objects and
        // refills it from the headers first. Without a "columns" property the earlier columns
        // stay.
        if (ScriptValuePtr columns = value->property(m_keys[Keys::Columns])) {
            m_columnsValue = columns;
            rebuildColumns(columns);
        }
    }
    rebuildRows(list);
    notifyReset();
}

// Replaces the headers only; the row cells and their bindings stay as they were.
void GridViewModel::assignColumns(const ScriptValuePtr& scriptThis, const ScriptValuePtr& value) {
    updateIsolate(scriptThis, value);
    layoutAboutToChange();
    m_columnsValue = value;
    m_flagsCache.clear();
    rebuildColumns(value);
    notifyReset();
}

// The cells are kept. Views read their properties anew after the notice, so the flags cache is the
// one thing that has to be dropped.
void GridViewModel::refresh() {
    m_flagsCache.clear();
    notifyAllChanged();
}

void GridViewModel::rebuildRows(const ScriptValuePtr& list) {
    m_rows.clear();
    m_watchedObjects.clear();
    // Headers outlive a change of rows, so their objects go back into the set that was just
    // cleared. Without this, a calibration change to an object bound only in a header would no
    // longer refresh the grid.
    for (const GridViewModelCellPtr& header : m_columns)
        if (vorncom::MetaObject* object = header->boundObject.get()) m_watchedObjects.insert(object);
    if (!isKind(list, ScriptValue::Array)) return;
    for (std::size_t r = 0; r < list->length(); ++r) {
        ScriptValuePtr rowValue = list->element(r);
        if (!rowValue) continue;
        // A row is either an array of cells or an object with "cells". A row that is neither still
        // counts but has no cells: two cells in an array, an object with one cell and the number 5
        // give three rows with 2, 1 and 0 cells. Null elements are skipped, so row numbers can
        // fall behind the script's indices.
        GridViewModelRow row{rowValue, {}};
        ScriptValuePtr cells;
        if (isKind(rowValue, ScriptValue::Array))
            cells = rowValue;
        else if (isKind(rowValue, ScriptValue::Object))
            cells = rowValue->property(m_keys[Keys::Cells]);
        if (isKind(cells, ScriptValue::Array))
            for (std::size_t c = 0; c < cells->length(); ++c) row.cells.push_back(makeCell(cells->element(c)));
        m_rows.push_back(std::move(row));
    }
}

// A value that is not an array leaves the grid without columns.
void GridViewModel::rebuildColumns(const ScriptValuePtr& list) {
    m_columns.clear();
    if (!isKind(list, ScriptValue::Array)) return;
    for (std::size_t c = 0; c < list->length(); ++c) m_columns.push_back(makeCell(list->element(c)));
}

// Cells are shared pointers so that an open editor can keep its cell after the model has let go of
// it. The value is set before bind, which reads it.
GridViewModelCellPtr GridViewModel::makeCell(const ScriptValuePtr& value) {
    auto cell = std::make_shared<GridViewModelCell>();
    cell->value = value;
    cell->model = this;
    bind(*cell);
    return cell;
}

// Tries the "object" property first, then the option name, then the channel name, and stops at the
// first hit. The two names need a definition and must be text. A cell whose value is a plain
// string or number is never bound.
void GridViewModel::bind(GridViewModelCell& cell) {
    if (!isKind(cell.value, ScriptValue::Object)) return;
    vorncom::MetaObject* object = nullptr;
    if (ScriptValuePtr wrapper = read(cell, Keys::Object)) object = wrapper->metaObject();
    if (!object && m_definition) {
        const Variant option = readVariant(cell, Keys::Option);
        if (isText(option)) object = m_definition->findOption(option.toString());
        if (!object) {
            const Variant channel = readVariant(cell, Keys::Channel);
            if (isText(channel)) object = m_definition->findChannelByName(channel.toString());
        }
    }
    if (!object) return;
    cell.boundObject = object;
    // The watched set decides which calibration changes refresh the grid.
    m_watchedObjects.insert(object);
}

void GridViewModel::setSession(Session* session) { setDefinition(session ? session->vyn() : nullptr); }

// The former calibration is disconnected even when the new definition is null. Cells already built
// keep the objects they were bound to; this only changes where later lookups, writes and change
// notices go.
void GridViewModel::setDefinition(vorncom::Vyn* definition) {
    m_calibrationLink.disconnect();
    m_definition = definition;
    if (!definition) return;
    if (vorncom::ICalibration* calibration = definition->calibration())
        m_calibrationLink = calibration->dataChanged.connect(
            [this](const std::vector<vorncom::ChangeDetail>& changes) { onCalibrationChanged(changes); });
}

// One overlapping object is enough, because refresh covers the whole grid. A batch of changes thus
// causes at most one refresh.
void GridViewModel::onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    for (vorncom::MetaObject* object : m_watchedObjects)
        if (vorncom::dataRefOverlapsAny(*object, changes)) {
            refresh();
            return;
        }
}

// The one way cell properties are read. A function is called with the cell's value as its this and
// no arguments, and its result counts as the property, so computed properties are worked out anew
// at each read. The setter is exempt, since setCellValue needs the function itself.
ScriptValuePtr GridViewModel::read(const GridViewModelCell& cell, Key key) const {
    if (!isKind(cell.value, ScriptValue::Object) || !m_keys.keys[key]) return nullptr;
    ScriptValuePtr v = cell.value->property(m_keys[key]);
    if (key != Keys::Setter && isKind(v, ScriptValue::Function)) v = v->call(cell.value, {});
    return v;
}

// A missing property comes back as an empty variant, which isSet reports as not set.
Variant GridViewModel::readVariant(const GridViewModelCell& cell, Key key) const {
    ScriptValuePtr v = read(cell, key);
    return v ? v->toVariant() : Variant::empty();
}

// Row -1 stands for the header. Rows may be shorter than the header: in a row of two cells, column
// 3 gives null even when five columns exist, so callers have to check.
GridViewModelCellPtr GridViewModel::cellPtrAt(int row, int column) const {
    if (column < 0) return nullptr;
    if (row < 0) return column < static_cast<int>(m_columns.size()) ? m_columns[std::size_t(column)] : nullptr;
    if (row >= static_cast<int>(m_rows.size())) return nullptr;
    const auto& cells = m_rows[std::size_t(row)].cells;
    return column < static_cast<int>(cells.size()) ? cells[std::size_t(column)] : nullptr;
}

GridViewModelCell* GridViewModel::cellAt(int row, int column) const { return cellPtrAt(row, column).get(); }

// The explicit text wins, then the value, then the bound object's own text. A cell with none of
// these shows as an empty string.
String GridViewModel::displayText(const GridViewModelCell& cell) const {
    const Variant text = readVariant(cell, Keys::Text);
    if (isSet(text)) return text.toString();
    const Variant value = readVariant(cell, Keys::Value);
    vorncom::MetaObject* object = cell.boundObject.get();
    if (isSet(value) || !object) return isSet(value) ? value.toString() : String();
    return objectText(*object);
}

// Looks at "checked", then at the value, then at the bound object, whose real value counts as
// checked when it is not 0: 2.0 gives true and 0 gives false. An empty variant means the cell has
// no check state.
Variant GridViewModel::checkState(const GridViewModelCell& cell) const {
    const Variant checked = readVariant(cell, Keys::Checked);
    if (isSet(checked)) return Variant(checked.toBool());
    const Variant value = readVariant(cell, Keys::Value);
    if (isSet(value)) return Variant(value.toBool());
    if (vorncom::MetaObject* object = cell.boundObject.get()) {
        vorncom::Var real;
        object->getReal(real, vorncom::SiteIndex::empty(), nullptr, nullptr);
        return Variant(real.toDouble() != 0);
    }
    return Variant::empty();
}

Variant GridViewModel::cellData(const GridViewModelCell& cell, int role) const {
    switch (role) {
    case DisplayRole: return Variant(displayText(cell));
    case ToolTipRole: return Variant(readVariant(cell, Keys::ToolTip).toString());
    case StatusTipRole: return Variant(readVariant(cell, Keys::StatusTip).toString());
    case UserTextRole: return Variant(readVariant(cell, Keys::UserText).toString());
    // The bound object's text is used only when the script gives no description; an empty
    // description from the script stands.
    case DescriptionRole: {
        const Variant d = readVariant(cell, Keys::Description);
        vorncom::MetaObject* object = cell.boundObject.get();
        if (isSet(d) || !object) return Variant(d.toString());
        return Variant(object->text(1));
    }
    case CheckStateRole: return checkState(cell);
    // A missing, empty or non-text name gives no icon. The expanded icon has its own name and does
    // not fall back to the plain one.
    case IconRole:
    case ExpandedIconRole: {
        const Variant name = readVariant(cell, role == IconRole ? Keys::Icon : Keys::IconExpanded);
        if (!isText(name) || name.toString().empty()) return Variant();
        return Variant(gw::findPngSilently(name.toString()));
    }
    case TagRole: return readVariant(cell, Keys::Tag);
    case ValueRole: return readVariant(cell, Keys::Value);
    case SortRole: return readVariant(cell, Keys::SortKey);
    case UserValueRole: return readVariant(cell, Keys::UserValue);
    default: return Variant();
    }
}

// The grid has no nesting: only the invalid index, which stands for the root, has rows and
// columns.
int GridViewModel::rowCount(const ModelIndex& parent) const { return parent.isInvalid() ? int(m_rows.size()) : 0; }

// The count comes from the headers alone. Rows with more cells do not widen the grid, and without
// headers it has no columns.
int GridViewModel::columnCount(const ModelIndex& parent) const {
    return parent.isInvalid() ? int(m_columns.size()) : 0;
}

// Makes no range check; an index outside the grid is caught later, when cellAt returns null.
ModelIndex GridViewModel::index(int row, int column, const ModelIndex& parent) const {
    return parent.isInvalid() ? ModelIndex(row, column) : ModelIndex();
}

ModelIndex GridViewModel::parent(const ModelIndex&) const { return ModelIndex(); }

Variant GridViewModel::data(const ModelIndex& index, int role) const {
    const GridViewModelCell* cell = cellAt(index.row(), index.column());
    return cell ? cellData(*cell, role) : Variant();
}

String GridViewModel::text(const ModelIndex& index, int role) const { return data(index, role).toString(); }

Variant GridViewModel::headerData(const ModelIndex& index, int role) const {
    const GridViewModelCell* cell = cellAt(-1, index.column());
    return cell ? cellData(*cell, role) : Variant();
}

String GridViewModel::columnHeaderText(int column, const ModelIndex&) const {
    const GridViewModelCell* cell = cellAt(-1, column);
    return cell ? displayText(*cell) : String();
}

// Starts from selectable, editable and enabled, adjusts that by the bound object and lets the
// script's own keys have the last word. The result stays cached until a refresh, an assignment or
// an edit of the cell through setData.
uint32_t GridViewModel::flags(const ModelIndex& index) const {
    const GridViewModelCell* cell = cellAt(index.row(), index.column());
    if (!cell) return 0;
    // Saves reading the eight flag properties, each of which may run a script function, every time
    // the flags are asked for.
    if (auto it = m_flagsCache.find(cell); it != m_flagsCache.end()) return it->second;
    uint32_t flags = ItemSelectable | ItemEditable | ItemEnabled;
    if (vorncom::MetaObject* object = cell->boundObject.get()) {
        if (object->isBit()) flags |= ItemCheckable;
        if (!object->isAvailable()) flags |= ItemDisabled;
    }
    for (const auto& [key, bit] : kFlagKeys) {
        const Variant v = readVariant(*cell, key);
        if (!isSet(v)) continue;
        // A key set to false clears its bit and an unset key leaves it. So isCheckable false takes
        // the check box from a cell bound to a bit object. Enabled and disabled are separate bits:
        // isEnabled false does not set the disabled one.
        flags = v.toBool() ? flags | bit : flags & ~bit;
    }
    m_flagsCache[cell] = flags;
    return flags;
}

// The output is written only when the function returns true. A missing cell, another role, a value
// that is not text and text that yields no colour all return false and leave the caller's colour
// as it was.
bool GridViewModel::colour(const ModelIndex& index, int role, uint32_t& colour) const {
    const GridViewModelCell* cell = cellAt(index.row(), index.column());
    if (!cell || (role != TextColourRole && role != BackgroundColourRole)) return false;
    const Variant text = readVariant(*cell, role == TextColourRole ? Keys::Color : Keys::BackgroundColor);
    if (!isText(text) || text.toString().empty()) return false;
    const SmartColour parsed(text.toString());
    if (!parsed.isSet()) return false;
    colour = packRgba(parsed.value());
    return true;
}

// A missing cell or an unset span counts as 1, so ordinary cells take up just their own place;
// rowSpan follows the same rule.
int GridViewModel::columnSpan(const ModelIndex& index) const {
    const GridViewModelCell* cell = cellAt(index.row(), index.column());
    const Variant span = cell ? readVariant(*cell, Keys::ColSpan) : Variant();
    return isSet(span) ? int(span.toInt64()) : 1;
}

int GridViewModel::rowSpan(const ModelIndex& index) const {
    const GridViewModelCell* cell = cellAt(index.row(), index.column());
    const Variant span = cell ? readVariant(*cell, Keys::RowSpan) : Variant();
    return isSet(span) ? int(span.toInt64()) : 1;
}

// Writes without telling the views, which is left to setData. With neither a setter nor a bound
// object the write fails.
bool GridViewModel::setCellValue(GridViewModelCell& cell, const Variant& value) {
    if (ScriptValuePtr setter = read(cell, Keys::Setter); isKind(setter, ScriptValue::Function) && m_isolate) {
        ScriptValuePtr result = setter->call(m_scriptThis, {m_isolate->fromVariant(value)});
        if (!result) return false;
        // Only a Boolean false is a refusal. A result of another kind, such as the number 0,
        // counts as accepted.
        return result->kind() != ScriptValue::Boolean || result->toVariant().toBool();
    }
    vorncom::MetaObject* object = cell.boundObject.get();
    if (!object) return false;
    vorncom::ICalibration* calibration = m_definition ? m_definition->calibration() : nullptr;
    // Text goes to the object's own text conversion, so what it displayed can be typed back; other
    // values are written as a double.
    if (isText(value)) return object->setText(value.toString(), vorncom::SiteIndex::empty(), 0, calibration);
    return object->setReal(vorncom::Var(value.toDouble()), vorncom::SiteIndex::empty(), 0, calibration);
}

// Positions without a cell are left to the base class. Only the value and check state roles can be
// written, and a refused write sends no notice.
bool GridViewModel::setData(const ModelIndex& index, int role, const Variant& value) {
    GridViewModelCell* cell = cellAt(index.row(), index.column());
    if (!cell) return Model::setData(index, role, value);
    if (role != ValueRole && role != CheckStateRole) return false;
    if (!setCellValue(*cell, value)) return false;
    // The flags may come from script functions that depend on the value just written, so they are
    // worked out again at the next request.
    m_flagsCache.erase(cell);
    ModelSelection changed;
    changed.add(index);
    notifyChanged(changed);
    return true;
}

// An option may be a plain value or an object. With only a value, the text is made from it; with
// only a text, the text is also the value. An object with neither shows ERROR and carries no
// value, so it is never preselected.
wxWindow* GridViewModel::createDropDown(wxWindow* parent, const GridViewModelCellPtr& cellPtr,
                                        const ScriptValuePtr& options) {
    GridViewModelCell& cell = *cellPtr;
    auto* combo = new gw::StandardModelComboBox(parent, wxBORDER_NONE);
    StandardItemModel& items = combo->standardModel();
    // The present value finds the entry to preselect. Without one, the displayed text is compared
    // with the option values instead.
    Variant current = readVariant(cell, Keys::Value);
    if (!isSet(current)) current = Variant(displayText(cell));
    int selected = -1;
    for (std::size_t i = 0; i < options->length(); ++i) {
        ScriptValuePtr option = options->element(i);
        Variant value;
        String text;
        if (isKind(option, ScriptValue::Object)) {
            ScriptValuePtr v = option->property(m_keys[Keys::Value]);
            ScriptValuePtr t = option->property(m_keys[Keys::Text]);
            if (v && t) {
                value = v->toVariant();
                text = t->toVariant().toString();
            } else if (v) {
                value = v->toVariant();
                text = value.toString();
            } else if (t) {
                text = t->toVariant().toString();
                value = Variant(text);
            } else {
                text = "ERROR";
            }
        } else if (option) {
            value = option->toVariant();
            text = value.toString();
        }
        // Each option gets an item, even a null one, which keeps item rows equal to option
        // indices; the selected index relies on that.
        StandardModelItemPtr item(new StandardModelItem(text, ItemSelectable | ItemEnabled));
        item->setValue(ValueRole, value);
        items.insert(items.count(), item);
        // The loop runs on after a match, so with options 1, 2, 2 and the value 2 the last entry,
        // index 2, is selected.
        if (isSet(value) && value == current) selected = static_cast<int>(i);
    }
    // Done before the handlers are connected, so that opening the editor does not write the value
    // back.
    if (selected >= 0) combo->setCurrentIndex(items.index(selected, 0, ModelIndex()));
    GuardedPtr<GridViewModel> self(this);
    // The editor holds its cell: a reassignment while it is open leaves the
    // edit writing to the cell it was made for.
    GridViewModelCellPtr target = cellPtr;
    combo->currentChanged.connect([self, target, combo](const ModelIndex& index) {
        if (!self || index.isInvalid()) return;
        StandardModelItemPtr item = combo->standardModel().itemAt(index.row());
        if (item) self->setCellValue(*target, item->value(ValueRole));
    });
    // Typed text is written as text, even where the listed options carry numbers.
    combo->enterPressed.connect([self, target, combo] {
        if (self) self->setCellValue(*target, Variant(String(combo->GetValue())));
    });
    return combo;
}

namespace {

ComTypeEditorFactory& comTypeEditorFactory() {
    static ComTypeEditorFactory factory;
    return factory;
}

}  // namespace

// An empty factory switches the special editor off again; createEditor tests for it at each call.
void setComTypeEditorFactory(ComTypeEditorFactory factory) { comTypeEditorFactory() = std::move(factory); }

namespace {
// The lambda asks for the factory's state when it is called, so a factory set after static
// initialisation is seen too.
const vorn::HookSlot kHookSlotComTypeEditorFactory("ComTypeEditorFactory", [] { return bool(comTypeEditorFactory()); });
}  // namespace

// Picks the editor in order: a drop-down for a list of options, the installed factory for an
// object with a ComType, a text field for other bound objects without a setter, and last a field
// chosen by the type of the value. Null means the cell cannot be edited.
wxWindow* GridViewModel::createEditor(wxWindow* parent, Model&, const ModelIndex& index, const gw::ModelEditorStyle&,
                                      ModelEditorHost*) {
    GridViewModelCellPtr cell = cellPtrAt(index.row(), index.column());
    if (!cell) return nullptr;
    if (ScriptValuePtr options = read(*cell, Keys::EditorOptions); isKind(options, ScriptValue::Array))
        return createDropDown(parent, cell, options);
    // The handlers below capture this guard and the shared cell, so an editor that outlives the
    // model does nothing and one that outlives an assignment still has its cell.
    GuardedPtr<GridViewModel> self(this);
    vorncom::MetaObject* object = cell->boundObject.get();
    if (object && object->asComType() && comTypeEditorFactory()) return comTypeEditorFactory()(parent, *object);
    const bool hasSetter = isKind(read(*cell, Keys::Setter), ScriptValue::Function);
    if (object && !hasSetter) {
        // A bound cell edits the object's text form.
        auto* edit = new gw::TextEdit(parent, displayText(*cell), wxBORDER_NONE);
        edit->committed.connect([self, cell](const String& text) {
            if (self) self->setCellValue(*cell, Variant(text));
        });
        return edit;
    }
    if (!hasSetter) return nullptr;
    // The type of the present value decides the editor: a Double of 2.5 opens a number field with
    // decimals, while a cell with no value is edited as text, starting from what it shows.
    Variant current = readVariant(*cell, Keys::Value);
    if (!isSet(current)) current = Variant(displayText(*cell));
    const auto type = current.type();
    if (type == Variant::Double || type == Variant::Float) {
        auto* edit = new gw::DoubleEdit(parent, wxBORDER_NONE, current.toDouble());
        edit->numberChanged.connect([self, cell](double v) {
            if (self) self->setCellValue(*cell, Variant(v));
        });
        return edit;
    }
    // Bool lies within this range, so a flag is edited as a whole number and the setter receives
    // an integer, not a Bool.
    if ((type >= Variant::Bool && type <= 8) || type == 11) {
        auto* edit = new gw::IntEdit(parent, current.toInt64(), 10, wxBORDER_NONE);
        edit->numberChanged.connect([self, cell](int64_t v) {
            if (self) self->setCellValue(*cell, Variant(v));
        });
        return edit;
    }
    auto* edit = new gw::TextEdit(parent, current.toString(), wxBORDER_NONE);
    edit->valueChanged.connect([self, cell](const String& text) {
        if (self) self->setCellValue(*cell, Variant(text));
    });
    return edit;
}

}  // namespace vorn
