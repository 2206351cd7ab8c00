#pragma once
// A loaded ECU definition: its object lists by kind, the byte order of ECU
// memory, the calibration attached to it, the revision that stamps what
// objects cache, and the lookups the objects need (by index, by name, by
// address, the region holding an address). It is shared by reference-counted
// guarded pointers and used from the GUI thread.

#include "ecu/definition/AddressIndex.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/FromString.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"
#include "framework/services/units/UnitId.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <map>
#include <unordered_map>
#include <vector>

namespace vorn {
class BytePack;
}

namespace vorn::units {
class UnitsModel;
}

namespace vorncom {

class Calibration;
class Category;
class DataStream;
class EcuLogBuffer;
class EcuRegister;
class Security;
class SecurityChar;
class EcuComCode;
class EcuObject;
class Enumeration;
class EcuString;
class ICalibration;
class LogMap;
class Map;
class MetaObject;
class Option;
class Parameter;
class ParameterTable;
class Profile;
class Region;
class Table;
class UserScalar;

// A protocol selection as a definition keeps it: the protocol's code (-1
// none, 0 the 13-bit protocol, 1 the extended protocol, 2 XCP) and the
// largest read and write of one message. The comms layer maps the code to
// its protocol object.
struct ProtocolChoice {
    int32_t code = -1;
    int32_t readLength = 0;
    int32_t writeLength = 0;
    bool operator==(const ProtocolChoice&) const = default;
};

class Vyn : public vorn::RefCountedGuardedObject {
public:
    Vyn();
    // A deep copy: every object is cloned and bound to the copy, the fixed
    // objects and the data stream included. The copy has no calibration, a
    // destroyed signal of its own and fresh lookup caches.
    Vyn(const Vyn& other);
    Vyn& operator=(const Vyn&) = delete;
    // Forgets its calibration, emits destroyed with itself, then destroys
    // the lists and their objects.
    ~Vyn() override;

    vorn::Signal<Vyn*> destroyed;

    // The ECU name and the firmware version as the file holds them (up to 8
    // and 5 characters). Once the definition has an identity, each change is
    // also written into it ("Name", "Version") and into its stored text, the
    // constant "IDENTITY".
    const vorn::String& name() const { return m_name; }
    void setName(const vorn::String& name);
    const vorn::String& version() const { return m_version; }
    void setVersion(const vorn::String& version);
    // The file the definition was read from (empty for one made in memory),
    // and whether a number of its texts whose text went on after it was noted
    // in the diagnostic log: its attributes are read as they are used, long
    // after the file (see vorn::NumberTextSource).
    const vorn::String& sourceFile() const { return m_sourceFile; }
    void setSourceFile(const vorn::String& path) { m_sourceFile = path; }
    bool& numbersNoted() const { return m_numbersNoted; }

    // ---- identity ----
    // The identity the definition was read with; empty until a reader or
    // storeIdentity records one.
    const EcuIdentity& identity() const { return m_identity; }
    // Replaces the identity and keeps its JSON text as the constant
    // "IDENTITY", so that a written file carries it.
    void storeIdentity(const EcuIdentity& identity);
    // The identity from what the definition holds: the constant "IDENTITY"
    // (when it has a value) with "Name" and "Version" set from the
    // definition, "RestrictedAccess" true for a customer definition,
    // "DefinitionType" "vyn" when it has none. The constant is rewritten
    // when its text changed.
    void updateIdentity();
    // Looks through a whole definition file for the stored identity of this
    // definition: an "IDENTITY" marker followed by a JSON object whose
    // "Name" and "Version" equal the definition's (both trimmed). Stores
    // the first such identity; false when there is none.
    bool scanIdentity(std::span<const uint8_t> file);

    // 1 little-endian, 2 big-endian (the default).
    int endianMode() const { return m_endianMode; }
    void setEndianMode(int mode) { m_endianMode = mode; }
    bool isBigEndian() const { return m_endianMode == 2; }
    void setBigEndian(bool on) { m_endianMode = on ? 2 : 1; }

