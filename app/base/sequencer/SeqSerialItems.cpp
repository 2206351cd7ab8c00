#include "app/base/sequencer/SeqSerialItems.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqByteFormat.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"

#include "framework/core/FsPath.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/services/ports/SerialPortAsync.h"
#include "framework/services/threads/Timer.h"

#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

namespace vorn {

namespace {

template <class T>
void registerSerialKind(const char* name) {
    SeqItemFactory::instance().registerClass(typeid(T), String(name), [](CreationContext* context) -> SeqItem* {
        return new T(dynamic_cast<SequencerModel*>(context));
    });
}

void registerSerialSteps() {
    registerSerialKind<SeqItemSerialOpen>("SeqItemSerialOpen");
    registerSerialKind<SeqItemSerialCmd>("SeqItemSerialCmd");
    registerSerialKind<SeqItemSerialClose>("SeqItemSerialClose");
}

// Expansion that never throws: a failing function expression is a failed
// expansion.
String serialExpand(SequencerEnv* env, const String& text, bool* ok) {
    *ok = true;
    if (!env) return text;
    try {
        return env->expandMacros(text, ok);
    } catch (const std::exception&) {
        *ok = false;
        return String();
    }
}

unsigned int serialExpandInteger(SequencerEnv* env, const String& text, bool* ok) {
    *ok = true;
    if (!env) return 0;
    try {
        return env->expandToInteger(text, ok);
    } catch (const std::exception&) {
        *ok = false;
        return 0;
    }
}

// The port ID, or false after failing the step.
bool serialPortIdOf(SeqItem& step, const String& text, int* id) {
    bool ok = false;
    *id = static_cast<int>(serialExpandInteger(step.env(), text, &ok));
    if (!ok) step.fail(tr("Failed to convert port ID to a valid number"));
    return ok;
}

std::string serialDeviceName(const String& name) { return toNativePath(name); }

template <class Owner>
void addSerialText(PropertyModel& model, PropertyCategory* category, Owner* owner, const char* key, const String& label,
             const String& help, String Owner::*field) {
    model.addProperty(makeSeqTextProperty(key, label, help, PropertyPolicy::SaveAlways,
                                          [owner, field] { return owner->*field; },
                                          [owner, field](const String& text) {
                                              owner->*field = text;
                                              owner->notifyChanged();
                                          }),
                      category);
}

template <class E, class Owner>
void addSerialChoice(PropertyModel& model, PropertyCategory* category, Owner* owner, const char* key, const String& label,
               const String& help, E Owner::*field) {
    model.addProperty(makeFunctionProperty<E>(key, label, help, EnumPolicy<E>(PropertyPolicy::SaveAlways),
                                              [owner, field] { return owner->*field; },
                                              [owner, field](const E& value) {
                                                  owner->*field = value;
                                                  owner->notifyChanged();
                                              }),
                      category);
}

SerialPortEditorMaker& serialPortEditorMaker() {
    static SerialPortEditorMaker maker;
    return maker;
}

String serialPortIdHelp() {
    return tr("ID number of a port that has been opened.  This field is subject to macro replacement.");
}

}  // namespace

CALVIX_REGISTER(registerSerialSteps())

void setSerialPortEditorMaker(SerialPortEditorMaker maker) { serialPortEditorMaker() = std::move(maker); }

wxWindow* SeqItemSerialPortPolicy::createEditor(const PropertyEditorRequest& request) const {
    if (request.parent && serialPortEditorMaker())
        if (wxWindow* editor = serialPortEditorMaker()(request)) return editor;
    PropertyEditorRequest plain = request;
    describeEditor(plain);
    return createPropertyEditor(plain);
}

template <>
EnumTable<SerialPortBase::Parity>& EnumRegistry<SerialPortBase::Parity>::instance() {
    static EnumTable<SerialPortBase::Parity> table = [] {
        EnumTable<SerialPortBase::Parity> made;
        made.add(SerialPortBase::Parity::None, "None");
        made.add(SerialPortBase::Parity::Odd, "Odd");
        made.add(SerialPortBase::Parity::Even, "Even");
        made.setDefault(SerialPortBase::Parity::None);
        return made;
    }();
    return table;
}

template <>
EnumTable<SerialPortBase::DataBits>& EnumRegistry<SerialPortBase::DataBits>::instance() {
    static EnumTable<SerialPortBase::DataBits> table = [] {
        EnumTable<SerialPortBase::DataBits> made;
        made.add(SerialPortBase::DataBits::Five, "5");
        made.add(SerialPortBase::DataBits::Six, "6");
        made.add(SerialPortBase::DataBits::Seven, "7");
        made.add(SerialPortBase::DataBits::Eight, "8");
        made.setDefault(SerialPortBase::DataBits::Five);
        return made;
    }();
    return table;
}

template <>
EnumTable<SerialPortBase::StopBits>& EnumRegistry<SerialPortBase::StopBits>::instance() {
    static EnumTable<SerialPortBase::StopBits> table = [] {
        EnumTable<SerialPortBase::StopBits> made;
        made.add(SerialPortBase::StopBits::One, "1");
        made.add(SerialPortBase::StopBits::OnePointFive, "1.5");
        made.add(SerialPortBase::StopBits::Two, "2");
        made.setDefault(SerialPortBase::StopBits::One);
        return made;
    }();
    return table;
}

template <>
EnumTable<SerialPortBase::FlowControl>& EnumRegistry<SerialPortBase::FlowControl>::instance() {
    static EnumTable<SerialPortBase::FlowControl> table = [] {
        EnumTable<SerialPortBase::FlowControl> made;
        made.add(SerialPortBase::FlowControl::None, "None");
        made.add(SerialPortBase::FlowControl::Hardware, "Hardware");
        made.add(SerialPortBase::FlowControl::Software, "Software");
        made.setDefault(SerialPortBase::FlowControl::None);
        return made;
    }();
    return table;
}

String serialErrorText(CommsError flags) {
    static const std::pair<uint32_t, const char*> names[] = {
        {0x1, "ErrorRxOver"},
        {0x2, "ErrorOverrun"},
        {0x4, "ErrorRxParity"},
        {0x8, "ErrorFrame"},
        {0x10, "ErrorBreak"},
        {0x100, "ErrorTxFull"},
        {0x400, "ErrorIo"},
        {0x8000, "ErrorMode"},
        {0x1000000, "ErrorTimeout"},
        {0x2000000, "ErrorUnsupportedSettings"},
        {0x4000000, "ErrorInvalidSettings"},
        {0x8000000, "ErrorInvalidTimeouts"},
        {0x20000000, "ErrorPortInUse"},
        {0x10000000, "ErrorInvalidPort"},
        {0x40000000, "ErrorFailed"},
    };
    String text;
    for (const auto& [flag, name] : names)
        if (uint32_t(flags) & flag) text += String(name) + String(" ");
    return text.empty() ? String("ErrorNone ") : text;
}

// ---- open ------------------------------------------------------------------------------------------------

SeqItemSerialOpen::SeqItemSerialOpen(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Open Serial Port"));
}

void SeqItemSerialOpen::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    PropertyCategory* port = model.findOrAddCategory(String("port"), tr("Port"));
    addSerialText(model, port, this, "port_id", tr("Port ID"),
            tr("ID number to assign to the opened port.  This number should uniquely identify the port.  This field "
               "is subject to macro replacement."),
            &SeqItemSerialOpen::portId);
    model.addProperty(makeFunctionProperty<String>(
                          "port_name", tr("Port name"),
                          tr("Device name of the port to open, e.g. /dev/ttyS0.  This field is subject to macro "
                             "replacement."),
                          SeqItemSerialPortPolicy(PropertyPolicy::SaveAlways), [this] { return portName; },
                          [this](const String& text) {
                              portName = text;
                              notifyChanged();
                          }),
                      port);
    PropertyCategory* settings = model.findOrAddCategory(String("settings"), tr("Settings"));
    addSerialText(model, settings, this, "baud", tr("Baud rate"), tr("Baud rate.  This field is subject to macro replacement."),
            &SeqItemSerialOpen::baud);
    addSerialChoice(model, settings, this, "parity", tr("Parity"), tr("Serial port parity setting."),
              &SeqItemSerialOpen::parity);
    addSerialChoice(model, settings, this, "databits", tr("Data bits"), tr("Serial port data bits setting."),
              &SeqItemSerialOpen::dataBits);
    addSerialChoice(model, settings, this, "stopbits", tr("Stop bits"), tr("Serial port stop bits setting."),
              &SeqItemSerialOpen::stopBits);
    addSerialChoice(model, settings, this, "flowctrl", tr("Flow control"), tr("Serial port flow control setting."),
              &SeqItemSerialOpen::flowControl);
}

