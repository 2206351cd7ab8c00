#include "app/gui/scripting/FormulaEditor.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/workspace/TabsView.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/extension/DefinitionFormula.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/IconText.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/services/parsers/ListReporter.h"
#include "framework/services/parsers/ParserText.h"
#include "logdata/maths/gui/MathScriptPanel.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstring>
#include <exception>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

struct FunctionRow {
    const char* name;
    const char* signature;
    int32_t arguments;
    const char* help;
};

const FunctionRow kFunctions[] = {
    {"abs", "abs(x)", 1, "Returns the absolute value of 'x', |x|."},
    {"sin", "sin(x)", 1, "Returns the sine of the angle 'x' radians."},
    {"cos", "cos(x)", 1, "Returns the cosine of the angle 'x' radians."},
    {"tan", "tan(x)", 1, "Returns the tangent of the angle 'x' radians."},
    {"asin", "asin(x)", 1, "Returns the arc sine of 'x', expressed in radians."},
    {"acos", "acos(x)", 1, "Returns the arc cosine of 'x', expressed in radians."},
    {"atan", "atan(x)", 1, "Returns the arc tangent of 'x', expressed in radians."},
    {"atan2", "atan2(y, x)", 2, "Returns the arc tangent of 'y'/'x', expressed in radians."},
    {"sinh", "sinh(x)", 1, "Returns the hyperbolic sine of 'x'."},
    {"cosh", "cosh(x)", 1, "Returns the hyperbolic cosine of 'x'."},
    {"tanh", "tanh(x)", 1, "Returns the hyperbolic tangent of 'x'."},
    {"asinh", "asinh(x)", 1, "Returns the inverse hyperbolic sine of 'x'."},
    {"acosh", "acosh(x)", 1, "Returns the inverse hyperbolic cosine of 'x'."},
    {"atanh", "atanh(x)", 1, "Returns the inverse hyperbolic tangent of 'x'."},
    {"pow", "pow(x, y)", 2, "Returns the value of 'x' raised to the power 'y'.\nEquivalent to 'x ** y'."},
    {"exp", "exp(x)", 1, "Returns the value of the natural number, 'e' raised to the power 'x'."},
    {"log", "log(x)", 1, "Returns the natural (base e) logarithm of 'x'."},
    {"log10", "log10(x)", 1, "Returns the common (base 10) logarithm of 'x'."},
    {"log2", "log2(x)", 1,
     "Returns the binary (base 2) logarithm of the raw value of 'x'.  Gives the bit position of the most "
     "significant bit that is set."},
    {"sqrt", "sqrt(x)", 1, "Returns the square root of 'x'."},
    {"phy", "phy(x)", 1, "Physical (real) number from an object."},
    {"hex", "hex(x)", 1, "Gets the raw representation of an object."},
    {"max", "max(x)", 1, "Returns the maximum of the values of the given object."},
    {"min", "min(x)", 1, "Returns the minimum of the values of the given object."},
    {"arg", "arg(n)", 1, "Returns the value of the numbered argument to the formula."},
    {"interp", "interp(x, a [,b [,c [,d [,e]]]] )", -3,
     "Returns the interpolated value of the multidimensional object 'x'."},
    {"sysc", "sysc(<name>)", 1,
     "In-lines a SYSTEM_CONSTANT identified by <name>.  The value of a system constant must contain a numerical "
     "value or a string that represents a further formula."},
    {"option", "option('<name>')", 1,
     "Returns the option object called <name>.  The name must be surrounded with single quotation marks."},
    {"table", "table('<name>')", 1,
     "Returns the table object called <name>.  The name must be surrounded with single quotation marks."},
    {"map", "map('<name>')", 1,
     "Returns the map object called <name>.  The name must be surrounded with single quotation marks."},
    {"channel", "channel('<name>')", 1,
     "Returns the channel object called <name>.  The name must be surrounded with single quotation marks."},
};

struct OperatorRow {
    const char* name;
    const wchar_t* symbol;
};

