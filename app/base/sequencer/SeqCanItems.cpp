/*
 * Implements the sequencer steps that open, close, flush and talk over CAN ports. The open step
 * puts a port into the sequencer environment under a numeric ID, and the other steps look it up
 * there by the same ID. A command step sends one frame, waits for a reply by polling on a timer,
 * checks it against a mask, and may store part of it in a variable or send again. Number fields
 * are kept as text and expanded when the step runs, so a bad value fails the step at that point.
 * Helpers often fail the step themselves, so callers look at state() before going on.
 */
#include "app/base/sequencer/SeqCanItems.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqByteFormat.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SeqSerialItems.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"

#include "framework/core/Exception.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/services/threads/Timer.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

namespace vorn {

namespace {

// The longest one read call may wait for a frame. Reads run inside the poll callback, so a larger
// value holds up that thread for longer.
constexpr uint32_t kReadWaitMs = 10;
constexpr uint32_t kPollMs = 1;
// The payload limit of a classic CAN frame.
constexpr uint32_t kMaxFrameData = 8;

// A context that is null or no SequencerModel makes the cast yield null, and the step is then
// created without a model.
template <class T>
void registerCanKind(const char* name) {
    SeqItemFactory::instance().registerClass(typeid(T), String(name), [](CreationContext* context) -> SeqItem* {
        return new T(dynamic_cast<SequencerModel*>(context));
    });
}

void registerCanSteps() {
    registerCanKind<SeqItemCanOpen>("SeqItemCanOpen");
    registerCanKind<SeqItemCanCmd>("SeqItemCanCmd");
    registerCanKind<SeqItemCanClose>("SeqItemCanClose");
    registerCanKind<SeqItemFlushCan>("SeqItemFlushCan");
}

// An integer field that never throws: a failing function expression is a
// failed conversion.
unsigned int canExpandInteger(SequencerEnv* env, const String& text, bool* ok) {
    *ok = true;
    // Without an environment the result is 0 and counts as converted, so callers that need a real
    // value must check env() first.
    if (!env) return 0;
    try {
        return env->expandToInteger(text, ok);
    } catch (const std::exception&) {
        *ok = false;
        return 0;
    }
}

// On a bad number the step has already been failed here, so a caller just returns.
bool canPortIdOf(SeqItem& step, const String& text, int* id) {
    bool ok = false;
    *id = static_cast<int>(canExpandInteger(step.env(), text, &ok));
    if (!ok) step.fail(tr("Failed to convert port ID to a valid number"));
    return ok;
}

// Binds a text field of a step to an editable property. The getter and setter keep the raw owner
// pointer, so the step must outlive the property. The field is assigned before notifyChanged(), so
// a listener that reads the step sees the new value.
template <class Owner>
void addCanText(PropertyModel& model, PropertyCategory* category, Owner* owner, const char* key, const String& label,
                const String& help, String Owner::*field) {
    model.addProperty(makeSeqTextProperty(key, label, help, PropertyPolicy::SaveAlways,
                                          [owner, field] { return owner->*field; },
                                          [owner, field](const String& text) {
                                              owner->*field = text;
                                              owner->notifyChanged();
                                          }),
                      category);
}

template <class Owner>
void addCanFlag(PropertyModel& model, PropertyCategory* category, Owner* owner, const char* key, const String& label,
                const String& help, bool Owner::*field) {
    model.addProperty(makeFunctionProperty<bool>(key, label, help, YesNoPolicy(PropertyPolicy::SaveAlways),
                                                 [owner, field] { return owner->*field; },
                                                 [owner, field](const bool& on) {
                                                     owner->*field = on;
                                                     owner->notifyChanged();
                                                 }),
                      category);
}

template <class Owner>
void addCanUnsigned(PropertyModel& model, PropertyCategory* category, Owner* owner, const char* key,
                    const String& label, const String& help, uint32_t Owner::*field) {
    model.addProperty(makeFunctionProperty<unsigned int>(key, label, help, UnsignedIntPolicy(PropertyPolicy::SaveAlways),
                                                         [owner, field] { return owner->*field; },
                                                         [owner, field](const unsigned int& value) {
                                                             owner->*field = value;
                                                             owner->notifyChanged();
                                                         }),
                      category);
}

template <class Owner>
void addCanType(PropertyModel& model, PropertyCategory* category, Owner* owner, const char* key, const String& label,
                const String& help, CanMsgType Owner::*field) {
    model.addProperty(makeFunctionProperty<CanMsgType>(key, label, help, EnumPolicy<CanMsgType>(PropertyPolicy::SaveAlways),
                                                       [owner, field] { return owner->*field; },
                                                       [owner, field](const CanMsgType& type) {
                                                           owner->*field = type;
                                                           owner->notifyChanged();
                                                       }),
                      category);
}

String canPortIdHelp() {
    return tr("ID number of a port that has been opened.  This field is subject to macro replacement.");
}

// The error flags of a port result code on writing.
CommsError writeErrors(uint32_t result) {
    // Any code but 0 counts at least as an I/O error, and the bits add detail: 0x80 gives ErrorIo
    // with ErrorTxFull, 0x04 gives ErrorIo alone.
    if (result == 0) return ErrorNone;
    CommsError errors = ErrorIo;
    if (result & 0x42) errors |= ErrorOverrun;
    if (result & 0x81) errors |= ErrorTxFull;
    if (result & 0x1C00) errors |= ErrorInvalidPort;
    return errors;
}

// The error flags of a port result code on reading (neither 0 nor "no frame").
CommsError readErrors(uint32_t result) {
    CommsError errors = ErrorNone;
    if (result & 0x42) errors |= ErrorRxOver;
    if (result & 0x1C00) errors |= ErrorInvalidPort;
    // Unlike on writing, ErrorIo stands in only when no bit was recognised: 0x02 gives ErrorRxOver
    // alone, 0x04 gives ErrorIo.
    return errors == ErrorNone ? ErrorIo : errors;
}

// Two upper-case digits a byte with nothing between them, so 0A 1F becomes "0A1F". Appended
// replies therefore run on without a gap.
String hexText(const uint8_t* data, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0xF]);
    }
    return String(text.c_str());
}

}  // namespace