    // ---- fixed objects ----
    // Six registers (the first five named "PCTL", "PACK", "STAT1", "SCMD1",
    // "SCMD2" with indices 0 to 4); null outside 0 to 5.
    EcuRegister* ecuRegister(int i) const;
    EcuLogBuffer* logBuffer() const;
    // The six fixed strings.
    enum FixedString { kTitle, kCalibrationName, kAuthor, kSerialNumber, kFeatureStatus, kFeatureControl };
    EcuString* fixedString(FixedString which) const;
    // The security block (kind 6) and its six password characters; null
    // above 5.
    Security& security() const;
    SecurityChar* securityChar(int i) const;
    bool isSecurable() const { return m_securable; }
    void setSecurable(bool on) { m_securable = on; }
    // The data stream; null when there is none or exclude is set.
    DataStream* dataStream(bool exclude = false) const;
    bool hasDataStream() const { return m_dataStream != nullptr; }
    // Takes the stream (null removes it) and binds it to this definition.
    void setDataStream(std::unique_ptr<DataStream> stream);
    // The log buffer's length and the calibration-name string's length.
    int logBufferSize() const;
    int calNameSize() const;

    // ---- object lists ----
    EcuItemCollection& options() { return m_options; }
    EcuItemCollection& channels() { return m_channels; }
    EcuItemCollection& tables() { return m_tables; }
    EcuItemCollection& maps() { return m_maps; }
    EcuItemCollection& regions() { return m_regions; }
    EcuItemCollection& userScalars() { return m_userScalars; }
    EcuItemCollection& ecuStrings() { return m_ecuStrings; }
    EcuItemCollection& logMaps() { return m_logMaps; }
    EcuItemCollection& enumerations() { return m_enumerations; }
    EcuItemCollection& channelTables() { return m_channelTables; }
    EcuItemCollection& profiles() { return m_profiles; }
    EcuItemCollection& categories() { return m_categories; }
    // Objects that calibration comparisons add and erase.
    EcuItemCollection& attachedScalings() { return m_attachedScalings; }
    const EcuItemCollection& options() const { return m_options; }
    const EcuItemCollection& channels() const { return m_channels; }
    const EcuItemCollection& tables() const { return m_tables; }
    const EcuItemCollection& maps() const { return m_maps; }
    const EcuItemCollection& regions() const { return m_regions; }
    const EcuItemCollection& userScalars() const { return m_userScalars; }
    const EcuItemCollection& ecuStrings() const { return m_ecuStrings; }
    const EcuItemCollection& logMaps() const { return m_logMaps; }
    const EcuItemCollection& enumerations() const { return m_enumerations; }
    const EcuItemCollection& channelTables() const { return m_channelTables; }
    const EcuItemCollection& profiles() const { return m_profiles; }
    const EcuItemCollection& categories() const { return m_categories; }
    // The list that holds objects of a kind (VynObjectId; 23 the regions);
    // null for kinds without a list.
    EcuItemCollection* listOfKind(int kind);

    // By index: null below 0 or past the end.
    Option* option(int i) const;
    Parameter* channel(int i) const;
    Table* table(int i) const;
    Map* map(int i) const;
    Region* region(int i) const;
    UserScalar* userScalar(int i) const;
    EcuString* ecuString(int i) const;
    LogMap* logMap(int i) const;
    Enumeration* enumeration(int i) const;
    ParameterTable* channelTable(int i) const;
    Profile* profile(int i) const;
    Category* category(int i) const;