void SeqItemSerialOpen::run() {
    SequencerEnv* env = this->env();
    int id = 0;
    if (!env || !serialPortIdOf(*this, portId, &id)) return;
    bool ok = false;
    const String name = serialExpand(env, portName, &ok);
    if (!ok) {
        fail(tr("Failed to format port name macros."));
        return;
    }
    const unsigned int rate = serialExpandInteger(env, baud, &ok);
    if (!ok) {
        fail(tr("Failed to convert baudrate to a valid number"));
        return;
    }
    env->setSerialPortName(id, name);
    std::shared_ptr<SerialPortAsync> port = env->serialPort(id);
    if (!port) {
        fail(tr("Serial port invalid."));
        return;
    }
    SerialPortBase::Settings settings = env->serialPortSettings(id);
    settings.baud = rate;
    settings.dataBits = dataBits;
    settings.parity = parity;
    settings.stopBits = stopBits;
    settings.flowControl = flowControl;
    env->setSerialPortSettings(id, settings);
    if (port->isOpen()) port->close();
    if (port->open(serialDeviceName(name), settings) != ErrorNone) {
        fail(tr("Serial port could not be opened."));
        return;
    }
    pass();
}

void SeqItemSerialOpen::cancel() { setState(SeqItemState::Canceled); }

