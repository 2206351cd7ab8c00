/*
 * Runs JavaScript on V8 for native code: makes engine contexts, puts native values, functions and
 * objects on their global object, compiles and calls scripts, and converts values both ways. Each
 * Context stores its address in a slot of its engine context, by which callbacks find it and
 * notice its end. What a script throws goes through reportScriptError or reportTo to the caller's
 * sink or to a mutex-guarded queue shared by all threads. Thread-local lists name the watches and
 * the run an error belongs to. Some methods open the V8 scopes they need; others rely on the
 * caller's.
 */
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/scripting/ScriptGlobals.h"
#include "framework/core/HookSlots.h"

#include <wx/thread.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace jscript {

namespace {

// The white space and line ends JavaScript trims from a text it reads as a
// number.
bool isScriptSpace(wchar_t c) {
    // The characters are listed one by one, so the answer does not depend on the C locale.
    return c == L'\t' || c == L'\n' || c == 0x0B || c == L'\f' || c == L'\r' || c == L' ' || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The 99 for a character that is no digit lies above every base in use, so the caller's one test,
// d >= base, rejects bad characters and digits too large for the base alike.
int digitOf(wchar_t c) {
    if (c >= L'0' && c <= L'9') return int(c - L'0');
    if (c >= L'a' && c <= L'z') return int(c - L'a') + 10;
    if (c >= L'A' && c <= L'Z') return int(c - L'A') + 10;
    return 99;
}

// "0x1F", "0o17", "0b101": the digits after the marker, all of them of the
// base; NaN otherwise.
double prefixedInteger(std::wstring_view digits, int base) {
    if (digits.empty()) return std::nan("");
    double value = 0.0;
    for (wchar_t c : digits) {
        const int d = digitOf(c);
        if (d >= base) return std::nan("");
        // "1F" in base 16 goes 0, 1, then 1 * 16 + 15 = 31. The sum is kept in a double, so a long
        // literal loses low digits instead of wrapping around.
        value = value * base + d;
    }
    return value;
}

// A decimal literal as JavaScript writes one: a sign, "Infinity", or digits
// with an optional point and exponent; NaN for anything else.
double decimalLiteral(std::wstring_view t) {
    bool negative = false;
    // The sign is taken off here and multiplied back in at the end, because std::from_chars
    // accepts no leading plus. A second sign stays in the text and makes it NaN.
    if (!t.empty() && (t[0] == L'+' || t[0] == L'-')) {
        negative = t[0] == L'-';
        t.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (t == L"Infinity") return sign * HUGE_VAL;
    // The digits go to the C++ reader; the decimal order of the first
    // significant digit tells an overflow from an underflow.
    std::string narrow;
    std::size_t i = 0;
    // For a value that is not zero, order is the count of digits before the point, or minus the
    // count of zeros right after it: "123" has 3, "0.5" has 0, "0.005" has -2.
    long order = 0;
    bool significant = false;
    int intDigits = 0, fracDigits = 0;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        ++intDigits;
        // Leading zeros do not count: "007" reaches order 1 at the 7, and each digit after that
        // adds one.
        if (significant) {
            ++order;
        } else if (t[i] != L'0') {
            significant = true;
            order = 1;
        }
        narrow += char(t[i]);
    }
    if (i < t.size() && t[i] == L'.') {
        narrow += '.';
        for (++i; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
            ++fracDigits;
            // Only zeros ahead of the first significant digit lower the order; later fraction
            // digits leave it alone.
            if (!significant && t[i] != L'0')
                significant = true;
            else if (!significant)
                --order;
            narrow += char(t[i]);
        }
    }
    // A point alone, or an exponent with no digits before it, is no number; "5." and ".5" both
    // pass, as one side has a digit.
    if (intDigits == 0 && fracDigits == 0) return std::nan("");
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
        narrow += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) {
            negativeExponent = t[i] == L'-';
            narrow += char(t[i++]);
        }
        const std::size_t expStart = i;
        long exponent = 0;
        for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
            narrow += char(t[i]);
            // The count stops growing once it has seven digits, so a very long exponent cannot
            // overflow the long. Its digits still go to narrow in full, and the number stays large
            // enough to choose between infinity and zero.
            if (exponent < 1000000) exponent = exponent * 10 + (t[i] - L'0');
        }
        // An "e" without digits after it, as in "1e" or "1e+", makes the whole text NaN.
        if (i == expStart) return std::nan("");
        // "0.005e3" has order -2 + 3 = 1, which fits its value, 5.
        order += negativeExponent ? -exponent : exponent;
    }
    // Anything left over, such as the "h" of "10h" or the comma of "1,5", refuses the text as a
    // whole; no leading part is taken as the number.
    if (i != t.size()) return std::nan("");
    double value = 0.0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // from_chars gives the same error for too large and too small and leaves value unset. "1e400"
    // has order 401 and becomes infinity, "1e-400" has order -399 and becomes 0.
    if (error == std::errc::result_out_of_range)
        value = order > 0 ? HUGE_VAL : 0.0;  // past the range of a double
    else if (error != std::errc() || end != narrow.data() + narrow.size())
        return std::nan("");
    return sign * value;
}

// A text read as JavaScript's Number() reads it: white space around it
// trimmed, a hexadecimal, octal or binary literal, or a decimal one.
// Anything else, "1,5", "12abc" or "10h" among them, is NaN; so is a text
// of nothing but blanks, which Number() makes 0: taken for a value, it
// would write a zero nobody gave.
double scriptNumberOfText(const vorn::String& text) {
    // The view t below points into this string, which therefore has to live until the reading is
    // done.
    const std::wstring whole = text.ToStdWstring();
    std::size_t first = 0, last = whole.size();
    while (first < last && isScriptSpace(whole[first])) ++first;
    while (last > first && isScriptSpace(whole[last - 1])) --last;
    const std::wstring_view t(whole.data() + first, last - first);
    if (t.empty()) return std::nan("");
    // A marker counts only right after a leading 0, so "-0x10" goes to the decimal reader, stops
    // at the "x" and is NaN. "0x" alone leaves no digits and is NaN too.
    if (t.size() >= 2 && t[0] == L'0') {
        const wchar_t marker = t[1];
        if (marker == L'x' || marker == L'X') return prefixedInteger(t.substr(2), 16);
        if (marker == L'o' || marker == L'O') return prefixedInteger(t.substr(2), 8);
        if (marker == L'b' || marker == L'B') return prefixedInteger(t.substr(2), 2);
    }
    return decimalLiteral(t);
}

}  // namespace