    // ---- lookups by name ----
    // The object of a kind (7 options ... 18 categories; 19 finds the log
    // map); null for other kinds.
    VynItem* findObject(int kind, const vorn::String& name, NameMatch flags = NameMatch());
    // The object whose name equals the text exactly, channels first, then
    // options, tables, maps and strings (the objects a comm code can name).
    VynItem* findObjectByName(const vorn::String& text);
    // By kind; null when nothing matches.
    Option* findOption(const vorn::String& name, NameMatch flags) const;
    Parameter* findChannel(const vorn::String& name, NameMatch flags) const;
    Table* findTable(const vorn::String& name, NameMatch flags) const;
    Map* findMap(const vorn::String& name, NameMatch flags) const;
    EcuString* findEcuString(const vorn::String& name, NameMatch flags) const;
    UserScalar* findUserScalar(const vorn::String& name, NameMatch flags) const;
    Enumeration* findEnumeration(const vorn::String& name, NameMatch flags) const;
    ParameterTable* findChannelTable(const vorn::String& name, NameMatch flags) const;
    Profile* findProfile(const vorn::String& name, NameMatch flags) const;
    Category* findCategory(const vorn::String& name, NameMatch flags) const;
    // The forms scripts use: any case, old names included.
    Option* findOption(const vorn::String& name) const { return findOption(name, NameMatch()); }
    Parameter* findChannelByName(const vorn::String& name) const { return findChannel(name, NameMatch()); }
    Table* findTableByName(const vorn::String& name) const { return findTable(name, NameMatch()); }
    Map* findMapByName(const vorn::String& name) const { return findMap(name, NameMatch()); }
    EcuString* findEcuStringByName(const vorn::String& name) const { return findEcuString(name, NameMatch()); }
    UserScalar* findUserScalarByName(const vorn::String& name) const { return findUserScalar(name, NameMatch()); }
    // Marks the name index of the item's kind for rebuilding.
    void markNameIndexStale(const VynItem* item);

    // Whether items that take their name from an option show that option's
    // text; on by default.
    bool dynamicNames() const { return m_dynamicNames; }
    void setDynamicNames(bool on) { m_dynamicNames = on; }
    // Switches dynamic names off for a scope (bulk lookups by stored names).
    class DynamicNamesOff {
    public:
        explicit DynamicNamesOff(Vyn& vyn) : m_vyn(vyn), m_was(vyn.dynamicNames()) { vyn.setDynamicNames(false); }
        ~DynamicNamesOff() { m_vyn.setDynamicNames(m_was); }
        DynamicNamesOff(const DynamicNamesOff&) = delete;
        DynamicNamesOff& operator=(const DynamicNamesOff&) = delete;

    private:
        Vyn& m_vyn;
        bool m_was;
    };

    // When set, enumeration keys are raw values, else real values.
    bool enumerationKeysAreRaw() const { return m_rawEnumerationKeys; }
    void setEnumerationKeysAreRaw(bool on) { m_rawEnumerationKeys = on; }

    // The revision that stamps the converters and caches of the objects; 1
    // for a new definition, advanced by every change that invalidates them
    // (user-scalar settings among them).
    int revision() const { return m_revision; }
    void bumpRevision() { ++m_revision; }
    int changeStamp() const { return m_revision; }

    // ---- the attached calibration ----
    ICalibration* calibration() const;
    Calibration* fileBackedCalibration() const;
    // Attaches a calibration (null detaches); a calibration that is being
    // destroyed detaches itself. Then tells regions and ECU objects.
    void setCalibration(ICalibration* calibration);
    // Tells every region, then every ECU object, that the calibration changed.
    void calibrationChanged(ICalibration* calibration);

    // ---- walks ----
    // Every ECU object in definition order: the registers, the log buffer,
    // the title, calibration-name, author and serial-number strings, the
    // security characters, the lists by kind (the data stream as kind 12),
    // then the two feature strings.
    void forEachEcuObject(const std::function<void(EcuObject&)>& f) const;

    // ---- editing ----
    // Each creates an empty object of its kind for this definition, appends
    // it (its index becomes its position) and returns it.
    Region* addRegion();
    Parameter* addChannel();
    Table* addTable();
    Category* addCategory();
    // Takes the channel and puts it at position (appends for a position
    // outside the list); references of channel tables, tables and maps to
    // the channels it pushed back move up by one.
    Parameter* insertChannel(std::unique_ptr<Parameter> channel, int position);
    // Destroys the channel; references to it become -1 and references to
    // the channels after it move down by one. False for an index outside
    // the list (or a channel that is not in it).
    bool removeChannel(int index);
    bool removeChannel(Parameter* channel);

