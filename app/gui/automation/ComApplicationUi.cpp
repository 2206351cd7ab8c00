// The application object's members that drive the user interface: the
// target window of an options object, commands of the action table,
// simulated mouse and keyboard input, focus, tabs, closing windows, window
// properties (those it writes are WindowProperties.cpp's), the window list
// and screenshots. The work of a
// command, click or key press either runs inside the call or, with
// "deferred", is posted to the GUI thread's delegate queue and runs there
// as the user's, with its own options for its own questions; a window
// destroyed meanwhile is left alone.
#include "app/base/core/AutomationBoxes.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/WindowProperties.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/UiDescription.h"
#include "framework/core/Files.h"
#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Property.h"
#include "framework/core/Translator.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::automation {

using namespace com;

namespace {

// Null stands both for no host and for a host without its main frame, so one test in each member
// covers the two; the members answer E_POINTER to it.
AutomationHost* uiHost() {
    AutomationHost* host = automationHost();
    return host && host->hasMainFrame() ? host : nullptr;
}

// The window the options name: "lastCreatedView", then "id" (decimal),
// "label" and "name"; else the fallback.
wxWindow* targetWindow(const AutomationValue& options, AutomationHost& host, wxWindow* fallback) {
    // This option outranks the others: when it is set, an id, label or name given beside it is not
    // read.
    if (optionBool(false, String("lastCreatedView"), options)) {
        wxWindow* view = host.lastCreatedViewWindow();
        return view ? view : fallback;
    }
    const String id = optionText(options, String("id"));
    if (!id.empty()) {
        bool ok = false;
        const int number = fromWholeString<int>(id, &ok, 10);
        // An id that does not parse gives null and not the fallback, so a mistyped id never lands
        // on the main window. A label or name that matches no window gives null in the same way;
        // the fallback is for options that name nothing.
        return ok ? wxWindow::FindWindowById(number) : nullptr;
    }
    const String label = optionText(options, String("label"));
    if (!label.empty()) return wxWindow::FindWindowByLabel(label);
    const String name = optionText(options, String("name"));
    if (!name.empty()) return wxWindow::FindWindowByName(name);
    return fallback;
}

void yieldToEvents() {
    // The argument makes a nested call return quietly when a yield is already running, which can
    // happen when an event handler leads back here.
    if (wxTheApp) wxTheApp->Yield(true);
}

// The focus comes from the X server after it was asked for: keys sent
// before it arrives would reach another window. Events are taken until it
// has come, for at most a second.
void waitForFocus(wxWindow* window) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Without an active event loop nothing could deliver the focus, so there is no wait at all.
    // Each pass blocks for at most 10 ms, which keeps both the focus and the deadline checked
    // often.
    while (loop && wxWindow::FindFocus() != window && std::chrono::steady_clock::now() < until)
        loop->DispatchTimeout(10);
}

// A number option; the default when absent or not a number.
int optionInt(const AutomationValue& options, const char* name, int defaultValue) {
    const Variant v = readOption(options, String(name));
    bool ok = false;
    const int i = v.toIntWhole(&ok);
    return ok ? i : defaultValue;
}

// ---- commands ----

// Runs the command under the call or deferred request in force; false,
// with the reason as the last error, when the command says it could not
// act or did nothing.
bool runAction(const String& id, const AutomationValue& options) {
    // The action is looked up by id again here, not passed in, because a deferred command may run
    // after the action has gone.
    AutomationHost* host = uiHost();
    gui::wx::Action* action = host ? host->findAction(id) : nullptr;
    if (!action) return true;  // gone since the request was made
    bool toggle = false;
    // A checkable action with a toggle option is put into the asked state and not triggered, so
    // asking twice for the same state does not flip it back. Without the option it is triggered
    // like any other action.
    if (action->isCheckable() && optionToggle(options, toggle)) {
        action->setChecked(toggle);
        return true;
    }
    gui::wx::ActionEventArgs args;
    args.action = action;
    action->trigger(args);
    // The handler reports back through args, so the outcome is known only once trigger has
    // returned. A refusal without a text gets one built from the id, so the caller finds a reason
    // in the last error either way.
    if (!args.refused) return true;
    setLastError(args.refusal.empty() ? id + String(": the command did nothing.") : args.refusal);
    return false;
}

// ---- mouse ----

