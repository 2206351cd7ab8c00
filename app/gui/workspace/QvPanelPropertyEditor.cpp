/*
 * Ties five text fields to one view in both directions: refresh copies the view's values into the
 * fields, and a text change in a field runs apply, which writes the fields back. Both get the view
 * through view(), which turns null once a guarded view window is destroyed, and then do nothing.
 * The m_refreshing flag keeps the two directions from feeding each other.
 */
#include "app/gui/workspace/QvPanelPropertyEditor.h"

#include "app/gui/workspace/AppView.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <charconv>
#include <limits>
#include <string>

namespace vorn {

namespace {

// Only a whole unsigned decimal number that fits a size.
bool parseDimension(const String& text, int& out) {
    // For an unsigned type from_chars takes neither sign nor leading space, so "-5" and " 5" fail
    // at once, while "12px" stops at the "p" and fails the end test. On failure out stays
    // untouched.
    const std::string digits = text.utf8_string();
    if (digits.empty()) return false;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    if (value > unsigned(std::numeric_limits<int>::max())) return false;
    out = int(value);
    return true;
}

}  // namespace

QvPanelPropertyEditor::QvPanelPropertyEditor(wxWindow* parent, AppView* view)
    : gui::wx::Panel(parent, "QvPanelPropertyEditor", wxTAB_TRAVERSAL), m_view(view) {
    // When the view's window is no GuardedObject, m_guarded stays false and view() returns the raw
    // pointer unchecked, so such a view must outlive this panel.
    auto* guarded = view ? dynamic_cast<GuardedObject*>(view->viewWindow()) : nullptr;
    m_viewAlive = guarded;
    m_guarded = guarded != nullptr;

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, tr("Window"));
    wxWindow* box = group->GetStaticBox();
    auto* form = new wxFlexGridSizer(2, wxSize(FromDIP(6), FromDIP(4)));
    form->AddGrowableCol(1, 1);
    const auto row = [&](const char* label, gui::wx::TextEdit*& edit) {
        form->Add(new wxStaticText(box, wxID_ANY, tr(label)), 0, wxALIGN_CENTER_VERTICAL);
        edit = new gui::wx::TextEdit(box, String());
        form->Add(edit, 1, wxEXPAND);
    };
    row("Title", m_title);
    row("Script ID", m_scriptId);
    row("Width", m_width);
    row("Height", m_height);
    for (gui::wx::TextEdit* number : {m_width, m_height}) {
        number->setValidator(gui::wx::ValidatorPtr(new gui::wx::UIntValidator(10)));
        number->SetMinSize(wxSize(FromDIP(60), -1));
    }
    group->Add(form, 0, wxEXPAND | wxALL, FromDIP(4));
    group->Add(new wxStaticText(box, wxID_ANY, tr("Tool Tip")), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(4));
    m_toolTip = new gui::wx::TextEdit(box, String());
    group->Add(m_toolTip, 0, wxEXPAND | wxALL, FromDIP(4));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 1, wxEXPAND);
    SetSizer(sizer);

    refresh();
    for (gui::wx::TextEdit* edit : {m_title, m_scriptId, m_width, m_height, m_toolTip})
        edit->textChanged.connect([this](String) { apply(); }, this);
}

AppView* QvPanelPropertyEditor::view() const {
    if (m_guarded && !m_viewAlive) return nullptr;
    return m_view;
}

void QvPanelPropertyEditor::refresh() {
    AppView* shown = view();
    if (!shown) return;
    // Without the flag the first setText would run apply while the other fields still hold old
    // text, which would overwrite the view's own values.
    m_refreshing = true;
    m_title->setText(shown->title());
    m_scriptId->setText(String(wxString::FromUTF8(shown->scriptId())));
    m_width->setText(String(wxString::Format("%d", shown->bestSize().x)));
    m_height->setText(String(wxString::Format("%d", shown->bestSize().y)));
    m_toolTip->setText(shown->toolTip());
    m_refreshing = false;
}

void QvPanelPropertyEditor::apply() {
    AppView* target = view();
    if (!target || m_refreshing) return;
    target->setTitle(m_title->text());
    target->setScriptId(m_scriptId->text().utf8_string());
    target->setToolTip(m_toolTip->text());
    // Starts from the present size so that an unusable field keeps its dimension: at 300 by 200,
    // width "abc" and height "150" give 300 by 150.
    wxSize best = target->bestSize();
    int value = 0;
    if (parseDimension(m_width->text(), value)) best.x = value;
    if (parseDimension(m_height->text(), value)) best.y = value;
    if (best != target->bestSize()) target->setBestSize(best);
}

}  // namespace vorn