    // Takes the object; false (and the object is kept by the caller) when
    // removing one that is not in the list.
    void addAttachedScaling(std::unique_ptr<VynItem> object);
    bool removeAttachedScaling(VynItem* object);
    // Forgets the lowest and highest values every channel has seen.
    void resetObservedRanges();

    // ---- renumbering ----
    // Tell every object that refers to an object of one kind that index
    // oldIndex is now newIndex (-1: gone); editors call them after moving or
    // removing such an object.
    void renumberOptionReferences(int oldIndex, int newIndex);
    void renumberTableReferences(int oldIndex, int newIndex);
    void renumberMapReferences(int oldIndex, int newIndex);
    void renumberUserScalarReferences(int oldIndex, int newIndex);
    void renumberEnumerationReferences(int oldIndex, int newIndex);
    void renumberCategoryReferences(int oldIndex, int newIndex);
    void renumberProfileReferences(int oldId, int newId);

    // ---- memory ----
    // Every ECU object whose full data reference overlaps the range, in
    // definition order (kind, then index), from the address index; the
    // index is built on first use and again after any list gained or lost
    // an object. out is emptied first.
    void objectsOverlapping(const EcuDataRef& range, std::vector<EcuObject*>& out) const;
    std::vector<EcuObject*> objectsOverlapping(const EcuDataRef& range) const;
    // Makes the next lookup rebuild the address index (after objects moved).
    void clearAddressIndex() const;
    // The first channel whose data reference equals ref (address, size and
    // extension); null when there is none.
    Parameter* channelAt(const EcuDataRef& ref) const;
    // Null for a size code of 0, else channelAt of the code's range.
    Parameter* channelAtComCode(const EcuComCode& code) const;
    // True when no region contains the address or the containing region's
    // kind is 5 or 8.
    bool mayStoreInCalibration(uint32_t address) const;
    Region* regionContaining(uint32_t address) const;
    int regionIndexContaining(uint32_t address) const;
    bool anyRegionContains(uint32_t address) const { return regionIndexContaining(address) >= 0; }
    // The first ECU object whose data reference starts at ref (address and
    // extension), in definition order; null when there is none.
    VynItem* findObjectAtDataRef(const EcuDataRef& ref) const;
    std::vector<EcuDataRef>& unsecurePages() { return m_unsecurePages; }
    bool isInUnsecurePage(uint32_t address) const;

    // ---- after loading ----
    // The fix-ups that turn freshly read objects into a working definition;
    // running them again gives the same result (the revision apart): the
    // identity is brought up to date (updateIdentity), list positions become
    // indices, the unsecure pages are read from their constant, user
    // scalars are switched on, each ECU object learns whether a stored
    // region holds it, options that lend items their names
    // are marked, the log-code flag is worked out, and regions and objects
    // hear of a (null) calibration. References that point nowhere stay as
    // they are and look up as null.
    void finishLoad();
    // Pages of "UNSECURE_PAGES" (values from the second on, any base) as
    // 256-byte ranges; values that do not read are skipped.
    void updateUnsecurePages();
    // Whether some option's name, lower-cased, begins with "log code ".
    bool hasLogCodes() const { return m_hasLogCodes; }

    // ---- protocol selection ----
    // The default selection and one per connection (a port kind's type
    // name), as the definition file gives them.
    void setProtocolSelections(const ProtocolChoice& defaultChoice,
                               std::vector<std::pair<vorn::String, ProtocolChoice>> connections);
    const ProtocolChoice& defaultProtocol() const { return m_defaultProtocol; }
    // The selection of the connection named as the port's type name; the
    // default selection when there is none or its protocol is none.
    ProtocolChoice protocolSelectionFor(const std::string& portTypeName) const;