struct ClickRequest {
    // Held as a value because a deferred click runs after the caller's options are gone; the same
    // goes for the other fields.
    uint32_t fileOptions = 0;
    bool moveOnly = false;
    bool doubleClick = false;
    // True presses the button and leaves it down, false lets it go, and absent makes a full click.
    // A drag is thus a press, a move_only request and a release.
    Variant press;  // empty when not given
    int button = 1;
    bool alwaysSimulate = false;
    // Reads null once the window is destroyed, which run checks before anything else.
    wxWeakRef<wxWindow> target;
    // Client coordinates of the target; the defaults point just inside its top left corner.
    int x = 1;
    int y = 1;

    void run() const {
        wxWindow* window = target.get();
        if (!window) return;
        // Only an unadorned left click counts as plain. The position is not part of the test, so x
        // and y have no effect on a framework button that takes the direct way below.
        const bool plain = !moveOnly && !doubleClick && press.type() == Variant::Null && button == 1;
        if (auto* framework = dynamic_cast<gui::wx::Button*>(window); framework && plain && !alwaysSimulate) {
            // The button's own command, as a click delivers it; the mouse stays.
            wxCommandEvent event(wxEVT_BUTTON, framework->GetId());
            // Handlers shared by several buttons tell the sender by this object.
            event.SetEventObject(framework);
            framework->ProcessWindowEvent(event);
            yieldToEvents();
            return;
        }
        wxUIActionSimulator simulator;
        // The simulator works in screen coordinates and presses wherever the pointer is, so the
        // move must come first. With the client area's origin at (100, 200) on the screen, the
        // default point becomes (101, 201).
        simulator.MouseMove(window->ClientToScreen(wxPoint(x, y)));
        // The move was the whole request. The order of the branches settles conflicts: move_only
        // beats double, and double beats press.
        if (moveOnly) {
        } else if (doubleClick) {
            simulator.MouseDblClick(button);
        } else if (press.type() != Variant::Null) {
            if (press.toBool())
                simulator.MouseDown(button);
            else
                simulator.MouseUp(button);
        } else {
            simulator.MouseClick(button);
        }
        // Lets the simulated input be handled before run returns; otherwise runOrPost would
        // compare its warning counts before the click had any effect.
        yieldToEvents();
    }
};

// ---- keyboard ----

struct KeyboardRequest {
    uint32_t fileOptions = 0;
    wxWeakRef<wxWindow> target;
    Variant key;      // Null when not given
    Variant pressed;  // Null when not given
    // Set when the key came as text, such as "Ctrl+S"; only then do flags and keyCode hold
    // anything.
    bool accelerator = false;
    int flags = 0;
    int keyCode = 0;
    Variant text;
    Variant select;

    void run() const {
        wxWindow* window = target.get();
        if (!window) return;
        wxUIActionSimulator simulator;
        // Simulated keys go to whichever window has the focus, so the target must have it before
        // the first key is sent.
        window->SetFocusFromKbd();
        waitForFocus(window);
        if (key.type() != Variant::Null) {
            // The modifiers are keys of their own, pressed first and let go last.
            std::vector<int> keys;
            // For "Ctrl+Shift+S" the list becomes control, shift, S: pressed in that order and let
            // go as S, shift, control, so the modifiers are down for as long as the S is.
            if (accelerator) {
                if (flags & wxACCEL_ALT) keys.push_back(WXK_ALT);
                if (flags & wxACCEL_CTRL) keys.push_back(WXK_CONTROL);
                if (flags & wxACCEL_SHIFT) keys.push_back(WXK_SHIFT);
                keys.push_back(keyCode);
            } else {
                // A number is used as the key code as it stands; 65 is the A key.
                keys.push_back(key.toInt());
            }
            // Without "pressed" both flags are true and the key is struck. With true it only goes
            // down and stays down until a later request sends false, which only lets it go.
            const bool down = pressed.type() == Variant::Null || pressed.toBool();
            const bool up = pressed.type() == Variant::Null || !pressed.toBool();
            if (down)
                for (int k : keys) simulator.KeyDown(k);
            if (up)
                for (auto it = keys.rbegin(); it != keys.rend(); ++it) simulator.KeyUp(*it);
        }
        // Key, text and select are independent and may come in one request; they are then carried
        // out in this order.
        if (text.type() != Variant::Null) simulator.Text(text.toString().utf8_str());
        if (select.type() != Variant::Null) simulator.Select(select.toString());
        yieldToEvents();
    }
};

