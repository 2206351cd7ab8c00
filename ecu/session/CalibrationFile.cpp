#include "ecu/session/CalibrationFile.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/LogMap.h"
#include "ecu/session/base/CalibrationExceptions.h"
#include "ecu/session/base/HexArg.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/streams/WholeFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>

namespace vorncom {

namespace {

namespace pf = vorn::platform;

// Item and value ids of the layout.
constexpr uint16_t kTidRegion = 146;
constexpr uint16_t kTidTextBlock = 135;
constexpr uint16_t kTidProfileHeader = 208;
constexpr uint16_t kTidNotes = 138;
constexpr uint16_t kTidLogMap = 301;
constexpr uint16_t kTidTextProperty = 302;
constexpr uint16_t kTidSettings = 303;
constexpr uint16_t kTidUserScalar = 304;
constexpr uint16_t kTidExtension = 305;
constexpr uint16_t kTidUserText = 306;
constexpr uint16_t kTidUnitText = 307;
constexpr uint16_t kTidAspects = 308;
constexpr uint16_t kTidStoreReference = 112;

constexpr int kVidName = 1002;
constexpr int kVidVersion = 1003;
constexpr int kVidIdentity = 1135;
constexpr int kVidDataSize = 1066;
constexpr int kVidData = 1063;
constexpr int kVidTextUtf8 = 6053;
constexpr int kVidLayout = 8200;
constexpr int kVidStart = 10201;
constexpr int kVidExtension = 8201;
constexpr int kVidLength = 10202;
constexpr int kVidRegionKind = 6201;
constexpr int kVidRole = 6202;
constexpr int kVidUuid = 2005;
constexpr int kVidColumns = 10203;
constexpr int kVidRows = 10204;
constexpr int kVidTargetType = 6056;
constexpr int kVidFlagA = 6203;
constexpr int kVidFlagB = 6204;
constexpr int kVidNumberA = 12201;
constexpr int kVidNumberB = 12202;
constexpr int kVidSourceName = 4201;
constexpr int kVidSourcePath = 4202;

constexpr uint16_t kLayoutVersion = 1;

enum Role : uint8_t {
    kRoleData = 0,
    kRoleState = 1,
    kRoleStored = 2,
    kRoleValue = 16,
    kRoleWeight = 17,
    kRoleCellState = 18,
    kRoleAux = 19,
    kRoleTarget = 20,
};

// Log maps larger than this are taken for damage.
constexpr uint64_t kMaxLogMapCells = uint64_t(1) << 24;

const uint8_t kPlainSignature[19] = {'C', 'O', 'R', 'V', 'A', 'N', 'E', ' ', 'v', '1',
                                     '.', '0', '0', ' ', 'f', 'i', 'l', 'e', 0x1A};

const vorn::String& programName() {
    static const vorn::String name(L"Calvix");
    return name;
}

std::string utf8Of(const vorn::String& text) { return vorn::toUtf8(text); }
vorn::String fromUtf8(const std::string& bytes) { return vorn::DecodeString(bytes, 65001); }
std::string narrowPath(const vorn::String& path) { return vorn::toNativePath(path); }

void fail(const vorn::String& what) { throw Corvane5::Exception(QX5_INSUFFICIENT_BUFFER, what); }

Corvane5::Item appendChild(const Corvane5::Item& parent, uint16_t tid) {
    Corvane5::Item child = parent.appendChild(tid);
    if (!child) fail(vorn::String(L"Failed to add an item"));
    return child;
}

void check(int code, const wchar_t* what) {
    if (code != 0) throw Corvane5::Exception(code, vorn::String(what));
}

template <class T>
void storeValue(Corvane5::Item& item, int vid, T value) {
    if (!item.setValue(vid, value)) fail(vorn::String(L"Failed to store a value"));
}

// A data block from bytes; role < 0 writes no role value.
void writeBlock(const Corvane5::Item& parent, const void* bytes, std::size_t size, int role) {
    Corvane5::Item block = appendChild(parent, kTidTextBlock);
    if (role >= 0) storeValue(block, kVidRole, uint8_t(role));
    if (size > 0xFFFFFFFFu) fail(vorn::String(L"Data block too large"));
    if (size == 0) {
        storeValue(block, kVidDataSize, uint32_t(0));
        return;
    }
    check(block.setData(bytes, uint32_t(size)), L"Failed to store a data block");
}

void writeText(const Corvane5::Item& parent, const vorn::String& text) {
    const std::string utf8 = utf8Of(text);
    Corvane5::Item block = appendChild(parent, kTidTextBlock);
    storeValue(block, kVidTextUtf8, uint8_t(1));
    if (utf8.empty()) {
        storeValue(block, kVidDataSize, uint32_t(0));
        return;
    }
    check(block.setData(utf8.data(), uint32_t(utf8.size())), L"Failed to store a text");
}

template <class T>
void writeArray(const Corvane5::Item& parent, const std::vector<T>& values, int role) {
    writeBlock(parent, values.data(), values.size() * sizeof(T), role);
}

// The bytes of a data block, at most as many as its size value says. With
// the session they are streamed, so values the store left in the file read
// as well as those in memory.
std::vector<uint8_t> readBlock(const Corvane5::Item& block, const Corvane5::Session* session) {
    uint64_t size = block.valueSize(kVidData);
    bool found = false;
    const uint32_t declared = block.getValue<uint32_t>(kVidDataSize, 0u, &found);
    if (found) size = std::min<uint64_t>(size, declared);
    QX5_Value* value = block.valueHandle(kVidData);
    if (!session || !value) {
        std::vector<uint8_t> bytes;
        if (!block.getData(bytes)) return {};
        if (bytes.size() > size) bytes.resize(std::size_t(size));
        return bytes;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && session->readValue(value, 0, bytes.data(), uint32_t(size)) != size)
        fail(vorn::String(L"Failed to read a data block"));
    return bytes;
}

vorn::String readText(const Corvane5::Item& block, const Corvane5::Session* session) {
    if (!block) return vorn::String();
    const std::vector<uint8_t> bytes = readBlock(block, session);
    const std::string text(bytes.begin(), bytes.end());
    uint8_t utf8 = 1;
    block.getByte(kVidTextUtf8, &utf8);
    // A text ends at its first NUL in either encoding (the UTF-8 decoder
    // stops there as well), so that what was read saves and reads back the
    // same; NULs kept from an ANSI text would cut the UTF-8 form it is saved
    // in.
    if (utf8 == 1) return fromUtf8(text);
    return vorn::String(text.c_str());
}

// The child 135 of a role; the first 135 answers role 0 when it has no role.
Corvane5::Item blockOfRole(const Corvane5::Item& parent, uint8_t role) {
    for (const Corvane5::Item& child : parent.children(kTidTextBlock)) {
        uint8_t value = 0;
        const bool has = child.getByte(kVidRole, &value);
        if ((has && value == role) || (!has && role == kRoleData && child.index() == 0)) return child;
    }
    return Corvane5::Item();
}

template <class T>
bool readArray(const Corvane5::Item& parent, uint8_t role, std::size_t count, std::vector<T>& out,
               const Corvane5::Session* session) {
    const Corvane5::Item block = blockOfRole(parent, role);
    if (!block) return false;
    const std::vector<uint8_t> bytes = readBlock(block, session);
    if (bytes.size() != count * sizeof(T)) return false;
    out.resize(count);
    if (count) std::memcpy(out.data(), bytes.data(), bytes.size());
    return true;
}

std::string padOrCut(std::string text, std::size_t n) {
    text.resize(n, ' ');
    return text;
}

// Half-open ranges covered so far of one region.
using Coverage = std::vector<std::pair<uint64_t, uint64_t>>;

uint64_t rangeEnd(uint16_t extension, uint64_t address) { return (uint64_t(extension) << 48) | address; }

void addMessage(CalibrationMessages& messages, vorn::String text) { messages.push_back(CalibrationMessage{2, text}); }

vorn::String rangeMessage(const wchar_t* pattern, uint16_t extension, uint64_t begin, uint64_t end) {
    vorn::String text(pattern);
    hexArg(text, rangeEnd(extension, begin));
    hexArg(text, rangeEnd(extension, end));
    return vorn::String(text.arg(uint64_t(end - begin)));
}

}  // namespace

// ---- reading ----

class CalibrationReader {
public:
    CalibrationReader(Calibration& target, CalibrationMessages& messages, const Corvane5::Session* session)
        : m_cal(target), m_messages(messages), m_session(session) {}

