#include "framework/gui/grids/PropertyForm.h"

#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/DragValueController.h"

#include <wx/control.h>
#include <wx/dcscreen.h>
#include <wx/gbsizer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <map>

#include <stdexcept>

namespace vorn::gui::wx {

namespace {

constexpr int kGreyTextColour = 17;

// Clears the flag on every way out of a build or destroy.
class BuildingScope {
public:
    explicit BuildingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BuildingScope() { m_flag = false; }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;

private:
    bool& m_flag;
};

void setGreyed(wxWindow* window, bool greyed, const wxColour& normal) {
    window->SetForegroundColour(greyed ? themeColour(kGreyTextColour) : normal);
    window->Refresh();
}

}  // namespace

// ---- separator ------------------------------------------------------------------------

CategorySeparator::CategorySeparator(wxWindow* parent) : Panel(parent, wxTAB_TRAVERSAL) {
    SetMinSize(wxSize(-1, 1));
    setBackgroundSmartColour(SmartColour(16));
    SetToolTip(wxString());
}

// ---- rows and groups ------------------------------------------------------------------

void PropertyFormRow::updateState() {
    Property* p = property.get();
    if (!model || !p) return;
    const bool enabled = p->isEnabled();
    const bool readOnly = !p->isEditable() || p->isValueGreyed();
    if (wxWindow* l = label.get(); l && !enabled != labelGreyed) {
        labelGreyed = !enabled;
        setGreyed(l, labelGreyed, labelColour);
    }
    if (wxWindow* e = editor.get()) {
        const bool greyed = enabled ? readOnly : true;
        if (greyed != editorGreyed) {
            editorGreyed = greyed;
            setGreyed(e, greyed, editorColour);
        }
        if (e->IsEnabled() != enabled) e->Enable(enabled);
    }
}

void PropertyFormRow::destroyWindows() {
    if (wxWindow* e = editor.get()) {
        PropertyModel* m = model.get();
        Property* p = property.get();
        if (m && p)
            p->destroyEditor(m, e);
        else
            e->Destroy();
    }
    editor = nullptr;
    if (wxWindow* l = label.get()) l->Destroy();
    label = nullptr;
}

void PropertyFormGroup::destroyWindows() {
    for (auto& row : rows) row->destroyWindows();
    if (Label* t = title.get()) t->Destroy();
    if (CategorySeparator* s = separator.get()) s->Destroy();
    title = nullptr;
    separator = nullptr;
    rows.clear();
}

// ---- form -----------------------------------------------------------------------------

PropertyForm::PropertyForm(wxWindow* parent)
    : ScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE | wxTAB_TRAVERSAL,
                     wxS("panel")) {
    SetBackgroundColour(themeColour(15));
    SetForegroundColour(themeColour(18));
    m_notice = new IconLabel(this, findThemedPng(String("info.png")), tr("No properties"));
    m_noticeSizer = new wxBoxSizer(wxVERTICAL);
    m_noticeSizer->Add(m_notice, 0, wxALL, 5);
    m_notice->Hide();
    updateFonts();
    updateScrollRate();
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    Bind(wxEVT_UPDATE_UI, &PropertyForm::onUpdateUI, this);
    // The toolkit hands the wheel over a field with no use for it (a text,
    // a spin field's text or arrows) on to the form, where the scrolling
    // lets it pass as a child's: the form scrolls, as over a choice that
    // does not hold the focus.
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { HandleOnMouseWheel(event); });
}

PropertyForm::~PropertyForm() {
    if (PropertyModel* m = m_model.get()) m->changed.disconnect(this);
    // A destructor must not throw: a teardown from inside a build is left
    // to the window destruction that follows.
    if (!m_building) destroyControls();
    SetSizer(nullptr, false);
    delete m_noticeSizer;
    delete m_gridSizer;
}

void PropertyForm::updateFonts() {
    m_labelFont = GetFont();
    m_labelFont.SetPointSize(static_cast<int>(m_labelFont.GetPointSize() * 0.95));
    m_titleFont = m_labelFont.Bold();
    if (m_notice) m_notice->SetFont(m_titleFont);
}

void PropertyForm::updateScrollRate() { SetScrollRate(0, cachedGuiFontMetric() + 8); }