// A deferred request runs after its call answered, as the user's, with its
// own options for its own questions (DeferredRunScope). One that runs in
// the call fails when what it set off met a failure it would have shown
// (a warning or an error kept as the last error).
template <class Request>
HRESULT runOrPost(const AutomationValue& options, Request request) {
    if (optionBool(false, String("deferred"), options)) {
        // The lambda takes its own copy of the request, since the caller's ends with the call. The
        // target inside the copy is still a weak reference, so waiting in the queue does not keep
        // the window alive.
        postDelegate([request] {
            DeferredRunScope deferred(request.fileOptions);
            request.run();
        });
        return hresult::S_OK;
    }
    // The file options apply until this function returns, which covers the run and whatever
    // questions it raises.
    FileOptionsInForce inForce(request.fileOptions);
    // A counter is compared and not the last error's text, because that text may be left from
    // something earlier; only a changed count shows that this run met a warning.
    const uint64_t warningsBefore = warningBoxesKept();
    request.run();
    if (warningBoxesKept() != warningsBefore) {
        // A warning that left its own text keeps it; the general sentence only fills an empty one.
        setLastErrorIfEmpty(tr("The input was not taken."));
        return hresult::E_FAIL;
    }
    return hresult::S_OK;
}

// The ids "code" names as decimal text; the default is OK's.
int closeCode(const AutomationValue& options) {
    const String text = optionText(options, String("code"));
    bool ok = false;
    const int code = fromWholeString<int>(text, &ok, 10);
    // Covers a missing code as well as one that is not a number; "5101" would end a dialog as
    // cancelled.
    return ok ? code : wxID_OK;
}

String lowerExtension(const String& path) {
    const std::size_t dot = path.find_last_of(wxT('.'));
    // "Shot.PNG" gives "png"; a path without a dot gives an empty text.
    return dot == String::npos ? String() : String(path.substr(dot + 1)).Lower();
}

// Text results as JSON go to a file when "outputFile" names one.
HRESULT jsonResult(const AutomationValue& options, const std::string& json, String* result) {
    // With a file named, result is neither written nor needed, so a null result is refused only
    // further down.
    const String outputFile = optionText(options, String("outputFile"));
    if (!outputFile.empty()) {
        // S_OK whatever the write gave.
        std::ofstream out(toNativePath(outputFile), std::ios::binary | std::ios::trunc);
        out << json;
        return hresult::S_OK;
    }
    if (!result) return hresult::E_INVALIDARG;
    *result = String::FromUTF8(json.c_str());
    return hresult::S_OK;
}

std::string jsonNumber(double value) {
    std::string text = String(Variant(value).toString()).utf8_string();
    // Keeps a floating value recognisable as one: 3 is written as "3.0", while text that already
    // has a point or an exponent stays as it is.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// One property's value as GetProperties writes it.
std::string jsonValue(const Variant& value) {
    // Booleans are written as 1 and 0, not as true and false. Unsigned 64-bit values have a case
    // of their own because the upper half of their range does not fit a signed one; the unsigned
    // 32-bit range does, so it shares the signed case.
    switch (value.type()) {
    case Variant::Bool: return value.toBool() ? "1" : "0";
    case Variant::Int32:
    case Variant::UInt32:
    case Variant::Int64: return std::to_string(value.toInt64());
    case Variant::UInt64: return std::to_string(value.toUInt64());
    case Variant::Double:
    case Variant::Float: return jsonNumber(value.toDouble());
    // Every other type goes out as its text, quoted and escaped by the JSON writer.
    default: return String(Variant(value.toString()).toJson()).utf8_string();
    }
}

}  // namespace

HRESULT ComApplication::InvokeAction(const String& actionId, const AutomationValue& options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        // Tested before the deferred branch, so an unknown id is refused in the call itself even
        // when the command would only run later.
        if (!host->findAction(actionId)) return hresult::E_INVALIDARG;
        if (optionBool(false, String("deferred"), options)) {
            // The request keeps its own copy of the options.
            const AutomationValue copy = options;
            postDelegate([actionId, copy] {
                // The options put in force above end with the call, so the posted command sets up
                // its own from the copy.
                DeferredRunScope deferred(fileOptionsFromOptions(copy));
                runAction(actionId, copy);
            });
            return hresult::S_OK;
        }
        // On false, runAction has already left the reason as the last error.
        return runAction(actionId, options) ? hresult::S_OK : hresult::E_FAIL;
    });
}

