#include "app/gui/controls/LabelView.h"

#include "app/base/controls/LabelText.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/DragValueController.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vorn {

namespace {

// Between a divider line and the text, at 100 % scale.
constexpr int kDividerGap = 10;

// The text a script number shows: as scripts print it.
String numberText(double value) {
    if (std::isnan(value)) return String(L"NaN");
    if (std::isinf(value)) return String(value < 0 ? L"-Infinity" : L"Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return String(buffer, size_t(result.ptr - buffer));
}

// The first window at or under window that takes drag adjustments.
gui::wx::Buddyable* buddyUnder(wxWindow* window, wxWindow*& holder) {
    if (!window) return nullptr;
    if (auto* buddy = dynamic_cast<gui::wx::Buddyable*>(window)) {
        holder = window;
        return buddy;
    }
    for (wxWindow* child : window->GetChildren())
        if (gui::wx::Buddyable* buddy = buddyUnder(child, holder)) return buddy;
    return nullptr;
}

// A new label's size, unscaled; its text may ask for more height.
constexpr int kBestWidth = 150;
constexpr int kBestHeight = 20;

}  // namespace

LabelView::LabelView(wxWindow* parent) : AppViewPanel(parent, "LabelView") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    setBestSize(gui::wx::scaleSize(this, kBestWidth, kBestHeight));
    SetMinSize(gui::wx::scaleSize(this, 20, 16));
    Bind(wxEVT_PAINT, &LabelView::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &LabelView::onLeftDown, this);
    Bind(wxEVT_SIZE, &LabelView::onSize, this);
    applyFontSize();
    updateSizes();
}

LabelView::~LabelView() {
    m_unitConnections.clear();
    m_dragStarted.disconnect();
    m_valueScript.reset();
    m_dragController.reset();
}

// ---- the text ----

void LabelView::setLabel(const String& text) {
    m_settings.text = text;
    refreshText();
    markLayoutModified();
}

void LabelView::refreshText() {
    Session* current = session();
    vorncom::Vyn* definition = current ? current->vyn() : nullptr;
    vorncom::ICalibration* calibration = current ? current->ecu() : nullptr;
    m_displayText = labelDisplayText(m_settings.text, [&](const String& name) -> std::optional<String> {
        if (!definition) return std::nullopt;
        return unitsOfObjectNamed(*definition, name, calibration);
    });
    m_drawnText = m_displayText;
    if (m_settings.wordWrap) {
        const int width = textArea().width;
        if (width > 0) m_drawnText = LabelTextWrapper().wrap(this, m_displayText, width);
    }
    updateSizes();
    Refresh();
}

wxRect LabelView::textArea() const {
    auto* self = const_cast<LabelView*>(this);
    const int padX = gui::wx::scaleInt(self, int(m_settings.paddingX));
    const int padY = gui::wx::scaleInt(self, int(m_settings.paddingY));
    wxRect area = GetClientRect();
    area.Deflate(padX, padY);
    if (m_settings.icon.hasSource()) {
        const wxBitmap bitmap = m_settings.icon.bitmap(self);
        const int skip = (bitmap.IsOk() ? bitmap.GetLogicalWidth() : 0) + padX;
        area.x += skip;
        area.width -= skip;
    }
    if (area.width < 0) area.width = 0;
    if (area.height < 0) area.height = 0;
    return area;
}

void LabelView::updateSizes() {
    const int padX = gui::wx::scaleInt(this, int(m_settings.paddingX));
    const int padY = gui::wx::scaleInt(this, int(m_settings.paddingY));
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int drawnWidth = 0, drawnHeight = 0;
    dc.GetMultiLineTextExtent(m_drawnText.empty() ? String(L" ") : m_drawnText, &drawnWidth, &drawnHeight);
    int displayWidth = 0, displayHeight = 0;
    dc.GetMultiLineTextExtent(m_displayText, &displayWidth, &displayHeight);
    int height = drawnHeight + 2 * padY;
    int width = displayWidth + 2 * padX;
    if (m_settings.icon.hasSource()) {
        const wxBitmap bitmap = m_settings.icon.bitmap(this);
        if (bitmap.IsOk()) {
            width += bitmap.GetLogicalWidth() + padX;
            height = std::max(height, int(bitmap.GetLogicalHeight()));
        }
    }
    // A page places a new label at its best size: as high as its text and
    // padding, which the first 20 pixels were not (the text's descenders
    // were cut).
    setBestSize(wxSize(gui::wx::scaleInt(this, kBestWidth), std::max(height, gui::wx::scaleInt(this, kBestHeight))));
    // The layout's hints below are the text's own.
    gui::wx::StyleSheet* styles = defaultStyleSheet();
    styles->setLength("best_height", height);
    styles->setLength("min_height", height);
    styles->setLength("best_width", width);
    if (m_settings.wordWrap)
        styles->setOrRemove("min_width", std::string());
    else
        styles->setLength("min_width", width);
    styles->set("layout_grow_y", std::string(m_settings.wordWrap ? "1" : "0"));
    styles->set("layout_shrink_y", std::string("0"));
}

