/*
 * Lists parser messages in a grid and opens the place a message points to. The model's traits turn
 * each record into column texts and an icon, and ParserMessagesUI ties the model to a grid.
 * Activating a row in ParserMessagesDialog asks one opener, shared by all such dialogs, to show
 * the file; if that fails, ParserScriptDialog shows it read-only. Script views are kept in a map
 * by path, so a second message for the same file reuses the open view. In ParserMessagesUI,
 * create() must come before setModel(), which otherwise only stores the model.
 */
#include "framework/gui/shell/ParserMessages.h"

#include "framework/core/Files.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/shell/TextHelpers.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <map>

namespace vorn::gui::wx {

namespace {

// A function-local static, so the default opener exists at the first use, whenever that is. The
// opener returns true when it has shown the file.
ParserMessagesDialog::ExternalOpener& externalOpener() {
    static ParserMessagesDialog::ExternalOpener opener = [](const String& file, int line, int column) {
        return openInVSCode(file, line, column);
    };
    return opener;
}

// At most one script view per file; an entry reads null once its dialog is gone.
std::map<String, GuardedPtr<ParserScriptDialog>>& scriptDialogs() {
    static std::map<String, GuardedPtr<ParserScriptDialog>> dialogs;
    return dialogs;
}

// Serves both the file names in messages and the contents of script files.
String messageFileText(const std::string& utf8) { return vorn::detail::utf8ToString(utf8); }

}  // namespace

// ---- model -----------------------------------------------------------------------------------

ParserMessageModelTraits::ParserMessageModelTraits() {
    // Code outside finds columns by tag, not by position, so each column needs its own tag as well
    // as a text function, which getDisplayText calls without testing it.
    auto& description = addColumn(tr("Description"));
    description.tag = descriptionColumn;
    description.showIcon = true;
    description.displayTextFunction = [](const ParserMessage& m) { return ParserMessageModelTraits::description(m); };
    description.roleData[IconRole] = [](const ParserMessage& m) { return Variant(FindPng(String(iconName(m)))); };

    auto& file = addColumn(tr("File"));
    file.tag = fileColumn;
    file.displayTextFunction = [](const ParserMessage& m) { return messageFileText(m.location.name); };

    auto& line = addColumn(tr("Line"));
    line.tag = lineColumn;
    line.displayTextFunction = [](const ParserMessage& m) { return String::Format("%u", m.location.line); };
}

// The pattern goes through the translator, so a language may arrange the two parts differently;
// untranslated, code name X and text Y give "X: Y".
String ParserMessageModelTraits::description(const ParserMessage& message) {
    return tr("%0: %1").arg(parsers::errorCodeName(message.code)).arg(message.text);
}

String ParserMessageModelTraits::getDisplayText(const ParserMessage& message, int column) const {
    // Tested before the cast, since a negative column would turn into a huge index.
    if (column < 0 || column >= static_cast<int>(columns.size())) return String();
    return columns[static_cast<std::size_t>(column)].displayTextFunction(message);
}

void ParserMessageModel::append(ParserMessage message) {
    // insert copies; the record is moved in here so that it is copied once.
    insert(count(), message);
}

// Created on first use and kept by the model. Callers get a plain pointer that is valid only as
// long as the model, so a grid has to let go of it before the model dies.
IGridCellRenderer* ParserMessageModel::renderer() {
    if (!m_renderer) m_renderer = createTraitsRenderer(this);
    return m_renderer.get();
}

// ---- list ------------------------------------------------------------------------------------

ParserMessagesUI::ParserMessagesUI() : m_editor(std::make_unique<GenericModelEditor>()) {}

// The grid belongs to its parent window and can outlive this object, which may hold the last
// reference to the model. Detaching keeps the grid from using a model or renderer that is gone. If
// the grid went first, the guarded pointer is null.
ParserMessagesUI::~ParserMessagesUI() {
    if (AbstractModelGrid* grid = m_grid.get()) grid->detachModel();
}

// The parent window owns the grid; only a guarded pointer is kept here. The caller has to put the
// returned sizer into its layout.
wxSizer* ParserMessagesUI::create(wxWindow* parent) {
    auto* grid = new ModelGrid(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->setStretchColumn(ParserMessageModelTraits::descriptionColumn);
    grid->setSelectionUnit(1);
    m_grid = grid;
    return m_editor->build(parent, grid, GenericModelEditor::ShowHeader);
}

void ParserMessagesUI::setModel(std::shared_ptr<ParserMessageModel> model) {
    AbstractModelGrid* grid = m_grid.get();
    if (grid) grid->detachModel();
    // After the swap the parameter holds the previous model, which therefore lives until this
    // method returns, when the grid no longer refers to it.
    m_model.swap(model);
    // A null model leaves the grid detached and empty of data.
    if (!grid || !m_model) return;
    m_editor->setModel(m_model.get());
    grid->setDefaultRenderer(m_model->renderer(), true);
    const auto& columns = m_model->traits.columns;
    // The axis wants a position while the traits give a tag, so the position is searched for. The
    // width is scaled for the grid's display.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].tag != ParserMessageModelTraits::lineColumn) continue;
        grid->columnAxis()->setSize(static_cast<int>(c), static_cast<float>(scaleInt(grid, 80)));
        break;
    }
    grid->relayout();
}

// ---- messages dialog -------------------------------------------------------------------------

ParserMessagesDialog::ParserMessagesDialog(wxWindow* parent, const wxString& title,
                                           std::shared_ptr<ParserMessageModel> model)
    : Dialog(parent, title.empty() ? wxString(tr("Errors/Warnings")) : title,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    // create() builds the grid that setModel() fills and whose activated signal is connected
    // below, so this order matters.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_ui.create(this), 1, wxEXPAND);
    m_ui.setModel(std::move(model));
    SetSizer(sizer);
    m_ui.editor().grid()->activated.connect([this](ModelIndex index) { activateRow(index.row()); }, this);
    SetSize(scaleSize(this, 680, 320));
    Centre();
    // The settings are registered before they are loaded, and loading follows the default size and
    // centring so that a stored geometry replaces them.
    m_properties.add(geometrySetting(String("ParserMessagesDialog/geometry")));
    m_properties.add(m_ui.editor().stateSetting(String("ParserMessagesDialog/grid")));
    m_properties.loadFromAppSettings();
}

// Saved in the destructor body, while the grid whose state is stored still exists.
ParserMessagesDialog::~ParserMessagesDialog() { m_properties.saveToAppSettings(); }

// Replaces the opener for all messages dialogs, open ones included. An empty function brings back
// the default.
void ParserMessagesDialog::setExternalOpener(ExternalOpener opener) {
    if (opener)
        externalOpener() = std::move(opener);
    else
        externalOpener() = [](const String& file, int line, int column) { return openInVSCode(file, line, column); };
}

void ParserMessagesDialog::activateRow(int row) {
    // The shared pointer and the copied record stay valid even if the list changes while the
    // opener runs.
    const std::shared_ptr<ParserMessageModel> model = m_ui.model();
    if (!model || row < 0 || row >= model->count()) return;
    const ParserMessage message = model->items[static_cast<std::size_t>(row)];
    const String file = messageFileText(message.location.name);
    // A message without a file, or whose file is no longer there, does nothing when activated.
    if (file.empty() || !fileExists(file)) return;
    const int line = static_cast<int>(message.location.line);
    const int column = static_cast<int>(message.location.column);
    try {
        // The opener gets the parser's line and column unchanged. Returning false leads to the
        // same fallback as a std::exception; exceptions of other types are passed on.
        if (externalOpener()(file, line, column)) return;
    } catch (const std::exception&) {
        // An editor that is there but does not start: show the file ourselves.
    }
    ParserScriptDialog* script = ParserScriptDialog::showScript(wxTheApp->GetTopWindow(), file);
    script->gotoLine(line - 1);
    script->gotoColumn(column - 1);
}

// ---- script dialog ---------------------------------------------------------------------------

ParserScriptDialog::ParserScriptDialog(wxWindow* parent, const String& path)
    : Dialog(parent, wxString(path), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_path(path) {
    m_text = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxString("stcwindow"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 1, wxEXPAND | wxALL, defaultSpacing());
    SetSizer(sizer);
    // Definition files are UTF-8; an unreadable file shows empty.
    m_text->SetText(wxString(messageFileText(readFile(path))));
    // Only after SetText, as a read-only text control refuses new text from code too.
    m_text->SetReadOnly(true);
    SetSize(scaleSize(this, 600, 800));
    Centre();
    m_properties.add(geometrySetting(String("ParserScriptDialog/geometry")));
    m_properties.loadFromAppSettings();
    setUpView();
}

ParserScriptDialog::~ParserScriptDialog() { m_properties.saveToAppSettings(); }

void ParserScriptDialog::setUpView() {
    wxStyledTextCtrl& t = *m_text;
    // Copies the default style over all others, so it has to come before the individual fonts and
    // colours, which it would wipe out.
    t.StyleClearAll();
    t.SetLexer(wxSTC_LEX_CPP);
    const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_MODERN));
    for (int style = 0; style <= wxSTC_STYLE_CALLTIP; ++style) t.StyleSetFont(style, font);