CALVIX_REGISTER(registerCanSteps())

template <>
EnumTable<CanMsgType>& EnumRegistry<CanMsgType>::instance() {
    // Built on the first call and shared from then on; the initialisation of a local static runs
    // once even when threads race for it.
    static EnumTable<CanMsgType> table = [] {
        EnumTable<CanMsgType> made;
        made.add(CanMsgStandard, "Standard");
        made.add(CanMsgRtr, "RTR");
        made.add(CanMsgExtended, "Extended");
        made.add(CanMsgStatus, "Status");
        made.setDefault(CanMsgStandard);
        return made;
    }();
    return table;
}

// ---- the port row ------------------------------------------------------------------------------------------

bool CanPortPropertyPolicy::parseText(const String& text, CanPortID& out) const {
    // The editor offers the ports present by name; nothing else names a port.
    if (!text.empty()) {
        // The ports are listed anew on each call, so a name is accepted only while its port is
        // present. If two rows share a name, the first one is taken.
        CanPortIDModel present;
        present.enumerate();
        for (const CanPortID& row : present.rows())
            if (row.name == text) {
                out = row;
                return true;
            }
    }
    // Empty text and unknown names end here as an exception, not as a false return, so callers
    // must be ready for it.
    throw Exception(String("CanPortPropertyPolicy::setStringValue Not expected"));
}

// Uses the text form of the whole port ID, which fromVariant() reads back, and not the display
// name that parseText() expects.
Variant CanPortPropertyPolicy::toVariant(const CanPortID& value) const {
    return Variant(String(wxString::FromUTF8(value.toText().c_str())));
}