    void read(const Corvane5::Item& root) {
        m_coverage.assign(m_cal.m_images.size(), Coverage());
        for (const Corvane5::Item& item : root.children(kTidRegion)) readRegion(item);
        reportMissing();
        if (Corvane5::Item header = root.firstChild(kTidProfileHeader))
            if (Corvane5::Item notes = header.firstChild(kTidNotes))
                m_cal.m_notes = readText(notes.firstChild(kTidTextBlock), m_session);
        for (const Corvane5::Item& item : root.children(kTidTextProperty))
            m_cal.m_properties.emplace_back(fromUtf8(item.getUtf8(kVidName)), fromUtf8(item.getUtf8(kVidIdentity)));
        if (Corvane5::Item settings = root.firstChild(kTidSettings)) {
            const vorn::String json = readText(settings.firstChild(kTidTextBlock), m_session);
            bool ok = false;
            vorn::VariantMap map = vorn::Variant::parseJsonObject(json, &ok);
            if (ok)
                m_cal.m_settings = std::move(map);
            else
                addMessage(m_messages, vorn::String(L"Calibration settings could not be read."));
        }
        for (const Corvane5::Item& item : root.children(kTidUserScalar)) {
            UserScalarSetting setting;
            setting.name = fromUtf8(item.getUtf8(kVidName));
            uint8_t flag = 0;
            if (item.getByte(kVidFlagA, &flag)) setting.enabled = flag != 0;
            if (item.getByte(kVidFlagB, &flag)) setting.floatingPoint = flag != 0;
            setting.m = item.getValue<double>(kVidNumberA, 0.0);
            setting.c = item.getValue<double>(kVidNumberB, 0.0);
            m_cal.m_userScalars.push_back(setting);
        }
        for (const Corvane5::Item& item : root.children(kTidExtension)) {
            ExtensionSource source;
            source.name = item.getUtf16(kVidSourceName);
            source.path = item.getUtf16(kVidSourcePath);
            const Corvane5::Item block = item.firstChild(kTidTextBlock);
            if (block) {
                const std::vector<uint8_t> bytes = readBlock(block, m_session);
                source.text.assign(bytes.begin(), bytes.end());
            }
            m_cal.m_extensionSources.push_back(std::move(source));
        }
        if (Corvane5::Item text = root.firstChild(kTidUserText)) m_cal.m_userText = readText(text.firstChild(kTidTextBlock), m_session);
        if (Corvane5::Item text = root.firstChild(kTidUnitText)) m_cal.m_unitText = readText(text.firstChild(kTidTextBlock), m_session);
        for (const Corvane5::Item& item : root.children(kTidLogMap)) readLogMap(item);
        keepForeignGroups(root);
        m_cal.rebuildSystemConstants();
    }

private:
    void readRegion(const Corvane5::Item& item) {
        const int index = item.index();
        bool hasStart = false, hasLength = false;
        const uint32_t start = item.getValue<uint32_t>(kVidStart, 0u, &hasStart);
        const uint16_t extension = item.getValue<uint16_t>(kVidExtension, uint16_t(0));
        const uint32_t length = item.getValue<uint32_t>(kVidLength, 0u, &hasLength);
        const Vyn* definition = m_cal.vyn();
        const Region* region = definition ? definition->region(index) : nullptr;
        const bool sameRange =
            region && (!hasStart || (start == region->start().address && extension == region->start().extension &&
                                     (!hasLength || length == region->length())));
        // Only regions that calibration files hold take data; what a file
        // has for any other (volatile memory) is dropped with a message.
        const bool sameRegion = sameRange && region->isStoredInCalibration();
        const uint32_t blockStart = hasStart ? start : region ? region->start().address : 0;
        const uint16_t blockExtension = hasStart ? extension : region ? region->start().extension : 0;
        for (uint8_t role : {kRoleData, kRoleState, kRoleStored}) {
            const Corvane5::Item block = blockOfRole(item, role);
            if (!block) continue;
            if (sameRegion && readInPlace(block, index, role, hasLength ? length : UINT32_MAX, *region)) continue;
            std::vector<uint8_t> bytes = readBlock(block, m_session);
            if (hasLength && bytes.size() > length) bytes.resize(length);
            if (sameRegion) {
                copyInto(index, role, 0, bytes.data(), uint32_t(std::min<std::size_t>(bytes.size(), region->length())));
                if (role == kRoleData && bytes.size() > region->length())
                    addMessage(m_messages, rangeMessage(L"Un-assigned (dropped) calibration data for address range "
                                                        L"[x%0..x%1). %2 bytes.",
                                                        extension, uint64_t(region->start().address) + region->length(),
                                                        uint64_t(region->start().address) + bytes.size()));
            } else if (hasStart || region) {
                copyByAddress(role, blockStart, blockExtension, bytes);
            }
        }
    }