HRESULT ComApplication::Click(const AutomationValue& options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        ClickRequest request;
        request.fileOptions = fileOptionsFromOptions(options);
        request.x = optionInt(options, "x", 1);
        request.y = optionInt(options, "y", 1);
        request.button = optionInt(options, "button", 1);
        request.press = readOption(options, String("press"));
        request.doubleClick = optionBool(false, String("double"), options);
        request.moveOnly = optionBool(false, String("move_only"), options);
        request.alwaysSimulate = optionBool(false, String("always_simulate"), options);
        // There is no fallback for a click: options that name no window are refused and do not hit
        // the main frame. Keyboard does the same.
        wxWindow* target = targetWindow(options, *host, nullptr);
        if (!target) return hresult::E_INVALIDARG;
        request.target = target;
        return runOrPost(options, request);
    });
}

HRESULT ComApplication::Keyboard(const AutomationValue& options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        KeyboardRequest request;
        request.fileOptions = fileOptionsFromOptions(options);
        request.key = readOption(options, String("key"));
        request.pressed = readOption(options, String("pressed"));
        request.text = readOption(options, String("text"));
        request.select = readOption(options, String("select"));
        wxWindow* target = targetWindow(options, *host, nullptr);
        if (!target) return hresult::E_INVALIDARG;
        request.target = target;
        // Key text is parsed here and not in run, so a malformed one is refused at once even for a
        // deferred request. A numeric key skips this and is used directly.
        if (request.key.type() == Variant::String) {
            wxAcceleratorEntry entry;
            if (!entry.FromString(request.key.toString())) return hresult::E_INVALIDARG;
            request.accelerator = true;
            request.flags = entry.GetFlags();
            request.keyCode = entry.GetKeyCode();
        }
        return runOrPost(options, request);
    });
}

HRESULT ComApplication::FocusWindow(const AutomationValue& options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        // Options that name no window mean the main frame.
        wxWindow* target = targetWindow(options, *host, host->mainWindow());
        if (!target) return hresult::E_INVALIDARG;
        // A minimised main frame is restored first, as it could not usefully take the focus.
        if (target == host->mainWindow())
            if (auto* top = dynamic_cast<wxTopLevelWindow*>(target); top && top->IsIconized()) top->Iconize(false);
        target->SetFocus();
        target->Raise();
        yieldToEvents();
        const Variant x = readOption(options, String("movex"));
        const Variant y = readOption(options, String("movey"));
        // Either coordinate may be given alone, and the other keeps its present value: a window at
        // (100, 50) with only movex 300 goes to (300, 50).
        if (x.type() != Variant::Null || y.type() != Variant::Null) {
            wxPoint at = target->GetPosition();
            if (x.type() != Variant::Null) at.x = x.toInt();
            if (y.type() != Variant::Null) at.y = y.toInt();
            target->Move(at);
        }
        return hresult::S_OK;
    });
}

HRESULT ComApplication::LoadLayout(const String& path, const AutomationValue& options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        // The path is checked before any page is closed, so a wrong path leaves the workspace as
        // it was.
        if (path.empty() || !fileExists(path)) return hresult::E_INVALIDARG;
        // The loaded layout replaces the open pages unless "append" asks to keep them.
        if (!optionBool(false, String("append"), options)) host->closeAllWorkPages();
        host->loadLayout(path);
        return hresult::S_OK;
    });
}

HRESULT ComApplication::SaveLayout(const String& path, const AutomationValue& options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        const bool current = optionBool(false, String("current"), options);
        // S_FALSE is a success code in COM, so a caller that tests only for failure does not
        // notice that nothing was saved. ShowTab and CloseTab answer in the same way.
        return host->saveLayout(path, current) ? hresult::S_OK : hresult::S_FALSE;
    });
}

HRESULT ComApplication::ShowTab(const AutomationValue& tab) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        // Events already waiting are handled first, so the tab is looked up in the state they lead
        // to.
        yieldToEvents();
        return host->showTab(readVariant(tab)) ? hresult::S_OK : hresult::S_FALSE;
    });
}

HRESULT ComApplication::CloseTab(const AutomationValue& tab) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        return host->closeTab(readVariant(tab)) ? hresult::S_OK : hresult::S_FALSE;
    });
}

