#include "app/base/sequencer/SequencerEnv.h"

#include "app/base/sequencer/SeqController.h"
#include "app/base/session/Session.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/comms/ports/CanPort.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/services/ports/SerialPortAsync.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {
namespace {

// Function expressions nest through their argument; a file's text could
// otherwise nest them deep enough to exhaust the stack.
constexpr int kMaxFunctionDepth = 64;

[[noreturn]] void fail(const String& text) { throw std::runtime_error(std::string(text.utf8_str().data())); }

String hexDigits(uint64_t value, int digits) {
    static const char table[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = table[value & 0xF];
    return String(text.c_str());
}


Variant sizeOf(const Variant& value) {
    if (value.type() == Variant::Bytes) return Variant(static_cast<int32_t>(value.toBytes().size()));
    return Variant(static_cast<int32_t>(value.toString().length()));
}

Variant hexOf(const Variant& value) {
    switch (value.type()) {
    case Variant::Bool: return Variant(String(value.toBool() ? "0x01" : "0x00"));
    case Variant::Int32:
    case Variant::UInt32: return Variant(String("0x") + hexDigits(static_cast<uint32_t>(value.toUInt64()), 8));
    case Variant::Int64:
    case Variant::UInt64: return Variant(String("0x") + hexDigits(value.toUInt64(), 16));
    case Variant::Bytes: {
        String text;
        for (uint8_t byte : value.toBytes()) text += hexDigits(byte, 2);
        return Variant(text);
    }
    default: return Variant(value.toString());
    }
}

}  // namespace

String serialPortNameVariable(int index) { return String("env.ports.serial%0.name").arg(index); }

namespace {

SequencerEnv::MainSessionSource& mainSessionSource() {
    static SequencerEnv::MainSessionSource source;
    return source;
}

}  // namespace

SequencerEnv::SequencerEnv() = default;
SequencerEnv::~SequencerEnv() = default;

bool SequencerEnv::hasVariable(const String& name) const { return m_variables.contains(name); }

Variant SequencerEnv::variable(const String& name) const { return resolve(name, true, 0); }

Variant SequencerEnv::lookup(const String& name) const { return resolve(name, false, 0); }

Variant SequencerEnv::resolve(const String& name, bool strict, int depth) const {
    if (name.empty()) {
        if (strict) fail(tr("Cannot access empty variable names"));
        return Variant();
    }
    if (name[0] == '@') return evaluate(name, strict, depth + 1);
    auto found = m_variables.find(name);
    if (found != m_variables.end()) return found->second;
    if (strict) fail(String(tr("Variable '%0' does not exist")).arg(name));
    return Variant();
}

Variant SequencerEnv::evaluateFunction(const String& expression, bool strict) const {
    return evaluate(expression, strict, 1);
}

Variant SequencerEnv::evaluate(const String& expression, bool strict, int depth) const {
    if (depth > kMaxFunctionDepth)
        fail(String(tr("Function expressions nested too deeply in '%0'")).arg(expression));
    const std::size_t open = expression.find('(');
    if (open == String::npos)
        fail(String(tr("Syntax error, expected opening parenthesis in function expression '%0'")).arg(expression));
    const std::size_t close = expression.rfind(')');
    if (close == String::npos || close < open)
        fail(String(tr("Syntax error, expected closing parenthesis in function expression '%0'")).arg(expression));
    const std::size_t nameStart = expression.StartsWith("@") ? 1 : 0;
    const String function = String(expression.substr(nameStart, open - nameStart)).trimmed();
    const String argument = String(expression.substr(open + 1, close - open - 1)).trimmed();
    if (function == "size") return sizeOf(resolve(argument, strict, depth));
    if (function == "hexstr") return hexOf(resolve(argument, strict, depth));
    fail(String(tr("Undefined function '%0'")).arg(function));
}

void SequencerEnv::setVariable(const String& name, const Variant& value) {
    auto place = std::lower_bound(m_names.begin(), m_names.end(), name);
    if (place == m_names.end() || *place != name) m_names.insert(place, name);
    Variant& stored = m_variables[name];
    // Variants compare across kinds ("5" equals 5); a new kind is a change,
    // or the functions would go on seeing the old one.
    if (stored.type() != value.type() || stored != value) {
        stored = value;
        variableChanged(name, value);
    }
    variablesChanged();
}

void SequencerEnv::removeVariable(const String& name) {
    auto place = std::lower_bound(m_names.begin(), m_names.end(), name);
    if (place != m_names.end() && *place == name) m_names.erase(place);
    m_variables.erase(name);
    variablesChanged();
}

String SequencerEnv::variableName(int index) const {
    if (index < 0 || index >= variableCount()) return String();
    return m_names[static_cast<std::size_t>(index)];
}

String SequencerEnv::expandMacros(const String& text, bool* ok) const {
    auto failed = [ok] {
        if (ok) *ok = false;
        return String();
    };
    const std::wstring source = text.ToStdWstring();
    String result;
    std::size_t i = 0;
    while (i < source.size()) {
        const wchar_t c = source[i];
        if (c != L'$') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 == source.size()) return failed();
        if (source[i + 1] != L'(') {
            // A "$" that starts no macro is dropped.
            ++i;
            continue;
        }
        std::size_t end = i + 2;
        for (int depth = 1; end < source.size(); ++end) {
            if (source[end] == L'(') ++depth;
            else if (source[end] == L')' && --depth == 0) break;
        }
        if (end >= source.size()) return failed();
        const String name(source.substr(i + 2, end - i - 2));
        result += lookup(name).toString();
        i = end + 1;
    }
    if (ok) *ok = true;
    return result;
}