bool CanPortPropertyPolicy::fromVariant(const Variant& value, CanPortID& out) const {
    bool ok = false;
    const String text = value.toString(&ok);
    // A value that cannot be read as text leaves out untouched.
    if (!ok) return false;
    out = CanPortID::fromText(std::string(text.utf8_str().data()));
    return true;
}

void CanPortPropertyPolicy::describeEditor(PropertyEditorRequest& request) const {
    request.kind = PropertyEditorKind::EnumCombo;
    CanPortIDModel present;
    present.enumerate();
    // Each choice carries its row in this one listing. The number means nothing in a later
    // listing, where ports may have come or gone.
    int64_t row = 0;
    for (const CanPortID& port : present.rows()) request.choices.emplace_back(port.name, row++);
}

// ---- open ------------------------------------------------------------------------------------------------

SeqItemCanOpen::SeqItemCanOpen(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Open CAN Port"));
}

SeqItemCanOpen::~SeqItemCanOpen() = default;

void SeqItemCanOpen::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    PropertyCategory* portCategory = model.findOrAddCategory(String("port"), tr("Port"));
    addCanText(model, portCategory, this, "port_id", tr("Port ID"),
               tr("ID number to assign to the opened port.  This number should uniquely identify the port.  This field "
                  "is subject to macro replacement."),
               &SeqItemCanOpen::portId);
    model.addProperty(makeFunctionProperty<CanPortID>("port_name", tr("Port name"),
                                                      tr("Device name of the port to open.  This field is subject to "
                                                         "macro replacement."),
                                                      CanPortPropertyPolicy(PropertyPolicy::SaveAlways),
                                                      [this] { return port; },
                                                      [this](const CanPortID& chosen) {
                                                          port = chosen;
                                                          notifyChanged();
                                                      }),
                      portCategory);
    PropertyCategory* settings = model.findOrAddCategory(String("settings"), tr("Settings"));
    addCanUnsigned(model, settings, this, "baud", tr("Baud rate"), tr("Baud rate."), &SeqItemCanOpen::baud);
    addCanFlag(model, settings, this, "comms_monitor", tr("Attach Comms Monitor"), tr("Log I/O via comms monitor."),
               &SeqItemCanOpen::commsMonitor);
}

// Finds the chosen port among those present now, since its device number may differ from the
// stored one. Type and name must match, and a row with the stored number wins. Otherwise the last
// match is taken: stored 2 with rows 1 and 3 gives 3. With no match the stored number stays.
void SeqItemCanOpen::refreshPortIndex() {
    CanPortIDModel present;
    present.enumerate();
    const CanPortID* found = nullptr;
    for (const CanPortID& row : present.rows()) {
        if (row.type != port.type || row.name != port.name) continue;
        found = &row;
        if (row.dev == port.dev) break;
    }
    if (found) port.dev = found->dev;
}

void SeqItemCanOpen::run() {
    SequencerEnv* env = this->env();
    int id = 0;
    if (!env || !canPortIdOf(*this, portId, &id)) return;
    try {
        refreshPortIndex();
    } catch (const std::exception& error) {
        fail(String::FromUTF8(error.what()));
    }
    // The handler above records the failure but does not leave run(), so this check does.
    if (state() != SeqItemState::Running) return;
    try {
        GuardedPtr<CanPort> current = env->canPort(id);
        // A closed port left under this ID is dropped, so that a new one is created from the
        // step's current port choice. One that is still open is kept, and is closed and reopened
        // below with the step's baud rate.
        if (current && !current->isOpen()) {
            current.reset();
            env->setCanPort(id, RefCountedGuardedPtr<CanPort>());
        }
        if (!current) {
            RefCountedGuardedPtr<CanPort> made = port.createPort();
            // Stored before the check, so after a failed creation the ID holds no port. The port
            // is also handed over before made ends with this block, because current is only a weak
            // handle.
            env->setCanPort(id, made);
            if (!made) {
                fail(tr("CAN port invalid."));
                return;
            }
            current = made.weak();
        }
        current->close();
        if (commsMonitor) current->setSink(env->commsMonitor());
        // Both rates of the pair get the same value, as the step has a single baud setting.
        const CanBitRates rates{baud, baud};
        if (current->open(rates) != 0) {
            fail(tr("CAN port could not be opened."));
            return;
        }
        pass();
    } catch (const std::exception& error) {
        fail(String::FromUTF8(error.what()));
    }
}

