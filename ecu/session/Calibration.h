#pragma once
// The stored calibration: the calibration a user opens, edits and saves, kept
// as a corvane5 document on disk (docs/calibration-file.md gives the
// layout). Per region of its definition it holds the data image, a state
// byte per data byte and the second image (the bytes as last read from or
// written to the ECU); memory outside those regions lives in a sparse
// CalibrationMemory. Beside the data: log-map cells, notes, user text, unit
// text, text properties, keyed settings, user-scalar settings, extension
// sources, and root groups of the file it was read from that it does not
// interpret (kept and written back).

#include "ecu/definition/ICalibration.h"
#include "ecu/session/CalibrationMemory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Corvane5 {
class Session;
}

namespace vorncom {

class CalibrationAspectSet;
class CalibrationFileContext;
class EcuIdentity;
class RuntimeFunctions;

class Calibration;

// What the extension layer (above this one) does for a stored calibration:
// make its definition extension (the definition's sources, then the
// calibration's own), make the runtime functions of an extension, and run
// their update with a list of change records. Unset members do nothing.
struct CalibrationExtensionHooks {
    std::function<std::shared_ptr<EcuDefExtension>(Calibration&)> makeExtension;
    std::function<std::shared_ptr<RuntimeFunctions>(Calibration&, EcuDefExtension&)> makeRuntimeFunctions;
    std::function<void(RuntimeFunctions&, std::vector<ChangeDetail>&)> update;
};
// Installs the hooks for every calibration made afterwards (and every
// rebuild of an existing one).
void setCalibrationExtensionHooks(CalibrationExtensionHooks hooks);

// The cells of one log map: cell k = x * rows + y.
struct LogMapCells {
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint8_t targetType = 0;  // store value-type code of the targets
    std::vector<float> value, weight, aux;
    std::vector<uint8_t> state;
    std::vector<uint64_t> target;

    void resize(uint32_t x, uint32_t y);
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && uint32_t(x) < columns && uint32_t(y) < rows; }
    std::size_t index(int x, int y) const { return std::size_t(x) * rows + std::size_t(y); }
    bool operator==(const LogMapCells&) const = default;
};

// A user scalar's stored setting.
struct UserScalarSetting {
    vorn::String name;
    bool enabled = false;
    bool floatingPoint = false;
    double m = 0;
    double c = 0;
    bool operator==(const UserScalarSetting&) const = default;
};

// An extension file kept with the calibration.
struct ExtensionSource {
    vorn::String name;
    vorn::String path;  // empty: the same as the name
    std::string text;   // UTF-8
    bool operator==(const ExtensionSource&) const = default;
};

// A message of the reader: a text with its kind (0 information, 2 warning).
struct CalibrationMessage {
    int kind = 2;
    vorn::String text;
};
using CalibrationMessages = std::vector<CalibrationMessage>;

class Calibration : public ICalibration {
public:
    // Load and save flags.
    static constexpr int kFlagKeepFileName = 0x1;

    // An empty calibration of the definition: every enabled region's images
    // sized to its length, all zero.
    explicit Calibration(Vyn* definition);
    // Definition, data and settings copied; the listeners of the source
    // listen to the copy too.
    Calibration(const Calibration& other);
    ~Calibration() override;

    static vorn::RefCountedGuardedPtr<Calibration> create(Vyn* definition);
    Calibration* clone() const { return new Calibration(*this); }