void PropertyForm::setModel(const GuardedPtr<PropertyModel>& model) {
    wxWindowUpdateLocker freeze(this);
    if (PropertyModel* old = m_model.get()) old->changed.disconnect(this);
    destroyControls();
    m_model = model;
    if (PropertyModel* m = m_model.get()) m->changed.connect(this, &PropertyForm::rebuild);
    buildControls();
}

void PropertyForm::rebuild() {
    wxWindowUpdateLocker freeze(this);
    destroyControls();
    buildControls();
}

void PropertyForm::buildControls() {
    if (m_building) throw InternalException(String("PropertyForm::buildControls() guard"));
    PropertyModel* m = m_model.get();
    if (!m) return;
    BuildingScope scope(m_building);

    try {
        addGroup(nullptr, ModelIndex());
        const int top = m->rowCount(ModelIndex());
        for (int r = 0; r < top && m_model; ++r) {
            const ModelIndex index = m->index(r, 0, ModelIndex());
            if (Property* p = m->propertyAt(index); p && p->isCategory()) addGroup(p->asCategory(), index);
        }
    } catch (...) {  // clean up and rethrow
        // A model that changed under the build (the guard) or an editor
        // that failed: nothing half-built stays behind.
        discardGroups();
        throw;
    }
    // A model that died while its editors were being made leaves nothing
    // half-built behind either.
    if (!m_model) {
        discardGroups();
        return;
    }
    layoutControls();
}

void PropertyForm::discardGroups() {
    detachAll();
    for (auto& group : m_groups) group->destroyWindows();
    m_groups.clear();
}

void PropertyForm::addGroup(PropertyCategory* category, const ModelIndex& parent) {
    PropertyModel* m = m_model.get();
    if (!m) return;
    const int n = m->rowCount(parent);
    if (!category) {
        bool anyPlain = false;
        for (int r = 0; r < n && !anyPlain; ++r) {
            Property* p = m->propertyAt(m->index(r, 0, parent));
            anyPlain = p && !p->isCategory();
        }
        if (!anyPlain) return;
    } else if (n == 0) {
        return;
    }

    auto group = std::make_unique<PropertyFormGroup>();
    group->model = m_model;
    const wxString text = category ? wxString(category->label()) : wxString(tr("General"));
    auto* title = new Label(this, text);
    title->SetFont(m_titleFont);
    title->SetToolTip(text);
    group->title = title;
    group->separator = new CategorySeparator(this);
    PropertyFormGroup& g = *group;
    m_groups.push_back(std::move(group));

    for (int r = 0; r < n; ++r) {
        PropertyModel* current = m_model.get();
        if (!current) return;
        Property* p = current->propertyAt(current->index(r, 0, parent));
        if (p && !p->isCategory()) addRow(g, p);
    }
}

void PropertyForm::addRow(PropertyFormGroup& group, Property* property) {
    auto row = std::make_unique<PropertyFormRow>();
    row->model = m_model;
    row->property = RefCountedGuardedPtr<Property>(GuardedPtr<Property>(property));
    PropertyFormRow& r = *row;
    // Kept before the editor is made, so a throwing editor leaves nothing
    // unowned.
    group.rows.push_back(std::move(row));

    wxString labelText = property->label();
    wxWindow* editor = property->createEditor(m_model.get(), this);
    r.editor = editor;
    // A check box carries its label as its own text and spans the row, name
    // column and all: beside a name column its text was cut in a narrow form.
    if (dynamic_cast<CheckBox*>(editor)) labelText.clear();
    const wxString description = property->helpText();
    if (!labelText.empty()) {
        auto* label = new Label(this, labelText);
        label->SetFont(m_labelFont);
        label->SetToolTip(description);
        r.label = label;
        r.labelColour = label->GetForegroundColour();
    }
    if (editor) {
        if (!editor->GetToolTip()) {
            editor->SetToolTip(description);
            // A check box's text is its label: the box keeps room for all of it.
            const int least = dynamic_cast<CheckBox*>(editor) ? std::max(100, editor->GetBestSize().x) : 100;
            editor->SetMinSize(wxSize(least, editor->GetMinSize().GetHeight()));
        }
        r.editorColour = editor->GetForegroundColour();
        // Dragging up or down on the label of a number editor steps its value.
        if (wxWindow* label = r.label.get()) attachDragValueController(label, editor);
    }
    r.updateState();
}

