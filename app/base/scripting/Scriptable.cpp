/*
 * Keeps a process-wide set of the addresses of living script owners, and helps to open, label and
 * name their scripts. The base constructor enters each object, the base destructor removes it and
 * then emits destroyed, and living turns a remembered address back into an object or null. The set
 * has its own lock; the installed editor opener has none.
 */
#include "app/base/scripting/Scriptable.h"

#include "framework/core/Translator.h"

#include <mutex>
#include <unordered_set>

namespace vorn {

namespace {

// Every object alive, by address; a lock because a worker's script may
// name an owner while the GUI thread makes or drops others.
struct LivingObjects {
    std::mutex lock;
    std::unordered_set<const void*> objects;
};

LivingObjects& livingObjects() {
    // Allocated once and not deleted, so an object destroyed late in the program's exit still
    // finds the lock and the set.
    static LivingObjects* objects = new LivingObjects;
    return *objects;
}

}  // namespace

IScriptable::IScriptable() {
    LivingObjects& all = livingObjects();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.objects.insert(static_cast<const void*>(this));
}

IScriptable::~IScriptable() {
    {
        // The inner block frees the lock before destroyed is emitted: the mutex is not recursive,
        // so a handler that called living or made another scriptable would otherwise lock it
        // twice. By then living already gives null for this address.
        LivingObjects& all = livingObjects();
        const std::lock_guard<std::mutex> guard(all.lock);
        all.objects.erase(static_cast<const void*>(this));
    }
    destroyed();
}

IScriptable* IScriptable::living(const void* address) {
    if (!address) return nullptr;
    LivingObjects& all = livingObjects();
    const std::lock_guard<std::mutex> guard(all.lock);
    return all.objects.count(address) ? const_cast<IScriptable*>(static_cast<const IScriptable*>(address)) : nullptr;
}

const String& IScriptable::defaultScript() const {
    static const String empty;
    return empty;
}

jscript::Context* IScriptable::scriptContext() const { return nullptr; }

namespace {

std::function<void(IScriptable&)>& opener() {
    static std::function<void(IScriptable&)> installed;
    return installed;
}

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

}  // namespace

void setScriptEditorOpener(std::function<void(IScriptable&)> function) { opener() = std::move(function); }

bool openScriptEditor(IScriptable& scriptable) {
    if (!opener()) return false;
    opener()(scriptable);
    return true;
}

String scriptSummary(const String& script) {
    if (script.Find(L'\n') == wxNOT_FOUND) return script;
    return tr("{Script}");
}

String externalScriptFileStem(const String& title) {
    std::wstring base = title.ToStdWstring();
    if (const std::size_t colon = base.find(L':'); colon != std::wstring::npos) base.erase(0, colon + 1);
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v'; };
    while (!base.empty() && blank(base.front())) base.erase(base.begin());
    while (!base.empty() && blank(base.back())) base.pop_back();
    for (std::size_t i = 0; i < base.size(); ++i) {
        wchar_t& c = base[i];
        // Digits, "-" and "." count only after the first character. "Page: 2D Map.v1" is cut and
        // trimmed to "2D Map.v1" and ends as "_d_map.v1_"; an empty title gives just "_".
        const bool allowed = isAsciiLetter(c) || c == L'_' || c == L'$' ||
                             (i > 0 && ((c >= L'0' && c <= L'9') || c == L'-' || c == L'.'));
        if (!allowed)
            c = L'_';
        else if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return String(base + L"_");
}

}  // namespace vorn