    // ---- files ----
    // Opens a calibration file with the installed definition its identity
    // names (openVyn). Throws CalibrationException (BadCalibration for an
    // unreadable or damaged file, IncorrectCalibration never, since the
    // definition is the file's own) or the opener's exception.
    static vorn::RefCountedGuardedPtr<Calibration> loadFile(const vorn::String& path, CalibrationMessages& messages);
    // Opens a file for the given definition; throws IncorrectCalibration
    // when the file's identity does not match the definition's.
    static vorn::RefCountedGuardedPtr<Calibration> loadIntoVyn(const vorn::String& path, Vyn* definition,
                                                               CalibrationMessages& messages);
    // As loadIntoVyn, but empty instead of IncorrectCalibration.
    static vorn::RefCountedGuardedPtr<Calibration> loadForVyn(const vorn::String& path, Vyn* definition);
    // A calibration from a file image in memory, for the definition given or
    // (null) the one openVyn finds.
    static vorn::RefCountedGuardedPtr<Calibration> fromMemory(const uint8_t* bytes, std::size_t size,
                                                              Vyn* definition, CalibrationMessages& messages);
    // An enciphered file: the plain image padded with zero bytes to whole
    // 8-byte blocks, enciphered block by block with Blowfish.
    static vorn::RefCountedGuardedPtr<Calibration> loadEncrypted(const vorn::String& path, const void* key,
                                                                 std::size_t keyLength, Vyn* definition,
                                                                 CalibrationMessages& messages);
    // The identity stored in a calibration file (plain form); false when
    // there is none or the file cannot be read.
    static bool readFileIdentity(const vorn::String& path, EcuIdentity& identity);
    // The notes a calibration file keeps, read without loading it: empty
    // for an empty path, a file that cannot be opened or one that does not
    // start with the store's signature; "Error opening file:\r\n" and the
    // path when the store cannot open it; "Cannot read from file." when its
    // first bytes cannot be read.
    static vorn::String readFileNotes(const vorn::String& path);
    // The key of enciphered calibration files: the setting
    // "calibration/cipher_key" of the application settings, by default the
    // key earlier versions used.
    static std::string defaultCipherKey();

    // Saves the plain form: through a new file beside the target that
    // replaces it only when complete. 0 on success, else a status
    // (kCalibrationLoadFailed) with the reason in errorText.
    int save(const vorn::String& path, vorn::String* errorText = nullptr);
    bool saveAs(const vorn::String& path) { return save(path) == kCalibrationOk; }
    bool saveEncrypted(const vorn::String& path, const void* key, std::size_t keyLength,
                       vorn::String* errorText = nullptr);

    // ---- ICalibration ----
    Vyn* vyn() const override { return m_vyn.get(); }
    Calibration* asCalibration() override { return this; }
    void touchAll() override;
    // Reads the file into this calibration (its definition must match):
    // 0, 3 (read-only file), 4 (failed), 5 (no such file).
    int loadFile(const vorn::String& path, int flags) override;
    int saveToMemory(std::vector<uint8_t>& out, int flags) override;
    EcuRaw readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) override;
    EcuRaw read(EcuRaw& out, const EcuDataRef& ref) override;
    bool writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) override;
    void beginChanges() override { m_batch.begin(); }
    void endChanges() override;
    void updateChecksums() override;
    bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const override;
    bool write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) override;
    bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) override;
    vorn::String fileName() const override { return m_fileName; }
    void setFileName(const vorn::String& name) override { m_fileName = name; }
    bool getLogMapCell(LogMap* map, int x, int y, float* value, int* count, uint8_t* state) const override;
    bool getLogMapTarget(LogMap* map, int x, int y, Var* out) const override;
    bool getLogMapAux(LogMap* map, int x, int y, float* out) const override;
    bool setLogMapCell(LogMap* map, int x, int y, float value, int count, uint8_t state) override;
    bool setLogMapTarget(LogMap* map, int x, int y, const Var& value) override;
    bool setLogMapAux(LogMap* map, int x, int y, float value) override;
    void fill(uint8_t state) override;
    CalibrationAspectSet* aspects() override;
    vorn::String userText() const override { return m_userText; }
    void setUserText(const vorn::String& text) override;
    vorn::String textProperty(const vorn::String& key) const override;
    vorn::String textPropertyKey(int index) const override;
    vorn::String textPropertyValue(int index) const override;
    int textPropertyCount() const override { return int(m_properties.size()); }
    void setTextProperty(const vorn::String& key, const vorn::String& value) override;
    void removeTextProperty(const vorn::String& key) override;
    void clearTextProperties() override;
    bool setNotes(const vorn::String& notes) override;
    vorn::String notes() const override { return m_notes; }
    void applyUserScalars() override;
    bool checksumsValid() override;
    void notifyChanged(const EcuDataRef& range) override;
    bool computeChecksum(int region, int* out) override;
    EcuRaw readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) override;
    void addListener(ReadListener* listener) override;
    void removeListener(ReadListener* listener) override;
    Calibration* storage() override { return this; }
    vorn::String getCalDataHash() override;
    const vorn::String* systemConstant(const vorn::String& name) const override;
    const SystemConstants& systemConstants() const override { return m_systemConstants; }
    // The extension made last (null before the extension layer is there).
    EcuDefExtension* extension() override { return m_extension.get(); }
    RuntimeFunctions* runtimeFunctions() const { return m_runtime.get(); }
    bool setValueForKey(const vorn::String& key, const vorn::Variant& value) override;
    vorn::Variant valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const override;
    void clearValueForKey(const vorn::String& key) override;

    // ---- the calibration's own ----
    // Copies the region data of a calibration whose definition has the
    // same identity and equal regions; false (nothing copied) otherwise.
    bool copyFromCompatible(const Calibration& source);
    // Whether the regions (start, length, extension, size) equal the
    // other's, one for one.
    bool hasLayoutOf(const Calibration& other) const;
    bool copyFrom(const Calibration& source) { return copyFromCompatible(source); }

    // The images of region i; empty for a region that is not enabled or an
    // index out of range.
    const std::vector<uint8_t>& data(int region) const;
    const std::vector<uint8_t>& state(int region) const;
    const std::vector<uint8_t>& stored(int region) const;
    // Writable images for readers that fill them right after construction
    // (no notification).
    std::vector<uint8_t>* mutableData(int region);
    std::vector<uint8_t>* mutableState(int region);
    std::vector<uint8_t>* mutableStored(int region);
    // Makes the second image of every region equal to its data image (the
    // bytes now match the ECU).
    void markStored();
    const CalibrationMemory& volatileMemory() const { return m_volatile; }

    // Cells of the log map at index i of the definition; null when it has
    // none yet. logMapCells(map, true) makes them.
    const LogMapCells* logMapCells(int index) const;
    LogMapCells* logMapCells(LogMap* map, bool create);

    vorn::String unitText() const { return m_unitText; }
    void setUnitText(const vorn::String& text);
    const std::vector<UserScalarSetting>& userScalarSettings() const { return m_userScalars; }
    void setUserScalarSettings(std::vector<UserScalarSetting> settings) { m_userScalars = std::move(settings); }
    const std::vector<ExtensionSource>& extensionSources() const { return m_extensionSources; }
    // Replacing the sources rebuilds the extension.
    void setExtensionSources(std::vector<ExtensionSource> sources);
    // Makes a new extension and runtime functions (replacing the previous
    // ones), runs their update once and announces extensionChanged.
    void rebuildExtension();
    const vorn::VariantMap& keyedSettings() const { return m_settings; }
    int changeBatchDepth() const { return m_batch.depth(); }