// Only the state changes here; a port that has been opened stays open.
void SeqItemCanOpen::cancel() { setState(SeqItemState::Canceled); }

// ---- close -----------------------------------------------------------------------------------------------

SeqItemCanClose::SeqItemCanClose(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Close CAN Port"));
}

SeqItemCanClose::~SeqItemCanClose() = default;

void SeqItemCanClose::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    addCanText(model, model.findOrAddCategory(String("port"), tr("Port")), this, "port_id", tr("Port ID"),
               canPortIdHelp(), &SeqItemCanClose::portId);
}

void SeqItemCanClose::run() {
    SequencerEnv* env = this->env();
    int id = 0;
    if (!env || !canPortIdOf(*this, portId, &id)) return;
    // An ID without a port is no error, and the step passes all the same. The closed port stays
    // registered under its ID until an open step replaces it.
    if (GuardedPtr<CanPort> port = env->canPort(id)) port->close();
    pass();
}

void SeqItemCanClose::cancel() { setState(SeqItemState::Canceled); }

// ---- flush -----------------------------------------------------------------------------------------------

SeqItemFlushCan::SeqItemFlushCan(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Flush CAN Queues"));
}

SeqItemFlushCan::~SeqItemFlushCan() = default;

void SeqItemFlushCan::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    addCanText(model, model.findOrAddCategory(String("params"), tr("Parameters")), this, "port_id", tr("Port ID"),
               canPortIdHelp(), &SeqItemFlushCan::portId);
}

void SeqItemFlushCan::run() {
    m_port = SeqItemCanCmd::resolvePort(*this, portId);
    // resolvePort() has already failed the step for a bad ID or for a missing or closed port, and
    // its message must not be replaced by the ones below.
    if (state() != SeqItemState::Running) return;
    // Reached when the step has no environment: resolvePort() then returns null without failing
    // the step.
    if (!m_port) {
        fail(tr("CAN port invalid (null pointer)."));
    } else if (!m_port->isOpen()) {
        fail(tr("CAN port is not open."));
    } else {
        m_port->flush();
        pass();
    }
}

void SeqItemFlushCan::cancel() {
    // Canceling closes the port for the other steps too, so they need an open step before they can
    // use this ID again.
    if (m_port && m_port->isOpen()) m_port->close();
    setState(SeqItemState::Canceled);
}

// ---- command ---------------------------------------------------------------------------------------------

SeqItemCanCmd::SeqItemCanCmd(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("CAN Command"));
    // Write results come back through this signal from a posted call. Passing this as the second
    // argument ties the connection to the step.
    m_result.connect([this](MonitoredPort::Direction direction, CommsError errors) { onCommsResult(direction, errors); },
                     this);
}

SeqItemCanCmd::~SeqItemCanCmd() { stopReplyTimer(); }