    t.StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour("DARK GREY"));
    t.StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour("WHITE"));
    t.StyleSetForeground(wxSTC_STYLE_DEFAULT, wxColour("DARK GREY"));
    t.StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, wxColour("DARK GREY"));
    for (int style : {wxSTC_C_COMMENT, wxSTC_C_COMMENTLINE, wxSTC_C_COMMENTDOC, wxSTC_C_COMMENTLINEDOC})
        t.StyleSetForeground(style, *wxRED);
    t.StyleSetForeground(wxSTC_C_PREPROCESSOR, wxColour("GREY"));
    t.StyleSetForeground(wxSTC_C_OPERATOR, wxColour("GREY"));
    t.StyleSetForeground(wxSTC_C_STRING, wxColour("FOREST GREEN"));
    t.StyleSetForeground(wxSTC_C_STRINGEOL, wxColour("FOREST GREEN"));
    t.StyleSetForeground(wxSTC_C_NUMBER, wxColour("PURPLE"));
    t.StyleSetForeground(wxSTC_C_WORD, *wxBLUE);

    t.SetMarginType(0, wxSTC_MARGIN_NUMBER);
    // Measured in the line-number style, so the font must already be set. The sample leaves room
    // for five digits and a gap.
    t.SetMarginWidth(0, t.TextWidth(wxSTC_STYLE_LINENUMBER, "99999 "));
    t.SetMarginWidth(1, 0);
    t.SetMarginType(2, wxSTC_MARGIN_SYMBOL);
    t.SetMarginMask(2, wxSTC_MASK_FOLDERS);
    t.SetMarginWidth(2, 16);
    t.SetMarginSensitive(2, true);
    t.StyleSetBackground(2, *wxWHITE);

    // Folding needs both sides: these properties make the lexer compute fold levels, and the
    // markers defined below draw them in the margin.
    t.SetProperty("fold", "1");
    t.SetProperty("fold.compact", "1");
    t.SetProperty("fold.preprocessor", "1");
    t.SetFoldFlags(20);

    // A tab character runs to the next multiple of four: from column 6 it reaches column 8.
    t.SetTabWidth(4);
    t.SetUseTabs(false);
    t.SetTabIndents(true);
    t.SetBackSpaceUnIndents(true);
    t.SetIndent(4);
    t.SetMarginLeft(0);
    t.SetMarginRight(0);

    t.MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_DOTDOTDOT, *wxBLACK, *wxBLACK);
    t.MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_ARROWDOWN, *wxBLACK, *wxBLACK);
    t.MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY, *wxBLACK, *wxBLACK);
    t.MarkerDefine(wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_DOTDOTDOT, *wxBLACK, *wxWHITE);
    t.MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_ARROWDOWN, *wxBLACK, *wxWHITE);
    t.MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY, *wxBLACK, *wxBLACK);
    t.MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY, *wxBLACK, *wxBLACK);

    t.SetKeyWords(0, "/begin /include /end");
}