// ---- close -----------------------------------------------------------------------------------------------

SeqItemSerialClose::SeqItemSerialClose(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Close Serial Port"));
}

void SeqItemSerialClose::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    addSerialText(model, model.findOrAddCategory(String("port"), tr("Port")), this, "port_id", tr("Port ID"), serialPortIdHelp(),
            &SeqItemSerialClose::portId);
}

void SeqItemSerialClose::run() {
    SequencerEnv* env = this->env();
    int id = 0;
    if (!env || !serialPortIdOf(*this, portId, &id)) return;
    if (std::shared_ptr<SerialPortAsync> port = env->serialPort(id)) port->close();
    pass();
}

void SeqItemSerialClose::cancel() { setState(SeqItemState::Canceled); }

// ---- command ---------------------------------------------------------------------------------------------

SeqItemSerialCmd::SeqItemSerialCmd(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Serial Command"));
}

SeqItemSerialCmd::~SeqItemSerialCmd() {
    stopTimer();
    onStopped();
}

void SeqItemSerialCmd::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    PropertyCategory* params = model.findOrAddCategory(String("params"), tr("Parameters"));
    addSerialText(model, params, this, "port_id", tr("Port ID"), serialPortIdHelp(), &SeqItemSerialCmd::portId);
    addSerialText(model, params, this, "serial_cmd", tr("Command"),
            tr("Command string.  This is a list of bytes in hexadecimal, separated by spaces.  e.g. 00 11 ad cd.   "
               "This field is subject to macro replacement."),
            &SeqItemSerialCmd::command);
    addSerialText(model, params, this, "reply_mask", tr("Reply mask"),
            tr("Reply mask string for checking if the result conforms to a given structure.  This is a list of bytes "
               "in hexadecimal, separated by spaces.  ? characters indicate bytes that are allowed to change.  This "
               "field is subject to macro replacement."),
            &SeqItemSerialCmd::replyMask);
    addSerialText(model, params, this, "rxtimeout", tr("Timeout [ms]"),
            tr("Milliseconds after which test will fail if no data is received.  May be zero/empty for an infinite "
               "timeout.  This field is subject to macro replacement."),
            &SeqItemSerialCmd::timeout);
    addSerialText(model, params, this, "rxlen", tr("Reply Length"),
            tr("Expected number of bytes to read.  If this is zero then no reply is expected and the item will "
               "complete following writing data.  This field is subject to macro replacement."),
            &SeqItemSerialCmd::replyLength);
    addSerialText(model, params, this, "reply_var", tr("Reply Variable"),
            tr("Variable name in which to store reply byte array.  This field is subject to macro replacement."),
            &SeqItemSerialCmd::replyVariable);
    addSerialText(model, params, this, "serial_retries", tr("Retry Count"),
            tr("Number of times to repeat the serial command following failure.  This field is subject to macro "
               "replacement."),
            &SeqItemSerialCmd::retries);
}

