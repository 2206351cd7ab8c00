#pragma once
// A calibration held in memory for the tests of the definition objects and
// of the layers above them: one data image, state image and stored image
// per region of its definition, volatile memory outside the regions, change
// batches and delivery, notes, texts, text properties and keyed settings, as
// the calibration interface specifies them. Checksums are byte sums over
// [start, checksum).

#include "ecu/definition/ICalibration.h"

#include <map>
#include <vector>

namespace vorncom::test {

class MemoryCalibration : public ICalibration {
public:
    explicit MemoryCalibration(Vyn* definition);
    MemoryCalibration(const MemoryCalibration& other);
    ~MemoryCalibration() override;

    Vyn* vyn() const override { return m_vyn; }
    void touchAll() override;
    EcuRaw readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) override;
    EcuRaw read(EcuRaw& out, const EcuDataRef& ref) override;
    bool writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) override;
    void beginChanges() override { m_batch.begin(); }
    void endChanges() override;
    void updateChecksums() override;
    bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const override;
    bool write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) override;
    bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) override;
    void fill(uint8_t state) override;
    vorn::String userText() const override { return m_userText; }
    void setUserText(const vorn::String& text) override;
    vorn::String textProperty(const vorn::String& key) const override;
    vorn::String textPropertyKey(int index) const override;
    vorn::String textPropertyValue(int index) const override;
    int textPropertyCount() const override { return static_cast<int>(m_properties.size()); }
    void setTextProperty(const vorn::String& key, const vorn::String& value) override;
    void removeTextProperty(const vorn::String& key) override;
    void clearTextProperties() override;
    bool setNotes(const vorn::String& notes) override;
    vorn::String notes() const override { return m_notes; }
    bool checksumsValid() override;
    void notifyChanged(const EcuDataRef& range) override;
    bool computeChecksum(int region, int* out) override;
    EcuRaw readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) override;
    void addListener(ReadListener* listener) override;
    void removeListener(ReadListener* listener) override;
    vorn::String getCalDataHash() override;
    bool setValueForKey(const vorn::String& key, const vorn::Variant& value) override;
    vorn::Variant valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const override;
    void clearValueForKey(const vorn::String& key) override;

    // The images of region i (sized to the region's length).
    std::vector<uint8_t>& data(int region) { return m_images[std::size_t(region)].data; }
    std::vector<uint8_t>& state(int region) { return m_images[std::size_t(region)].state; }
    std::vector<uint8_t>& stored(int region) { return m_images[std::size_t(region)].stored; }

private:
    struct Image {
        uint32_t start = 0;
        uint16_t extension = 0;
        std::vector<uint8_t> data, state, stored;
    };
    struct Place {
        uint8_t* data = nullptr;
        uint8_t* state = nullptr;
        bool inRegion = false;
    };
    // Where one byte lives: a region image, or volatile memory (made on
    // write).
    Place place(uint32_t address, uint16_t extension, bool create);
    bool inRegion(const EcuDataRef& ref) const;
    void deliver();
    bool writeBytes(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, uint8_t stateForAll);

    Vyn* m_vyn;
    std::vector<Image> m_images;
    std::map<uint64_t, uint8_t> m_volatileData, m_volatileState;
    ChangeBatch m_batch;
    std::vector<ReadListener*> m_listeners;
    vorn::String m_notes, m_userText;
    std::vector<std::pair<vorn::String, vorn::String>> m_properties;
    std::map<vorn::String, vorn::Variant> m_settings;
    vorn::String m_hash;
};

}  // namespace vorncom::test