    // ---- comm codes ----
    // The code of the bytes a mask selects out of the code's value (bit i of
    // the mask: the byte of significance i; only the lowest size bits of
    // the pack count), placed by the definition's byte order. Throws
    // vorn::Exception "Vyn::adjustComCode: Invalid byte count." for a count
    // no size code holds, and "Vyn::adjustComCode: Unsupported Endian Mode"
    // (translated) for a byte order other than 1 and 2.
    EcuComCode adjustComCode(const EcuComCode& code, const vorn::BytePack& mask) const;

    // ---- system constants ----
    // Each constant is its key followed by its values.
    using Constant = std::vector<vorn::String>;
    std::vector<Constant>& systemConstants() { return m_constants; }
    const std::vector<Constant>& systemConstants() const { return m_constants; }
    // The first constant with exactly that key; null when there is none.
    const Constant* findConstant(const vorn::String& key) const;
    // Its first value; empty when the constant or its value is missing.
    vorn::String constantValue(const vorn::String& key) const;
    // An existing constant becomes [key, value]; otherwise one is appended.
    void setConstant(const vorn::String& key, const vorn::String& value);
    // 0 missing; 1 without a value or with a true value; 2 with a false
    // value. A value that is no boolean and no number throws
    // vorn::BadStringConversion.
    int constantFlag(const vorn::String& key) const;

    // ---- named constants ----
    struct Blob {
        vorn::String name;
        int index = 0;
        int size = 0;
    };
    // One record per "BLOB" constant of at least 4 elements; out is emptied.
    void blobs(std::vector<Blob>& out) const;
    // From the "BLOB_RW_SIZE" rows: a row without a blob name gives the
    // defaults, a row naming the blob (any case) its non-zero sizes.
    void blobReadWriteSize(const vorn::String& blob, int* read, int* write) const;
    vorn::String pinConfig() const { return constantValue(vorn::String(L"pin_config")); }
    bool hasPinConfig() const { return !pinConfig().isEmpty(); }
    void removePinConfig();
    vorn::String minCoproVersion() const { return constantValue(vorn::String(L"MIN_COPRO_VERSION")); }
    int commsReadOptimize() const { return constantFlag(vorn::String(L"COMMS_READ_OPTIMIZE")); }
    // 401408 without the constant; a value that is no decimal number throws
    // vorn::BadStringConversion.
    uint32_t coproIspMaxSize() const;
    bool isCoproBootloader() const;
    // The constant "CUSTOMER_VYN" without a value, with a true value or
    // with a value that is no boolean.
    bool isCustomerDefinition() const;
    // The user scalar "Analog <n>"; null.
    UserScalar* analogInput(int n) const;
    // The values of "SYSTEM_CONSTANTS" handed to the target in pairs (UTF-8);
    // an odd last value is left out.
    void systemConstantPairs(const std::function<void(const std::string&, const std::string&)>& target) const;
    // The string "SERIAL_OEM" when there is one, else the fixed serial-number
    // string; whether that string has memory behind it.
    EcuString* serialNumberString() const;
    bool hasSerialNumber() const;
    // The string "UNIQUE_ID"; null.
    EcuString* uniqueIdString() const;

    // ---- old definition files ----
    // With new modifier meanings on: a channel modifying map m (1-based) of
    // the definition modifies a fuel map (kind 1) when that map is named
    // exactly "Fuel" or "Fuel throttle", another map (kind 2) otherwise.
    void applyLegacyModifierKinds();