// The IDs, lengths, timeout and retry count are edited as plain text and converted only while the
// step runs. A bad number therefore appears as a failed step and not as a rejected edit.
void SeqItemCanCmd::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    PropertyCategory* params = model.findOrAddCategory(String("params"), tr("Parameters"));
    const String idHelp =
        tr("CAN arbitration ID.  Prefix with '0x' for hexadecimal.  This field is subject to macro replacement.");
    addCanText(model, params, this, "port_id", tr("Port ID"), canPortIdHelp(), &SeqItemCanCmd::portId);
    addCanText(model, params, this, "can_id", tr("CAN Tx ID"), idHelp, &SeqItemCanCmd::txId);
    addCanType(model, params, this, "can_msgtype", tr("Message Type (Tx)"), tr("CAN message type"),
               &SeqItemCanCmd::txType);
    addCanFlag(model, params, this, "can_wren", tr("Enable Write"),
               tr("Enable write of the CAN frame.  If data is empty, a zero length frame will be sent."),
               &SeqItemCanCmd::writeEnabled);
    addCanText(model, params, this, "can_cmd", tr("Command"),
               tr("Command string (CAN frame data).  This is a list of bytes in hexadecimal, separated by spaces.  e.g. "
                  "00 11 ad cd.   This field is subject to macro replacement."),
               &SeqItemCanCmd::command);
    addCanFlag(model, params, this, "can_rden", tr("Enable Read"),
               tr("Enable read of a CAN frame with an arbitration ID matching the CAN ID field."),
               &SeqItemCanCmd::readEnabled);
    addCanText(model, params, this, "can_rx_id", tr("CAN Rx ID"), idHelp, &SeqItemCanCmd::rxId);
    addCanType(model, params, this, "can_msgtype_rx", tr("Message Type (Rx)"), tr("CAN message type (receive)"),
               &SeqItemCanCmd::rxType);
    addCanText(model, params, this, "reply_mask", tr("Reply Mask"),
               tr("Reply mask string for checking if the result conforms to a given structure.  This is a list of "
                  "bytes in hexadecimal, separated by spaces.  ? characters indicate bytes that are allowed to "
                  "change.  This field is subject to macro replacement."),
               &SeqItemCanCmd::replyMask);
    addCanText(model, params, this, "rxtimeout", tr("Timeout [ms]"),
               tr("Milliseconds after which test will fail if no data is received.  May be zero/empty for an infinite "
                  "timeout.  This field is subject to macro replacement."),
               &SeqItemCanCmd::timeout);
    addCanText(model, params, this, "rxlen", tr("Reply Length"),
               tr("Expected number of bytes to read.  If this is zero then no reply is expected and the item will "
                  "complete following writing data.  This field is subject to macro replacement."),
               &SeqItemCanCmd::replyLength);
    addCanText(model, params, this, "reply_var", tr("Reply Variable"),
               tr("Variable name in which to store reply byte array.  This field is subject to macro replacement."),
               &SeqItemCanCmd::replyVariable);
    addCanFlag(model, params, this, "convert_rx_to_string", tr("Reply As Hex String"),
               tr("Converts the reply value to a hex string instead of a byte array"), &SeqItemCanCmd::replyAsHex);
    addCanUnsigned(model, params, this, "reply_var_offset", tr("Reply Var Offset"),
                   tr("Slice the result byte array from the given offset"), &SeqItemCanCmd::replyOffset);
    addCanUnsigned(model, params, this, "reply_var_length", tr("Reply Var Length"),
                   tr("Slice the result byte array to the given offset, if 0, slices up to the end of the array"),
                   &SeqItemCanCmd::replySliceLength);
    addCanFlag(model, params, this, "append_reply_var", tr("Append Reply Var"),
               tr("Append the result to the reply variable"), &SeqItemCanCmd::appendReply);
    addCanText(model, params, this, "can_retries", tr("Retry Count"),
               tr("Number of times to repeat the command following failure.  This field is subject to macro "
                  "replacement."),
               &SeqItemCanCmd::retries);
}

// Returns an open port or null, and is shared with the flush step. For null the step has been
// failed with the reason, except when it has no environment, so callers check both the state and
// the pointer.
GuardedPtr<CanPort> SeqItemCanCmd::resolvePort(SeqItem& step, const String& portId) {
    SequencerEnv* env = step.env();
    int id = 0;
    if (!env || !canPortIdOf(step, portId, &id)) return {};
    GuardedPtr<CanPort> port = env->canPort(id);
    if (!port) {
        step.fail(tr("CAN port invalid."));
        return {};
    }
    if (!port->isOpen()) {
        step.fail(tr("CAN port is not open."));
        return {};
    }
    return port;
}