void SeqItemSerialCmd::stopTimer() {
    m_timerConnection.disconnect();
    m_replyTimer.reset();
}

void SeqItemSerialCmd::closePort() {
    if (std::shared_ptr<SerialPortAsync> port = m_port.lock(); port && port->isOpen()) port->close();
}

void SeqItemSerialCmd::setState(SeqItemState state) {
    // A failed command leaves no half-answered exchange on the line.
    if (state == SeqItemState::Failed) {
        stopTimer();
        closePort();
    }
    SeqItem::setState(state);
}

void SeqItemSerialCmd::cancel() {
    stopTimer();
    closePort();
    setState(SeqItemState::Canceled);
}

void SeqItemSerialCmd::onStopped() {
    m_writeConnection.disconnect();
    if (std::shared_ptr<SerialPortAsync> port = m_port.lock()) port->setDataAvailableCallback({});
}

void SeqItemSerialCmd::run() {
    onStopped();
    m_port = resolvePort();
    m_retryCounter = 0;
    // A port that could not be had has already failed the step with why.
    if (state() != SeqItemState::Running) return;
    sendCommand();
}

std::shared_ptr<SerialPortAsync> SeqItemSerialCmd::resolvePort() {
    SequencerEnv* env = this->env();
    int id = 0;
    if (!env || !serialPortIdOf(*this, portId, &id)) return nullptr;
    std::shared_ptr<SerialPortAsync> port = env->serialPort(id);
    if (!port) {
        fail(tr("Serial port invalid."));
        return nullptr;
    }
    const SerialPortBase::Settings settings = env->serialPortSettings(id);
    if (port->isOpen()) {
        port->configure(settings);
    } else if (port->open(serialDeviceName(env->serialPortName(id)), settings) != ErrorNone) {
        fail(tr("Serial port could not be opened."));
        return nullptr;
    }
    m_writeConnection =
        port->writeCompleted().connect([this](uint32_t count, SerialPortError errors) { onWritten(count, errors.flags()); },
                                       this);
    GuardedPtr<SeqItem> alive(this);
    port->setDataAvailableCallback([this, alive] {
        if (alive) onPortData();
    });
    return port;
}

void SeqItemSerialCmd::sendCommand() {
    std::shared_ptr<SerialPortAsync> port = m_port.lock();
    if (!port) {
        fail(tr("Serial port invalid (null pointer)."));
        return;
    }
    stopTimer();
    if (!port->isOpen()) {
        fail(tr("Serial port is not open."));
        return;
    }
    writeCommand(*port);
}

std::vector<uint8_t> SeqItemSerialCmd::buildCommand() {
    bool ok = false;
    const String text = serialExpand(env(), command, &ok);
    if (!ok) {
        fail(tr("Macro formatting failed on command."));
        return {};
    }
    String error;
    std::vector<uint8_t> bytes = parseByteFormat(text, &error);
    if (!error.empty()) {
        fail(error);
        return {};
    }
    return bytes;
}