    // ---- texts ----
    // A named text list ("_srcfiles"); null when absent.
    const std::vector<vorn::String>* stringList(const vorn::String& name) const;
    void setStringList(const vorn::String& name, std::vector<vorn::String> list);
    // The text shown for a unit: the definition's own text for it when it
    // has one, else the unit part.
    vorn::String unitsText(const vorn::units::UnitID& unit) const;
    void setUnitsText(const vorn::units::UnitID& unit, const vorn::String& text);
    // The units model that converts between units of one quantity (user
    // scalars' display units); null when none is set. Not owned.
    const vorn::units::UnitsModel* unitsModel() const { return m_unitsModel; }
    void setUnitsModel(const vorn::units::UnitsModel* model) { m_unitsModel = model; }
    // The unit selection handed over by the session of the open
    // calibration: kept by the definition (and its copies), it becomes the
    // units model the objects convert with, and the user scalars work out
    // their scaling again.
    void setUnitSelection(std::shared_ptr<const vorn::units::UnitsModel> selection);
    // The user scalars' units or scalings changed from outside (a unit
    // choice applied): their cached scalings go, the revision moves and
    // unitsChanged is emitted.
    void userScalarsChanged();
    // The units objects show may have changed (GUI thread).
    vorn::Signal<> unitsChanged;
    // The quantities and units the definition declares itself; null when it
    // declares none.
    const vorn::units::UnitsModel* ownUnits() const { return m_ownUnits.get(); }
    void setOwnUnits(std::shared_ptr<const vorn::units::UnitsModel> units) { m_ownUnits = std::move(units); }
    // Whether channels name the map they modify by a 1-based index (else a
    // channel modifies the map with its own index).
    bool usesNewModifiers() const { return m_newModifiers; }
    void setUsesNewModifiers(bool on) { m_newModifiers = on; }

private:
    void onCalibrationDestroyed(ICalibration* calibration);
    // Rebuilds the address index and the exact channel lookup when a list
    // changed since they were built.
    void ensureAddressIndex() const;
    uint64_t listChangeCount() const;
    void renumberChannelReferences(int oldIndex, int newIndex);
    // Channel tables keep channel pointers; they look them up again.
    void resolveChannelTables();
    // The lists in kind order, for walks over every object.
    std::vector<const EcuItemCollection*> kindLists() const;

    struct FixedObjects;
    void bindFixedObjects();
    // The constant "IDENTITY" becomes the identity's text; the one place
    // that writes it, so that a file carries the identity it was read with.
    void keepIdentityText();

    vorn::String m_name;
    vorn::String m_sourceFile;
    mutable bool m_numbersNoted = false;
    vorn::String m_version;
    EcuIdentity m_identity;
    int m_endianMode = 2;
    std::unique_ptr<FixedObjects> m_fixed;
    std::unique_ptr<DataStream> m_dataStream;
    bool m_securable = false;
    EcuItemCollection m_options, m_channels, m_tables, m_maps, m_regions, m_userScalars, m_ecuStrings, m_logMaps,
        m_enumerations, m_channelTables, m_profiles, m_categories, m_attachedScalings;
    bool m_dynamicNames = true;
    bool m_rawEnumerationKeys = false;
    int m_revision = 1;
    vorn::GuardedPtr<ICalibration> m_calibration;
    Calibration* m_fileBackedCalibration = nullptr;
    vorn::SignalConnection m_calibrationConnection;
    std::vector<EcuDataRef> m_unsecurePages;
    std::map<vorn::String, std::vector<vorn::String>> m_stringLists;
    std::map<vorn::String, vorn::String> m_unitTexts;
    const vorn::units::UnitsModel* m_unitsModel = nullptr;
    std::shared_ptr<const vorn::units::UnitsModel> m_unitSelection;
    std::shared_ptr<const vorn::units::UnitsModel> m_ownUnits;
    bool m_newModifiers = false;
    std::vector<Constant> m_constants;
    bool m_hasLogCodes = false;
    ProtocolChoice m_defaultProtocol;
    std::vector<std::pair<vorn::String, ProtocolChoice>> m_connectionProtocols;
    mutable AddressIndex m_addressIndex;
    mutable bool m_addressIndexBuilt = false;
    mutable uint64_t m_addressIndexStamp = 0;
    // Channels by their exact data reference, first in list order.
    mutable std::unordered_map<uint64_t, std::vector<int>> m_channelsByStart;
};

// Names the definition's file for the numbers read from its texts while it
// lives; nothing is named for no definition or one made in memory.
vorn::NumberTextSource definitionNumbers(const Vyn* vyn);

}  // namespace vorncom