// May be called with no poll pending, as the destructor and the first sendCommand() do.
void SeqItemCanCmd::stopReplyTimer() {
    m_pollConnection.disconnect();
    m_pollTimer.reset();
}

void SeqItemCanCmd::closePort() {
    if (m_port && m_port->isOpen()) m_port->close();
}

void SeqItemCanCmd::setState(SeqItemState state) {
    // A failed command leaves no half-answered exchange on the bus.
    if (state == SeqItemState::Failed) {
        // The timer goes first, so no poll is left to read from the closed port. Closing affects
        // later steps with the same ID as well: resolvePort() refuses them until the port is
        // opened again.
        stopReplyTimer();
        closePort();
    }
    SeqItem::setState(state);
}

void SeqItemCanCmd::cancel() {
    stopReplyTimer();
    closePort();
    setState(SeqItemState::Canceled);
}

void SeqItemCanCmd::onStopped() {}

void SeqItemCanCmd::run() {
    m_port = resolvePort(*this, portId);
    // Reset here and not in sendCommand(), which completeReply() calls again for each retry.
    // Resetting it there would let a reply that keeps mismatching be retried without end.
    m_retryCounter = 0;
    // A port that could not be had has already failed the step with why.
    if (state() != SeqItemState::Running) return;
    sendCommand();
}

// Starts one attempt, the first as well as each retry. The port is checked again because it may
// have gone or been closed since the previous attempt.
void SeqItemCanCmd::sendCommand() {
    if (!m_port) {
        fail(tr("CAN port invalid (null pointer)."));
        return;
    }
    stopReplyTimer();
    if (!m_port->isOpen()) {
        fail(tr("CAN port is not open."));
        return;
    }
    m_timeoutMs = 0;
    m_bytesToWrite = 0;
    // Zero means that no reply is awaited. onCommsResult() relies on this, so a value from an
    // earlier attempt must not remain.
    m_expectedLength = 0;
    // With both directions enabled only the write is started here, and writeCommand() goes on to
    // the reply itself.
    if (writeEnabled)
        writeCommand(*m_port);
    else if (readEnabled)
        startReply();
    else
        fail(tr("CAN command is not configured for either read or write."));
}

// An empty command gives no bytes and no error, while a malformed one fails the step and gives no
// bytes either.
std::vector<uint8_t> SeqItemCanCmd::buildCommand() {
    String error;
    std::vector<uint8_t> bytes = parseByteFormat(command, &error);
    if (!error.empty()) {
        fail(error);
        return {};
    }
    return bytes;
}

void SeqItemCanCmd::writeCommand(CanPort& port) {
    std::vector<uint8_t> bytes;
    try {
        bytes = buildCommand();
    } catch (const std::exception& error) {
        stopReplyTimer();
        failWithException(error);
        return;
    }
    // An empty result alone does not show whether the command was blank or malformed; the state
    // does.
    if (state() != SeqItemState::Running) return;
    // An empty Tx ID field sends with ID 0.
    uint32_t id = 0;
    if (!txId.empty()) {
        bool ok = false;
        id = canExpandInteger(env(), txId, &ok);
        if (!ok) {
            fail(tr("Failed to convert CAN Tx ID to a valid number"));
            return;
        }
    }
    std::size_t count = bytes.size();
    m_bytesToWrite = count;
    // A command of 10 bytes is sent as its first 8 with a warning in the trace, and the step
    // carries on.
    if (count > kMaxFrameData) {
        trace(tr("Warning: Attempted to send >8 bytes of CAN data.  Truncated to 8 bytes."));
        count = kMaxFrameData;
        m_bytesToWrite = count;
    }
    if (count != 0) {
        // A retry that sends again is judged by its own reply, not by bytes left from the attempt
        // before.
        m_received.clear();
        CanMsg frame;
        frame.id = id;
        frame.type = txType;
        frame.flags = 0;
        frame.len = static_cast<uint8_t>(count);
        std::memcpy(frame.data, bytes.data(), count);
        // Posted and not handled on the spot: startReply() below must set m_expectedLength first.
        // Handled here, the length would still be 0 and the step would pass without waiting for
        // its reply.
        postWriteResult(writeErrors(port.write(frame)));
    } else if (!readEnabled) {
        // Nothing to write and nothing to wait for: the empty write has
        // succeeded, and its result ends the step.
        postWriteResult(ErrorNone);
    }
    // Returns at once when reading is off. The expected length then stays 0, and the posted write
    // result ends the step.
    startReply();
}