const OperatorRow kOperators[] = {
    {"Plus", L"+"},
    {"Minus", L"-"},
    {"Divide", L"/"},
    {"Multiply", L"*"},
    {"Modulo", L"%"},
    {"Less Than", L"<"},
    {"Less Than Or Equal", L"<="},
    {"Greater Than", L">"},
    {"Greater Than Or Equal", L">="},
    {"Equal", L"=="},
    {"Not Equal", L"!="},
    {"Bit Shift Left", L"<<"},
    {"Bit Shift Right", L">>"},
    {"Bitwise NOT", L"~"},
    {"Bitwise AND", L"&"},
    {"Bitwise OR", L"|"},
    {"Bitwise XOR", L"^"},
    {"Logical AND", L"&&"},
    {"Logical OR", L"||"},
    {"Logical NOT", L"!"},
};

gw::Icon textIcon(const String& text) {
    return gw::Icon(std::make_shared<gw::IconSourceText>(wxSize(16, 16), 0, text));
}

// The calibration a formula compiles against: the session's stored one.
vorncom::ICalibration* calibrationOf(Session* session) {
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    return ecu ? ecu->calibration().get() : nullptr;
}

}  // namespace

yev::ConstMathFunctionModelPtr formulaFunctionModel() {
    static const yev::ConstMathFunctionModelPtr model = [] {
        yev::ConstMathFunctionModelPtr built(new yev::ConstMathFunctionModel());
        for (const FunctionRow& row : kFunctions)
            built->addFunction(yev::MathFunctionPtr(
                new yev::MathFunction(String(row.name), String(row.signature), row.arguments, vorn::tr(row.help))));
        return built;
    }();
    return model;
}

String formulaObjectReference(const vorncom::MetaObject* object) {
    const char* kind = nullptr;
    if (dynamic_cast<const vorncom::Option*>(object))
        kind = "option";
    else if (dynamic_cast<const vorncom::Table*>(object))
        kind = "table";
    else if (dynamic_cast<const vorncom::Map*>(object))
        kind = "map";
    else if (dynamic_cast<const vorncom::Parameter*>(object))
        kind = "channel";
    if (!kind) return String();
    return String(kind) + String(L"('") + object->name() + String(L"') ");
}

// ---- the editor --------------------------------------------------------------------------------

FormulaEditor::FormulaEditor(wxWindow* parent)
    : gw::Panel(parent, wxString("FormulaEditor"), 0), m_timer(this, kValidationTimerId) {
    m_toolBar = new gw::AuiToolBar(this, wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_NO_AUTORESIZE);
    m_toolBar->SetName(wxT("toolBar"));
    m_toolBar->SetArtProvider(new gw::AuiToolbarArt);
    m_toolBar->SetMinSize(wxSize(-1, gw::scaleSize(this, 0, 24).GetHeight()));
    gw::ActionHandler::instance().registerAuiToolBar(m_toolBar, this);
    addChannelsAction();
    addFunctionsAction();
    addConstantsAction();
    for (const OperatorRow& row : kOperators) addOperatorAction(String(row.symbol), row.name);
    m_toolBar->Realize();

    m_code = new yev::MathScriptPanel(this);
    m_code->SetName(wxT("code"));
    m_status = new gw::StandardItemGrid(this);
    m_status->SetName(wxT("scriptStatus"));
    m_layout = new gw::SplitterLayout(this);
    m_layout->split(m_code, m_status, wxVERTICAL);
    m_layout->setSashPosition(-1, 8 * GetCharHeight());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolBar, 0, wxEXPAND);
    sizer->Add(m_layout, 1, wxEXPAND);
    SetSizer(sizer);

    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("FormulaEditor/code"), m_code);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("FormulaEditor/scriptStatus"), m_status);

    // A burst of typing is checked once, 500 ms after its first key.
    m_connections.emplace_back(m_code->textChangedSignal().connect([this] { onTextChanged(); }));
    m_connections.emplace_back(m_code->focusLostSignal().connect([this] { runValidation(); }));
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { runValidation(); }, kValidationTimerId);

    m_code->Enable(false);
    m_toolBar->Enable(false);
}

FormulaEditor::~FormulaEditor() {
    m_timer.Stop();
    m_connections.clear();
    if (m_code) m_code->setMathInfoProvider(nullptr);
    gw::ActionHandler::instance().unregisterAuiToolBar(m_toolBar);
    for (const auto& action : m_actions) gw::ActionHandler::instance().unregisterAction(action.get());
    m_actions.clear();
    m_info = yev::MathInfoPtr();
}