HRESULT ComApplication::CloseWindow(const AutomationValue& options, AutomationValue* result) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        const int code = closeCode(options);
        // Pop-up menus are the system's own windows here; there is none to close.
        if (optionBool(false, String("menu"), options)) return hresult::E_INVALIDARG;
        wxWindow* target = targetWindow(options, *host, nullptr);
        if (!target) return hresult::E_INVALIDARG;
        bool closed = true;
        // The specific ways come before the general one: a dialog is ended with the code, then the
        // host and the view are asked whether the window is theirs, and only then is a plain
        // top-level window closed. The code matters to dialogs alone. Close(false) leaves the
        // window free to refuse.
        if (auto* dialog = dynamic_cast<gui::wx::Dialog*>(target))
            dialog->endDialog(code);
        else if (host->closeWorkPage(target))
            ;
        else if (closeViewOfWindow(target))
            ;
        else if (target->IsTopLevel())
            target->Close(false);
        else
            closed = false;
        // False means that none of the ways applied, as for an ordinary child control; the call
        // itself still succeeds.
        if (result) *result = AutomationValue::boolean(closed);
        return hresult::S_OK;
    });
}

HRESULT ComApplication::SetProperty(const AutomationValue& options, const String& name, const AutomationValue& value) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        wxWindow* target = targetWindow(options, *host, host->mainWindow());
        if (!target) return hresult::E_INVALIDARG;
        return setWindowProperty(*host, target, name, readGivenValue(value));
    });
}

HRESULT ComApplication::GetProperty(const AutomationValue& options, const String& name, AutomationValue* result) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        if (!result) return hresult::E_INVALIDARG;
        wxWindow* frame = host->mainWindow();
        // The two application-wide values are answered before a target is looked for, so they work
        // with options that name no window. Every name below needs one.
        if (name == String("applicationDpiPercent") && frame) {
            *result = AutomationValue::integer(VT_I8, gui::wx::dpiScalePercent(frame));
            return hresult::S_OK;
        }
        if (name == String("applicationTitle") && frame) {
            *result = AutomationValue::text(toUtf16(frame->GetLabel()));
            return hresult::S_OK;
        }
        wxWindow* target = targetWindow(options, *host, nullptr);
        if (!target) return hresult::E_INVALIDARG;
        if (name == String("text")) {
            // A property belongs to one kind of control; asking for it on another kind is refused
            // just like an unknown name.
            auto* text = dynamic_cast<wxTextCtrl*>(target);
            if (!text) return hresult::E_INVALIDARG;
            *result = AutomationValue::text(toUtf16(text->GetValue()));
            return hresult::S_OK;
        }
        if (name == String("checked")) {
            auto* box = dynamic_cast<wxCheckBox*>(target);
            if (!box) return hresult::E_INVALIDARG;
            *result = AutomationValue::integer(VT_I8, box->GetValue() ? 1 : 0);
            return hresult::S_OK;
        }
        return hresult::E_INVALIDARG;
    });
}

HRESULT ComApplication::SetProperties(const AutomationValue& options, const AutomationValue& props) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        wxWindow* target = targetWindow(options, *host, nullptr);
        AppView* view = target ? AppView::viewOfWindow(target) : nullptr;
        if (!view) return hresult::E_INVALIDARG;
        std::shared_ptr<PropertyModel> model = view->propertyModel();
        // A view without properties has nothing to set, which counts as success.
        if (!model) return hresult::S_OK;
        // The values come from props, the object given for them, and are
        // read as SetProperty reads them: every one is read (a text that is
        // only the start of a number, a number an integer property cannot
        // hold, refused) before any is written, so a refusal writes none.
        std::vector<std::pair<RCPtr<Property>, Variant>> writes;
        String refused;
        forEachProperty(model->rootNode(), [&](Property& property) {
            const Variant given = readGivenOption(props, property.name());
            // This leaves only the lambda. The walk goes on after a refusal but does nothing more,
            // so the message names the first property refused.
            if (given.type() == Variant::Null || !refused.empty()) return;
            Variant value;
            String reason;
            if (givenValueFor(property, given, value, reason))
                writes.emplace_back(RCPtr<Property>(&property), value);
            else
                refused = String(L"SetProperties of \"%1\": %2; nothing was written.").arg(property.name()).arg(reason);
        });
        if (!refused.empty()) {
            setLastError(refused);
            return hresult::E_INVALIDARG;
        }
        // Reached only when every given value was accepted. A name in props that the model does
        // not have was never looked up, since the walk goes over the model's properties.
        for (auto& [property, value] : writes) property->setValueVariant(value);
        return hresult::S_OK;
    });
}