// Undefined falls to the default and gives NaN while null gives 0, as in JavaScript. A caller for
// whom null means "no value" has to test the kind first.
double ScriptValue::toNumber() const {
    switch (kind) {
    case Number: return number;
    case Boolean: return boolean ? 1.0 : 0.0;
    case Text: return scriptNumberOfText(text);
    case Null: return 0.0;
    default: return std::nan("");
    }
}

bool ScriptValue::toBoolean() const {
    switch (kind) {
    // NaN is the one number not equal to itself, so the second test makes it false.
    case Number: return number != 0.0 && number == number;
    case Boolean: return boolean;
    // Only the empty text is false; "0" and "false" are true, as in JavaScript.
    case Text: return !text.isEmpty();
    default: return false;
    }
}

// Null becomes an unsigned 0 and so can no longer be told from a number afterwards, while
// undefined stays an undefined Var. A boolean goes in as the double 1.0 or 0.0.
vorncom::Var toVar(const ScriptValue& value) {
    switch (value.kind) {
    case ScriptValue::Undefined: return vorncom::Var();
    case ScriptValue::Null: return vorncom::Var(uint32_t(0));
    case ScriptValue::Number: return vorncom::Var(value.number);
    case ScriptValue::Text: return vorncom::Var::parseWhole(value.text);
    case ScriptValue::Boolean: return vorncom::Var(value.toNumber());
    }
    // Reached only by a kind outside the enumeration; the switch has no default, so a compiler can
    // warn when a new kind is not handled.
    return vorncom::Var();
}

ScriptValue fromVar(const vorncom::Var& value) {
    if (value.isUndefined()) return ScriptValue::undefined();
    // Asked before the general case, which would hand a script the number 1 where it expects true.
    if (value.type() == vorncom::kTypeBool) return ScriptValue::of(value.toDouble() != 0.0);
    return ScriptValue::of(value.toDouble());
}

vorn::String invalidArgumentCountText(int given, int needed) {
    return vorn::String(L"Invalid number of arguments. got %0, expected at least %1").arg(given).arg(needed);
}

vorn::String nullInternalFieldText(const vorn::String& typeName) {
    return vorn::String(L"JSPrivateCast<%0> failed: Null internal field.").arg(typeName);
}

vorn::String invalidObjectTypeText(const vorn::String& typeName) {
    return vorn::String(L"JSPrivateCast<%0> failed: Invalid object type.").arg(typeName);
}

// Null counts as not there, but a global that holds undefined succeeds and gives an undefined Var.
// On false, out is left as it was, so a caller can set its default beforehand; the two getters
// below keep this rule too.
bool Context::getGlobalVar(const vorn::String& name, vorncom::Var& out) const {
    ScriptValue value;
    if (!getGlobal(name, value) || value.kind == ScriptValue::Null) return false;
    out = toVar(value);
    return true;
}

bool Context::getGlobalInt(const vorn::String& name, int& out) const {
    ScriptValue value;
    if (!getGlobal(name, value) || value.isMissing()) return false;
    const double number = value.toNumber();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined behaviour. NaN, which a text like "12abc" gives, fails the first test. Inside the
    // range the cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(number) || number < double(INT_MIN) || number > double(INT_MAX)) return false;
    out = int(number);
    return true;
}

bool Context::getGlobalBool(const vorn::String& name, bool& out) const {
    ScriptValue value;
    if (!getGlobal(name, value) || value.kind == ScriptValue::Null) return false;
    // Undefined reads as false and still counts as found.
    out = value.toBoolean();
    return true;
}


namespace {

// Made at first use, so setContextMaker may run during static initialization, before or after the
// hook slot below is built.
ContextMaker& maker() {
    static ContextMaker m;
    return m;
}

}  // namespace

void setContextMaker(ContextMaker m) { maker() = std::move(m); }

namespace {
// The lambda looks at the maker each time it is called, so one installed after this object was
// built is seen.
const vorn::HookSlot kHookSlotScriptContextMaker("ScriptContextMaker", [] { return bool(maker()); });
}  // namespace

bool hasContextMaker() { return bool(maker()); }

std::unique_ptr<Context> makeContext() {
    if (!maker()) throw vorn::Exception(vorn::String(L"No script engine"));
    std::unique_ptr<Context> context = maker()();
    // A maker that returns null ends in the same exception as no maker at all, so callers get a
    // context or an exception and need no null check.
    if (!context) throw vorn::Exception(vorn::String(L"No script engine"));
    // The globals go in before the caller sees the context. If this throws, the unique_ptr frees
    // the half-prepared context.
    provideGlobals(*context);
    return context;
}

// ---- text ----

namespace {

// A property store whose failure leaves nothing to do: the engine has a
// pending exception the caller's catch sees.
void storeResultIgnored(v8::Maybe<bool>) {}

}  // namespace