gw::Action& FormulaEditor::newAction(const String& label, const String& help, const gw::Icon& icon) {
    m_actions.push_back(std::make_unique<gw::Action>());
    gw::Action& action = *m_actions.back();
    action.set(this, label, help, icon);
    action.setTip(help);
    return action;
}

void FormulaEditor::addChannelsAction() {
    gw::Action& action = newAction(vorn::tr("Object"), vorn::tr("Insert Object"), gw::findThemedPng("channels.png"));
    action.triggered.connect([this](bool, gw::ActionEventArgs&) { showObjectPicker(); }, this);
    action.addTo(*m_toolBar);
}

void FormulaEditor::addFunctionsAction() {
    gw::Action& action = newAction(vorn::tr("Function"), vorn::tr("Insert Function"), textIcon(String(L"f(x)")));
    action.triggered.connect(
        [this](bool, gw::ActionEventArgs& args) {
            popUpMenu(functionMenuLabels(), args.toolbarEvent, [this](int row) {
                if (m_info && m_info->functions && row < m_info->functions->count())
                    insertFunction(*m_info->functions->at(row));
            });
        },
        this);
    action.addTo(*m_toolBar);
}

void FormulaEditor::addConstantsAction() {
    gw::Action& action = newAction(vorn::tr("Constant"), vorn::tr("Insert Constant"), textIcon(String(L"\u03C0")));
    action.triggered.connect(
        [this](bool, gw::ActionEventArgs& args) {
            popUpMenu(constantMenuLabels(), args.toolbarEvent, [this](int row) {
                if (m_info && row < int(m_info->constants.size())) insertConstant(m_info->constants[size_t(row)].name);
            });
        },
        this);
    action.addTo(*m_toolBar);
}

void FormulaEditor::addOperatorAction(const String& symbol, const char* name) {
    const String label = vorn::tr(name);
    gw::Action& action = newAction(label, vorn::tr("Insert Operator: %0").arg(label), textIcon(symbol));
    action.triggered.connect([this, symbol](bool, gw::ActionEventArgs&) { insertOperator(symbol); }, this);
    action.addTo(*m_toolBar);
}

std::vector<String> FormulaEditor::functionMenuLabels() const {
    std::vector<String> labels;
    if (m_info && m_info->functions)
        for (int row = 0; row < m_info->functions->count(); ++row) labels.push_back(m_info->functions->at(row)->signature);
    return labels;
}

std::vector<String> FormulaEditor::constantMenuLabels() const {
    std::vector<String> labels;
    if (m_info)
        for (const yev::MathConstant& constant : m_info->constants) labels.push_back(constant.name);
    return labels;
}

void FormulaEditor::popUpMenu(const std::vector<String>& labels, wxAuiToolBarEvent* event,
                              const std::function<void(int)>& chosen) {
    if (labels.empty()) return;
    wxMenu menu;
    for (size_t i = 0; i < labels.size(); ++i) menu.Append(wxID_HIGHEST + 1 + int(i), labels[i]);
    wxPoint at = wxDefaultPosition;
    if (event) {
        const wxRect rect = m_toolBar->GetToolRect(event->GetToolId());
        at = ScreenToClient(m_toolBar->ClientToScreen(rect.GetBottomLeft()));
    }
    const int id = GetPopupMenuSelectionFromUser(menu, at);
    if (id > wxID_HIGHEST && id <= wxID_HIGHEST + int(labels.size())) chosen(id - wxID_HIGHEST - 1);
}

void FormulaEditor::insertFunction(const yev::MathFunction& function) {
    String text = function.name + String(L"(");
    const int caret = m_code->caretPosition() + int(wxString(text).utf8_str().length());
    for (int i = 1; i < function.argumentCount; ++i) text += String(L", ");
    text += String(L") ");
    m_code->insertText(text);
    m_code->setCaretPosition(caret);
}

void FormulaEditor::insertConstant(const String& name) {
    m_code->insertText(String(L"sysc(") + name + String(L")"));
}