    std::vector<uint8_t>& imageOf(int region, uint8_t role) {
        auto& image = m_cal.m_images[std::size_t(region)];
        return role == kRoleData ? image.data : role == kRoleState ? image.state : image.stored;
    }

    void noteCopied(int region, uint8_t role, uint32_t offset, uint32_t count) {
        if (role == kRoleData) m_coverage[std::size_t(region)].emplace_back(offset, uint64_t(offset) + count);
        if (role == kRoleStored) m_storedSeen.insert(region);
    }

    // Streams a block of the region's own item straight into its image (the
    // common case, and the one that carries the bulk of a file); false
    // leaves the block to the general path.
    bool readInPlace(const Corvane5::Item& block, int region, uint8_t role, uint32_t itemLength, const Region& def) {
        if (!m_session || region < 0 || std::size_t(region) >= m_cal.m_images.size()) return false;
        QX5_Value* value = block.valueHandle(kVidData);
        if (!value) return false;
        uint64_t size = block.valueSize(kVidData);
        bool declared = false;
        const uint32_t declaredSize = block.getValue<uint32_t>(kVidDataSize, 0u, &declared);
        if (declared) size = std::min<uint64_t>(size, declaredSize);
        size = std::min<uint64_t>(size, itemLength);
        std::vector<uint8_t>& target = imageOf(region, role);
        const uint32_t count = uint32_t(std::min<uint64_t>(size, def.length()));
        if (count == 0 || target.size() < count) return false;
        if (m_session->readValue(value, 0, target.data(), count) != count) return false;
        noteCopied(region, role, 0, count);
        if (role == kRoleData && size > def.length())
            addMessage(m_messages, rangeMessage(L"Un-assigned (dropped) calibration data for address range "
                                                L"[x%0..x%1). %2 bytes.",
                                                def.start().extension, uint64_t(def.start().address) + def.length(),
                                                uint64_t(def.start().address) + size));
        return true;
    }

    // Copies bytes into the image of a role at the offset.
    void copyInto(int region, uint8_t role, uint32_t offset, const uint8_t* bytes, uint32_t count) {
        if (region < 0 || std::size_t(region) >= m_cal.m_images.size() || count == 0) return;
        std::vector<uint8_t>& target = imageOf(region, role);
        if (uint64_t(offset) + count > target.size()) return;
        std::memcpy(target.data() + offset, bytes, count);
        noteCopied(region, role, offset, count);
    }