void SeqItemSerialCmd::writeCommand(SerialPortAsync& port) {
    std::vector<uint8_t> bytes;
    try {
        bytes = buildCommand();
    } catch (const std::exception& error) {
        stopTimer();
        failWithException(error);
        return;
    }
    if (state() != SeqItemState::Running) return;
    SequencerEnv* env = this->env();
    bool ok = true;
    m_expectedLength = replyLength.empty() ? 0 : serialExpandInteger(env, replyLength, &ok);
    if (!ok) {
        fail(tr("Failed to convert reply length to a valid number"));
        return;
    }
    if (m_expectedLength != 0 && !timeout.empty()) {
        const unsigned int ms = serialExpandInteger(env, timeout, &ok);
        if (!ok) {
            fail(tr("Failed to convert timeout to a valid number"));
            return;
        }
        m_replyTimer = TimerService::instance().singleShot(ms);
        if (m_replyTimer) m_timerConnection = m_replyTimer->fired.connect([this] { onReplyTimeout(); }, this);
    }
    m_bytesToWrite = bytes.size();
    if (!bytes.empty()) {
        m_received.clear();
        port.purge();
        port.write(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
    } else if (m_expectedLength == 0) {
        fail(tr("No command to write and reply length is zero."));
    }
}

void SeqItemSerialCmd::onWritten(uint32_t count, CommsError errors) {
    if (errors != ErrorNone) {
        onPortError(errors);
        return;
    }
    if (state() != SeqItemState::Running) {
        m_bytesToWrite = 0;
        return;
    }
    m_bytesToWrite = count >= m_bytesToWrite ? 0 : m_bytesToWrite - count;
    if (m_bytesToWrite == 0 && m_expectedLength == 0) pass();
}

void SeqItemSerialCmd::onPortData() {
    std::shared_ptr<SerialPortAsync> port = m_port.lock();
    if (!port) return;
    for (;;) {
        const SerialPortAsync::Item chunk = port->read();
        if (!chunk.data && chunk.flags == ErrorNone) break;
        if (chunk.flags != ErrorNone) {
            onPortError(chunk.flags);
            if (state() != SeqItemState::Running) break;
            continue;
        }
        if (state() != SeqItemState::Running) break;
        m_received.insert(m_received.end(), chunk.data, chunk.data + chunk.size());
        if (m_received.size() >= m_expectedLength) {
            completeReply();
            break;
        }
    }
}

void SeqItemSerialCmd::onReplyTimeout() {
    m_timerConnection.disconnect();
    if (std::shared_ptr<SerialPortAsync> port = m_port.lock()) port->purge();
    onPortError(ErrorTimeout);
}

void SeqItemSerialCmd::onPortError(CommsError errors) {
    if (state() != SeqItemState::Running) return;
    const String message = tr("Serial error: %0").arg(serialErrorText(errors));
    std::shared_ptr<SerialPortAsync> port = m_port.lock();
    if (!port) {
        trace(message);
        fail(tr("Invalid port (null pointer)."));
    } else if (!port->isOpen()) {
        trace(message);
        fail(tr("Serial port was closed."));
    } else {
        fail(message);
    }
}

void SeqItemSerialCmd::completeReply() {
    try {
        stopTimer();
        if (m_expectedLength == 0) m_received.clear();
        if (checkReply(m_received)) {
            pass();
            return;
        }
        if (state() != SeqItemState::Running) return;
        bool ok = true;
        const unsigned int allowed = replyLength.empty() ? 0 : serialExpandInteger(env(), retries, &ok);
        if (!ok) {
            fail(tr("Failed to convert retry count to a valid number"));
            return;
        }
        if (m_retryCounter < allowed) {
            ++m_retryCounter;
            sendCommand();
        } else if (state() != SeqItemState::Failed) {
            fail(tr("Retry count exceeded."));
        }
    } catch (const std::exception& error) {
        failWithException(error);
    }
}

bool SeqItemSerialCmd::checkReply(const std::vector<uint8_t>& reply) {
    bool ok = false;
    const String mask = serialExpand(env(), replyMask, &ok);
    if (!ok) {
        fail(tr("Macro formatting failed on reply mask."));
        return false;
    }
    String message;
    const bool matched = matchByteFormat(mask, reply, &message);
    if (!message.empty()) trace(message);
    if (matched && !replyVariable.empty())
        if (SequencerEnv* env = this->env()) env->setVariable(replyVariable, Variant(reply));
    return matched;
}

}  // namespace vorn