// An entry whose dialog has been destroyed is erased on the way, so null always means that a new
// view is needed.
ParserScriptDialog* ParserScriptDialog::find(const String& path) {
    auto& dialogs = scriptDialogs();
    auto it = dialogs.find(path);
    if (it == dialogs.end()) return nullptr;
    if (ParserScriptDialog* dialog = it->second.get()) return dialog;
    dialogs.erase(it);
    return nullptr;
}

// Paths are compared as written, so two spellings of one file give two views. The parent matters
// only for a new view. An open one is just raised: its text was read when it was created and is
// not read again.
ParserScriptDialog* ParserScriptDialog::showScript(wxWindow* parent, const String& path) {
    ParserScriptDialog* dialog = find(path);
    if (!dialog) {
        dialog = new ParserScriptDialog(parent, path);
        scriptDialogs()[path] = dialog;
        // Closing destroys the dialog, which makes its map entry read null; the next call then
        // builds a fresh view.
        dialog->setDestroyOnClose(true);
    }
    dialog->Show();
    dialog->Raise();
    return dialog;
}

void ParserScriptDialog::gotoLine(int line) { m_text->GotoLine(line); }

void ParserScriptDialog::gotoColumn(int column) {
    const int line = m_text->GetCurrentLine();
    // FindColumn counts columns as displayed, tabs expanded: after one leading tab, column 4 is
    // the first character behind it.
    m_text->GotoPos(m_text->FindColumn(line, column));
}

}  // namespace vorn::gui::wx