void PropertyForm::detachAll() {
    SetSizer(nullptr, false);
    if (m_gridSizer) {
        for (auto& group : m_groups) {
            if (Label* t = group->title.get()) m_gridSizer->Detach(t);
            if (CategorySeparator* s = group->separator.get()) m_gridSizer->Detach(s);
            for (auto& row : group->rows) {
                if (wxWindow* l = row->label.get()) m_gridSizer->Detach(l);
                if (wxWindow* e = row->editor.get()) m_gridSizer->Detach(e);
            }
        }
        // Spacers and anything left over go with the sizer's children.
        m_gridSizer->Clear(false);
    }
}

void PropertyForm::layoutControls() {
    detachAll();
    if (m_groups.empty()) {
        m_notice->Show();
        setFormSizer(m_noticeSizer);
        return;
    }
    try {
        m_notice->Hide();
        const int s = dpiScalePercent(this);
        const int gap = s * 5 / 100;
        const int side = s * 5 / 100;
        auto* sizer = new wxGridBagSizer(gap, gap);
        delete m_gridSizer;
        m_gridSizer = sizer;
        sizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_ALL);
        int row = 0;
        for (auto& group : m_groups) {
            sizer->Add(group->title.get(), wxGBPosition(row++, 0), wxGBSpan(1, 2), wxEXPAND | wxLEFT | wxRIGHT, side);
            for (auto& r : group->rows) {
                wxWindow* label = r->label.get();
                wxWindow* editor = r->editor.get();
                if (label) {
                    sizer->Add(label, wxGBPosition(row, 0), wxDefaultSpan, wxALIGN_RIGHT | wxTOP, s * 3 / 100);
                    if (editor) sizer->Add(editor, wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND | wxRIGHT, side);
                } else if (editor) {
                    // A check box starts at the form's edge, where the names
                    // do, which leaves its text the most room.
                    const int sides = dynamic_cast<CheckBox*>(editor) ? wxRIGHT : wxLEFT | wxRIGHT;
                    sizer->Add(editor, wxGBPosition(row, 0), wxGBSpan(1, 2), wxEXPAND | sides, side);
                }
                ++row;
            }
            sizer->Add(group->separator.get(), wxGBPosition(row++, 0), wxGBSpan(1, 2), wxEXPAND | wxLEFT | wxRIGHT,
                       side);
        }
        wxScreenDC dc;
        dc.SetFont(m_labelFont);
        sizer->Add(dc.GetTextExtent(wxS("Long (ish) Label")).GetWidth(), 1, wxGBPosition(row, 0));
        // Growable columns must exist when they are declared.
        sizer->AddGrowableCol(1, 1);
        if (m_failNextLayout) {
            m_failNextLayout = false;
            throw std::runtime_error("layout failure");
        }
        setFormSizer(sizer);
    } catch (const std::exception&) {
        // An empty form is better than a half laid out one, and the
        // failure goes no further.
        discardGroups();
        m_notice->Hide();
    }
}