    void copyByAddress(uint8_t role, uint32_t start, uint16_t extension, const std::vector<uint8_t>& bytes) {
        const uint64_t end = std::min<uint64_t>(uint64_t(start) + bytes.size(), 0x100000000ull);
        Coverage used;
        const Vyn* definition = m_cal.vyn();
        for (std::size_t i = 0; i < m_cal.m_images.size(); ++i) {
            const auto& image = m_cal.m_images[i];
            const Region* region = definition ? definition->region(int(i)) : nullptr;
            if (!region || !region->isStoredInCalibration() || image.data.empty() || image.extension != extension)
                continue;
            const uint64_t from = std::max<uint64_t>(start, image.start);
            const uint64_t to = std::min<uint64_t>(end, uint64_t(image.start) + image.data.size());
            if (from >= to) continue;
            copyInto(int(i), role, uint32_t(from - image.start), bytes.data() + (from - start), uint32_t(to - from));
            used.emplace_back(from, to);
        }
        if (role != kRoleData) return;
        std::sort(used.begin(), used.end());
        uint64_t position = start;
        for (const auto& [from, to] : used) {
            if (from > position)
                addMessage(m_messages, rangeMessage(L"Un-assigned (dropped) calibration data for address range "
                                                    L"[x%0..x%1). %2 bytes.",
                                                    extension, position, from));
            position = std::max(position, to);
        }
        if (position < end)
            addMessage(m_messages, rangeMessage(L"Un-assigned (dropped) calibration data for address range "
                                                L"[x%0..x%1). %2 bytes.",
                                                extension, position, end));
    }

    void reportMissing() {
        const Vyn* definition = m_cal.vyn();
        for (std::size_t i = 0; i < m_cal.m_images.size(); ++i) {
            auto& image = m_cal.m_images[i];
            const Region* region = definition ? definition->region(int(i)) : nullptr;
            // A missing second image is the data image.
            if (!m_storedSeen.count(int(i))) image.stored = image.data;
            if (!region || !region->isStoredInCalibration() || image.data.empty()) continue;
            Coverage covered = m_coverage[i];
            std::sort(covered.begin(), covered.end());
            uint64_t position = 0;
            auto report = [&](uint64_t from, uint64_t to) {
                addMessage(m_messages, rangeMessage(L"Region data missing (uninitialized) for address range "
                                                    L"[x%0..x%1). %2 bytes.",
                                                    image.extension, image.start + from, image.start + to));
            };
            for (const auto& [from, to] : covered) {
                if (from > position) report(position, from);
                position = std::max(position, to);
            }
            if (position < image.data.size()) report(position, image.data.size());
        }
    }

    void readLogMap(const Corvane5::Item& item) {
        Vyn* definition = m_cal.vyn();
        if (!definition) return;
        const vorn::String name = fromUtf8(item.getUtf8(kVidName));
        const vorn::String uuid = fromUtf8(item.getUtf8(kVidUuid));
        int index = -1;
        for (int i = 0; i < definition->logMaps().count() && index < 0; ++i) {
            const LogMap* map = definition->logMap(i);
            if (map && map->plainName() == name) index = i;
        }
        for (int i = 0; i < definition->logMaps().count() && index < 0; ++i) {
            const LogMap* map = definition->logMap(i);
            if (map && !uuid.empty() && map->uuid() == uuid) index = i;
        }
        if (index < 0) {
            addMessage(m_messages, vorn::String(L"Log map \"%0\" is not in the ECU definition; its cells were dropped.")
                                       .arg(name));
            return;
        }
        const uint32_t columns = item.getValue<uint32_t>(kVidColumns, 0u);
        const uint32_t rows = item.getValue<uint32_t>(kVidRows, 0u);
        const uint64_t count = uint64_t(columns) * rows;
        if (count == 0 || count > kMaxLogMapCells) return;
        // The sizes a file claims are checked against the cells it holds
        // before anything is made for them.
        const Corvane5::Item values = blockOfRole(item, kRoleValue);
        bool sized = false;
        const uint32_t valueBytes = values ? values.getValue<uint32_t>(kVidDataSize, 0u, &sized) : 0;
        if (!sized || valueBytes != count * sizeof(float) || values.valueSize(kVidData) != valueBytes) {
            addMessage(m_messages, vorn::String(L"Log map \"%0\" has damaged cells; they were dropped.").arg(name));
            return;
        }
        auto cells = std::make_unique<LogMapCells>();
        cells->resize(columns, rows);
        item.getByte(kVidTargetType, &cells->targetType);
        const bool ok = readArray(item, kRoleValue, count, cells->value, m_session) &&
                        readArray(item, kRoleWeight, count, cells->weight, m_session) &&
                        readArray(item, kRoleCellState, count, cells->state, m_session);
        if (!ok) {
            addMessage(m_messages, vorn::String(L"Log map \"%0\" has damaged cells; they were dropped.").arg(name));
            return;
        }
        if (!readArray(item, kRoleAux, count, cells->aux, m_session)) cells->aux.assign(count, 0.0f);
        if (!readArray(item, kRoleTarget, count, cells->target, m_session)) cells->target.assign(count, 0);
        if (std::size_t(index) >= m_cal.m_logMaps.size()) m_cal.m_logMaps.resize(std::size_t(index) + 1);
        m_cal.m_logMaps[std::size_t(index)] = std::move(cells);
    }

