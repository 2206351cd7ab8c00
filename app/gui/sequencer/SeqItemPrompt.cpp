/*
 * Implements the sequencer step that shows a question to the user and passes or fails by the
 * button chosen. Its properties edit the step's stored texts, buttons and codes; run() copies
 * these, expands macros in the copy, and shows a dialog without blocking. When the dialog closes,
 * onDialogClosed turns its return code into a variable and a verdict. Each button count is kept
 * apart from its vector, which may be longer but must not be shorter. The rest offers button ids
 * for the result codes, as text with labels and through a picker dialog.
 */
#include "app/gui/sequencer/SeqItemPrompt.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "app/gui/instruments/ActionProperties.h"

#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/defs.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <exception>
#include <typeinfo>

namespace vorn {

namespace gw = gui::wx;

namespace {

constexpr int kButtonFlags = 512;

void registerPrompt() {
    // The creator receives a general CreationContext. The dynamic_cast gives null when that is not
    // a sequencer model, and the step is then made with a null model.
    SeqItemFactory::instance().registerClass(typeid(SeqItemPrompt), String("SeqItemPrompt"),
                                             [](CreationContext* context) -> SeqItem* {
                                                 return new SeqItemPrompt(dynamic_cast<SequencerModel*>(context));
                                             });
}

gw::TaskDialogButton makeButton(int id, const String& caption, bool isDefault) {
    gw::TaskDialogButton button;
    button.id = id;
    button.label = caption;
    button.flags = isDefault ? gw::TaskDialogButton::Default : 0;
    button.unused = kButtonFlags;
    return button;
}

// The icon of the two initial buttons, and of the icon slots that setButtonCount adds.
gw::Icon goIcon() { return gw::findThemedPng(String("go.png")); }

// Fills the pattern's placeholder with a button number: "button_caption%0" with 2 gives
// "button_caption2". These results serve as property keys, so changing a pattern changes the key.
String numbered(const char* pattern, unsigned n) { return String(pattern).arg(String(wxString::Format("%u", n))); }

// Expansion never stops the prompt: the text is what expansion gives.
String expanded(SequencerEnv* env, const String& text) {
    // Without an environment there is nothing to look macros up in, so the text is shown as typed.
    if (!env) return text;
    // The flag is required by the call but not read: a text that expands with errors is still
    // shown as it came back. Only an exception replaces it, with an empty string.
    bool ok = false;
    try {
        return env->expandMacros(text, &ok);
    } catch (const std::exception&) {
        return String();
    }
}

}  // namespace

CALVIX_REGISTER(registerPrompt())

String buttonIdLabel(int id) {
    switch (id) {
        case 5108: return tr("Default");
        case 5109: return tr("More");
        case 5110: return tr("Setup");
        case 5111: return tr("Reset");
        case 5113: return tr("Yes to All");
        case 5114: return tr("No to All");
        case 5115: return tr("Abort");
        case 5116: return tr("Retry");
        case 5117: return tr("Ignore");
        default: break;
    }
    // wxGetStockLabel is meant for stock ids only, so other numbers leave here with an empty
    // label. The flags ask for the plain label, without the mnemonic's ampersand.
    if (!wxIsStockID(id)) return String();
    return String(wxGetStockLabel(id, wxSTOCK_NOFLAGS));
}

// Gives "5108 - Default" for a labelled id, and the bare number, such as "-1", for one without a
// label. parseText accepts both forms.
String ButtonIdPolicy::toText(int value) const {
    const String number(wxString::Format("%d", value));
    const String label = buttonIdLabel(value);
    return label.empty() ? number : number + String(" - ") + label;
}

bool ButtonIdPolicy::parseText(const String& text, int& out) const {
    // The label after the number is the text form's, not the value's.
    String number = text.trimmed();
    // The separator includes its spaces, so a minus sign is not taken for it: "5108 - Default" is
    // cut to "5108", while "-1" stays whole.
    const int dash = number.Find(" - ");
    if (dash != wxNOT_FOUND) number = String(number.Left(size_t(dash)));
    bool ok = false;
    const int value = fromWholeString<int>(number, &ok, -1);
    // out is left untouched when the text is no whole number, so the caller keeps its former
    // value.
    if (ok) out = value;
    return ok;
}

wxWindow* ButtonIdPolicy::createEditor(const PropertyEditorRequest& request) const {
    Property* property = request.property;
    if (!property || !request.parent) return nullptr;
    // The field starts with the bare number and not with the labelled text of toText.
    auto* edit = new gw::ButtonEdit(request.parent, String(wxString::Format("%d", int(property->valueVariant().toInt64()))),
                                    "...", request.style);
    gw::TextEdit* field = edit->textField();
    field->setValidator(gw::ValidatorPtr(new gw::IntValidator(10)));
    field->SelectAll();
    edit->button()->SetToolTip(wxString(tr("Choose the result code from the list of button ids.")));
    // The handlers hold the property by guarded pointer, because the editor window can still be
    // alive when the property is gone. A commit then does nothing.
    GuardedPtr<Property> target(property);
    field->committed.connect(
        [target](const String& text) {
            if (Property* p = target.get()) p->setValue(text);
        },
        field);
    // The button's handler goes on to open a modal dialog, during which the field can disappear,
    // so it holds a guarded pointer to it as well.
    GuardedPtr<gw::TextEdit> fieldAlive(field);
    edit->button()->clicked.connect(
        [target, fieldAlive, edit] {
            if (Property* p = target.get()) chooseId(*p, fieldAlive.get(), edit->GetParent());
        },
        edit);
    return edit;
}

void ButtonIdPolicy::chooseId(Property& property, gw::TextEdit* field, wxWindow* parent) {
    // ShowModal runs its own event loop, in which the property or the field may be destroyed. Both
    // are therefore guarded here again and checked after the dialog returns; the references passed
    // in must not be used from then on.
    GuardedPtr<Property> target(&property);
    GuardedPtr<gw::TextEdit> fieldAlive(field);
    ButtonIDDialog dialog(parent);
    dialog.selectId(int(property.valueVariant().toInt64()));
    // Cancel leaves both the property and the field as they were.
    if (dialog.ShowModal() == wxID_CANCEL) return;
    const int id = dialog.selectedId();
    if (Property* p = target.get()) p->setValueVariant(Variant(id));
    // Checked separately, and after the property is set, since setting the value may itself take
    // the editor away.
    if (gw::TextEdit* f = fieldAlive.get()) f->setText(String(wxString::Format("%d", id)));
}

// ---- "Select ID" ----------------------------------------------------------------------------------

const std::vector<int>& ButtonIDDialog::ids() {
    // The order here is the order of the rows. selectId uses a position in this list as a row
    // number.
    static const std::vector<int> list = {
        5100, 5101, 5102, 5103, 5104, 5106, 5107, 5118, 5119, 5014, 5126, 5146, 5141, 5034, 5001, 5142, 5032, 5031,
        5038, 5121, 5030, 5143, 5006, 5050, 5035, 5147, 5144, 5145, 5009, 5122, 5133, 5125, 5150, 5127, 5151, 5128,
        5129, 5131, 5130, 5148, 5152, 5002, 5000, 5033, 5022, 5013, 5010, 5041, 5008, 5123, 5039, 5140, 5003, 5004,
        5037, 5153, 5154, 5155, 5156, 5157, 5124, 5158, 5149, 5139, 5132, 5007, 5134, 5120, 5135, 5136, 5137, 5138,
    };
    return list;
}

ButtonIDDialog::ButtonIDDialog(wxWindow* parent)
    : gw::Dialog(parent, wxString(tr("Select ID")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_list = new gw::StandardItemGrid(this);
    m_list->items().setTitle(tr("ID"));
    m_list->setSelectionUnit(1);
    m_list->setEditTriggers(0);
    // Each id must get its row, in list order and with none skipped, or selectId would select the
    // wrong one.
    for (int id : ids()) {
        const String label = buttonIdLabel(id);
        String text(wxString::Format("%d", id));
        text += String(" - ") + label;
        StandardModelItemPtr item(new StandardModelItem(text, ItemSelectable | ItemEnabled));
        // The id is stored as a value beside the text, so selectedId need not parse the label.
        item->setValue(UserValueRole, Variant(id));
        m_list->append(item);
    }
    auto* ok = new gw::Button(this, wxString(tr("&Ok")), 0, wxID_OK);
    auto* cancel = new gw::Button(this, wxString(tr("&Cancel")), 0, wxID_CANCEL);
    ok->SetToolTip(wxString(tr("Take the selected id.")));
    cancel->SetToolTip(wxString(tr("Close the dialog and keep the id.")));
    ok->SetDefault();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(ok, 0, wxALL, 5);
    row->Add(cancel, 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 5);
    sizer->Add(row, 0, wxEXPAND);
    SetSizer(sizer);
    // One handler for a double click and for activation: either accepts the dialog, but not when
    // it comes without a valid row.
    auto accept = [this](ModelIndex index) {
        if (!index.isInvalid()) endDialog(wxID_OK);
    };
    m_list->doubleClicked.connect(accept, this);
    m_list->activated.connect(accept, this);
    SetSize(FromDIP(wxSize(320, 480)));
    CentreOnParent(wxBOTH);
}

ButtonIDDialog::~ButtonIDDialog() = default;

void ButtonIDDialog::selectId(int id) {
    const std::vector<int>& list = ids();
    const auto found = std::find(list.begin(), list.end(), id);
    // An id that is not offered clears the selection, so no row appears as the present value. 5108
    // is such an id: it has a label but no row.
    if (found == list.end()) {
        m_list->setRootSelection(ModelSelection());
        return;
    }
    // The distance from the start is the row: 5103 stands fourth in the list, so it selects row 3.
    m_list->setRootSelection(ModelSelection(ModelIndex(int(found - list.begin()), 0)));
}

int ButtonIDDialog::selectedId() const {
    const ModelSelection& selection = m_list->rootSelection();
    // -1 stands for no id, the same number that setButtonCount gives to new buttons.
    if (selection.isEmpty()) return -1;
    // The current row is preferred; a selection without a valid current row falls back to its
    // first.
    const ModelIndex current = !selection.current().isInvalid() ? selection.current() : selection.front();
    const StandardModelItemPtr item = m_list->items().itemAt(current.row());
    return item ? int(item->value(UserValueRole).toInt64()) : -1;
}

SeqItemPrompt::SeqItemPrompt(SequencerModel* model) : SeqItem(model) {
    m_params.title = tr("Prompt");
    m_icon = gw::FindPng(String("question.48x48.png"));
    // Starts with Yes as the default and No beside it. The icons are kept in a vector of their
    // own, where the same position belongs to the same button.
    m_commandButtons = {makeButton(kYes, tr("Yes"), true), makeButton(kNo, tr("No"), false)};
    m_buttonIcons = {goIcon(), goIcon()};
    setDefaultDescription(tr("Prompt"));
}

// Closes a prompt that is still open, so that it does not stay on screen and report to a step that
// no longer exists.
SeqItemPrompt::~SeqItemPrompt() { closeDialog(); }

gw::TaskDialogButton* SeqItemPrompt::command(unsigned n) {
    // Numbers start at 1, as in the property keys: with two buttons stored, 2 gives the second,
    // while 0 and 3 give null. The test is against the vector and not m_buttonCount. The pointer
    // is good only until the vector grows, so callers ask again each time and do not keep it.
    return n >= 1 && n <= m_commandButtons.size() ? &m_commandButtons[n - 1] : nullptr;
}

gw::TaskDialogButton* SeqItemPrompt::common(unsigned n) {
    return n >= 1 && n <= m_commonButtons.size() ? &m_commonButtons[n - 1] : nullptr;
}

void SeqItemPrompt::setButtonCount(unsigned count) {
    // A count above the limit is lowered to it without an error.
    count = std::min(count, kMaxButtons);
    // Lowering the count removes no button: the vector keeps the entries, and raising the count
    // again brings back their captions and codes. The vectors only grow, which keeps them at least
    // as long as the count, as run() needs.
    m_buttonCount = count;
    while (m_commandButtons.size() < count) m_commandButtons.push_back(makeButton(-1, String(), false));
    if (m_buttonIcons.size() < count) m_buttonIcons.resize(count, goIcon());
    // The set of properties depends on the count, so the whole set is announced as changed and not
    // just a value.
    notifyPropertiesChanged();
}

void SeqItemPrompt::setCommonButtonCount(unsigned count) {
    count = std::min(count, kMaxButtons);
    // Works like setButtonCount, but without icons, since the common buttons have none here.
    m_commonButtonCount = count;
    while (m_commonButtons.size() < count) m_commonButtons.push_back(makeButton(-1, String(), false));
    notifyPropertiesChanged();
}

void SeqItemPrompt::setCheckMethod(SeqValueCheckMethod method) {
    m_checkMethod = method;
    changed();
}

void SeqItemPrompt::setCheckCode(int code) {
    m_checkCode = code;
    changed();
}

void SeqItemPrompt::setCancelCode(int code) {
    m_cancelCode = code;
    changed();
}

void SeqItemPrompt::setMinimumSize(int width, int height) {
    m_minWidth = width;
    m_minHeight = height;
    changed();
}

void SeqItemPrompt::defineProperties(PropertyModel& model) {
    // The base class adds its own properties first; the prompt's follow in their own category.
    SeqItem::defineProperties(model);
    PropertyCategory* prompt = model.findOrAddCategory(String("prompt"), tr("Prompt"));
    // These helpers capture the model by reference and serve only during this call. The getters
    // and setters handed to them stay in the properties, so those capture this and copies of their
    // numbers.
    auto text = [&](PropertyCategory* category, const String& key, const String& label, const String& help,
                    std::function<String()> get, std::function<void(const String&)> set) {
        model.addProperty(makeSeqTextProperty(key.utf8_str().data(), label, help, PropertyPolicy::SaveAlways,
                                              std::move(get), std::move(set)),
                          category);
    };
    auto code = [&](PropertyCategory* category, const String& key, const String& label, const String& help,
                    std::function<int()> get, std::function<void(const int&)> set) {
        model.addProperty(makeFunctionProperty<int>(key.utf8_str().data(), label, help,
                                                    ButtonIdPolicy(PropertyPolicy::SaveAlways), std::move(get),
                                                    std::move(set)),
                          category);
    };
    // Takes the accessor as a member pointer, so the same code serves command buttons and common
    // buttons. It keeps the button's number and not its address, because a growing vector moves
    // its elements.
    auto flag = [&](PropertyCategory* category, const String& key, const String& help, gw::TaskDialogButton* (SeqItemPrompt::*list)(unsigned),
                    unsigned n) {
        model.addProperty(makeFunctionProperty<bool>(
                              key.utf8_str().data(), tr("Default"), help, YesNoPolicy(PropertyPolicy::SaveAlways),
                              [this, list, n] {
                                  gw::TaskDialogButton* b = (this->*list)(n);
                                  return b && (b->flags & gw::TaskDialogButton::Default) != 0;
                              },
                              [this, list, n](const bool& on) {
                                  if (gw::TaskDialogButton* b = (this->*list)(n)) {
                                      // Replaces the whole flags value. That loses nothing here,
                                      // as makeButton also sets no flag besides Default.
                                      b->flags = on ? gw::TaskDialogButton::Default : 0;
                                      changed();
                                  }
                              }),
                          category);
    };

    text(prompt, String("prompt_title"), tr("Title"), tr("Prompt title."), [this] { return m_params.title; },
         [this](const String& t) {
             m_params.title = t;
             changed();
         });
    auto icon = [&](PropertyCategory* category, const String& key, std::function<gw::Icon()> get,
                    std::function<void(const gw::Icon&)> set) {
        IconPropertyPolicy policy;
        // The icons are left out of the property's saving because archive() writes them itself.
        policy.saveMode = PropertyPolicy::SaveNever;
        model.addProperty(makeIconProperty(key.utf8_str().data(), tr("Icon"), tr("Prompt icon."), std::move(get),
                                           std::move(set), policy),
                          category);
    };
    icon(prompt, String("prompt_icon"), [this] { return m_icon; },
         [this](const gw::Icon& chosen) {
             m_icon = chosen;
             changed();
         });
    text(prompt, String("main_instruction"), tr("Main Instruction"), tr("Main instruction.") + macroHelpText(),
         [this] { return m_params.mainInstruction; },
         [this](const String& t) {
             m_params.mainInstruction = t;
             changed();
         });
    text(prompt, String("content"), tr("Content"), tr("Content text.") + macroHelpText(),
         [this] { return m_params.content; },
         [this](const String& t) {
             m_params.content = t;
             changed();
         });
    model.addProperty(makeFunctionProperty<SeqValueCheckMethod>(
                          "check_method", tr("Check Method"), tr("Method for comparing result code with check result code"),
                          EnumPolicy<SeqValueCheckMethod>(PropertyPolicy::SaveAlways), [this] { return m_checkMethod; },
                          [this](const SeqValueCheckMethod& m) { setCheckMethod(m); }),
                      prompt);
    code(prompt, String("check_code"), tr("Check Result Code"), tr("Code for comparing with button result code"),
         [this] { return m_checkCode; }, [this](const int& c) { setCheckCode(c); });
    code(prompt, String("cancel_code"), tr("Cancel Result Code"),
         tr("Result code when prompt is closed via the close button."), [this] { return m_cancelCode; },
         [this](const int& c) { setCancelCode(c); });
    // Width and height share one setter, so each property passes the other's present value along
    // and leaves it unchanged.
    model.addProperty(makeFunctionProperty<int>("min_width", tr("Min Width"), tr("Minimum width of the dialog box."),
                                                SignedIntPolicy(PropertyPolicy::SaveAlways), [this] { return m_minWidth; },
                                                [this](const int& w) { setMinimumSize(w, m_minHeight); }),
                      prompt);
    model.addProperty(makeFunctionProperty<int>("min_height", tr("Min Height"), tr("Minimum height of the dialog box."),
                                                SignedIntPolicy(PropertyPolicy::SaveAlways), [this] { return m_minHeight; },
                                                [this](const int& h) { setMinimumSize(m_minWidth, h); }),
                      prompt);
    // Marked as not saved because archive() stores the count itself. It has to be applied at a set
    // point while loading, before the base class's part.
    model.addProperty(makeFunctionProperty<unsigned int>(
                          "button_count", tr("Button Count"), tr("Number of buttons on the prompt"),
                          UnsignedIntPolicy(PropertyPolicy::SaveNever), [this] { return m_buttonCount; },
                          [this](const unsigned int& n) { setButtonCount(n); }),
                      prompt);
    model.addProperty(makeFunctionProperty<unsigned int>(
                          "common_button_count", tr("Common Button Count"), tr("Number of common buttons on the prompt"),
                          UnsignedIntPolicy(PropertyPolicy::SaveNever), [this] { return m_commonButtonCount; },
                          [this](const unsigned int& n) { setCommonButtonCount(n); }),
                      prompt);

    // Goes by the count and not by the vector, so buttons kept from a larger count get no
    // properties.
    for (unsigned n = 1; n <= m_buttonCount; ++n) {
        PropertyCategory* category =
            model.findOrAddCategory(numbered("button%0", n), numbered("Button %0", n));
        // The getter and setter can be called after the buttons have changed, so each looks its
        // button up again and handles null.
        text(category, numbered("button_caption%0", n), tr("Caption"), tr("Button caption text") + macroHelpText(),
             [this, n] { return command(n) ? command(n)->label : String(); },
             [this, n](const String& t) {
                 if (!command(n)) return;
                 command(n)->label = t;
                 changed();
             });
        text(category, numbered("button_subtext%0", n), tr("Sub Text"), tr("Button sub-text") + macroHelpText(),
             [this, n] { return command(n) ? command(n)->note : String(); },
             [this, n](const String& t) {
                 if (!command(n)) return;
                 command(n)->note = t;
                 changed();
             });
        icon(category, numbered("button_icon%0", n),
             [this, n] { return n <= m_buttonIcons.size() ? m_buttonIcons[n - 1] : gw::Icon(); },
             [this, n](const gw::Icon& chosen) {
                 if (n > m_buttonIcons.size()) return;
                 m_buttonIcons[n - 1] = chosen;
                 changed();
             });
        code(category, numbered("button_result%0", n), tr("Result Code"), tr("Button result code"),
             [this, n] { return command(n) ? command(n)->id : -1; },
             [this, n](const int& id) {
                 if (!command(n)) return;
                 command(n)->id = id;
                 changed();
             });
        flag(category, numbered("button_default%0", n), tr("Sets the button as the default button"),
             &SeqItemPrompt::command, n);
    }
    // Common buttons offer no sub-text and no icon. Their caption's help leaves out the macro
    // hint, because run() does not expand those captions.
    for (unsigned n = 1; n <= m_commonButtonCount; ++n) {
        PropertyCategory* category =
            model.findOrAddCategory(numbered("common_button%0", n), numbered("Common Button %0", n));
        text(category, numbered("common_button_caption%0", n), tr("Caption"), tr("Button caption text"),
             [this, n] { return common(n) ? common(n)->label : String(); },
             [this, n](const String& t) {
                 if (!common(n)) return;
                 common(n)->label = t;
                 changed();
             });
        code(category, numbered("common_button_result%0", n), tr("Result Code"), tr("Button result code"),
             [this, n] { return common(n) ? common(n)->id : -1; },
             [this, n](const int& id) {
                 if (!common(n)) return;
                 common(n)->id = id;
                 changed();
             });
        flag(category, numbered("common_button_default%0", n), tr("Sets the button as the default button"),
             &SeqItemPrompt::common, n);
    }
}

void SeqItemPrompt::archive(Archive& archive) {
    // Local copies serve both directions: saving writes them, and loading overwrites them only if
    // the element is present. A file without a count thus keeps the step's present one.
    unsigned buttons = m_buttonCount;
    unsigned commons = m_commonButtonCount;
    {
        ArchiveElement element(archive, L"button_count");
        if (element) Archive::transferValue(archive, buttons);
    }
    {
        ArchiveElement element(archive, L"common_button_count");
        if (element) Archive::transferValue(archive, commons);
    }
    {
        ArchiveElement element(archive, L"button_icons");
        if (element && archive.isLoading()) {
            // Loaded into a separate list that then replaces the old one whole, so icons from
            // before do not remain behind a shorter list. An absent element leaves the present
            // icons alone.
            std::vector<gw::Icon> icons;
            ArchiveElementIterator items(archive, String("item"));
            while (items.next()) {
                gw::Icon icon;
                icon.serialize(archive);
                icons.push_back(icon);
            }
            m_buttonIcons = std::move(icons);
        } else if (element && !m_buttonIcons.empty()) {
            // The length is that of the icon vector, which can exceed the button count when the
            // count was lowered earlier.
            int length = int(m_buttonIcons.size());
            {
                // The inner block ends the length element before the first item starts, which
                // keeps the two side by side.
                ArchiveElement count(archive, L"length");
                Archive::transferValue(archive, length);
            }
            ArchiveElementIterator items(archive, String("item"));
            for (gw::Icon& icon : m_buttonIcons) {
                items.next();
                icon.serialize(archive);
            }
        }
    }
    Archive::serializeChildObject(archive, L"prompt_icon", m_icon);
    if (archive.isLoading()) {
        // Applied after the icons are read, so that setButtonCount can fill gaps: a count of 3
        // with one loaded icon gives buttons 2 and 3 the standard icon.
        setButtonCount(buttons);
        setCommonButtonCount(commons);
    }
    // Comes last, so that on loading the button vectors already hold an entry for each counted
    // button when the base class does its part.
    SeqItem::archive(archive);
}

void SeqItemPrompt::closeDialog() {
    // Disconnected before the dialog is destroyed, so that closing it from here cannot reach
    // onDialogClosed and pass or fail the step.
    m_closed.disconnect();
    if (gw::TaskDialog* open = m_dialog.get()) open->Destroy();
    m_dialog = nullptr;
}

void SeqItemPrompt::run() {
    // A step that is run again while its prompt is open drops the old dialog, so at most one is
    // open for it.
    closeDialog();
    SequencerEnv* env = this->env();
    // Works on a copy, so the stored texts keep their macros and the next run expands them with
    // the values of that time.
    gw::TaskDialogParams params = m_params;
    // Takes only the counted buttons. The vector must hold at least that many, which
    // setButtonCount takes care of.
    params.commandButtons.assign(m_commandButtons.begin(), m_commandButtons.begin() + m_buttonCount);
    // Bounded by both lengths: a button without an entry in the icon vector keeps the icon it was
    // copied with.
    for (unsigned i = 0; i < m_buttonCount && i < m_buttonIcons.size(); ++i)
        params.commandButtons[i].icon = m_buttonIcons[i];
    params.footerButtons.assign(m_commonButtons.begin(), m_commonButtons.begin() + m_commonButtonCount);
    params.icon = m_icon;
    // The title and the button row's captions are shown as typed.
    params.mainInstruction = expanded(env, params.mainInstruction);
    params.content = expanded(env, params.content);
    for (gw::TaskDialogButton& button : params.commandButtons) {
        button.label = expanded(env, button.label);
        button.note = expanded(env, button.note);
    }
    // A dialog without a view to sit on opens over the program's window.
    auto* parent = env ? dynamic_cast<wxWindow*>(env->ownerView()) : nullptr;
    // Without an application object the dialog opens with no parent at all.
    if (!parent) parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* dialog = new gw::TaskDialog(parent, params);
    m_dialog = dialog;
    // The dialog frees itself after closing, which is why the step holds no owning pointer to it.
    dialog->setDestroyOnClose(true);
    const wxSize minimum = dialog->GetMinSize();
    // The configured size can only enlarge the dialog: where it needs 300 and the property says
    // 200, it stays at 300; with 400 it grows to 400.
    const wxSize size(std::max(minimum.x, m_minWidth), std::max(minimum.y, m_minHeight));
    dialog->SetMinSize(size);
    dialog->SetSize(size);
    // Connected before the dialog is shown, so that no close can be missed.
    m_closed = dialog->closed.connect([this] { onDialogClosed(); }, this);
    // Centred after the final size is set, since the position depends on it.
    dialog->CentreOnParent();
    // Show does not wait. run() returns with the step still undecided, and the verdict comes later
    // from onDialogClosed or cancel().
    dialog->Show();
}

void SeqItemPrompt::onDialogClosed() {
    gw::TaskDialog* dialog = m_dialog.get();
    // Without a dialog on record the prompt has already been dealt with, so a late signal gives no
    // second verdict.
    if (!dialog) return;
    m_closed.disconnect();
    // Read before the pointer is dropped, as the dialog is not used after that.
    int code = dialog->GetReturnCode();
    // The dialog destroys itself once it has closed.
    m_dialog = nullptr;
    // The replacement comes before both uses below. With a cancel code of 7, a prompt that reports
    // kCancel stores 7 in the variable and has 7 compared with the check code.
    if (code == kCancel) code = m_cancelCode;
    // The variable is set before pass() or fail(), so whatever follows the verdict can already
    // read the answer. It is stored on failure too, and an empty name stores nothing.
    if (!resultVariable().empty())
        if (SequencerEnv* env = this->env()) env->setVariable(resultVariable(), Variant(int32_t(code)));
    // The check method decides how the two codes are compared, so a given button does not pass or
    // fail by itself.
    if (checkResultCode(m_checkMethod, code, m_checkCode))
        pass();
    else
        fail(tr("Failure identified by user."));
}

void SeqItemPrompt::cancel() {
    // The dialog goes first, with its signal disconnected, so neither pass() nor fail() can run
    // and the state set next is the one that stays.
    closeDialog();
    setState(SeqItemState::Canceled);
}

}  // namespace vorn