void SeqItemCanCmd::postWriteResult(CommsError errors) {
    // Handled once this call and the poll it starts have returned; a step
    // destroyed meanwhile is not called.
    postDelegate(
        [proxy = SignalProxy<MonitoredPort::Direction, CommsError>(m_result)](CommsError flags) {
            proxy(MonitoredPort::Transmit, flags);
        },
        errors);
}

void SeqItemCanCmd::onCommsResult(MonitoredPort::Direction direction, CommsError errors) {
    if (errors != ErrorNone) onPortError(errors);
    if (direction == MonitoredPort::Transmit) {
        m_bytesToWrite = 0;
        // With a reply expected, a successful write leaves the step running, and the reply or the
        // timeout ends it.
        if (m_expectedLength == 0) pass();
    }
}

void SeqItemCanCmd::startReply() {
    if (!readEnabled) return;
    bool ok = true;
    const uint32_t expected = replyLength.empty() ? 0 : canExpandInteger(env(), replyLength, &ok);
    if (!ok) {
        fail(tr("Failed to convert reply length to a valid number"));
        return;
    }
    if (expected != 0 && !timeout.empty()) {
        m_timeoutMs = canExpandInteger(env(), timeout, &ok);
        if (!ok) {
            fail(tr("Failed to convert timeout to a valid number"));
            return;
        }
    }
    // Set only after both fields have converted, so a bad number never leaves a reply pending.
    m_expectedLength = expected;
    // The wait is measured from here, after the write, and each retry comes through here again.
    // Every attempt thus has the full timeout to itself.
    m_replyStart = TimerService::instance().now();
    pollReply();
}

// Runs one round of waiting: check the time, read what has arrived, then arm a timer for the next
// round. Going back to the timer between rounds lets other work on this thread run, such as a
// cancel or the posted write result.
void SeqItemCanCmd::pollReply() {
    stopReplyTimer();
    if (TimerService::instance().now() - m_replyStart > m_timeoutMs) {
        onPortError(ErrorTimeout);
        return;
    }
    readReplyFrames();
    // The read may have passed or failed the step, and a finished step must not be polled again.
    if (state() != SeqItemState::Running) return;
    // A single shot, armed only after the read has returned, so a slow read delays the next round
    // and does not pile up calls.
    m_pollTimer = TimerService::instance().singleShot(kPollMs);
    if (m_pollTimer) m_pollConnection = m_pollTimer->fired.connect([this] { pollReply(); }, this);
}

