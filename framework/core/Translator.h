#pragma once
// The process-wide translation hook. Every user-visible message passes through
// vorn::tr; with no callback installed the text comes back unchanged.

#include "framework/core/Mutex.h"
#include "framework/core/String.h"

namespace vorn {

class Translator {
public:
    using Callback = void (*)(void* context, String& output, const String& source);

    // Created on first use, destroyed at exit.
    static Translator& instance();

    // Fills output from source under the hook's recursive mutex; a callback
    // may itself call tr on the same thread.
    void translate(String& output, const String& source);

    // Installs a callback (null removes it).
    void setCallback(void* context, Callback callback);

private:
    Translator() = default;
    Mutex m_mutex;
    void* m_context = nullptr;
    Callback m_callback = nullptr;
};

String tr(const String& text);
inline String tr(const char* text) { return tr(String(text)); }

}  // namespace vorn
