#include "framework/core/Translator.h"

namespace vorn {

Translator& Translator::instance() {
    static Translator translator;
    return translator;
}

void Translator::translate(String& output, const String& source) {
    Mutex::Lock lock(m_mutex);
    if (m_callback)
        m_callback(m_context, output, source);
    else
        output = source;
}

void Translator::setCallback(void* context, Callback callback) {
    Mutex::Lock lock(m_mutex);
    m_context = context;
    m_callback = callback;
}

String tr(const String& text) {
    String out;
    Translator::instance().translate(out, text);
    return out;
}

}  // namespace vorn