    void keepForeignGroups(const Corvane5::Item& root) {
        static const std::set<uint16_t> own = {kTidRegion,      kTidProfileHeader, kTidLogMap,
                                               kTidTextProperty, kTidSettings,     kTidUserScalar,
                                               kTidExtension,   kTidUserText,      kTidUnitText,
                                               kTidAspects,     kTidStoreReference};
        std::unique_ptr<Corvane5::Session> extras;
        for (uint16_t tid : root.childTypes()) {
            if (own.count(tid)) continue;
            if (!extras) extras = std::make_unique<Corvane5::Session>();
            for (const Corvane5::Item& child : root.children(tid))
                if (!child.copyInto(extras->root())) fail(vorn::String(L"Failed to keep a group of the file"));
        }
        m_cal.m_foreign = std::move(extras);
    }

    Calibration& m_cal;
    CalibrationMessages& m_messages;
    const Corvane5::Session* m_session;
    std::vector<Coverage> m_coverage;
    std::set<int> m_storedSeen;
};

EcuIdentity readDocumentIdentity(const Corvane5::Item& root, bool* hasIdentityValue) {
    EcuIdentity identity;
    const bool hasJson = root.hasValue(kVidIdentity);
    const bool hasName = root.hasValue(kVidName);
    const bool hasVersion = root.hasValue(kVidVersion);
    if (hasIdentityValue) *hasIdentityValue = hasJson || hasName || hasVersion;
    if (hasJson && identity.parseJson(root.getUtf8(kVidIdentity)) && !identity.empty()) return identity;
    identity.clear();
    if (!hasName && !hasVersion) return identity;
    const std::string name = padOrCut(root.getUtf8(kVidName), 8);
    const std::string version = padOrCut(utf8Of(root.getVersion()), 5);
    identity.set("Name", name);
    identity.set("Version", version);
    identity.set("DefinitionType", "vyn");
    return identity;
}

CalibrationFileContext::CalibrationFileContext(const vorn::String& path) : m_path(path) {}

CalibrationFileContext::~CalibrationFileContext() = default;

vorn::RefCountedGuardedPtr<Calibration> CalibrationFileContext::read(Vyn* definition) {
    try {
        return readDocument(definition);
    } catch (const Corvane5::Exception&) {
        // A value that is not what the layout says: the file is damaged.
        throw BadCalibration::failedToLoad(m_path);
    }
}

vorn::RefCountedGuardedPtr<Calibration> CalibrationFileContext::readDocument(Vyn* definition) {
    const Corvane5::Item root = session.root();
    for (uint16_t tid : root.childTypes())
        if (tid >= 1 && tid <= 33) throw BadCalibration::notACalibrationFile(programName());
    bool hasIdentityValue = false;
    const EcuIdentity identity = readDocumentIdentity(root, &hasIdentityValue);
    if (!hasIdentityValue) throw BadCalibration::notACalibrationFile(programName());
    if (identity.empty()) throw BadCalibration::failedToReadIdentity(m_path);

    vorn::RefCountedGuardedPtr<Vyn> opened;
    if (!definition) {
        opened = openVyn(identity);
        definition = opened.get();
    }
    const EcuIdentity expected = definitionIdentity(definition);
    if (!expected.matches(identity)) throw IncorrectCalibration(identity, expected);

    vorn::RefCountedGuardedPtr<Calibration> calibration = Calibration::create(definition);
    reader = std::make_unique<CalibrationReader>(*calibration.get(), messages, &session);
    reader->read(root);
    calibration->setFileName(m_path);
    calibration->rebuildExtension();
    return calibration;
}

// ---- writing ----

std::unique_ptr<Corvane5::Session> Calibration::writeDocument() const {
    auto session = std::make_unique<Corvane5::Session>();
    Corvane5::Item root = session->root();
    const EcuIdentity identity = definitionIdentity(vyn());
    check(root.setUtf8(kVidName, identity.name()), L"Failed to store the ECU name");
    if (!root.setVersion(fromUtf8(identity.version()))) fail(vorn::String(L"Failed to store the version"));
    check(root.setUtf8(kVidIdentity, identity.toJson()), L"Failed to store the identity");
    storeValue(root, kVidLayout, kLayoutVersion);

    const Vyn* definition = vyn();
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const RegionImage& image = m_images[i];
        const Region* region = definition ? definition->region(int(i)) : nullptr;
        Corvane5::Item item = appendChild(root, kTidRegion);
        if (region) check(item.setUtf16(kVidName, region->plainName()), L"Failed to store a region name");
        storeValue(item, kVidStart, image.start);
        storeValue(item, kVidExtension, image.extension);
        storeValue(item, kVidLength, image.length);
        storeValue(item, kVidRegionKind, uint8_t(region ? region->kind() : 0));
        if (!region || !region->isStoredInCalibration() || image.data.empty()) continue;
        writeBlock(item, image.data.data(), image.data.size(), kRoleData);
        if (std::any_of(image.state.begin(), image.state.end(), [](uint8_t s) { return s != 0; }))
            writeBlock(item, image.state.data(), image.state.size(), kRoleState);
        if (image.stored != image.data) writeBlock(item, image.stored.data(), image.stored.size(), kRoleStored);
    }