void FormulaEditor::insertObject(const vorncom::MetaObject* object) {
    const String reference = formulaObjectReference(object);
    if (!reference.isEmpty()) m_code->insertText(reference);
}

void FormulaEditor::insertOperator(const String& symbol) { m_code->insertText(symbol + String(L" ")); }

void FormulaEditor::showObjectPicker() {
    Session* session = m_session.get();
    ModelManager* manager = session ? session->modelManager() : nullptr;
    if (!manager) return;
    VynObjectSelectDialog dialog(this, vorn::tr("Select Object"), session);
    dialog.setModels({vorn::GuardedPtr<AbstractMetaObjectListModel>(manager->vynObjectModelFor<vorncom::Parameter>()),
                      vorn::GuardedPtr<AbstractMetaObjectListModel>(manager->vynObjectModelFor<vorncom::Option>()),
                      vorn::GuardedPtr<AbstractMetaObjectListModel>(manager->vynObjectModelFor<vorncom::Table>()),
                      vorn::GuardedPtr<AbstractMetaObjectListModel>(manager->vynObjectModelFor<vorncom::Map>())});
    if (dialog.ShowModal() != wxID_OK) return;
    if (vorncom::MetaObject* object = dialog.selectedObject()) insertObject(object);
}

void FormulaEditor::setSession(Session* session) {
    m_session = session;
    rebuildMathInfo();
}

void FormulaEditor::setText(const String& text) {
    m_code->setText(text);
    rebuildMathInfo();
    if (m_validating) return;
    m_code->Enable(true);
    m_toolBar->Enable(true);
    runValidation();
}

String FormulaEditor::text() const { return m_code->text(); }

void FormulaEditor::rebuildMathInfo() {
    m_code->setMathInfoProvider(nullptr);
    Session* session = m_session.get();
    if (!session) {
        m_info = yev::MathInfoPtr();
        return;
    }
    yev::MathInfoPtr info(new yev::MathInfo());
    info->functions = formulaFunctionModel();
    if (vorncom::Vyn* definition = calibrationOf(session) ? session->vyn() : nullptr) {
        for (const vorncom::Vyn::Constant& constant : definition->systemConstants()) {
            if (constant.empty()) continue;
            yev::MathConstant entry;
            entry.name = constant[0];
            // The catalogue keeps numbers; a constant that is a further
            // formula is listed by name only.
            const vorncom::Var value = constant.size() > 1 ? vorncom::Var::parse(constant[1]) : vorncom::Var();
            const double number = value.isDefined() ? value.toDouble() : 0.0;
            std::memcpy(&entry.bits, &number, sizeof number);
            info->constants.push_back(entry);
        }
    }
    m_info = info;
    m_code->setMathInfoProvider(this);
    m_infoChanged();
}

void FormulaEditor::onTextChanged() {
    if (!m_timer.IsRunning()) m_timer.StartOnce(kValidationDelayMs);
}

void FormulaEditor::runValidation() {
    m_timer.Stop();
    m_validating = true;
    validate();
    m_validating = false;
}

void FormulaEditor::appendStatus(const String& text, const char* icon) {
    vorn::StandardModelItemPtr item(new vorn::StandardModelItem(text, vorn::ItemSelectable | vorn::ItemEnabled));
    item->setIcon(gw::findThemedPng(icon));
    m_status->append(item);
}

