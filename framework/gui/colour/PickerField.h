#pragma once
// What the colour and gradient pickers share: the swatch, text field and "..."
// button, the auto-complete wiring, the field's keys and wheel, and running
// the dialog at its remembered size. The two pickers name these parts alike;
// Traits says what differs: the picker, its dialog, its value and how the
// dialog takes and gives that value. PickerField<Traits> must be a friend of
// the picker.
#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>

namespace vorn::gui::wx {

// The foot of either picker dialog: its action buttons in a row, a divider,
// then OK and Cancel; the dialog then fits the whole of main.
inline void finishPickerDialog(wxDialog* dialog, wxBoxSizer* main, std::initializer_list<Button*> actionButtons) {
    const int gap = defaultSpacing();
    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    for (Button* button : actionButtons) {
        const bool last = button == *(actionButtons.end() - 1);
        actions->Add(button, 0, last ? 0 : wxRIGHT, last ? 0 : gap);
    }
    actions->AddStretchSpacer();
    main->Add(actions, 0, wxEXPAND | wxALL, gap);
    main->Add(new LabelDivider(dialog, wxString()), 0, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(createOkButton(dialog), 0, wxRIGHT, gap);
    buttons->Add(createCancelButton(dialog), 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    dialog->SetSizerAndFit(main);
}

template <class Traits>
struct PickerField {
    using Picker = typename Traits::Picker;
    using Value = typename Traits::Value;
    using PickerDialog = typename Traits::Dialog;

    // The swatch, the field and the button at the font's height; returns that
    // height.
    static int createChildren(Picker& p, long buttonStyle) {
        p.m_swatch = new Panel(&p, 0L);
        p.m_swatch->DisableFocusFromKeyboard();
        p.m_swatch->setPaintCallback(&p, &Picker::paintSwatch);
        p.m_textEdit = new TextEdit(&p, String(), wxBORDER_NONE | wxWANTS_CHARS);
        p.m_button = new Button(&p, "...", buttonStyle);
        const int h = cachedGuiFontMetric();
        for (wxWindow* w : {static_cast<wxWindow*>(p.m_swatch), static_cast<wxWindow*>(p.m_button)}) {
            w->SetMinSize(wxSize(h + 2, h + 2));
            w->SetInitialSize(wxSize(h + 2, h + 2));
        }
        p.m_textEdit->SetMinSize(wxSize(-1, h + 2));
        return h;
    }

    // The recent values are offered again in their own groups (a recent fixed
    // value has no name to complete), so only the groups' entries show.
    template <class FlatModel>
    static void wireAutoComplete(Picker& p, FlatModel* flat, IGridCellRenderer* renderer) {
        p.m_autoComplete = std::make_unique<AutoCompleteHandler>(p.m_textEdit, &p);
        p.m_autoComplete->setExclusion([flat](const ModelIndex& index) {
            int row = 0;
            return flat->locate(index.row(), row) == flat->recentGroup();
        });
        p.m_autoComplete->chosen.connect([&p, flat](ModelIndex index) {
            const Value picked = flat->valueAt(index);
            if (picked.isSet()) p.apply(picked);
        });
        // The pop-up keeps Escape from the field: show the current value again.
        p.m_autoComplete->escaped.connect([&p] { showCurrent(p); });
        p.m_autoComplete->setModel(flat);
        p.m_autoComplete->setRenderer(renderer);
    }

    // Typing, keys, the wheel and the button.
    static void bindEvents(Picker& p) {
        p.m_textEdit->edited.connect([&p](const String& text) { onEdited(p, text); });
        p.m_textEdit->Bind(wxEVT_KEY_DOWN, [&p](wxKeyEvent& event) { onKeyDown(p, event); });
        p.m_textEdit->Bind(wxEVT_MOUSEWHEEL, [&p](wxMouseEvent& event) { onWheel(p, event); });
        p.Bind(wxEVT_KEY_DOWN, [&p](wxKeyEvent& event) { onKeyDown(p, event); });
        p.m_button->clicked.connect([&p] { p.openDialog(); });
    }

    static std::optional<wxSize>& rememberedDialogSize() {
        static std::optional<wxSize> size;
        return size;
    }

    // Runs the dialog; on OK applies its value and remembers its size.
    static void openDialog(Picker& p, const wxString& defaultTitle) {
        const wxString title = p.m_caption.empty() ? defaultTitle : wxString(p.m_caption);
        auto* dialog = new PickerDialog(&p, title);
        GuardedPtr<PickerDialog> held(dialog);
        GuardedPtr<Picker> self(&p);
        Traits::setDialogValue(*dialog, Traits::value(p));
        if (rememberedDialogSize()) {
            dialog->SetSize(*rememberedDialogSize());
            dialog->CentreOnParent();
        }
        const int result = dialog->ShowModal();
        if (result == wxID_OK && held && self) {
            p.apply(Traits::dialogValue(*dialog));
            rememberedDialogSize() = dialog->GetSize();
        }
        if (held) held->Destroy();
    }

private:
    static void showCurrent(Picker& p) {
        p.apply(Traits::value(p));
        p.m_textEdit->SelectAll();
    }

    static void onEdited(Picker& p, const String& text) {
        const long position = p.m_textEdit->GetInsertionPoint();
        p.m_autoComplete->show(text, p.GetScreenRect());
        p.m_textEdit->SetFocus();
        p.m_textEdit->SetInsertionPoint(position);
    }

    static void onWheel(Picker& p, wxMouseEvent& event) {
        // Without a list to scroll the wheel goes on (to a scrolled parent).
        if (!p.m_autoComplete->isShown()) event.Skip();
        const int delta = event.GetWheelDelta();
        p.m_wheelRemainder += event.GetWheelRotation();
        if (delta <= 0 || std::abs(p.m_wheelRemainder) < delta) return;
        const int steps = p.m_wheelRemainder / delta;
        p.m_wheelRemainder -= steps * delta;
        if (p.m_autoComplete->isShown()) p.m_autoComplete->scrollLines(-steps);
    }

    static void onKeyDown(Picker& p, wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key == WXK_ESCAPE) {
            p.m_autoComplete->close();
            showCurrent(p);
            return;
        }
        if (p.m_autoComplete->isShown()) {
            p.m_autoComplete->onKeyDown(event);
            return;
        }
        if (((key == WXK_UP || key == WXK_DOWN) && event.AltDown()) || key == WXK_F2 || key == WXK_F4) {
            p.openDialog();
            return;
        }
        if (key == WXK_UP || key == WXK_DOWN) return;
        if (key == WXK_TAB && p.m_tabNavigation) {
            p.Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
            return;
        }
        event.Skip();
    }
};

}  // namespace vorn::gui::wx