    Corvane5::Item header = appendChild(root, kTidProfileHeader);
    Corvane5::Item notes = appendChild(header, kTidNotes);
    if (!m_notes.empty()) writeText(notes, m_notes);

    for (std::size_t i = 0; i < m_logMaps.size(); ++i) {
        const LogMapCells* cells = m_logMaps[i].get();
        const LogMap* map = definition ? definition->logMap(int(i)) : nullptr;
        if (!cells || !map) continue;
        Corvane5::Item item = appendChild(root, kTidLogMap);
        check(item.setUtf8(kVidName, utf8Of(map->plainName())), L"Failed to store a log-map name");
        check(item.setUtf8(kVidUuid, utf8Of(map->uuid())), L"Failed to store a log-map uuid");
        storeValue(item, kVidColumns, cells->columns);
        storeValue(item, kVidRows, cells->rows);
        storeValue(item, kVidTargetType, cells->targetType);
        writeArray(item, cells->value, kRoleValue);
        writeArray(item, cells->weight, kRoleWeight);
        writeArray(item, cells->state, kRoleCellState);
        writeArray(item, cells->aux, kRoleAux);
        writeArray(item, cells->target, kRoleTarget);
    }
    for (const auto& [key, value] : m_properties) {
        Corvane5::Item item = appendChild(root, kTidTextProperty);
        check(item.setUtf8(kVidName, utf8Of(key)), L"Failed to store a property");
        check(item.setUtf8(kVidIdentity, utf8Of(value)), L"Failed to store a property");
    }
    if (!m_settings.empty()) {
        bool ok = true;
        const vorn::String json = vorn::Variant(m_settings).toJson(&ok);
        if (!ok) fail(vorn::String(L"A calibration setting cannot be stored"));
        writeText(appendChild(root, kTidSettings), json);
    }
    for (const UserScalarSetting& setting : m_userScalars) {
        Corvane5::Item item = appendChild(root, kTidUserScalar);
        check(item.setUtf8(kVidName, utf8Of(setting.name)), L"Failed to store a user scalar");
        storeValue(item, kVidFlagA, uint8_t(setting.enabled));
        storeValue(item, kVidFlagB, uint8_t(setting.floatingPoint));
        storeValue(item, kVidNumberA, setting.m);
        storeValue(item, kVidNumberB, setting.c);
    }
    for (const ExtensionSource& source : m_extensionSources) {
        Corvane5::Item item = appendChild(root, kTidExtension);
        check(item.setUtf16(kVidSourceName, source.name), L"Failed to store an extension");
        if (!source.path.empty() && source.path != source.name)
            check(item.setUtf16(kVidSourcePath, source.path), L"Failed to store an extension");
        Corvane5::Item block = appendChild(item, kTidTextBlock);
        storeValue(block, kVidTextUtf8, uint8_t(1));
        if (source.text.empty())
            storeValue(block, kVidDataSize, uint32_t(0));
        else
            check(block.setData(source.text.data(), uint32_t(source.text.size())), L"Failed to store an extension");
    }
    if (!m_userText.empty()) writeText(appendChild(root, kTidUserText), m_userText);
    if (!m_unitText.empty()) writeText(appendChild(root, kTidUnitText), m_unitText);
    if (m_foreign) {
        const Corvane5::Item from = m_foreign->root();
        for (uint16_t tid : from.childTypes())
            for (const Corvane5::Item& child : from.children(tid))
                if (!child.copyInto(root)) fail(vorn::String(L"Failed to copy a group of the file"));
    }
    return session;
}

int Calibration::saveToMemory(std::vector<uint8_t>& out, int) {
    try {
        std::unique_ptr<Corvane5::Session> session = writeDocument();
        const uint64_t size = session->saveSize();
        if (size == 0 || size > SIZE_MAX) return kCalibrationLoadFailed;
        std::vector<uint8_t> bytes(std::size_t(size), 0);
        if (session->save(bytes.data(), size) != 0) return kCalibrationLoadFailed;
        out.swap(bytes);
        return kCalibrationOk;
    } catch (const vorn::Exception&) {
        return kCalibrationLoadFailed;
    } catch (const std::bad_alloc&) {
        return kCalibrationLoadFailed;
    }
}

int Calibration::save(const vorn::String& path, vorn::String* errorText) {
    try {
        std::unique_ptr<Corvane5::Session> session = writeDocument();
        const int code = session->save(path);
        if (code != 0) {
            if (errorText) *errorText = vorn::String(L"Failed to save \"%0\": %1").arg(path).arg(session->lastErrorText());
            return kCalibrationLoadFailed;
        }
        return kCalibrationOk;
    } catch (const vorn::Exception& e) {
        if (errorText) *errorText = vorn::String(L"Failed to save \"%0\": %1").arg(path).arg(e.message());
        return kCalibrationLoadFailed;
    }
}

// ---- enciphered form ----

