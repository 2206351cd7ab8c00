/*
 * Shows data and columns given by a script in a grid with an optional header, and keeps the column
 * widths in the user settings. Script values go into m_model; the grid displays m_sort, a proxy
 * over that model, but takes its cell editors from the model itself. Stored widths are read in
 * serialize, wait in m_keptWidths until the grid has columns, and are written back when the view
 * is destroyed. Header changes are queued and carried out later. The destructor must save the
 * widths before it detaches the grid.
 */
#include "app/gui/controls/GridView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"

#include <wx/sizer.h>
#include <wx/tokenzr.h>

#include <vector>

namespace vorn {

namespace {

// The grid view behind a member's receiver; null for a receiver that is no
// grid view, and null with the cast's failure thrown when the view is gone.
GridView* viewOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<GridView*>(guarded) : nullptr;
}

// A missing view and a model without a value both arrive as a null pointer, and the script reads
// null for either.
void returnValue(const v8::FunctionCallbackInfo<v8::Value>& info, const ScriptValuePtr& value) {
    if (value)
        info.GetReturnValue().Set(value->local());
    else
        info.GetReturnValue().SetNull();
}

void readData(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    GridView* view = viewOf(info);
    returnValue(info, view ? view->model().dataValue() : nullptr);
}

void writeData(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    GridView* view = viewOf(info);
    if (!view) return;
    v8::Isolate* isolate = info.GetIsolate();
    view->model().assignData(ScriptValue::of(isolate, info.This()), ScriptValue::of(isolate, info[0]));
}

void readColumns(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    GridView* view = viewOf(info);
    returnValue(info, view ? view->model().columnsValue() : nullptr);
}

void writeColumns(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    GridView* view = viewOf(info);
    if (!view) return;
    v8::Isolate* isolate = info.GetIsolate();
    view->model().assignColumns(ScriptValue::of(isolate, info.This()), ScriptValue::of(isolate, info[0]));
}

void refreshModel(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (GridView* view = viewOf(info)) view->model().refresh();
}

template <jscript::ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(info, Body, Minimum);
}

}  // namespace

ScriptClassTemplatePtr gridViewClassTemplate(jscript::JScriptContext& context) {
    const char* name = "GridView";
    // Has to be read before the next line, which may add the name; a template that was already
    // cached is returned without adding its members again.
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"data", "columns", "refresh"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    // Getter and setter are function templates here, so they receive ordinary call arguments and
    // can share the member wrapper with "refresh". The setters ask for one argument, the new
    // value.
    const auto accessor = [&](const char* key, v8::FunctionCallback get, v8::FunctionCallback set) {
        instance->SetAccessorProperty(jscript::toV8String(isolate, key), v8::FunctionTemplate::New(isolate, get),
                                      v8::FunctionTemplate::New(isolate, set));
    };
    accessor("data", &member<&readData, 0>, &member<&writeData, 1>);
    accessor("columns", &member<&readColumns, 0>, &member<&writeColumns, 1>);
    instance->Set(jscript::toV8String(isolate, "refresh"), v8::FunctionTemplate::New(isolate, &member<&refreshModel, 0>));
    return made;
}

GridView::GridView(wxWindow* parent)
    : AppViewPanel(parent, "qvpanel"), m_model(std::make_unique<GridViewModel>()), m_sort(std::make_unique<ModelProxySort>()) {
    // The chain is built from the source outwards, model to proxy to grid, so the grid finds a
    // filled proxy when it is attached.
    m_sort->setSourceModel(m_model.get());
    m_grid = new gui::wx::ModelGrid(this, wxVSCROLL | wxHSCROLL);
    m_grid->SetName(wxT("grid"));
    m_grid->setModel(m_sort.get());
    m_grid->setEditorFactory(m_model.get());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, gui::wx::defaultSpacing());
    SetSizer(sizer);
    // Connected after the grid's own handler, so the grid has its new
    // columns when the kept widths are given to them.
    m_sort->layoutChanged->connect([this] { applyKeptWidths(); },
                                   static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    // After the view has been placed.
    queueUpdateHeader();
}

GridView::~GridView() {
    // Comes first because the widths are read from the grid, which loses its columns once it is
    // detached.
    saveColumnWidths();
    // The grid goes before the proxy and the model it shows.
    if (m_grid) {
        // The grid is a child window and is deleted by the base destructor, after m_sort and
        // m_model are gone. It must therefore let go of both now.
        m_grid->setEditorFactory(nullptr);
        m_grid->detachModel();
    }
}

void GridView::queueUpdateHeader() {
    // The view may be destroyed between the queuing and the call, so the guard is tested before
    // this is used.
    GuardedPtr<gui::wx::Panel> alive(this);
    CallAfter([this, alive] {
        if (alive) updateHeader();
    });
}