unsigned int SequencerEnv::expandToInteger(const String& text, bool* ok) const {
    bool expanded = false;
    const String digits = expandMacros(text, &expanded);
    if (ok) *ok = expanded;
    if (!expanded || digits.empty()) return 0;
    bool converted = true;
    const unsigned int value = fromString<unsigned int>(digits, &converted, -1);
    if (ok) *ok = converted;
    return converted ? value : 0;
}

String SequencerEnv::serialPortName(int index) const {
    auto found = m_variables.find(serialPortNameVariable(index));
    return found == m_variables.end() ? String() : found->second.toString();
}

void SequencerEnv::setSerialPortName(int index, const String& name) {
    if (serialPortName(index) == name) return;
    setVariable(serialPortNameVariable(index), Variant(name));
    closeSerialPort(index);
}

void SequencerEnv::setSerialPortSettings(int index, const SerialPortBase::Settings& settings) {
    SerialEntry& entry = m_serialPorts[index];
    entry.settings = settings;
    if (entry.port) entry.port->reconfigure(settings);
}

SerialPortBase::Settings SequencerEnv::serialPortSettings(int index) { return m_serialPorts[index].settings; }

std::shared_ptr<SerialPortAsync> SequencerEnv::serialPort(int index) {
    SerialEntry& entry = m_serialPorts[index];
    if (entry.port && !entry.port->isOpen()) entry.port.reset();
    if (!entry.port && !serialPortName(index).empty()) entry.port = SerialPortAsync::create();
    return entry.port;
}

void SequencerEnv::closeSerialPort(int index) {
    auto found = m_serialPorts.find(index);
    if (found != m_serialPorts.end() && found->second.port) found->second.port->close();
}

void SequencerEnv::setCanPort(int index, const RefCountedGuardedPtr<CanPort>& port) { m_canPorts[index] = port; }

GuardedPtr<CanPort> SequencerEnv::canPort(int index) {
    auto found = m_canPorts.find(index);
    return found == m_canPorts.end() ? GuardedPtr<CanPort>() : found->second.weak();
}

void SequencerEnv::trace(const String& text) { traceRequested(text, true); }

void SequencerEnv::clearTrace() { clearTraceRequested(); }

void SequencerEnv::setController(SeqController* controller) { m_controller = controller; }

SeqController* SequencerEnv::controller() const { return static_cast<SeqController*>(m_controller.get()); }

// ---- the session ----

void SequencerEnv::setMainSessionSource(MainSessionSource source) { mainSessionSource() = std::move(source); }

ObjectModelSession* SequencerEnv::session() const {
    if (m_sessionGuard) return m_session;
    if (m_ownerView) return nullptr;
    const MainSessionSource& source = mainSessionSource();
    return source ? source() : nullptr;
}

std::shared_ptr<vcap::Sink> SequencerEnv::commsMonitor() const {
    if (m_commsMonitor || m_ownerView) return m_commsMonitor;
    auto* main = dynamic_cast<Session*>(session());
    vorncom::IEcuMediator* mediator = main ? main->commsMediator() : nullptr;
    return mediator ? mediator->trafficMonitor() : nullptr;
}

}  // namespace vorn
