#include "framework/gui/controls/CanIdEdit.h"

#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/dcscreen.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

namespace vorn::gui::wx {

namespace {

const String kHexCanIdsKey("app/hex_can_ids");

constexpr uint32_t kIdBits = 0x1FFFFFFFu;

// Standard form of a word: the extended bit cleared, the top three bits and
// the low 11 bits kept.
constexpr uint32_t standardWord(uint32_t word) { return word & ~CanId::kExtended & 0xE00007FFu; }

CanIdFormat formatOf(uint8_t flags) { return CanIdFormat(flags); }

// The stored preference, or nothing when the settings do not hold it.
bool readHexPreference(bool& hex) {
    ISettings* settings = appSettings();
    if (!settings) return false;
    const Variant value = settings->value(kHexCanIdsKey);
    if (value.type() == Variant::Null || value.type() == Variant::Empty) return false;
    hex = value.toBool();
    return true;
}

}  // namespace

CanIdEdit::CanIdEdit(wxWindow* parent, CanId id, uint8_t flags, long textStyle)
    : Panel(parent, "panel", 0), m_id(id), m_extendedCounterpart((id.value() & kIdBits) | CanId::kExtended),
      m_flags(flags) {
    m_suffixButton = new Button(this, suffixText(m_id));
    m_suffixButton->SetToolTip(tr("ID: Standard (S) / Extended (E)"));
    m_clearButton = new Button(this, findThemedPng(String("delete.png")), wxString());
    m_clearButton->SetToolTip(tr("Clear"));

    wxScreenDC dc;
    dc.SetFont(m_suffixButton->GetFont());
    const wxSize size(dc.GetTextExtent(m_suffixButton->GetLabel()).x + 8, cachedGuiFontMetric() + 8);
    for (Button* button : {m_suffixButton, m_clearButton}) {
        button->SetMinSize(size);
        button->SetMaxSize(size);
    }
    m_clearButton->Hide();
    m_clearButton->Disable();
    m_clearButton->clicked.connect([this] { setIdAndNotify(CanId()); });

    m_text = new TextEdit(this, m_id.isNone() ? String() : formatCanId(m_id.value(), formatOf(m_flags)), textStyle);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxEXPAND);
    sizer->Add(m_suffixButton, 0, wxEXPAND);
    sizer->Add(m_clearButton, 0, wxEXPAND);
    sizer->Hide(m_clearButton);
    SetSizer(sizer);

    if (m_text->IsEditable()) {
        m_suffixButton->clicked.connect([this] { switchForm(); });
        m_text->committed.connect([this](String text) { commitText(text); });
        m_text->enterPressed.connect([this](String text) { onEnter(text); });
    } else {
        m_suffixButton->Disable();
    }
    updateDisplay();
    Bind(VORN_EVT_SETTINGS_CHANGED, &CanIdEdit::onSettingsChanged, this);
}

String CanIdEdit::suffixText(CanId id) {
    if (id.isNone()) return tr(" - ");
    return id.isExtended() ? tr(" E ") : tr(" S ");
}

void CanIdEdit::flagsFromSettings(uint8_t& flags) {
    bool hex = true;
    readHexPreference(hex);
    flags &= static_cast<uint8_t>(~RegisterLayout);
    if (hex)
        flags &= static_cast<uint8_t>(~Decimal);
    else
        flags |= Decimal;
}

bool CanIdEdit::setId(CanId id) {
    if (!m_allowExtended && !id.isNone()) id = CanId(standardWord(id.value()));
    if (!m_allowNone && id.isNone()) id = CanId(0);
    if (id == m_id) return false;
    m_id = id;
    if (id.isExtended())
        m_extendedCounterpart = id;
    else if (!id.isNone() && (id.value() & 0x7FFu) != (m_extendedCounterpart.value() & 0x7FFu))
        m_extendedCounterpart = CanId(id.value() | CanId::kExtended);
    updateDisplay();
    return true;
}

void CanIdEdit::setIdAndNotify(CanId id) {
    if (setId(id)) idChanged(m_id);
}

void CanIdEdit::updateDisplay() {
    m_text->setText(m_id.isNone() ? String() : formatCanId(m_id.value(), formatOf(m_flags)));
    m_suffixButton->SetLabel(suffixText(m_id));
}

void CanIdEdit::commitText(const String& text) {
    const CanIdFormat format = formatOf(m_flags);
    CanId result;
    if (!(text.empty() && m_allowNone)) {
        bool extended = false;
        if (m_allowExtended) {
            if (m_id.isExtended()) {
                extended = true;
            } else {
                const uint32_t plain = format.canIdNumberFromText(text, nullptr);
                extended = (plain & CanId::kExtended) != 0 || (plain & kIdBits) > 0x7FFu;
            }
        }
        bool ok = false;
        const uint32_t n = format.canIdNumberFromText(text, &ok);
        // Text that is no number leaves the identifier and the typed text.
        if (!ok) return;
        result = CanId(extended ? format.extendedCanIdFromNumber(n) : format.standardCanIdFromNumber(n));
    }
    setIdAndNotify(result);
}

void CanIdEdit::onEnter(const String&) {
    GuardedPtr<CanIdEdit> self(this);
    commitText(m_text->text());
    if (self) idEntered(m_id);
}

void CanIdEdit::switchForm() {
    CanId next;
    if (m_id.isExtended()) {
        next = CanId(standardWord(m_id.value()));
    } else if (CanId(standardWord(m_extendedCounterpart.value())) == m_id) {
        next = m_extendedCounterpart;
    } else {
        next = CanId((m_id.isNone() ? 0u : m_id.value()) | CanId::kExtended);
    }
    setIdAndNotify(next);
}

void CanIdEdit::onSettingsChanged(SettingsChangedEvent& event) {
    event.Skip();
    bool hex = true;
    if (!readHexPreference(hex)) return;
    const uint8_t wanted = hex ? 0 : Decimal;
    if ((m_flags & (RegisterLayout | Decimal)) == wanted) return;
    m_flags = static_cast<uint8_t>((m_flags & ~(RegisterLayout | Decimal)) | wanted);
    updateDisplay();
}

void CanIdEdit::DoSetToolTip(wxToolTip* tip) {
    const String text = tip ? String(tip->GetTip()) : String();
    Panel::DoSetToolTip(tip);
    m_text->SetToolTip(text);
}

}  // namespace vorn::gui::wx