namespace {

// Splits characters above 0xFFFF into surrogate pairs. For U+1F600 the rest after 0x10000 is
// 0xF600; its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00. A lone
// surrogate in the text passes through unchanged.
std::u16string utf16Of(const vorn::String& text) {
    std::u16string out;
    out.reserve(text.size());
    for (wxUniChar c : text) {
        const uint32_t code = c.GetValue();
        if (code >= 0x10000 && code <= 0x10FFFF) {
            out.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

// The reverse of utf16Of: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half
// without its partner is copied as it is. The short and the long branch differ only in where they
// collect the characters and have to decode alike.
vorn::String stringOfUtf16(const uint16_t* data, int length) {
    // Short texts, the names members are called with, are copied once.
    constexpr int kShort = 128;
    if (length <= kShort) {
        wchar_t units[kShort];
        // A pair takes two units and gives one character, so count never passes length and units
        // cannot overrun.
        int count = 0;
        for (int i = 0; i < length; ++i) {
            const uint32_t unit = data[i];
            // The bound i + 1 < length comes before the look at the next unit, so a high half at
            // the very end reads nothing past the data.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && data[i + 1] >= 0xDC00 && data[i + 1] < 0xE000) {
                units[count++] = wchar_t(0x10000 + ((unit - 0xD800) << 10) + (data[i + 1] - 0xDC00));
                ++i;
            } else {
                units[count++] = wchar_t(unit);
            }
        }
        return vorn::String(units, size_t(count));
    }
    std::wstring out;
    out.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        const uint32_t unit = data[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && data[i + 1] >= 0xDC00 && data[i + 1] < 0xE000) {
            out.push_back(wchar_t(0x10000 + ((unit - 0xD800) << 10) + (data[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(wchar_t(unit));
        }
    }
    return vorn::String(out);
}

}  // namespace

// The length is passed along, so a zero character inside the text does not cut it short. Where the
// engine refuses to make the string, for one too long, the result is an empty string rather than
// an empty handle, so callers can use it unchecked. An open handle scope is required.
v8::Local<v8::String> toV8String(v8::Isolate* isolate, const vorn::String& text) {
    const std::u16string units = utf16Of(text);
    v8::Local<v8::String> out;
    if (!v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(units.data()),
                                    v8::NewStringType::kNormal, int(units.size()))
             .ToLocal(&out))
        return v8::String::Empty(isolate);
    return out;
}

// Reads UTF-8 up to the terminating zero, which is what the -1 asks for; a null pointer counts as
// empty text.
v8::Local<v8::String> toV8String(v8::Isolate* isolate, const char* text) {
    v8::Local<v8::String> out;
    if (!v8::String::NewFromUtf8(isolate, text ? text : "", v8::NewStringType::kNormal, -1).ToLocal(&out))
        return v8::String::Empty(isolate);
    return out;
}

// Converts as JavaScript's String conversion does, so an object's own toString may run here. If
// that throws, or the handle is empty, the result is an empty text and the exception ends in the
// local catch. A caller cannot tell this from a string that was empty.
vorn::String JSValueToString(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    v8::Isolate* isolate = context->GetIsolate();
    if (!value.IsEmpty() && value->IsString()) {
        // A string converts without a call into the engine's conversions.
        v8::Local<v8::String> text = value.As<v8::String>();
        constexpr int kShort = 128;
        const int length = text->Length();
        if (length <= kShort) {
            uint16_t units[kShort];
            // The buffer carries no terminating zero; stringOfUtf16 goes by the length alone.
            text->Write(isolate, units, 0, length, v8::String::NO_NULL_TERMINATION);
            return stringOfUtf16(units, length);
        }
        v8::String::Value units(isolate, text);
        return stringOfUtf16(*units, units.length());
    }
    // Holds what toString or valueOf throws, so a failed conversion leaves no exception behind for
    // the code around it.
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::String> text;
    if (value.IsEmpty() || !value->ToString(context).ToLocal(&text)) return vorn::String();
    v8::String::Value units(isolate, text);
    return stringOfUtf16(*units, units.length());
}

// The same conversion with UTF-8 bytes as the result; the length is given explicitly, so zero
// bytes inside the text are kept.
std::string JSValueToStdString(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    v8::Isolate* isolate = context->GetIsolate();
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::String> text;
    if (value.IsEmpty() || !value->ToString(context).ToLocal(&text)) return std::string();
    v8::String::Utf8Value bytes(isolate, text);
    return std::string(*bytes, size_t(bytes.length()));
}

// Undefined, null, booleans and numbers keep their kind; everything else becomes text. The array
// [1, 2] arrives as "1,2", a plain object as "[object Object]" and new Number(5) as the text "5",
// since it is an object. The conversion uses the current context, so one has to be entered.
ScriptValue toScriptValue(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (value.IsEmpty() || value->IsUndefined()) return ScriptValue::undefined();
    if (value->IsNull()) return ScriptValue::null();
    if (value->IsBoolean()) return ScriptValue::of(value->BooleanValue(isolate));
    if (value->IsNumber()) return ScriptValue::of(value.As<v8::Number>()->Value());
    return ScriptValue::of(JSValueToString(isolate->GetCurrentContext(), value));
}

// Needs an open handle scope, and the handle returned lives no longer than that scope. Numbers go
// over as doubles whether they are whole or not.
v8::Local<v8::Value> toV8Value(v8::Isolate* isolate, const ScriptValue& value) {
    switch (value.kind) {
    case ScriptValue::Null: return v8::Null(isolate);
    case ScriptValue::Boolean: return v8::Boolean::New(isolate, value.boolean);
    case ScriptValue::Number: return v8::Number::New(isolate, value.number);
    case ScriptValue::Text: return toV8String(isolate, value.text);
    case ScriptValue::Undefined: break;
    }
    return v8::Undefined(isolate);
}

// ---- errors ----

namespace {

// Errors may be posted from any thread; the mutex guards both the list and the delivery function.
struct PendingErrors {
    std::mutex mutex;
    std::vector<JSError> errors;
    ScriptErrorDelivery delivery = nullptr;
};

PendingErrors& pendingErrors() {
    static PendingErrors pending;
    return pending;
}

}  // namespace

namespace {
// Head of this thread's chain of watches, linked through m_outer. A watch sees only errors posted
// on its own thread.
thread_local ScriptErrorWatch* t_innermostWatch = nullptr;
}  // namespace

// A watch puts itself at the head and its destructor restores the one before, so watches have to
// end in the reverse order of their creation, on the thread that made them.
ScriptErrorWatch::ScriptErrorWatch() : m_outer(t_innermostWatch) { t_innermostWatch = this; }
ScriptErrorWatch::~ScriptErrorWatch() { t_innermostWatch = m_outer; }

void postScriptError(const JSError& error) {
    // Outer watches get their copy too: with two nested, one error is recorded in both and queued
    // once. This needs no lock, as the chain belongs to the thread.
    for (ScriptErrorWatch* watch = t_innermostWatch; watch; watch = watch->m_outer) watch->m_errors.push_back(error);
    PendingErrors& pending = pendingErrors();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.errors.push_back(error);
    // Called with the mutex held, and a std::mutex cannot be locked twice by one thread. The
    // delivery may therefore only arrange for the errors to be fetched later; calling
    // takePendingScriptErrors or posting from inside it would block.
    if (pending.delivery) pending.delivery();
}

std::vector<JSError> takePendingScriptErrors() {
    PendingErrors& pending = pendingErrors();
    std::lock_guard<std::mutex> lock(pending.mutex);
    std::vector<JSError> out;
    // The swap empties the queue in one step under the lock. An error posted by another thread is
    // either in this batch or in the next, never lost or given twice.
    out.swap(pending.errors);
    return out;
}

// Null switches the notice off while errors go on collecting. Errors already queued are not
// announced to a new delivery until the next one is posted.
void setScriptErrorDelivery(ScriptErrorDelivery delivery) {
    PendingErrors& pending = pendingErrors();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.delivery = delivery;
}

void queueScriptError(const vorn::String& message) {
    JSError error;
    error.message = message;
    postScriptError(error);
}

namespace {

// Who hears the errors of the run in progress on this thread: the owner or
// sink its caller named, innermost run first.
struct RunErrorTarget {
    const void* owner = nullptr;
    ErrorSink* sink = nullptr;
    RunErrorTarget* outer = nullptr;
};
thread_local RunErrorTarget* t_runErrorTarget = nullptr;

// Names the hearer for the length of one run. The list node lies inside the scope object and the
// thread's pointer leads to it, so the object may be neither copied nor moved and has to sit on
// the stack around the call.
class RunErrorTargetScope {
public:
    // m_target takes the old head as its outer link before the body replaces that head; the
    // destructor puts it back.
    RunErrorTargetScope(const void* owner, ErrorSink* sink) : m_target{owner, sink, t_runErrorTarget} {
        t_runErrorTarget = &m_target;
    }
    ~RunErrorTargetScope() { t_runErrorTarget = m_target.outer; }
    RunErrorTargetScope(const RunErrorTargetScope&) = delete;
    RunErrorTargetScope& operator=(const RunErrorTargetScope&) = delete;

private:
    RunErrorTarget m_target;
};

}  // namespace

// For native code that a script called: finds the script line making the call and hands the
// message to whoever started that run. Nothing is thrown, so the script goes on after it.
void queueCallerScriptError(v8::Isolate* isolate, const vorn::String& message) {
    JSError error;
    error.message = message;
    if (isolate) {
        v8::HandleScope scope(isolate);
        // One frame is enough, since the top one is the script code that made the call. With no
        // script on the stack, line and column keep their defaults.
        v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(isolate, 1);
        if (!trace.IsEmpty() && trace->GetFrameCount() > 0) {
            v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, 0);
            error.line = frame->GetLineNumber();
            // The frame counts columns from 1; a caught exception's start column from 0.
            error.column = std::max(frame->GetColumn() - 1, 0);
        }
    }
    // Only the innermost run is asked. Its sink takes the error alone: neither the watches nor the
    // queue see it. Outside any run the error is posted without an owner.
    if (RunErrorTarget* target = t_runErrorTarget) {
        if (target->sink) {
            target->sink->scriptError(error);
            return;
        }
        // Owners are followed on the GUI thread only.
        error.owner = wxThread::IsMain() ? target->owner : nullptr;
    }
    postScriptError(error);
}

// Empties the same queue as takePendingScriptErrors but keeps only the messages; line, column and
// owner are gone afterwards.
std::vector<vorn::String> takeQueuedScriptErrors() {
    std::vector<vorn::String> out;
    for (JSError& error : takePendingScriptErrors()) out.push_back(std::move(error.message));
    return out;
}

int queuedScriptErrorCount() {
    PendingErrors& pending = pendingErrors();
    std::lock_guard<std::mutex> lock(pending.mutex);
    return int(pending.errors.size());
}

namespace {

// An External holding a null pointer, thrown to leave a script, is a sign to stop and not an
// error. The reporting functions count it as caught and show nothing.
bool isCancellationMarker(v8::Local<v8::Value> exception) {
    return !exception.IsEmpty() && exception->IsExternal() && exception.As<v8::External>()->Value() == nullptr;
}

// The error of a caught exception: false when there is none to show.
bool caughtError(v8::Isolate* isolate, v8::TryCatch& tryCatch, const void* owner, JSError& error) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    vorn::String text;
    v8::Local<v8::String> converted;
    if (!context.IsEmpty()) {
        // Turning the exception into text can run the script's own toString, which may throw in
        // turn. The inner catch keeps that second exception away from the one being reported; the
        // message text then stays empty.
        v8::TryCatch inner(isolate);
        if (tryCatch.Exception()->ToString(context).ToLocal(&converted)) {
            v8::String::Value units(isolate, converted);
            text = stringOfUtf16(*units, units.length()) + vorn::String(L"\n\n");
        }
    }
    v8::Local<v8::Message> message = tryCatch.Message();
    // Without a message there is no place in the script to name, and nothing is posted.
    if (message.IsEmpty()) return false;
    // Owners are followed on the GUI thread only.
    error.owner = wxThread::IsMain() ? owner : nullptr;
    error.line = context.IsEmpty() ? 0 : message->GetLineNumber(context).FromMaybe(0);
    error.column = message->GetStartColumn();
    error.message = text;
    return true;
}

// A script the engine stopped (out of memory, past the time limit) has no
// message of its own: the stop's text stands for it, once per run.
bool stoppedError(v8::Isolate* isolate, v8::TryCatch& tryCatch, const void* owner, JSError& error) {
    // The order matters: takeScriptStopText is asked only when this catch saw a termination, so
    // another failure does not use up the stop's text. It fills error.message; line and column
    // stay at their defaults.
    if (!tryCatch.HasTerminated() || !takeScriptStopText(isolate, error.message)) return false;
    error.owner = wxThread::IsMain() ? owner : nullptr;
    return true;
}

}  // namespace

// Returns true for whatever was caught, even if nothing was shown for it, so callers can read true
// as "the run failed". A stop is tried first and an ordinary exception second.
bool reportScriptError(Context* context, v8::TryCatch& tryCatch, const void* owner) {
    if (!tryCatch.HasCaught()) return false;
    if (isCancellationMarker(tryCatch.Exception())) return true;
    // The context may be null, when it has ended or was never one of ours; the isolate entered on
    // this thread then stands in.
    v8::Isolate* isolate = context ? context->isolate() : v8::Isolate::GetCurrent();
    JSError error;
    if (stoppedError(isolate, tryCatch, owner, error) || caughtError(isolate, tryCatch, owner, error))
        postScriptError(error);
    // Clears the catch, so the caller can go on using it and HasCaught is false again.
    tryCatch.Reset();
    return true;
}

// With a sink the error goes to it alone and not to the watches or the queue; without one this is
// reportException with no owner. The return value means the same in both cases.
bool Context::reportTo(v8::TryCatch& tryCatch, ErrorSink* sink) {
    if (!sink) return reportException(tryCatch, nullptr);
    if (!tryCatch.HasCaught()) return false;
    if (isCancellationMarker(tryCatch.Exception())) return true;
    JSError error;
    if (stoppedError(m_isolate, tryCatch, nullptr, error) || caughtError(m_isolate, tryCatch, nullptr, error))
        sink->scriptError(error);
    tryCatch.Reset();
    return true;
}

// ---- compiled scripts ----

Script::Script(Context* context, const vorn::String& source, const void* owner) : m_context(context) {
    // Opens no isolate, handle or context scope of its own, so the caller has them open, as
    // Context::compile does. A syntax error does not throw: it is reported, and m_script stays
    // empty, which makes both run methods return false at once.
    v8::Isolate* isolate = context->isolate();
    ScriptRunScope running(isolate);
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Context> local = context->localContext();
    v8::Local<v8::Script> script;
    if (v8::Script::Compile(local, toV8String(isolate, source)).ToLocal(&script)) m_script.Reset(isolate, script);
    context->reportException(tryCatch, owner);
}

Script::~Script() { m_script.Reset(); }

// For callers already inside the engine: result is a local handle and lives in the caller's handle
// scope. It is written only on success. False means that nothing was compiled, that the script
// threw or that it was stopped.
bool Script::run(v8::Local<v8::Value>* result, const void* owner) {
    if (m_script.IsEmpty()) return false;
    v8::Isolate* isolate = m_context->isolate();
    ScriptRunScope running(isolate);
    // Errors that native functions queue during the run carry this owner too, through
    // queueCallerScriptError.
    RunErrorTargetScope target(owner, nullptr);
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Context> local = m_context->localContext();
    v8::MaybeLocal<v8::Value> value = m_script.Get(isolate)->Run(local);
    if (m_context->reportException(tryCatch, owner)) return false;
    v8::Local<v8::Value> completion;
    if (!value.ToLocal(&completion)) return false;  // terminated: nothing caught to report
    if (result) *result = completion;
    return true;
}

// For callers outside the engine: opens every scope itself and hands out a plain value in place of
// a handle. completion is left alone on failure.
bool Script::run(ScriptValue& completion, ErrorSink* sink) {
    if (m_script.IsEmpty()) return false;
    v8::Isolate* isolate = m_context->isolate();
    // The engine's own tasks inside the run (tiering) need the isolate entered.
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Context::Scope entered(m_context->localContext());
    ScriptRunScope running(isolate);
    RunErrorTargetScope target(nullptr, sink);
    v8::TryCatch tryCatch(isolate);
    v8::MaybeLocal<v8::Value> value = m_script.Get(isolate)->Run(m_context->localContext());
    if (m_context->reportTo(tryCatch, sink)) return false;
    v8::Local<v8::Value> local;
    if (!value.ToLocal(&local)) return false;
    // Converted while the scopes are still open: the local handle ends with them, and turning an
    // object into text may run script code.
    completion = toScriptValue(isolate, local);
    return true;
}

// ---- contexts ----

namespace {

// Embedder-data slot of the engine context that points back to its Context.
constexpr int kContextSlot = 1;

// The native object behind a script object of newWrappedObject.
NativeObject* nativeOf(v8::Local<v8::Object> holder) {
    // Ordinary objects have no internal field, and asking for one they lack is an error in the
    // engine, so the count comes first.
    if (holder->InternalFieldCount() < 1) return nullptr;
    return static_cast<NativeObject*>(holder->GetAlignedPointerFromInternalField(0));
}

// Serves every method of every wrapped object. The name travels in the function's data, put there
// by wrappedPropertyGetter; the object is the receiver of the call, so a method taken off its
// object and called alone finds none and throws.
void callNativeMethod(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    NativeObject* object = info.This()->IsObject() ? nativeOf(info.This()) : nullptr;
    if (!object) {
        isolate->ThrowException(toV8String(isolate, L"Invalid object type"));
        return;
    }
    const vorn::String method = JSValueToString(context, info.Data());
    std::vector<ScriptValue> arguments;
    for (int i = 0; i < info.Length(); ++i) arguments.push_back(toScriptValue(isolate, info[i]));
    ScriptValue result;
    // A C++ exception must not unwind through the engine's frames, so both kinds end here and go
    // on as script exceptions, which the script can catch.
    try {
        // The getter gives a function for any name, so a wrong name is noticed only here, when the
        // object declines the call.
        if (!object->callMethod(method, arguments, result)) {
            isolate->ThrowException(toV8String(isolate, vorn::String(L"No method %0").arg(method)));
            return;
        }
    } catch (const vorn::Exception& e) {
        isolate->ThrowException(toV8String(isolate, e.message()));
        return;
    } catch (const std::exception& e) {
        isolate->ThrowException(toV8String(isolate, e.what()));
        return;
    }
    info.GetReturnValue().Set(toV8Value(isolate, result));
}

// Every property read of a wrapped object names a method.
void wrappedPropertyGetter(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
    // Returning without a value lets the engine go on with its normal lookup, which is what symbol
    // keys get. String keys include "toString", so turning a wrapped object into text ends in
    // callMethod as well.
    if (!name->IsString()) return;
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Function> function;
    // Each read makes a new function, so two reads of one member do not compare equal.
    if (v8::Function::New(isolate->GetCurrentContext(), callNativeMethod, name).ToLocal(&function))
        info.GetReturnValue().Set(function);
}

std::map<vorn::String, ScriptClassMaker>& scriptClasses() {
    static std::map<vorn::String, ScriptClassMaker> classes;
    return classes;
}

}  // namespace

void registerScriptClass(const vorn::String& scriptClass, ScriptClassMaker maker) {
    // A second registration of the name replaces the maker; objects already made by the old one
    // stay as they are.
    scriptClasses()[scriptClass] = std::move(maker);
}

void unregisterScriptClass(const vorn::String& scriptClass) { scriptClasses().erase(scriptClass); }

bool hasScriptClass(const vorn::String& scriptClass) { return scriptClasses().count(scriptClass) != 0; }

// The gentle form of defineApplicationObject: an unknown class gives false here and an exception
// there. True says that the class was known, not that its maker gave an object.
bool defineRegisteredObject(Context& context, const vorn::String& name, const vorn::String& scriptClass,
                            void* native) {
    if (!hasScriptClass(scriptClass)) return false;
    context.defineApplicationObject(name, scriptClass, native);
    return true;
}

Context::Context(v8::Isolate* isolate) : m_isolate(isolate) {
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> global = v8::ObjectTemplate::New(isolate);
    m_globalTemplate.Reset(isolate, global);
    v8::Local<v8::Context> context = v8::Context::New(isolate, nullptr, global);
    // One more attempt before giving up; only a second empty handle becomes an exception.
    if (context.IsEmpty()) context = v8::Context::New(isolate, nullptr, global);
    if (context.IsEmpty()) {
        // The destructor does not run for a constructor that throws, so the handle already set is
        // let go here.
        m_globalTemplate.Reset();
        throw vorn::Exception(vorn::String(L"Failed to create context object"));
    }
    m_context.Reset(isolate, context);
    // From here on Context::of and Context::current find this object. The slot holds a plain
    // pointer, so the Context must not change its address.
    context->SetAlignedPointerInEmbedderData(kContextSlot, this);
}

Context::~Context() {
    // Comes first, while the engine context and the owned objects are all still there.
    endEvents();
    if (!m_isolate) return;
    v8::Isolate::Scope isolateScope(m_isolate);
    {
        // The engine context outlives this one in every function native code
        // keeps: it must name no freed Context, and its objects no freed slot.
        v8::HandleScope scope(m_isolate);
        // This null is what Context::of later returns for functions that outlived the context, and
        // by which callHeld refuses to run them.
        if (!m_context.IsEmpty()) m_context.Get(m_isolate)->SetAlignedPointerInEmbedderData(kContextSlot, nullptr);
        // All owned objects are told before the first one is destroyed. contextEnding must not
        // call adopt or release, as that would change the map under this loop.
        for (auto& [raw, owned] : m_owned) owned->contextEnding();
    }
    // The objects go while the isolate is entered and m_context is still held, so their
    // destructors can still let go of engine handles.
    m_owned.clear();
    m_nativeTemplate.Reset();
    m_context.Reset();
    m_globalTemplate.Reset();
    // A chance to collect what the context left behind.
    m_isolate->IdleNotificationDeadline(scriptPlatformSeconds() + 0.1);
}

// The handle belongs to the caller's handle scope, so one has to be open on this isolate.
v8::Local<v8::Context> Context::localContext() const {
    if (m_context.IsEmpty()) return v8::Local<v8::Context>();
    return m_context.Get(m_isolate);
}

Context* Context::current(v8::Isolate* isolate) {
    if (!isolate || !isolate->InContext()) return nullptr;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // Slot 1 exists only with two fields or more. A context made elsewhere may have fewer, and
    // reading past them is an error in the engine.
    if (context->GetNumberOfEmbedderDataFields() <= uint32_t(kContextSlot)) return nullptr;
    return static_cast<Context*>(context->GetAlignedPointerFromEmbedderData(kContextSlot));
}

// Takes the context given, whichever is entered, so a function can be asked for the Context it was
// made in. Null means a foreign context or one whose Context has ended.
Context* Context::of(v8::Local<v8::Context> engineContext) {
    if (engineContext.IsEmpty() || engineContext->GetNumberOfEmbedderDataFields() <= uint32_t(kContextSlot))
        return nullptr;
    return static_cast<Context*>(engineContext->GetAlignedPointerFromEmbedderData(kContextSlot));
}

// Has to be paired with exit on the same thread. The handle scope covers only the handle used
// here; the caller opens its own for what it makes between the two.
void Context::enter() {
    m_isolate->Enter();
    v8::HandleScope scope(m_isolate);
    localContext()->Enter();
}

void Context::exit() {
    {
        v8::HandleScope scope(m_isolate);
        localContext()->Exit();
    }
    m_isolate->Exit();
}

// Expects the context to be entered, since it asks the isolate for the current one. ToLocalChecked
// and Check end the program on failure, so this is for setting up a context and not for names that
// may be refused.
void Context::setGlobalFunction(const char* name, v8::FunctionCallback callback) {
    v8::Local<v8::Context> context = m_isolate->GetCurrentContext();
    v8::Local<v8::Function> function =
        v8::FunctionTemplate::New(m_isolate, callback)->GetFunction(context).ToLocalChecked();
    context->Global()->Set(context, toV8String(m_isolate, name), function).Check();
    keepGlobal(name);
}

void Context::callFunction(v8::Local<v8::Value>* result, v8::Local<v8::Value> receiver,
                           const v8::Local<v8::Function>& function, int argc, v8::Local<v8::Value>* argv,
                           const void* owner) {
    // Emptied first, so every early return leaves an empty handle, by which the caller knows the
    // call failed. The caller also provides the handle scope and the entered context.
    if (result) *result = v8::Local<v8::Value>();
    if (function.IsEmpty()) return;
    ScriptRunScope running(m_isolate);
    RunErrorTargetScope target(owner, nullptr);
    v8::TryCatch tryCatch(m_isolate);
    v8::MaybeLocal<v8::Value> value = function->Call(localContext(), receiver, argc, argv);
    if (reportException(tryCatch, owner)) return;
    v8::Local<v8::Value> local;
    if (result && value.ToLocal(&local)) *result = local;
}

// A missing name gives undefined, as a script would read it. A getter that throws gives undefined
// too, with the exception left to the caller's catch.
v8::Local<v8::Value> Context::globalProperty(const char* name) {
    v8::Local<v8::Context> context = localContext();
    v8::Local<v8::Value> value;
    if (!context->Global()->Get(context, toV8String(m_isolate, name)).ToLocal(&value)) return v8::Undefined(m_isolate);
    return value;
}

void Context::lookupGlobal(v8::Global<v8::Value>& target, const char* name) {
    v8::Local<v8::Context> context = localContext();
    v8::Local<v8::Object> global = context->Global();
    v8::Local<v8::String> key = toV8String(m_isolate, name);
    v8::Local<v8::Value> value;
    // Has tells an absent name from one holding undefined: the first empties target, the second
    // makes it a handle on undefined. Whatever target held before is released in both cases.
    if (global->Has(context, key).FromMaybe(false) && global->Get(context, key).ToLocal(&value))
        target.Reset(m_isolate, value);
    else
        target.Reset();
}

void Context::newObjectInstance(v8::Local<v8::Object>* out, v8::Local<v8::Object> parent, const char* name,
                                v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Local<v8::Context> context = localContext();
    v8::Local<v8::Object> instance;
    if (!objectTemplate->NewInstance(context).ToLocal(&instance)) {
        if (out) *out = v8::Local<v8::Object>();
        return;
    }
    // Without a parent the object becomes a global. Only then is its name passed to keepGlobal,
    // since a member of another object is no global name.
    v8::Local<v8::Object> holder = parent.IsEmpty() ? context->Global() : parent;
    storeResultIgnored(holder->Set(context, toV8String(m_isolate, name), instance));
    if (parent.IsEmpty()) keepGlobal(name);
    if (out) *out = instance;
}

ContextOwned* Context::adopt(std::unique_ptr<ContextOwned> owned) {
    // The pointer is read before the move empties owned, and it is also the key by which release
    // finds the object.
    ContextOwned* raw = owned.get();
    m_owned.emplace(raw, std::move(owned));
    return raw;
}

// Destroys the object at once, without contextEnding, which only the end of the context calls. An
// unknown pointer does nothing.
void Context::release(ContextOwned* owned) { m_owned.erase(owned); }

bool Context::reportException(v8::TryCatch& tryCatch, const void* owner) {
    return reportScriptError(this, tryCatch, owner);
}

// ---- the value face on the engine ----

void Context::setGlobal(const vorn::String& name, const ScriptValue& value) {
    // The isolate is entered first, then the handle scope opened, then the context entered, each
    // needing the one before. The name-based methods below do the same, so native code can call
    // them from outside the engine.
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    storeResultIgnored(context->Global()->Set(context, toV8String(m_isolate, name), toV8Value(m_isolate, value)));
    keepGlobal(std::string(name.utf8_str().data()));
}

bool Context::getGlobal(const vorn::String& name, ScriptValue& out) const {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::String> key = toV8String(m_isolate, name);
    v8::Local<v8::Value> value;
    // False means absent, or that a getter threw, which the local catch swallows. A global holding
    // undefined is found. In both failing cases out is untouched.
    if (!context->Global()->Has(context, key).FromMaybe(false)) return false;
    if (!context->Global()->Get(context, key).ToLocal(&value)) return false;
    out = toScriptValue(m_isolate, value);
    return true;
}

std::vector<vorn::String> Context::globalNames() const {
    std::vector<vorn::String> names;
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Array> keys;
    // Takes in inherited names and gives index keys as text, so a property 0 appears as "0".
    // Symbols and properties hidden from enumeration are left out. If the engine fails, the list
    // is empty.
    if (!context->Global()
             ->GetPropertyNames(context, v8::KeyCollectionMode::kIncludePrototypes,
                                static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                                v8::IndexFilter::kIncludeIndices, v8::KeyConversionMode::kConvertToString)
             .ToLocal(&keys))
        return names;
    for (uint32_t i = 0; i < keys->Length(); ++i) {
        v8::Local<v8::Value> key;
        if (!keys->Get(context, i).ToLocal(&key) || !key->IsString()) continue;
        names.push_back(toScriptValue(m_isolate, key).text);
    }
    return names;
}

void Context::setGlobalRecord(const vorn::String& name,
                              const std::vector<std::pair<vorn::String, ScriptValue>>& fields) {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Object> record = v8::Object::New(m_isolate);
    // The fields can be read and listed but not changed or deleted by a script. A field name given
    // twice with different values keeps the first, because the second definition is refused. The
    // global name itself is an ordinary property that a script can assign anew.
    for (const auto& [field, value] : fields)
        storeResultIgnored(record->DefineOwnProperty(context, toV8String(m_isolate, field), toV8Value(m_isolate, value),
                                                     static_cast<v8::PropertyAttribute>(v8::ReadOnly | v8::DontDelete)));
    storeResultIgnored(context->Global()->Set(context, toV8String(m_isolate, name), record));
    keepGlobal(std::string(name.utf8_str().data()));
}

void Context::deleteGlobal(const vorn::String& name) {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    // A name that is not there changes nothing. A variable a script declared with var cannot be
    // deleted and stays.
    storeResultIgnored(context->Global()->Delete(context, toV8String(m_isolate, name)));
}

void Context::newWrappedObject(const vorn::String& name, NativeObject* object) {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    // Made with the first wrapped object and then shared by all of this context. The one internal
    // field is where nativeOf looks for the native object.
    if (m_nativeTemplate.IsEmpty()) {
        v8::Local<v8::ObjectTemplate> objectTemplate = v8::ObjectTemplate::New(m_isolate);
        objectTemplate->SetInternalFieldCount(1);
        objectTemplate->SetHandler(v8::NamedPropertyHandlerConfiguration(wrappedPropertyGetter));
        m_nativeTemplate.Reset(m_isolate, objectTemplate);
    }
    v8::Local<v8::Object> instance;
    // The UTF-8 buffer is a temporary that lasts to the end of this statement, which is long
    // enough because newObjectInstance uses the name only during the call.
    newObjectInstance(&instance, v8::Local<v8::Object>(), name.utf8_str().data(), m_nativeTemplate.Get(m_isolate));
    // The pointer is only borrowed and is not among the objects the context owns: the native
    // object has to live as long as a script can reach it. Its address must be even, as the engine
    // marks its own values in the lowest bit.
    if (!instance.IsEmpty()) instance->SetAlignedPointerInInternalField(0, object);
}

void Context::defineApplicationObject(const vorn::String& name, const vorn::String& scriptClass, void* native) {
    auto found = scriptClasses().find(scriptClass);
    // Checked before the engine is touched, so an unknown class changes nothing in the context.
    if (found == scriptClasses().end())
        throw vorn::Exception(vorn::String(L"Unknown script class %0").arg(scriptClass));
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    // The maker runs with the context entered and a handle scope open. If it gives an empty
    // handle, the global keeps whatever it had.
    v8::Local<v8::Object> object = found->second(*this, native);
    if (!object.IsEmpty()) storeResultIgnored(context->Global()->Set(context, toV8String(m_isolate, name), object));
    keepGlobal(std::string(name.utf8_str().data()));
}

// Clears what scripts left on the global object, so the context can be used again without building
// the native objects anew. It works on own, enumerable properties; top-level let and const are not
// properties of that object and are not reached.
void Context::resetScriptGlobals() {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    if (context.IsEmpty()) return;
    v8::Context::Scope entered(context);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Object> global = context->Global();
    v8::Local<v8::Array> keys;
    if (global
            ->GetPropertyNames(context, v8::KeyCollectionMode::kOwnOnly,
                               static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                               v8::IndexFilter::kIncludeIndices, v8::KeyConversionMode::kConvertToString)
            .ToLocal(&keys)) {
        for (uint32_t i = 0; i < keys->Length(); ++i) {
            v8::Local<v8::Value> key;
            if (!keys->Get(context, i).ToLocal(&key) || !key->IsString()) continue;
            v8::String::Utf8Value name(m_isolate, key);
            // Kept names are judged by name alone, whatever value they hold by now.
            if (*name && m_nativeGlobals.count(std::string(*name, size_t(name.length())))) continue;
            // Variables declared with var cannot be deleted; they are set to undefined instead,
            // which frees what they held although the name remains.
            if (!global->Delete(context, key).FromMaybe(false))
                storeResultIgnored(global->Set(context, key, v8::Undefined(m_isolate)));
        }
    }
    // Asks for a full collection, which comes after the loop so that the values just let go can be
    // freed.
    m_isolate->LowMemoryNotification();
}

std::unique_ptr<Script> Context::compile(const vorn::String& source, const vorn::String& origin, ErrorSink* sink) {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    if (!sink) {
        // Without a sink the Script constructor posts the syntax error itself, and all that is
        // left to do here is to turn an empty script into null.
        auto script = std::make_unique<Script>(this, source, nullptr);
        return script->compiled() ? std::move(script) : nullptr;
    }
    // A sink hears the syntax error itself: compile under a catch of ours.
    ScriptRunScope running(m_isolate);
    v8::TryCatch tryCatch(m_isolate);
    // The probe is thrown away: it only shows whether the source compiles, so that an error
    // reaches the sink and not the queue. The source is then compiled a second time for the Script
    // returned.
    v8::Local<v8::Script> probe;
    if (!v8::Script::Compile(context, toV8String(m_isolate, source)).ToLocal(&probe)) {
        reportTo(tryCatch, sink);
        return nullptr;
    }
    return std::make_unique<Script>(this, source, nullptr);
}

bool Context::hasFunction(const vorn::String& name) const {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Value> value;
    // A name that is absent, holds something else or has a getter that throws gives false, and
    // nothing is reported.
    return context->Global()->Get(context, toV8String(m_isolate, name)).ToLocal(&value) && value->IsFunction();
}

bool Context::callFunction(const vorn::String& name, const std::vector<ScriptValue>& arguments, ScriptValue& result,
                           ErrorSink* sink) {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context = localContext();
    v8::Context::Scope entered(context);
    ScriptRunScope running(m_isolate);
    // Placed before the lookup, so errors queued by native code that a getter calls reach the sink
    // as well.
    RunErrorTargetScope target(nullptr, sink);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Value> value;
    if (!context->Global()->Get(context, toV8String(m_isolate, name)).ToLocal(&value) || !value->IsFunction()) {
        // reportTo returns false when nothing was thrown, and only then is the function called
        // missing. If a getter threw, its own error has already been reported.
        if (!reportTo(tryCatch, sink)) {
            const vorn::String text = vorn::String(L"function %0() is missing").arg(name);
            if (sink) {
                JSError error;
                error.message = text;
                sink->scriptError(error);
            } else
                queueScriptError(text);
        }
        return false;
    }
    // The handles lie in an ordinary vector, which is fine while the handle scope above is open.
    // With no arguments data() may be null, and the count of 0 keeps it from being read.
    std::vector<v8::Local<v8::Value>> argv;
    for (const ScriptValue& argument : arguments) argv.push_back(toV8Value(m_isolate, argument));
    v8::MaybeLocal<v8::Value> returned =
        value.As<v8::Function>()->Call(context, context->Global(), int(argv.size()), argv.data());
    // A throw has been reported by now; result stays as the caller left it.
    if (reportTo(tryCatch, sink)) return false;
    v8::Local<v8::Value> local;
    // An empty value with nothing caught also counts as a failed call.
    if (!returned.ToLocal(&local)) return false;
    result = toScriptValue(m_isolate, local);
    return true;
}

}  // namespace jscript