bool FormulaEditor::validate() {
    Session* session = m_session.get();
    vorncom::ICalibration* calibration = calibrationOf(session);
    if (!calibration) return false;
    ++m_validations;
    m_hasErrors = false;
    const String text = m_code->text();
    m_code->clearErrors();
    m_code->clearNotes();
    m_status->items().clear();
    try {
        if (!text.isEmpty()) {
            vorncom::DefinitionFormula formula;
            vorn::parsers::ListReporter reporter;
            vorncom::FormulaReferenceListing references;
            const std::string utf8 = vorn::toUtf8(text);
            formula.compile(utf8, calibration, &reporter, &references);
            for (const vorn::parsers::ErrorRecord& record : reporter.records()) {
                const String message = vorn::parsers::utf8ToString(record.message);
                const bool error = record.code != vorn::parsers::kNoError && !vorn::parsers::isWarningCode(record.code);
                if (error) {
                    m_hasErrors = true;
                    m_code->addError(int32_t(record.location.offset), int32_t(record.location.length), message);
                }
                appendStatus(message, error ? "cross.png" : "info.png");
            }
            for (const vorncom::FormulaReference& reference : references) {
                const String name = vorn::parsers::utf8ToString(reference.text);
                String tip;
                if (reference.kind == 1) {
                    tip = vorn::tr("System Constant:") + String(L"\n\n") + name;
                } else if (m_info && m_info->functions) {
                    for (int row = 0; row < m_info->functions->count(); ++row) {
                        const yev::MathFunctionPtr& function = m_info->functions->at(row);
                        if (function->name != name) continue;
                        if (!tip.isEmpty()) tip += String(L"\n");
                        tip += function->signature + String(L"\n");
                        if (!function->help.isEmpty()) tip += String(L"\n") + function->help + String(L"\n");
                    }
                }
                if (!tip.isEmpty())
                    m_code->addNote(int32_t(reference.location.offset), int32_t(reference.location.length), tip);
            }
        }
        if (!m_hasErrors) appendStatus(vorn::tr("No Errors"), "tick.png");
    } catch (const vorn::Exception& e) {
        m_hasErrors = true;
        appendStatus(vorn::tr("Exception: ") + e.message(), "cross.png");
    } catch (const std::exception& e) {
        m_hasErrors = true;
        appendStatus(vorn::tr("Exception: ") + vorn::exceptionText(e), "cross.png");
    }
    return !m_hasErrors;
}

void FormulaEditor::apply() {
    if (m_validating) return;
    applied(m_code->text());
}

// ---- the dialog --------------------------------------------------------------------------------

FormulaEditorDialog::FormulaEditorDialog(wxWindow* parent, const String& title)
    : gw::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName(wxT("FormulaEditorDialog"));
    m_editor = new FormulaEditor(this);
    m_ok = new wxButton(this, wxID_OK);
    m_ok->SetName(wxT("okButton"));
    m_ok->SetToolTip(vorn::tr("Apply the formula and close"));
    m_cancel = new wxButton(this, wxID_CANCEL);
    m_cancel->SetName(wxT("cancelButton"));
    m_cancel->SetToolTip(vorn::tr("Close without applying"));
    m_apply = new wxButton(this, kApplyId, vorn::tr("&Apply"));
    m_apply->SetName(wxT("applyButton"));
    m_apply->SetToolTip(vorn::tr("Apply the formula without closing this window"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALL, 5);
    buttons->Add(m_cancel, 0, wxALL, 5);
    buttons->Add(m_apply, 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_editor, 1, wxEXPAND | wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);

    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_editor->apply(); });
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_editor->apply();
        endDialog(wxID_OK);
    });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endDialog(wxID_CANCEL); });

    // 30 by 20 character heights, or more where the tool bar and buttons
    // need it.
    const int character = GetCharHeight();
    const wxSize best = GetBestSize();
    SetSize(wxSize(std::max(30 * character, best.GetWidth()), std::max(20 * character, best.GetHeight())));
    CentreOnParent();
}

FormulaEditorDialog::~FormulaEditorDialog() = default;

bool editFormulaInDialog(wxWindow* parent, const String& title, Session* session, String& text) {
    FormulaEditorDialog dialog(parent, title);
    dialog.setSession(session);
    dialog.editor()->setText(text);
    bool applied = false;
    String accepted;
    dialog.editor()->applied.connect([&](const String& value) {
        applied = true;
        accepted = value;
    });
    dialog.ShowModal();
    if (applied) text = accepted;
    return applied;
}

namespace {

// The tab pages' "Enable If..." opens this editor.
void installFormulaEditorHook() {
    vorn::TabsViewHooks hooks = vorn::tabsViewHooks();
    hooks.editFormula = [](wxWindow* parent, const String& title, Session* session, String& text) {
        return editFormulaInDialog(parent, title, session, text);
    };
    vorn::setTabsViewHooks(std::move(hooks));
}

}  // namespace

CALVIX_REGISTER(installFormulaEditorHook())