namespace {

// The room a text field's frame and padding take beside its text. The
// toolkit's measure of a field counts how far its text is scrolled, which a
// text longer than the field is: the room is measured once per border style
// on a field of that style holding no text, and the field's own measure
// counts only when it is larger.
int textFrame(wxControl* field) {
    static std::map<long, int> frames;
    const long border = field->GetWindowStyleFlag() & wxBORDER_MASK;
    auto known = frames.find(border);
    if (known == frames.end()) {
        auto* probe = new wxTextCtrl;
        probe->Hide();
        probe->Create(field->GetParent(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, border);
        known = frames.emplace(border, std::max(0, probe->GetSizeFromTextSize(0).x)).first;
        probe->Destroy();
    }
    return std::max(known->second, field->GetSizeFromTextSize(0).x);
}

// The width a field needs to show its value whole: a text field its text
// with its frame, any other control its best width (a choice its longest
// item, a button its label).
int neededWidth(wxWindow* field) {
    if (auto* entry = dynamic_cast<wxTextEntry*>(field)) {
        auto* control = dynamic_cast<wxControl*>(field);
        const wxString text = entry->GetValue();
        if (!control || text.empty()) return 0;
        const int width = field->GetTextExtent(text).x + textFrame(control);
        // A combo box's button is no part of a text field's frame.
        return dynamic_cast<wxTextCtrl*>(field) ? width : std::max(width, field->GetBestSize().x);
    }
    return field->GetBestSize().x;
}

// An editor's width when its value shows whole. A compound editor (a field
// beside its buttons) is as wide as its parts at their least widths, plus
// what its widest part lacks: the room it gains goes to that part.
int editorBestWidth(wxWindow* editor) {
    int shortfall = 0;
    for (wxWindow* part : editor->GetChildren())
        if (part->IsShown() && !part->IsTopLevel())
            shortfall = std::max(shortfall, neededWidth(part) - part->GetEffectiveMinSize().x);
    // The parts' own width, not the least width the form gives the editor.
    wxSizer* sizer = editor->GetSizer();
    const int natural = sizer ? sizer->CalcMin().x : editor->GetBestSize().x;
    const int parts = shortfall > 0 ? natural + shortfall : 0;
    return std::max({editor->GetEffectiveMinSize().x, neededWidth(editor), parts});
}

}  // namespace

int PropertyForm::bestWidth() const {
    auto* self = const_cast<PropertyForm*>(this);
    const int s = dpiScalePercent(self);
    // The gaps and borders of layoutControls.
    const int gap = s * 5 / 100;
    const int side = s * 5 / 100;
    // The name column is never narrower than the layout's spacer.
    wxScreenDC dc;
    dc.SetFont(m_labelFont);
    int names = dc.GetTextExtent(wxS("Long (ish) Label")).GetWidth();
    int values = 0;
    int spanning = 0;
    for (const auto& group : m_groups) {
        if (Label* title = group->title.get()) spanning = std::max(spanning, title->GetEffectiveMinSize().x + 2 * side);
        for (const auto& row : group->rows) {
            wxWindow* label = row->label.get();
            wxWindow* editor = row->editor.get();
            if (label) names = std::max(names, label->GetEffectiveMinSize().x);
            if (editor && label)
                values = std::max(values, editorBestWidth(editor) + side);
            else if (editor)
                spanning = std::max(spanning, editorBestWidth(editor) + (dynamic_cast<CheckBox*>(editor) ? 1 : 2) * side);
        }
    }
    int width = m_groups.empty() ? m_noticeSizer->GetMinSize().x : std::max(names + gap + values, spanning);
    if (wxSizer* sizer = GetSizer()) width = std::max(width, sizer->GetMinSize().x);
    if (!m_fixedWidth) width = std::max(width, s * 264 / 100);
    // Room for the vertical bar, shown or not: a longer list must not cut
    // what a shorter one showed.
    int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, self);
    if (WindowScrollBar* own = scrollBar(wxVERTICAL)) bar = std::max(bar, own->GetBestSize().x);
    return width + bar + GetWindowBorderSize().x;
}

void PropertyForm::setFormSizer(wxSizer* sizer) {
    SetSizer(sizer, false);
    updateMinSize();
    FitInside();
}

void PropertyForm::updateMinSize() {
    wxSizer* sizer = GetSizer();
    if (!sizer) return;
    wxSize size = sizer->GetMinSize();
    size.SetHeight(-1);
    if (!m_fixedWidth) size.SetWidth(std::max(size.GetWidth(), dpiScalePercent(this) * 264 / 100));
    size.SetWidth(size.GetWidth() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    if (size == GetMinSize()) return;
    SetMinSize(size);
    for (wxWindow* w = this; w; w = w->GetParent()) {
        w->Layout();
        if (w->IsTopLevel()) break;
    }
}

void PropertyForm::destroyControls() {
    if (m_building) throw InternalException(String("PropertyForm::destroyControls() guard"));
    BuildingScope scope(m_building);
    discardGroups();
    m_notice->Hide();
}

void PropertyForm::updateRows() {
    if (!m_model) return;
    for (auto& group : m_groups)
        for (auto& row : group->rows) row->updateState();
}

void PropertyForm::onUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    updateRows();
}

}  // namespace vorn::gui::wx
