/*
 * Walks the objects of a definition in order of kind number, then index. current() turns the
 * position into an object or null, and the walk is built on that null: begin(), the one-kind
 * constructor and advance() move to the next kind until current() finds something or the end is
 * reached. The set of kinds acts only through visits(), where an empty set admits every kind.
 * count() and advancedBy() add jumps within a kind.
 */
#include "app/base/browser/EcuObjectIterator.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"

#include <utility>

using namespace vorncom;

// Takes the position as given and does not look for an object there, so current() may be null;
// begin() is the way to land on the first object.
EcuObjectIterator::EcuObjectIterator(Vyn* definition, int kind, int index, std::set<int> kinds)
    : m_definition(definition), m_kind(kind), m_index(index), m_kinds(std::move(kinds)) {}

EcuObjectIterator::EcuObjectIterator(Vyn* definition, int kind)
    : m_definition(definition), m_kind(kind), m_index(0), m_kinds{kind} {
    if (!definition || kind < 0 || kind >= kEndKind) {
        m_kind = kEndKind;
        return;
    }
    // The set holds just this kind, so current() is null for the later ones and an empty kind runs
    // straight on to the end.
    while (!atEnd() && !current()) {
        ++m_kind;
        m_index = 0;
    }
}

// The source keeps its position but loses its set, and an empty set means every kind; assign to it
// before walking it again.
EcuObjectIterator::EcuObjectIterator(EcuObjectIterator&& other) noexcept
    : m_definition(other.m_definition),
      m_kind(other.m_kind),
      m_index(other.m_index),
      m_kinds(std::exchange(other.m_kinds, {})) {}

EcuObjectIterator& EcuObjectIterator::operator=(EcuObjectIterator&& other) noexcept {
    if (this != &other) {
        m_definition = other.m_definition;
        m_kind = other.m_kind;
        m_index = other.m_index;
        m_kinds = std::exchange(other.m_kinds, {});
    }
    return *this;
}

EcuObjectIterator EcuObjectIterator::begin(Vyn* definition, std::set<int> kinds) {
    EcuObjectIterator it(definition, 0, 0, std::move(kinds));
    if (!definition) {
        it.m_kind = kEndKind;
        return it;
    }
    while (!it.atEnd() && !it.current()) {
        ++it.m_kind;
        it.m_index = 0;
    }
    return it;
}

namespace {

MetaObject* listEntry(Vyn& definition, int kind, int index) {
    EcuItemCollection* list = definition.listOfKind(kind);
    // The null past the last entry is what makes the walk leave a list, so the bound is tested
    // here before at() is called.
    if (!list || index < 0 || index >= list->count()) return nullptr;
    return list->at(index);
}

MetaObject* singleObject(Vyn& definition, int kind) {
    switch (kind) {
    case kObjLogBuffer: return definition.logBuffer();
    case kObjTitle: return definition.fixedString(Vyn::kTitle);
    case kObjCalibrationName: return definition.fixedString(Vyn::kCalibrationName);
    case kObjAuthor: return definition.fixedString(Vyn::kAuthor);
    case kObjSerialNumber: return definition.fixedString(Vyn::kSerialNumber);
    case kObjDataStream: return definition.dataStream();
    case kObjFeatureStat: return definition.fixedString(Vyn::kFeatureStatus);
    case kObjFeatureCtrl: return definition.fixedString(Vyn::kFeatureControl);
    default: return nullptr;
    }
}

}  // namespace

MetaObject* EcuObjectIterator::current() const {
    Vyn* definition = m_definition.get();
    // Once the definition is gone this is null at every position, so the next advance() runs
    // through to the end.
    if (!definition || atEnd() || m_kind < 0 || !visits(m_kind) || m_index < 0) return nullptr;
    switch (m_kind) {
    case kObjEcuRegister: return definition->ecuRegister(m_index);
    case kObjSecurity: return m_index < 6 ? definition->securityChar(m_index) : nullptr;
    case kObjLogBuffer:
    case kObjTitle:
    case kObjCalibrationName:
    case kObjAuthor:
    case kObjSerialNumber:
    case kObjDataStream:
    case kObjFeatureStat:
    case kObjFeatureCtrl: return m_index == 0 ? singleObject(*definition, m_kind) : nullptr;
    // The definition keeps no list of log-map targets of its own (the kind
    // names the log maps' list), so the walk would meet every log map twice.
    case kObjLogMapTarget:
    case kObjVirtualObject: return nullptr;
    default: return listEntry(*definition, m_kind, m_index);
    }
}

void EcuObjectIterator::advance() {
    if (atEnd()) return;
    ++m_index;
    // The first index without an object ends its kind; the walk goes on at index 0 of the next
    // kind that has one.
    while (!atEnd() && !current()) {
        ++m_kind;
        m_index = 0;
    }
}

int EcuObjectIterator::count(int kind) const {
    if (!visits(kind)) return 0;
    Vyn* definition = m_definition.get();
    switch (kind) {
    case kObjEcuRegister:
    case kObjSecurity: return 6;
    case kObjLogBuffer:
    case kObjTitle:
    case kObjCalibrationName:
    case kObjAuthor:
    case kObjSerialNumber:
    case kObjDataStream:
    case kObjFeatureStat:
    case kObjFeatureCtrl: return 1;
    case kObjOption:
    case kObjChannel:
    case kObjTable:
    case kObjMap:
    case kObjString:
    case kObjUserScalar:
    case kObjEnumeration:
    case kObjChannelTable:
    case kObjProfile:
    case kObjLogMap:
    // Categories are walked, so they are counted: a jump over them lands
    // where single steps would.
    case kObjCategory: {
        EcuItemCollection* list = definition ? definition->listOfKind(kind) : nullptr;
        return list ? list->count() : 0;
    }
    default: return 0;
    }
}

// In a list of 10 at index 7, n = 2 sets index 9 directly. With n = 3 the target equals the count,
// so the copy is put on the last entry and one advance() crosses to the next kind. With n = 5 it
// takes five single steps.
EcuObjectIterator EcuObjectIterator::advancedBy(int n) const {
    EcuObjectIterator copy(*this);
    if (copy.atEnd()) return copy;
    const int c = count(copy.m_kind);
    // At a kind that counts no objects the copy comes back unmoved, whatever n is.
    if (c == 0) return copy;
    const int i = copy.m_index + n;
    if (i == c) {
        copy.m_index = c - 1;
        copy.advance();
    } else if (i < 0 || i > c) {
        // A negative n that would pass the start of the kind gives this loop no steps, so the
        // position stays as it was.
        for (int step = 0; step < n && !copy.atEnd(); ++step) copy.advance();
    } else {
        copy.m_index = i;
    }
    return copy;
}

bool EcuObjectIterator::operator==(const EcuObjectIterator& other) const {
    if (m_kind != other.m_kind) return false;
    // All end positions are equal whatever their definition or index, so a finished walk compares
    // equal to end(). The sets of kinds are not compared.
    if (atEnd() && other.atEnd()) return true;
    return m_index == other.m_index && m_definition.get() == other.m_definition.get();
}
