#include "app/gui/workspace/A2LMessagesPanel.h"
#include "app/base/core/ClassRegistries.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridColumnWidths.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/colour.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <exception>
#include <map>

namespace vorn {

namespace gw = gui::wx;

namespace {

A2LMessagesPanel* g_panel = nullptr;
constexpr const char* kGridKey = "A2LMessagesPanel/grid";
constexpr const char* kViewerGeometryKey = "A2LScriptDialog/geometry";

std::map<String, GuardedPtr<A2LScriptDialog>>& viewers() {
    static std::map<String, GuardedPtr<A2LScriptDialog>> map;
    return map;
}

}  // namespace

// ---- message model ----

void A2LMessageModel::setMessages(std::vector<A2L::Message> messages) {
    m_messages = std::move(messages);
    notifyReset();
}

const A2L::Message* A2LMessageModel::messageAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_messages.size()) ? &m_messages[std::size_t(row)] : nullptr;
}

int A2LMessageModel::rowCount(const ModelIndex& parent) const {
    return parent.isInvalid() ? static_cast<int>(m_messages.size()) : 0;
}

ModelIndex A2LMessageModel::index(int row, int column, const ModelIndex& parent) const {
    if (!parent.isInvalid() || row < 0 || row >= rowCount(parent) || column < 0 || column >= 4) return ModelIndex();
    return ModelIndex(row, column);
}

Variant A2LMessageModel::data(const ModelIndex& index, int role) const {
    const A2L::Message* message = messageAt(index.row());
    if (!message || (role != DisplayRole && role != ToolTipRole)) return Variant();
    switch (index.column()) {
        case 0: return Variant(String(wxString::FromUTF8(message->text)));
        case 1: return Variant(fromNativePath(message->file));
        case 2: return Variant(static_cast<int32_t>(message->line));
        case 3: return Variant(static_cast<int32_t>(message->column));
        default: return Variant();
    }
}

Variant A2LMessageModel::headerData(const ModelIndex& index, int role) const {
    if (role != DisplayRole) return Variant();
    static const char* const titles[] = {"Message", "File", "Line", "Column"};
    const int column = index.column();
    return column >= 0 && column < 4 ? Variant(tr(titles[column])) : Variant();
}

// ---- message list ----

A2LMessagesUI::A2LMessagesUI(wxWindow* parent) : m_grid(new gw::ModelGridAuto(parent)) {}

void A2LMessagesUI::setModel(A2LMessageModel* model) {
    m_model = model;
    m_grid->setModel(model);
}

// ---- panel ----

A2LMessagesPanel::A2LMessagesPanel(wxWindow* parent) : AppViewPanel(parent, "A2LMessagesPanel"), m_ui(this) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_ui.grid(), 1, wxEXPAND);
    SetSizer(sizer);
    m_ui.grid()->activated.connect([this](ModelIndex index) { activateRow(index.row()); }, this);
    if (Settings* settings = gw::appSettingsObject()) {
        try {
            gw::GridColumnsSetting(*m_ui.grid(), String(kGridKey))->load(*settings);
        } catch (const std::exception&) {
            // A damaged column layout keeps the grid's own widths.
        }
    }
    if (!g_panel) g_panel = this;
}

A2LMessagesPanel::~A2LMessagesPanel() {
    if (Settings* settings = gw::appSettingsObject()) {
        try {
            gw::GridColumnsSetting(*m_ui.grid(), String(kGridKey))->save(*settings);
        } catch (const std::exception&) {
            // A settings store that refuses the write keeps the old layout.
        }
    }
    m_ui.grid()->setModel(nullptr);
    if (g_panel == this) g_panel = nullptr;
}

A2LMessagesPanel* A2LMessagesPanel::instance() { return g_panel; }

void A2LMessagesPanel::activateRow(int row) {
    A2LMessageModel* model = m_ui.model();
    const A2L::Message* message = model ? model->messageAt(row) : nullptr;
    if (!message) return;
    A2LScriptDialog* viewer = A2LScriptDialog::open(this, fromNativePath(message->file));
    if (!viewer) return;
    viewer->goToLine(message->line - 1);
    viewer->goToColumn(message->column - 1);
}

// ---- code viewer ----

A2LScriptDialog::A2LScriptDialog(wxWindow* parent, const String& path)
    : gw::Dialog(parent, path, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_path(path) {
    m_editor = new gw::CodeEditor(this);
    m_editor->SetName("stcwindow");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 1, wxEXPAND);
    SetSizer(sizer);
    {
        // A file that cannot be read leaves the viewer empty, without a
        // message of the toolkit's.
        wxLogNull quiet;
        m_editor->LoadFile(path);
    }
    SetSize(FromDIP(wxSize(600, 800)));
    setGeometryKey(String(kViewerGeometryKey));
    configureEditor();
}