void SeqItemCanCmd::readReplyFrames() {
    if (!m_port) return;
    // With an empty Rx ID field the first frame of any ID is taken, and the receive type is not
    // compared either.
    uint32_t wanted = 0;
    if (!rxId.empty()) {
        bool ok = false;
        wanted = canExpandInteger(env(), rxId, &ok);
        if (!ok) {
            fail(tr("Failed to convert CAN Rx ID to a valid number"));
            return;
        }
    }
    CanMsg frame;
    // Each read waits up to kReadWaitMs. The loop below goes on as long as unwanted frames keep
    // coming, and the timeout is not looked at until the next round.
    uint32_t result = m_port->read(&frame, nullptr, kReadWaitMs);
    // Frames of other IDs and types are read and dropped.
    while (result == 0 && !rxId.empty() && (frame.id != wanted || frame.type != rxType) && m_port)
        result = m_port->read(&frame, nullptr, kReadWaitMs);
    if (result == 0) {
        // The length comes with the frame, so it is capped before it is used as a range over the
        // data: a reported 12 copies 8 bytes.
        const std::size_t length = std::min<std::size_t>(frame.len, kMaxFrameData);
        m_received.insert(m_received.end(), frame.data, frame.data + length);
        // One accepted frame is judged at once. This call may pass or fail the step, or start the
        // next attempt from within the current poll.
        completeReply();
    } else if (result != can_status::kNoMessage) {
        onPortError(readErrors(result));
    }
}

// Only a reply that was received and does not fit leads to a retry. Timeouts and port errors go to
// onPortError(), which fails the step directly.
void SeqItemCanCmd::completeReply() {
    try {
        stopReplyTimer();
        if (m_expectedLength == 0) m_received.clear();
        if (checkReply(m_received)) {
            pass();
            return;
        }
        bool ok = true;
        const unsigned int allowed = replyLength.empty() ? 0 : canExpandInteger(env(), retries, &ok);
        if (!ok) {
            fail(tr("Failed to convert retry count to a valid number"));
            return;
        }
        // The first attempt is not counted. With 2 retries allowed the counter goes from 0 to 1
        // and then 2, and a third mismatch fails the step, after three attempts in all.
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

// Accepts the reply if it fits the mask and only then stores the chosen slice, so a rejected reply
// leaves the variable as it was. An empty mask accepts any reply that has at least one byte.
bool SeqItemCanCmd::checkReply(const std::vector<uint8_t>& reply) {
    String message;
    const bool ok = matchByteFormat(replyMask, reply, &message);
    if (!message.empty()) trace(message);
    if (!ok) return false;
    // Offset and length are kept within the reply. For 8 bytes, offset 2 with length 3 takes bytes
    // 2 to 4, and length 0 or 20 takes the 6 bytes from 2 on. Offset 10 is cut to 8 and gives an
    // empty slice.
    const std::size_t start = std::min<std::size_t>(replyOffset, reply.size());
    std::size_t length = replySliceLength;
    if (length == 0 || start + length > reply.size()) length = reply.size() - start;
    SequencerEnv* env = this->env();
    // Without a variable to fill, the match alone decides.
    if (replyVariable.empty() || !env) return true;
    const uint8_t* slice = reply.data() + start;
    if (replyAsHex) {
        // Appending reads the old value in the form being written, text here and bytes in the
        // other branch.
        String text = appendReply ? env->variable(replyVariable).toString() : String();
        text += hexText(slice, length);
        env->setVariable(replyVariable, Variant(text));
    } else {
        std::vector<uint8_t> bytes = appendReply ? env->variable(replyVariable).toBytes() : std::vector<uint8_t>();
        bytes.insert(bytes.end(), slice, slice + length);
        env->setVariable(replyVariable, Variant(bytes));
    }
    return true;
}

void SeqItemCanCmd::onPortError(CommsError errors) {
    // A posted write result can arrive after the step has passed, failed or been canceled, and
    // must not change that outcome.
    if (state() != SeqItemState::Running) return;
    const String message = tr("CAN error: %0").arg(serialErrorText(errors));
    // When the port is gone or closed, that becomes the failure text, and the reported error goes
    // to the trace so that it is not lost.
    if (!m_port) {
        trace(message);
        fail(tr("Invalid port (null pointer)."));
    } else if (!m_port->isOpen()) {
        trace(message);
        fail(tr("CAN port was closed."));
    } else {
        fail(message);
    }
}

}  // namespace vorn