std::vector<uint8_t> encipherCalibrationImage(std::vector<uint8_t> plain, const void* key, std::size_t keyLength) {
    plain.resize((plain.size() + 7) / 8 * 8, 0);
    if (plain.empty()) return plain;
    vorn::Blowfish cipher;
    const uint8_t vector[8] = {};
    cipher.setKey(key, keyLength, vector);
    cipher.encryptInPlace(plain.data(), plain.size());
    return plain;
}

std::vector<uint8_t> decipherCalibrationImage(const std::vector<uint8_t>& cipherText, const void* key,
                                              std::size_t keyLength) {
    if (cipherText.empty() || cipherText.size() % 8 != 0) return {};
    std::vector<uint8_t> plain = cipherText;
    vorn::Blowfish cipher;
    const uint8_t vector[8] = {};
    cipher.setKey(key, keyLength, vector);
    cipher.decryptInPlace(plain.data(), plain.size());
    return plain;
}

std::string Calibration::defaultCipherKey() {
    const vorn::String fallback(L"QVV4_CAL_ENCRYPT_KEY");
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return utf8Of(fallback);
    const vorn::String key = settings->value(vorn::String(L"calibration/cipher_key"), vorn::Variant(fallback)).toString();
    return utf8Of(key.empty() ? fallback : key);
}

bool Calibration::saveEncrypted(const vorn::String& path, const void* key, std::size_t keyLength,
                                vorn::String* errorText) {
    auto failWith = [&](const vorn::String& why) {
        if (errorText) *errorText = vorn::String(L"Failed to save \"%0\": %1").arg(path).arg(why);
        return false;
    };
    if (!key || keyLength == 0) return failWith(vorn::String(L"no key"));
    std::vector<uint8_t> plain;
    if (saveToMemory(plain, 0) != kCalibrationOk) return failWith(vorn::String(L"the calibration could not be written"));
    const std::vector<uint8_t> cipherText = encipherCalibrationImage(std::move(plain), key, keyLength);
    pf::FileReplacement replacement;
    if (!pf::beginFileReplacement(narrowPath(path), pf::kShareRead, replacement))
        return failWith(vorn::String(L"the file cannot be written"));
    if (pf::fileWrite(replacement.file, cipherText.data(), cipherText.size()) != int64_t(cipherText.size())) {
        pf::abandonFileReplacement(replacement);
        return failWith(vorn::String(L"the file cannot be written"));
    }
    if (!pf::commitFileReplacement(replacement)) return failWith(vorn::String(L"the file cannot be written"));
    return true;
}

// ---- opening ----

namespace {

// Calibration files are read whole: the store keeps the document in memory
// anyway, and a file cut short by another program meanwhile gives only what
// was read, which then fails to decipher or open instead of faulting.
bool readCipherFile(const vorn::String& path, std::vector<uint8_t>& out) {
    out.clear();
    const pf::NativeFile file =
        pf::createFile(narrowPath(path), pf::kGenericRead, pf::kShareRead, pf::kOpenExisting, pf::kFlagSequentialScan);
    if (!file.isValid()) return false;
    const bool ok = vorn::readWholeFile(file, out);
    pf::closeFile(file);
    return ok;
}

void checkSignature(const vorn::String& path, const uint8_t* head, std::size_t size) {
    if (size < sizeof kPlainSignature || std::memcmp(head, kPlainSignature, sizeof kPlainSignature) != 0)
        throw BadCalibration::failedToReadHeader(path);
}

// The store's open after the signature matched: a file that could not be
// reached again is not opened; anything else is content that ends early or
// does not hold together.
void throwUnlessOpened(const vorn::String& path, int code) {
    if (code == QX5_OK) return;
    if (code == QX5_FILE_NOT_FOUND || code == QX5_FILE_IN_USE) throw BadCalibration::failedToOpen(path);
    throw BadCalibration::incomplete();
}

// A plain file: its signature, then the store's open, which leaves the large
// values in its copy of the file for the reader to stream out.
void openPlainFile(CalibrationFileContext& context) {
    const vorn::String& path = context.path();
    uint8_t head[sizeof kPlainSignature] = {};
    const pf::NativeFile file = pf::createFile(narrowPath(path), pf::kGenericRead, pf::kShareRead, pf::kOpenExisting, 0);
    if (!file.isValid()) throw BadCalibration::failedToOpen(path);
    const int64_t got = pf::fileRead(file, head, sizeof head);
    pf::closeFile(file);
    checkSignature(path, head, got < 0 ? 0 : std::size_t(got));
    throwUnlessOpened(path, context.session.open(path, QX5_FILE_KEEP_IN_SOURCE));
}

// A plain image held in context.bytes.
void openPlain(CalibrationFileContext& context) {
    checkSignature(context.path(), context.bytes.data(), context.bytes.size());
    throwUnlessOpened(context.path(), context.session.open(context.bytes.data(), context.bytes.size()));
}

}  // namespace

vorn::RefCountedGuardedPtr<Calibration> Calibration::loadIntoVyn(const vorn::String& path, Vyn* definition,
                                                                 CalibrationMessages& messages) {
    CalibrationFileContext context(path);
    openPlainFile(context);
    vorn::RefCountedGuardedPtr<Calibration> calibration = context.read(definition);
    messages.insert(messages.end(), context.messages.begin(), context.messages.end());
    return calibration;
}