A2LScriptDialog::~A2LScriptDialog() {
}

A2LScriptDialog* A2LScriptDialog::find(const String& path) {
    auto& map = viewers();
    const auto it = map.find(path);
    return it == map.end() ? nullptr : it->second.get();
}

A2LScriptDialog* A2LScriptDialog::open(wxWindow* parent, const String& path) {
    A2LScriptDialog* viewer = find(path);
    if (!viewer) {
        viewer = new A2LScriptDialog(parent, path);
        viewer->setDestroyOnClose(true);
        viewers()[path] = viewer;
    }
    viewer->Show();
    viewer->Raise();
    return viewer;
}

void A2LScriptDialog::goToLine(int line) { m_editor->GotoLine(line); }

void A2LScriptDialog::goToColumn(int column) {
    m_editor->GotoPos(m_editor->FindColumn(m_editor->GetCurrentLine(), column));
}

void A2LScriptDialog::configureEditor() {
    wxStyledTextCtrl& e = *m_editor;
    e.StyleClearAll();
    e.SetLexer(wxSTC_LEX_CPP);
    const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    for (int style = 0; style <= 38; ++style) {
        e.StyleSetFont(style, font);
        e.StyleSetItalic(style, false);
        e.StyleSetBold(style, false);
        e.StyleSetUnderline(style, false);
    }
    const wxColour darkGrey("DARK GREY"), white("WHITE"), grey("GREY"), green("FOREST GREEN"), purple("PURPLE");
    const wxColour red(255, 0, 0), blue(0, 0, 255);
    e.StyleSetForeground(wxSTC_STYLE_LINENUMBER, darkGrey);
    e.StyleSetBackground(wxSTC_STYLE_LINENUMBER, white);
    e.StyleSetForeground(wxSTC_STYLE_DEFAULT, darkGrey);
    e.StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, darkGrey);
    for (int comment : {wxSTC_C_COMMENT, wxSTC_C_COMMENTLINE, wxSTC_C_COMMENTDOC, wxSTC_C_COMMENTLINEDOC})
        e.StyleSetForeground(comment, red);
    e.StyleSetForeground(wxSTC_C_PREPROCESSOR, grey);
    e.StyleSetForeground(wxSTC_C_OPERATOR, grey);
    e.StyleSetForeground(wxSTC_C_STRING, green);
    e.StyleSetForeground(wxSTC_C_STRINGEOL, green);
    e.StyleSetForeground(wxSTC_C_NUMBER, purple);
    e.StyleSetForeground(wxSTC_C_WORD, blue);
    e.StyleSetBackground(wxSTC_C_COMMENTLINE, white);

    e.SetMarginType(0, wxSTC_MARGIN_NUMBER);
    e.SetMarginWidth(0, e.TextWidth(wxSTC_STYLE_LINENUMBER, "99999 "));
    e.SetMarginWidth(1, 0);
    e.SetMarginType(2, wxSTC_MARGIN_SYMBOL);
    e.SetMarginMask(2, wxSTC_MASK_FOLDERS);
    e.SetMarginWidth(2, 16);
    e.SetMarginSensitive(2, true);

    e.SetProperty("fold", "1");
    e.SetProperty("fold.compact", "1");
    e.SetProperty("fold.preprocessor", "1");
    e.SetFoldFlags(wxSTC_FOLDFLAG_LINEBEFORE_CONTRACTED | wxSTC_FOLDFLAG_LINEAFTER_CONTRACTED);

    e.SetTabWidth(4);
    e.SetIndent(4);
    e.SetUseTabs(false);
    e.SetTabIndents(true);
    e.SetBackSpaceUnIndents(true);

    const wxColour black("BLACK");
    e.MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_DOTDOTDOT, black, black);
    e.MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_ARROWDOWN, black, black);
    e.MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY, black, black);
    e.MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY, black, black);
    e.MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY, black, black);
    e.MarkerDefine(wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_DOTDOTDOT, black, white);
    e.MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_ARROWDOWN, black, white);

    e.SetKeyWords(0, "/begin /include /end");

    e.Bind(wxEVT_STC_MARGINCLICK, [this](wxStyledTextEvent& event) {
        if (event.GetMargin() == 2) m_editor->ToggleFold(m_editor->LineFromPosition(event.GetPosition()));
    });
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::A2LMessagesPanel), "A2LMessagesPanel",
                                   [](wxWindow* parent) -> wxWindow* {
                                       static vorn::A2LMessagesPanel* panel = nullptr;
                                       panel = vorn::A2LMessagesPanel::instance();
                                       return vorn::singleInstanceView(&panel)(parent);
                                   }))