// ---- the look ----

void LabelView::setDragTarget(const String& scriptId) {
    m_settings.dragTarget = scriptId;
    if (!scriptId.empty() && !m_dragController) {
        m_dragController = std::make_unique<gui::wx::DragValueController>(this);
        SetCursor(wxCursor(wxCURSOR_SIZENS));
        GuardedPtr<gui::wx::Panel> alive(this);
        m_dragStarted = gui::wx::dragValueStarted().connect(
            [this, alive] {
                if (alive) resolveDragTarget();
            },
            static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
        resolveDragTarget();
    } else if (scriptId.empty() && m_dragController) {
        m_dragStarted.disconnect();
        m_dragController.reset();
        SetCursor(wxNullCursor);
    } else if (m_dragController) {
        resolveDragTarget();
    }
    markLayoutModified();
}

void LabelView::resolveDragTarget() {
    if (!m_dragController || m_dragController->isDragging()) return;
    wxWindow* holder = nullptr;
    gui::wx::Buddyable* buddy = nullptr;
    if (auto* page = dynamic_cast<WorkPage*>(workPage())) {
        const std::string wanted(m_settings.dragTarget.utf8_str());
        AppView* view = page->findView(m_settings.dragTarget);
        // The page also finds views by title: only the script ID counts here.
        if (view && view != static_cast<AppView*>(this) && view->scriptId() == wanted)
            buddy = buddyUnder(view->viewWindow(), holder);
    }
    m_dragController->setTarget(buddy ? holder : nullptr, buddy);
}

void LabelView::setIcon(const gui::wx::Icon& icon) {
    m_settings.icon = icon;
    refreshText();
    markLayoutModified();
}

void LabelView::setPaddingX(unsigned int pixels) {
    m_settings.paddingX = pixels;
    refreshText();
    markLayoutModified();
}

void LabelView::setPaddingY(unsigned int pixels) {
    m_settings.paddingY = pixels;
    refreshText();
    markLayoutModified();
}

void LabelView::setTextAlign(UserTextAlign align) {
    if (align == m_settings.align) return;
    m_settings.align = align;
    Refresh();
    markLayoutModified();
}

void LabelView::setTextVAlign(UserTextVAlign align) {
    if (align == m_settings.valign) return;
    m_settings.valign = align;
    Refresh();
    markLayoutModified();
}

void LabelView::applyFontSize() {
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    double size = m_settings.fontSize > 0 ? m_settings.fontSize : gui.GetFractionalPointSize();
    double minimum = 0;
    try {
        minimum = ::appSettings().user.minFontPointSize();
    } catch (...) {
        // An unreadable setting counts as no minimum.
    }
    size = std::max(size, minimum);
    wxFont font = GetFont().IsOk() ? GetFont() : gui;
    font.SetFractionalPointSize(size);
    font.SetNumericWeight(m_settings.fontBold ? 700 : 400);
    SetFont(font);
}

void LabelView::setFontSize(double points) {
    m_settings.fontSize = points;
    applyFontSize();
    refreshText();
    markLayoutModified();
}

void LabelView::setFontBold(bool bold) {
    if (bold == m_settings.fontBold) return;
    m_settings.fontBold = bold;
    applyFontSize();
    updateSizes();
    Refresh();
    markLayoutModified();
}

void LabelView::setWordWrap(bool wrap) {
    if (wrap == m_settings.wordWrap) return;
    m_settings.wordWrap = wrap;
    // Wrapping changes the drawn lines as well as the sizes.
    refreshText();
    markLayoutModified();
}

void LabelView::setDividerLine(bool divider) {
    if (divider == m_settings.dividerLine) return;
    m_settings.dividerLine = divider;
    updateSizes();
    Refresh();
    markLayoutModified();
}

// ---- painting and events ----

void LabelView::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    paintTo(dc);
}

