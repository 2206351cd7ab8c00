#include "app/scripting/AppScript.h"

#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"

#include <utility>

AppScript::AppScript(vorn::UndoHandler& history, std::function<void()> connect, std::function<void()> verify)
    : m_history(history), m_connect(std::move(connect)), m_verify(std::move(verify)) {
    m_connectRequest.connect([this] {
        if (m_connect) m_connect();
    }, this);
    m_verifyRequest.connect([this] {
        if (m_verify) m_verify();
    }, this);
}

AppScript::~AppScript() = default;

void AppScript::requestConnect() { vorn::callAfter(m_connectRequest); }

void AppScript::requestVerify() { vorn::callAfter(m_verifyRequest); }

void AppScript::beginUndoScope(const vorn::String& name) {
    ++m_undoDepth;
    m_history.beginUndoMacro(name);
}

void AppScript::endUndoScope() {
    if (m_undoDepth == 0)
        throw vorn::Exception(vorn::tr("app.endUndoScope() called without matching app.beginUndoScope()"));
    --m_undoDepth;
    m_history.endUndoMacro();
}