private:
    friend class CalibrationFileContext;
    friend class CalibrationReader;

    struct RegionImage {
        uint32_t start = 0;
        uint32_t length = 0;
        uint16_t extension = 0;
        std::vector<uint8_t> data, state, stored;
    };
    // A stretch of a range: in region image `region` (or volatile memory
    // for -1) from `offset`, `count` bytes.
    struct Segment {
        int region = -1;
        uint32_t offset = 0;
        uint32_t count = 0;
    };
    Segment segmentAt(uint32_t address, uint16_t extension, uint64_t remaining) const;
    int regionIndexAt(uint32_t address, uint16_t extension) const;
    bool writeBytes(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, uint8_t stateForAll);
    void deliver();
    int logMapIndex(const LogMap* map) const;
    void rebuildSystemConstants();
    // Writes the document into a fresh session.
    std::unique_ptr<Corvane5::Session> writeDocument() const;

    vorn::RefCountedGuardedPtr<Vyn> m_vyn;
    std::vector<RegionImage> m_images;
    CalibrationMemory m_volatile;
    ChangeBatch m_batch;
    std::vector<ReadListener*> m_listeners;
    std::vector<std::unique_ptr<LogMapCells>> m_logMaps;
    vorn::String m_fileName, m_notes, m_userText, m_unitText;
    std::vector<std::pair<vorn::String, vorn::String>> m_properties;
    vorn::VariantMap m_settings;
    SystemConstants m_systemConstants;
    std::vector<UserScalarSetting> m_userScalars;
    std::vector<ExtensionSource> m_extensionSources;
    std::unique_ptr<CalibrationAspectSet> m_aspects;
    // Root groups of the file read that this calibration does not write.
    std::unique_ptr<Corvane5::Session> m_foreign;
    vorn::String m_hash;
    std::shared_ptr<EcuDefExtension> m_extension;
    std::shared_ptr<RuntimeFunctions> m_runtime;
};

}  // namespace vorncom