HRESULT ComApplication::GetProperties(const AutomationValue& options, AutomationValue* result) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        if (!result) return hresult::E_INVALIDARG;
        wxWindow* target = targetWindow(options, *host, nullptr);
        AppView* view = target ? AppView::viewOfWindow(target) : nullptr;
        if (!view) return hresult::E_INVALIDARG;
        std::string json = "{";
        bool first = true;
        if (std::shared_ptr<PropertyModel> model = view->propertyModel())
            forEachProperty(model->rootNode(), [&](Property& property) {
                // The separator goes before each entry but the first, so no comma trails after the
                // last.
                json += first ? "\n    " : ",\n    ";
                first = false;
                json += String(Variant(property.name()).toJson()).utf8_string() + ": " + jsonValue(property.valueVariant());
            });
        // Without any entry the text is "{}"; otherwise the closing brace gets a line of its own.
        json += first ? "}\n" : "\n}\n";
        *result = AutomationValue::text(toUtf16(String::FromUTF8(json.c_str())));
        return hresult::S_OK;
    });
}

HRESULT ComApplication::GenerateHelpInfo(const AutomationValue& options, String* result) {
    return automationMember([&]() -> HRESULT {
        if (!uiHost()) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        return jsonResult(options, generateHelpInfoText(), result);
    });
}

HRESULT ComApplication::EnumerateWindows(const AutomationValue& options, String* result) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        return jsonResult(options, describeWindows(host->mainWindow()), result);
    });
}

HRESULT ComApplication::TakeScreenShot(const AutomationValue& options, AutomationValue* result) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = uiHost();
        if (!host) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        // Pop-up menus are the system's own windows here: none to capture.
        if (optionBool(false, String("menu"), options)) return hresult::E_INVALIDARG;
        wxWindow* target = targetWindow(options, *host, host->mainWindow());
        if (!target) return hresult::E_INVALIDARG;
        // On unless switched off: the default capture copies the screen, so a window covering the
        // target would be in the picture.
        if (optionBool(true, String("focus"), options)) {
            target->SetFocus();
            target->Raise();
            yieldToEvents();
        }
        // Refresh only marks the window for repainting and Update paints it at once; without them
        // the capture could show old contents.
        target->Refresh();
        target->Update();
        yieldToEvents();
        wxBitmap bitmap;
        if (optionBool(false, String("print"), options)) {
            gui::wx::snapshotWindow(target, bitmap, 24);
        } else {
            wxRect area = target->GetScreenRect();
            // The margin is scaled for the target's display and added on every side: at a scale of
            // 1, expand 10 turns a 200 by 100 window into a 220 by 120 picture.
            area.Inflate(gui::wx::scaleInt(target, optionInt(options, "expand", 0)));
            bitmap = gui::wx::copyScreenArea(area);
        }
        if (!bitmap.IsOk()) return hresult::S_FALSE;
        // The clipboard takes precedence: an outputFile given as well is not written.
        if (optionBool(false, String("clipboard"), options)) {
            wxClipboardLocker locker;
            // The clipboard takes ownership of the data object, so it is not deleted here.
            if (!!locker) wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
            return hresult::S_OK;
        }
        const String outputFile = optionText(options, String("outputFile"));
        if (outputFile.empty()) return hresult::E_INVALIDARG;
        const String extension = lowerExtension(outputFile);
        // Saving needs an image handler for the format. A missing PNG handler is taken as the sign
        // that they have not been installed yet, which keeps this to one time.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        wxImage image = bitmap.ConvertToImage();
        bool saved = false;
        // The extension picks the format whatever its case. For any other extension the library
        // chooses by the file name, and one it has no handler for ends as S_FALSE.
        if (extension == String("png"))
            saved = image.SaveFile(outputFile, wxBITMAP_TYPE_PNG);
        else if (extension == String("bmp"))
            saved = image.SaveFile(outputFile, wxBITMAP_TYPE_BMP);
        else if (extension == String("jpg") || extension == String("jpeg"))
            saved = image.SaveFile(outputFile, wxBITMAP_TYPE_JPEG);
        else
            saved = image.SaveFile(outputFile);
        (void)result;
        return saved ? hresult::S_OK : hresult::S_FALSE;
    });
}

}  // namespace vorn::automation