void LabelView::paintTo(wxDC& dc) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? GetForegroundColour() : gui::wx::themeColour(kDisabledTextColourId));
    const wxRect area = textArea();
    int horizontal = wxALIGN_LEFT;
    if (m_settings.align == kTextAlignCenter) horizontal = wxALIGN_CENTER_HORIZONTAL;
    if (m_settings.align == kTextAlignRight) horizontal = wxALIGN_RIGHT;
    int vertical = wxALIGN_TOP;
    if (m_settings.valign == kTextVAlignCenter) vertical = wxALIGN_CENTER_VERTICAL;
    if (m_settings.valign == kTextVAlignBottom) vertical = wxALIGN_BOTTOM;
    wxRect drawnRect;
    dc.DrawLabel(m_drawnText, wxNullBitmap, area, horizontal | vertical, -1, &drawnRect);

    if (m_settings.dividerLine) {
        int width = 0, height = 0;
        dc.GetMultiLineTextExtent(m_drawnText, &width, &height);
        int left = area.x;
        if (m_settings.align == kTextAlignCenter) left = area.x + (area.width - width) / 2;
        if (m_settings.align == kTextAlignRight) left = area.x + area.width - width;
        int top = area.y;
        if (m_settings.valign == kTextVAlignCenter) top = area.y + (area.height - height) / 2;
        if (m_settings.valign == kTextVAlignBottom) top = area.y + area.height - height;
        const int y = top + height / 2;
        const int gap = gui::wx::scaleInt(this, kDividerGap);
        const wxRect client = GetClientRect();
        dc.SetPen(wxPen(gui::wx::themeColour(kDividerColourId), 1, wxPENSTYLE_SOLID));
        const int rightStart = left + width + (m_drawnText.empty() ? 0 : gap);
        if (rightStart < client.GetRight()) dc.DrawLine(rightStart, y, client.GetRight() + 1, y);
        const int leftEnd = left - gap;
        if (!m_settings.icon.hasSource() && leftEnd > client.x) dc.DrawLine(client.x, y, leftEnd, y);
    }

    if (m_settings.icon.hasSource()) {
        const wxBitmap bitmap = m_settings.icon.bitmap(this);
        if (bitmap.IsOk()) {
            const int padX = gui::wx::scaleInt(this, int(m_settings.paddingX));
            const int padY = gui::wx::scaleInt(this, int(m_settings.paddingY));
            dc.DrawBitmap(bitmap, padX, padY, true);
        }
    }
}

void LabelView::onSize(wxSizeEvent& event) {
    event.Skip();
    if (m_settings.wordWrap) refreshText();
}

void LabelView::onLeftDown(wxMouseEvent& event) {
    event.Skip();
    // The label has no control of its own: a press on it moves its window
    // where the page allows that, unless the press starts a value drag.
    if (m_dragController) return;
    if (DockedWindow* docked = dockedWindow()) docked->beginMove(1, ClientToScreen(event.GetPosition()));
}

void LabelView::settingsChanged(gui::wx::SettingsChangedEvent& event) {
    event.Skip();
    applyFontSize();
    refreshText();
}

// ---- AppView ----

void LabelView::defineProperties(PropertyModel& model) {
    const double guiSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    defineLabelProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)), guiSize,
                          [this, &model] { AppViewPanel::defineProperties(model); });
}

const LabelSettings& LabelView::labelSettings() const {
    m_shown = m_settings;
    m_shown.text = escapeLabelText(m_settings.text);
    if (m_shown.fontSize <= 0) m_shown.fontSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    return m_shown;
}

void LabelView::setLabelSettings(const LabelSettings& settings) {
    const LabelSettings& shown = labelSettings();
    if (settings.text != shown.text) setLabel(unescapeLabelText(settings.text));
    if (settings.dragTarget != m_settings.dragTarget) setDragTarget(settings.dragTarget);
    if (!(settings.icon == m_settings.icon)) setIcon(settings.icon);
    if (settings.paddingX != m_settings.paddingX) setPaddingX(settings.paddingX);
    if (settings.paddingY != m_settings.paddingY) setPaddingY(settings.paddingY);
    setTextAlign(settings.align);
    setTextVAlign(settings.valign);
    if (settings.fontSize != shown.fontSize) setFontSize(settings.fontSize);
    setFontBold(settings.fontBold);
    setWordWrap(settings.wordWrap);
    setDividerLine(settings.dividerLine);
}

void LabelView::setSession(Session* current) {
    AppViewPanel::setSession(current);
    if (m_valueScript) m_valueScript->setSession(current);
    connectUnitSignals();
    refreshText();
}