vorn::RefCountedGuardedPtr<Calibration> Calibration::loadFile(const vorn::String& path, CalibrationMessages& messages) {
    return loadIntoVyn(path, nullptr, messages);
}

vorn::RefCountedGuardedPtr<Calibration> Calibration::loadForVyn(const vorn::String& path, Vyn* definition) {
    CalibrationMessages messages;
    try {
        return loadIntoVyn(path, definition, messages);
    } catch (const IncorrectCalibration&) {
        return vorn::RefCountedGuardedPtr<Calibration>();
    }
}

vorn::RefCountedGuardedPtr<Calibration> Calibration::fromMemory(const uint8_t* bytes, std::size_t size,
                                                                Vyn* definition, CalibrationMessages& messages) {
    CalibrationFileContext context(vorn::String(L"(memory)"));
    if (!bytes) throw BadCalibration::failedToReadHeader(context.path());
    checkSignature(context.path(), bytes, size);
    throwUnlessOpened(context.path(), context.session.open(bytes, size));
    vorn::RefCountedGuardedPtr<Calibration> calibration = context.read(definition);
    calibration->setFileName(vorn::String());
    messages.insert(messages.end(), context.messages.begin(), context.messages.end());
    return calibration;
}

vorn::RefCountedGuardedPtr<Calibration> Calibration::loadEncrypted(const vorn::String& path, const void* key,
                                                                   std::size_t keyLength, Vyn* definition,
                                                                   CalibrationMessages& messages) {
    CalibrationFileContext context(path);
    std::vector<uint8_t> cipherText;
    if (!readCipherFile(path, cipherText)) throw BadCalibration::failedToOpen(path);
    if (cipherText.empty() || cipherText.size() % 8 != 0 || !key || keyLength == 0)
        throw BadCalibration::failedToLoad(path);
    context.bytes = decipherCalibrationImage(cipherText, key, keyLength);
    openPlain(context);
    context.bytes.clear();
    vorn::RefCountedGuardedPtr<Calibration> calibration = context.read(definition);
    messages.insert(messages.end(), context.messages.begin(), context.messages.end());
    return calibration;
}

bool Calibration::readFileIdentity(const vorn::String& path, EcuIdentity& identity) {
    identity.clear();
    try {
        CalibrationFileContext context(path);
        openPlainFile(context);
        identity = readDocumentIdentity(context.session.root());
        return !identity.empty();
    } catch (const vorn::Exception&) {
        identity.clear();
        return false;
    }
}

vorn::String Calibration::readFileNotes(const vorn::String& path) {
    if (path.empty()) return vorn::String();
    // "CORVANE v": what every version of the store writes first.
    constexpr std::size_t kStoreSignature = 9;
    const pf::NativeFile file = pf::createFile(narrowPath(path), pf::kGenericRead, pf::kShareRead, pf::kOpenExisting, 0);
    if (!file.isValid()) return vorn::String();
    uint8_t head[kStoreSignature] = {};
    const int64_t got = pf::fileRead(file, head, sizeof head);
    pf::closeFile(file);
    if (got < 0) return vorn::String(L"Cannot read from file.");
    if (std::size_t(got) < kStoreSignature || std::memcmp(head, kPlainSignature, kStoreSignature) != 0)
        return vorn::String();
    Corvane5::Session session;
    if (session.open(path, QX5_FILE_KEEP_IN_SOURCE) != 0) return vorn::String(L"Error opening file:\r\n") + path;
    try {
        if (Corvane5::Item header = session.root().firstChild(kTidProfileHeader))
            if (Corvane5::Item notes = header.firstChild(kTidNotes))
                return readText(notes.firstChild(kTidTextBlock), &session);
    } catch (...) {
        // A damaged notes value (the store's own errors included) reads as
        // no notes: the browser only shows them.
    }
    return vorn::String();
}

// ---- loading into this calibration ----

int Calibration::loadFile(const vorn::String& path, int flags) {
    const std::string narrow = narrowPath(path);
    pf::FileStatus status;
    if (!pf::fileStatus(narrow, status)) return kCalibrationNoFile;
    if (status.regular && (status.mode & 0222) == 0) return kCalibrationReadOnlyFile;
    try {
        CalibrationMessages messages;
        vorn::RefCountedGuardedPtr<Calibration> loaded = loadIntoVyn(path, vyn(), messages);
        Calibration& from = *loaded.get();
        m_images.swap(from.m_images);
        m_logMaps.swap(from.m_logMaps);
        m_notes = from.m_notes;
        m_userText = from.m_userText;
        m_unitText = from.m_unitText;
        m_properties = from.m_properties;
        m_settings = from.m_settings;
        m_userScalars = from.m_userScalars;
        m_extensionSources = from.m_extensionSources;
        m_foreign = std::move(from.m_foreign);
        m_hash.clear();
        rebuildSystemConstants();
        rebuildExtension();
        if (!(flags & kFlagKeepFileName)) m_fileName = path;
    } catch (const std::exception&) {
        return kCalibrationLoadFailed;
    }
    touchAll();
    settingsChanged(this);
    return kCalibrationOk;
}

}  // namespace vorncom