void GridView::updateHeader() {
    // Compares the setting with the header actually present, so queued calls can pile up
    // harmlessly: after two quick changes the first call brings the header in line and the second
    // finds nothing to do.
    gui::wx::GridHeader* present = m_grid->columnHeader();
    if (m_settings.showHeader && !present) {
        if (gui::wx::HeaderViewGridAdapter* adapter = m_grid->createHeaderView()) adapter->setSortProxy(m_sort.get());
        Layout();
    } else if (!m_settings.showHeader && present) {
        // A header made by createHeaderView is such an adapter and is removed by its own detach;
        // for another kind the grid is told to drop it.
        if (auto* adapter = dynamic_cast<gui::wx::HeaderViewGridAdapter*>(present))
            adapter->detach();
        else
            m_grid->setColumnHeader(nullptr);
        Layout();
    }
}

void GridView::setShowHeader(bool show) {
    if (show == m_settings.showHeader) return;
    m_settings.showHeader = show;
    queueUpdateHeader();
    markLayoutModified();
}

void GridView::setColumnWidthsSettingsKey(const String& key) {
    // A new key does not load widths by itself. It is used at the next serialize, and the
    // destructor saves under the key that is then set.
    if (key == m_settings.columnWidthsSettingsKey) return;
    m_settings.columnWidthsSettingsKey = key;
    markLayoutModified();
}

void GridView::setGridViewSettings(const GridViewSettings& settings) {
    setShowHeader(settings.showHeader);
    setColumnWidthsSettingsKey(settings.columnWidthsSettingsKey);
}

String GridView::columnWidthsPath() const {
    // The empty path is the sign that widths are not kept: saving and restoring both stop at it.
    if (m_settings.columnWidthsSettingsKey.empty()) return String();
    return String(kSettingsPrefix) + m_settings.columnWidthsSettingsKey;
}

// The widths are kept as one text of whole pixels separated by commas.
void GridView::saveColumnWidths() {
    const String path = columnWidthsPath();
    if (path.empty() || !m_grid) return;
    String text;
    const int count = m_grid->columnCount();
    // A grid whose script never gave it columns has no widths to tell:
    // the ones kept stay.
    if (count <= 0) return;
    for (int column = 0; column < count; ++column) {
        if (column) text += L",";
        // Sizes are fractional, and adding 0.5 before the cut to int rounds them: 79.6 becomes
        // 80.1 and then 80. Three columns may give "80,120,64".
        text += String::Format(L"%d", int(m_grid->columnAxis()->size(column) + 0.5f));
    }
    // This runs in the destructor, where an escaping exception would end the program, so
    // everything is caught.
    try {
        ::appSettings().user.setValue(path, Variant(text));
    } catch (...) {
        // A store that cannot take the value keeps the widths it had.
    }
}

void GridView::restoreColumnWidths() {
    const String path = columnWidthsPath();
    if (path.empty() || !m_grid) return;
    String text;
    try {
        text = ::appSettings().user.value(path, Variant()).toString();
    } catch (...) {
        return;  // an unreadable store restores nothing
    }
    m_keptWidths.clear();
    // Empty parts are kept so that each width stays with its column: "80,,120" gives 80, 0 and
    // 120, and the third column still gets 120. Skipping the gap would hand that width to the
    // second column.
    for (const wxString& part : wxStringTokenize(text, L",", wxTOKEN_RET_EMPTY_ALL)) {
        long width = 0;
        // Anything but a sensible width (an edited file) leaves its column as it is.
        m_keptWidths.push_back(part.ToLong(&width) && width > 0 && width <= 100000 ? int(width) : 0);
    }
    // No grid has -1 columns, so the widths just read are applied even if the column count is the
    // one already served.
    m_widthsAppliedTo = -1;
    applyKeptWidths();
}

void GridView::applyKeptWidths() {
    if (m_keptWidths.empty() || !m_grid) return;
    const int count = m_grid->columnCount();
    // Widths are applied once for each new column count. With three columns served, a later layout
    // change that still has three returns here and leaves widths the user has dragged since; a
    // fourth column applies them again. A grid without columns waits for its first ones.
    if (count == 0 || count == m_widthsAppliedTo) return;
    m_widthsAppliedTo = count;
    // Columns beyond the kept list, and those whose entry is 0, stay at the width the grid gave
    // them.
    for (int column = 0; column < count && column < int(m_keptWidths.size()); ++column)
        if (m_keptWidths[size_t(column)] > 0) m_grid->setColWidth(column, float(m_keptWidths[size_t(column)]));
}

void GridView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    defineGridViewProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
}

void GridView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    // The model holds the session separately, so the base call alone would leave it with the
    // former one.
    m_model->setSession(session);
}

void GridView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    restoreColumnWidths();
}

gui::wx::Icon GridView::icon() const { return gui::wx::findThemedPng(String(kGridViewIcon)); }

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::GridView), "GridView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::GridView(parent); }))
