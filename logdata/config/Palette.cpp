/*
 * Keeps a grid of colours with a row per channel and a column per layer, serves it as a table
 * model and loads or saves it through an archive. Lookups by number wrap round the grid, while
 * access by model index is strict. The palette observes its cells and the undefined colour, and
 * passes a change in any of them on to its own listeners. Cells therefore must not be moved, added
 * or destroyed while observed: code that reshapes the grid calls stopObserving first and
 * observeAll afterwards.
 */
#include "logdata/config/Palette.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ChannelPalettes.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/Exception.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "logdata/config/Layers.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <utility>

using vorn::Archive;
using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::SmartColour;
using vorn::String;

namespace yev {

namespace {

// Shared by all palettes. Setting it does not recolour existing ones; it is asked on each
// resetToDefault, and null counts as not dark.
Palette::ThemeQuery g_darkTheme = nullptr;

// Counts a stored palette may ask for: far more than any view shows, and
// few enough that a hostile text cannot make the palette allocate without
// bound (every shown cell exists).
constexpr uint32_t kMaxChannels = 4096;
// With kMaxChannels this bounds the stored cells of a loaded palette to 4096 * 64 = 262,144.
constexpr uint32_t kMaxLayers = 64;

// Used by padRows for cells that have no colour yet; always opaque.
SmartColour randomColour() {
    const auto blue = static_cast<uint8_t>(std::rand() & 0xFF);
    const auto green = static_cast<uint8_t>(std::rand() & 0xFF);
    const auto red = static_cast<uint8_t>(std::rand() & 0xFF);
    return SmartColour(ColourRgba{red, green, blue, 255});
}

// Splits 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99, the casts dropping the
// higher bits.
ColourRgba rgbColour(uint32_t rgb) {
    return ColourRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// A stored count: decimal digits with an optional sign; below 1 reads as 1,
// since every lookup needs one slot and one position.
uint32_t readCount(const String& text, uint32_t maximum, const wchar_t* name) {
    const std::wstring s = vorn::toStdWString(text);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
    const std::size_t digitsStart = i;
    uint64_t value = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        value = value * 10 + uint64_t(s[i] - L'0');
        // Throwing inside the loop keeps the value from overflowing on a long row of digits. A
        // negative number is not refused for its size, since it ends as 1 anyway, so the clamp
        // below does that job for it.
        if (value > maximum && !negative) {
            throw vorn::NonFatalException(
                vorn::tr("Palette attribute '%0' is too large: %1 (at most %2)").arg(name).arg(text).arg(maximum));
        }
        if (value > uint64_t(std::numeric_limits<int32_t>::max())) value = uint64_t(std::numeric_limits<int32_t>::max());
    }
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    // Catches text without digits, such as a lone sign, and text with anything left over, such as
    // 12x.
    if (i == digitsStart || i != s.size())
        throw vorn::NonFatalException(vorn::tr("Palette attribute '%0' is not a number: %1").arg(name).arg(text));
    if (negative || value < 1) return 1;
    return uint32_t(value);
}

// A list's stored "length" must agree with the items that follow it: a
// disagreement means the text was cut or edited, and reading on would
// replace the palette with part of another.
void checkLength(Archive& archive, std::size_t items, const wchar_t* what) {
    String text;
    // The length is optional: a list without one is accepted as it was read.
    if (!vorn::archiveStringAttribute(archive, L"length", text)) return;
    const std::wstring s = vorn::toStdWString(text);
    uint64_t value = 0;
    // Digits only, with no sign or spaces, which is stricter than readCount.
    bool digits = !s.empty();
    for (wchar_t ch : s) {
        if (ch < L'0' || ch > L'9') {
            digits = false;
            break;
        }
        // Stops growing once past 32 bits, so a very long number can't wrap round and happen to
        // match the item count.
        if (value <= std::numeric_limits<uint32_t>::max()) value = value * 10 + uint64_t(ch - L'0');
    }
    if (!digits || value != items)
        throw vorn::NonFatalException(
            vorn::tr("Palette %0 length %1 does not match its %2 items").arg(what).arg(text).arg(unsigned(items)));
}

}  // namespace

uint32_t packedColour(const SmartColour& colour) { return vorn::packRgba(colour.value()); }

void Palette::setDarkThemeQuery(ThemeQuery query) { g_darkTheme = query; }

// The grid has to exist before the undefined colour is rebound, since resetToDefault also
// subscribes to it. Observation is off during the change so that the palette doesn't report its
// own setup.
Palette::Palette() {
    resetToDefault();
    if (vorn::IColourSource* undefined = vorn::preferencesGroup().findEntry(String(L"Undefined"))) {
        stopObserving();
        m_undefined.setSource(undefined);
        m_undefined.setSourceAsDefault(undefined);
        observeAll();
    }
}

// The observed colours know this object by pointer, so it unsubscribes before any of them goes
// away.
Palette::~Palette() {
    stopObserving();
    m_rows.clear();
}

// Stopping first keeps a cell from being subscribed twice, so this may be called in either state.
void Palette::observeAll() {
    stopObserving();
    m_undefined.addObserver(this);
    for (Row& row : m_rows)
        for (SmartColour& cell : row) cell.addObserver(this);
    m_observing = true;
}

// The single flag speaks for every cell, which holds only if the grid keeps its shape while the
// flag is set.
void Palette::stopObserving() {
    if (!m_observing) return;
    m_undefined.removeObserver(this);
    for (Row& row : m_rows)
        for (SmartColour& cell : row) cell.removeObserver(this);
    m_observing = false;
}

// Lowering the count only hides rows. Their colours stay stored and come back when the count is
// raised again; the same goes for layers.
void Palette::setChannelCount(uint32_t n) {
    if (n == m_channelCount) return;
    m_channelCount = n;
    padRows();
}

void Palette::setLayerCount(uint32_t n) {
    if (n == m_layerCount) return;
    m_layerCount = n;
    padRows();
}

void Palette::padRows() {
    // Growing a row moves its cells: nobody may be subscribed to the old ones.
    const bool wasObserving = m_observing;
    stopObserving();
    // Rows and cells are only ever added here, so afterwards the grid is at least as large as both
    // counts. colour() depends on that when it indexes by channel modulo the count.
    if (m_rows.size() < m_channelCount) m_rows.resize(m_channelCount);
    for (Row& row : m_rows) {
        if (row.size() >= m_layerCount) continue;
        row.reserve(m_layerCount);
        while (row.size() < m_layerCount) row.push_back(randomColour());
    }
    if (wasObserving) observeAll();
}

// With 10 channels and 3 layers, channel 12 at position 4 reads row 2, cell 1. The first test also
// keeps the modulo from dividing by zero. The reference points into the grid, so it must not be
// kept across a call that reshapes the palette.
const SmartColour& Palette::colour(uint32_t channel, uint32_t position) const {
    if (m_rows.empty() || m_channelCount == 0 || m_layerCount == 0) return m_undefined;
    const Row& row = m_rows[channel % m_channelCount];
    const uint32_t cell = position % m_layerCount;
    return cell < row.size() ? row[cell] : m_undefined;
}

// Does not wrap: an index outside the counts gets the undefined colour.
const SmartColour& Palette::colourAt(const ModelIndex& index) const {
    if (!isValid(index)) return m_undefined;
    return colour(uint32_t(index.row()), uint32_t(index.column()));
}

uint32_t Palette::colourValue(uint32_t channel, uint32_t position) const {
    return packedColour(colour(channel, position));
}

uint32_t Palette::layerColourValue(uint32_t channel, uint32_t position, Layers& layers) const {
    return layers.style(position).colourFor(channel, position, *this);
}

// Signs are tested first because a negative number would turn into a huge unsigned one. Both the
// counts and the real sizes are checked, as the stored grid can be larger than the visible part.
bool Palette::validCell(int row, int column) const {
    return row >= 0 && column >= 0 && uint32_t(row) < m_channelCount && uint32_t(column) < m_layerCount &&
           std::size_t(row) < m_rows.size() && std::size_t(column) < m_rows[std::size_t(row)].size();
}

// An index outside the visible grid is ignored without a notice.
void Palette::setColour(const ModelIndex& index, const SmartColour& colour) {
    if (!validCell(index.row(), index.column())) return;
    SmartColour& cell = m_rows[std::size_t(index.row())][std::size_t(index.column())];
    // One notice for the one cell, not a second one from observing it.
    if (m_observing) cell.removeObserver(this);
    cell.assign(colour);
    if (m_observing) cell.addObserver(this);
    notifyChanged(vorn::ModelSelection(ModelIndex(index.row(), index.column())));
}

// Numbers above the int range would turn negative in the index, so they are dropped here. Unlike a
// lookup, setting a colour does not wrap.
void Palette::setColour(uint32_t channel, uint32_t position, const SmartColour& colour) {
    if (channel > uint32_t(std::numeric_limits<int>::max()) || position > uint32_t(std::numeric_limits<int>::max()))
        return;
    setColour(ModelIndex(int(channel), int(position)), colour);
}

void Palette::resetToDefault() {
    stopObserving();
    m_rows.clear();

    // The user's palette colours when the settings define them, else the
    // theme's built-in list.
    std::vector<vorn::IColourSource*> followed;
    // Names run Palette01, Palette02 and so on up to Palette100. The first one missing ends the
    // list: without Palette03, an existing Palette04 is not looked at.
    for (int i = 1; i <= 100; ++i) {
        const String name = String(L"Palette%0").arg(i, 2, 10, vorn::Char(L'0'));
        vorn::IColourSource* source = vorn::preferencesGroup().findEntry(name);
        if (!source) break;
        followed.push_back(source);
    }
    const auto& builtIn = vorn::channelPalette(g_darkTheme && g_darkTheme());
    const std::size_t entries = followed.empty() ? builtIn.size() : followed.size();

    m_rows.reserve(10);
    for (uint32_t c = 0; c < 10; ++c) {
        Row row;
        row.reserve(3);
        for (uint32_t p = 0; p < 3; ++p) {
            // Each layer starts ten entries further on and wraps at the end of the list: channel 4
            // on layer 2 asks for entry 24, which is entry 8 of a list of 16.
            const std::size_t entry = (c + 10 * p) % entries;
            // Built-in entries become plain colours, while preference entries are passed as the
            // source itself and not as their present value.
            if (followed.empty())
                row.emplace_back(rgbColour(builtIn[entry]));
            else
                row.emplace_back(followed[entry]);
        }
        m_rows.push_back(std::move(row));
    }
    observeAll();
    setChannelCount(10);
    setLayerCount(3);
    // Comes after both counts are set, since the reported range is worked out from them.
    notifyAllChanged();
}

// One routine for both directions and for both kinds of archive, so a change to what is written
// needs the matching change in the reading half below.
void Palette::serialize(Archive& archive) {
    vorn::ArchiveElement root(archive, L"palette2");
    if (!root) return;

    if (!archive.isLoading()) {
        if (archive.isStructured()) {
            String nchan = String::number(unsigned(m_channelCount));
            String nlayer = String::number(unsigned(m_layerCount));
            vorn::archiveStringAttribute(archive, L"nchan", nchan);
            vorn::archiveStringAttribute(archive, L"nlayer", nlayer);
            vorn::ArchiveElement data(archive, L"data");
            if (!m_rows.empty()) {
                unsigned length = unsigned(m_rows.size());
                vorn::archiveUnsignedAttribute(archive, L"length", length);
            }
            // Saves every stored row and cell, including those hidden by a lowered count, so the
            // lengths can be larger than nchan and nlayer.
            for (const Row& row : m_rows) {
                vorn::ArchiveElement rowItem(archive, L"item");
                if (!row.empty()) {
                    unsigned length = unsigned(row.size());
                    vorn::archiveUnsignedAttribute(archive, L"length", length);
                }
                for (const SmartColour& cell : row) {
                    vorn::ArchiveElement cellItem(archive, L"item");
                    String text = cell.text();
                    vorn::archiveStringAttribute(archive, L"value", text);
                }
            }
            return;
        }
        uint32_t channels = m_channelCount;
        uint32_t layers = m_layerCount;
        // Without element names the order is the format: channels, layers, row count, then for
        // each row its cell count and cells. The loading branch reads in exactly this order.
        archive.writeValue(channels);
        archive.writeValue(layers);
        archive.writeValue(uint32_t(m_rows.size()));
        for (const Row& row : m_rows) {
            archive.writeValue(uint32_t(row.size()));
            for (const SmartColour& cell : row) archive.writeValue(cell.text());
        }
        return;
    }

    // Reading goes into a copy first: a text that breaks off half way leaves
    // the palette as it was.
    uint32_t channels = m_channelCount;
    uint32_t layers = m_layerCount;
    std::vector<Row> rows;
    // Stays false when there is no data element; the present colours are then kept and only the
    // counts may change.
    bool haveRows = false;
    if (archive.isStructured()) {
        String text;
        // A count whose attribute is absent keeps its present value.
        if (vorn::archiveStringAttribute(archive, L"nchan", text)) channels = readCount(text, kMaxChannels, L"nchan");
        if (vorn::archiveStringAttribute(archive, L"nlayer", text)) layers = readCount(text, kMaxLayers, L"nlayer");
        vorn::ArchiveElement data(archive, L"data");
        if (data) {
            haveRows = true;
            vorn::ArchiveElementIterator rowIt(archive, String(L"item"));
            while (rowIt.next()) {
                // Tested before another row is read, so the list can't grow past the limit however
                // many items follow.
                if (rows.size() >= kMaxChannels)
                    throw vorn::NonFatalException(vorn::tr("Palette has more than %0 rows").arg(kMaxChannels));
                Row row;
                vorn::ArchiveElementIterator cellIt(archive, String(L"item"));
                while (cellIt.next()) {
                    if (row.size() >= kMaxLayers)
                        throw vorn::NonFatalException(vorn::tr("Palette row has more than %0 cells").arg(kMaxLayers));
                    String value;
                    vorn::archiveStringAttribute(archive, L"value", value);
                    SmartColour cell;
                    vorn::parseSmartColour(value, cell);
                    row.push_back(std::move(cell));
                }
                checkLength(archive, row.size(), L"row");
                rows.push_back(std::move(row));
            }
            checkLength(archive, rows.size(), L"data");
        }
    } else {
        archive.readValue(channels);
        archive.readValue(layers);
        if (channels > kMaxChannels || layers > kMaxLayers)
            throw vorn::NonFatalException(vorn::tr("Palette counts out of range"));
        // Zero is raised to 1, as readCount does for text.
        channels = std::max<uint32_t>(channels, 1);
        layers = std::max<uint32_t>(layers, 1);
        uint32_t rowCount = 0;
        archive.readValue(rowCount);
        if (rowCount > kMaxChannels) throw vorn::NonFatalException(vorn::tr("Palette counts out of range"));
        haveRows = true;
        for (uint32_t r = 0; r < rowCount; ++r) {
            uint32_t cells = 0;
            archive.readValue(cells);
            // Each size is checked before its loop, so a damaged number can't make the loop run
            // on.
            if (cells > kMaxLayers) throw vorn::NonFatalException(vorn::tr("Palette counts out of range"));
            Row row;
            for (uint32_t i = 0; i < cells; ++i) {
                String value;
                archive.readValue(value);
                SmartColour cell;
                vorn::parseSmartColour(value, cell);
                row.push_back(std::move(cell));
            }
            rows.push_back(std::move(row));
        }
    }

    // Up to here only local copies were filled. Replacing the rows destroys observed cells, so the
    // subscriptions have to go first.
    stopObserving();
    if (haveRows) m_rows = std::move(rows);
    m_channelCount = channels;
    m_layerCount = layers;
    // Fills whatever the counts ask for and the stored rows lack: two cells per row with three
    // layers gives each row a random third colour. It doesn't subscribe by itself here, because
    // observation is off.
    padRows();
    observeAll();
}

// Returns the error message, or an empty text when nothing was thrown. Listeners are notified in
// both cases.
String Palette::fromText(const String& text) {
    String error;
    try {
        vorn::ArchiveXml archive(Archive::Load);
        archive.fromString(text);
        serialize(archive);
    } catch (const vorn::Exception& e) {
        error = e.message();
    }
    observeAll();
    notifyAllChanged();
    return error;
}

// Not const, because serialize also does the loading and so must be able to change the palette.
String Palette::toText() {
    String out;
    try {
        vorn::ArchiveXml archive(Archive::Save);
        serialize(archive);
        archive.toString(out, false);
    } catch (const vorn::Exception&) {
        // What was written so far is returned.
    }
    return out;
}

vorn::Variant Palette::data(const ModelIndex& index, int role) const {
    if (role != kColourRole || !isValid(index)) return vorn::Variant(false);
    return vorn::Variant(packedColour(colourAt(index)));
}

bool Palette::setData(const ModelIndex& index, int role, const vorn::Variant& value) {
    if (role != kColourRole || !isValid(index)) return false;
    // Takes the same packed form that data() returns. The cell becomes a plain colour built from
    // that number.
    setColour(index, SmartColour(vorn::unpackRgba(value.toUInt())));
    return true;
}

int Palette::rowCount(const ModelIndex&) const {
    // Clamped because the model counts in int while the palette counts in uint32_t.
    return int(std::min<uint32_t>(m_channelCount, uint32_t(std::numeric_limits<int>::max())));
}

String Palette::rowHeaderText(int row, const ModelIndex&) const { return vorn::tr("Channel %0").arg(row + 1); }

int Palette::columnCount(const ModelIndex&) const {
    return int(std::min<uint32_t>(m_layerCount, uint32_t(std::numeric_limits<int>::max())));
}

String Palette::columnHeaderText(int column, const ModelIndex&) const {
    return vorn::tr("Layer %0").arg(column + 1);
}

bool Palette::colour(const ModelIndex& index, int role, uint32_t& out) const {
    // On false, `out` is left as the caller had it.
    if (role != kColourRole || !isValid(index)) return false;
    out = packedColour(colourAt(index));
    return true;
}

bool Palette::isValid(const ModelIndex& index) const { return validCell(index.row(), index.column()); }

void Palette::notifyAllChanged() {
    // An empty grid has no last cell to name, as the range would end at -1, so the base class's
    // general notice is used. A grid of 10 by 3 reports (0, 0) to (9, 2).
    if (m_channelCount == 0 || m_layerCount == 0) {
        vorn::Model::notifyAllChanged();
        return;
    }
    notifyChanged(vorn::ModelSelection(ModelIndex(0, 0), ModelIndex(rowCount(vorn::rootIndex()) - 1,
                                                                     columnCount(vorn::rootIndex()) - 1)));
}

// Reports the whole grid because several cells can follow one source: the default lists wrap, so
// an entry may appear more than once.
void Palette::colourChanged(vorn::IColourSource*) { notifyAllChanged(); }

}  // namespace yev