void LabelView::connectUnitSignals() {
    m_unitConnections.clear();
    Session* current = session();
    if (!current) return;
    const auto* receiver = static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this));
    if (vorncom::Vyn* definition = current->vyn())
        m_unitConnections.emplace_back(definition->unitsChanged.connect([this] { refreshText(); }, receiver));
    if (vorncom::Ecu* ecu = current->ecu()) {
        // A new definition brings other objects and other units; the notice
        // may come from the comms thread.
        GuardedPtr<gui::wx::Panel> alive(this);
        m_unitConnections.emplace_back(ecu->definitionReset.connect(
            [this, alive] {
                postDelegate([this, alive] {
                    if (!alive) return;
                    connectUnitSignals();
                    refreshText();
                });
            },
            receiver));
    }
}

void LabelView::serialize(Archive& ar) {
    const bool wasSerializing = m_serializing;
    m_serializing = true;
    try {
        AppViewPanel::serialize(ar);
        String text = script();
        {
            ArchiveElement element(ar, L"label");
            archiveStringAttribute(ar, L"script", text);
        }
        if (ar.isLoading()) setScript(text);
    } catch (...) {
        m_serializing = wasSerializing;
        throw;
    }
    m_serializing = wasSerializing;
}

void LabelView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    // Run after the menu has closed, while the view still exists.
    menu.append(tr("Edit Label..."), gui::wx::findThemedPng(String("gauge-text.png")), [this, alive] {
        postDelegate([this, alive] {
            if (alive) editLabelInteractively();
        });
    });
    menu.append(tr("Edit Script..."), gui::wx::findThemedPng(String("script.png")), [this, alive] {
        postDelegate([this, alive] {
            if (!alive) return;
            if (!m_valueScript) setScript(defaultScriptText());
            openScriptEditor(*this);
        });
    });
}

void LabelView::editLabelInteractively() {
    wxTextEntryDialog dialog(this, tr("Enter label text:"), title(), m_settings.text, wxOK | wxCANCEL | wxCENTRE);
    const wxBitmap picture = gui::wx::findThemedPng(String("gauge-text.png")).bitmap(this);
    if (picture.IsOk()) {
        wxIcon shown;
        shown.CopyFromBitmap(picture);
        dialog.SetIcon(shown);
    }
    if (wxWindow* ok = dialog.FindWindow(wxID_OK)) ok->SetLabel(tr("&OK"));
    if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) cancel->SetLabel(tr("&Cancel"));
    GuardedPtr<gui::wx::Panel> alive(this);
    if (dialog.ShowModal() != wxID_OK || !alive) return;
    String text = dialog.GetValue();
    text.Trim(true);
    setLabel(text);
}

gui::wx::Icon LabelView::icon() const { return gui::wx::findThemedPng(String(kLabelViewIcon)); }

// ---- the value script ----

const String& LabelView::defaultScriptText() {
    static const String text(
        L"// e.g.\n"
        L"// var opt = vyn.options.find(\"Test\");\n"
        L"function onGetValue() {\n"
        L"    // e.g.\n"
        L"    // return opt.getReal();\n"
        L"    return 0;\n"
        L"}\n");
    return text;
}

void LabelView::setScript(const String& text) {
    if (!text.empty()) {
        if (m_valueScript) {
            m_valueScript->setScript(text);
        } else {
            m_valueScript = std::make_unique<ValueScript>(this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
            m_valueScript->setScript(text);
            m_valueScript->setSession(session());
        }
    } else {
        m_valueScript.reset();
    }
    markLayoutModified();
    scriptChanged();
}

const String& LabelView::script() const {
    m_scriptText = m_valueScript ? m_valueScript->script() : String();
    return m_scriptText;
}

String LabelView::title() const { return const_cast<LabelView*>(this)->AppView::title() + String(L" - Script"); }

jscript::Context* LabelView::scriptContext() const { return m_valueScript ? m_valueScript->context() : nullptr; }

jscript::ScriptValue LabelView::valueForScript() const { return jscript::ScriptValue::of(m_settings.text); }

void LabelView::takeScriptValue(const jscript::ScriptValue& value) {
    switch (value.kind) {
        case jscript::ScriptValue::Text: setLabel(value.text); break;
        case jscript::ScriptValue::Number: setLabel(numberText(value.number)); break;
        case jscript::ScriptValue::Boolean: setLabel(String(value.boolean ? L"true" : L"false")); break;
        case jscript::ScriptValue::Null: setLabel(String(L"null")); break;
        case jscript::ScriptValue::Undefined: setLabel(String(L"undefined")); break;
    }
}

void LabelView::scriptError(const jscript::JSError& error) {
    postValueScriptError(error, static_cast<const IScriptable*>(this));
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::LabelView), "LabelView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::LabelView(parent); }))
