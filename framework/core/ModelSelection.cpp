#include "framework/core/ModelSelection.h"

#include "framework/core/Archive.h"
#include "framework/core/JsonParser.h"
#include "framework/core/Model.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vorn {

ModelSelection::ModelSelection(const ModelIndex& index) { setCurrent(index); }

ModelSelection::ModelSelection(const ModelIndex& from, const ModelIndex& to) { selectRange(from, to); }

ModelIndex ModelSelection::at(int i) const {
    if (i < 0 || i >= count()) return invalidIndex();
    return m_indices[static_cast<std::size_t>(i)];
}

std::size_t ModelSelection::IndexHash::operator()(const ModelIndex& index) const {
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(index.row())) << 32) |
                   static_cast<uint32_t>(index.column());
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
}

bool ModelSelection::usesLookup() const {
    if (m_indices.size() < kLinearSearchLimit) return false;
    if (!m_lookup.valid) {
        m_lookup.counts.clear();
        m_lookup.counts.reserve(m_indices.size());
        for (const ModelIndex& index : m_indices) ++m_lookup.counts[index];
        m_lookup.valid = true;
    }
    return true;
}

void ModelSelection::noteAdded(const ModelIndex& index) {
    if (m_lookup.valid) ++m_lookup.counts[index];
}

void ModelSelection::noteRemoved(const ModelIndex& index, bool all) {
    if (!m_lookup.valid) return;
    auto it = m_lookup.counts.find(index);
    if (it == m_lookup.counts.end()) return;
    if (all || --it->second == 0) m_lookup.counts.erase(it);
}

bool ModelSelection::add(const ModelIndex& index) {
    if (index == invalidIndex() || contains(index)) return false;
    m_indices.push_back(index);
    noteAdded(index);
    return true;
}

bool ModelSelection::setCurrent(const ModelIndex& index) {
    m_anchor = index;
    m_current = index;
    return add(index);
}

void ModelSelection::setRange(const ModelIndex& anchor, const ModelIndex& current) {
    m_anchor = anchor;
    m_current = current;
}

bool ModelSelection::hasRange() const { return m_anchor != invalidIndex() && m_current != invalidIndex(); }

bool ModelSelection::contains(const ModelIndex& index) const {
    if (usesLookup()) return m_lookup.counts.find(index) != m_lookup.counts.end();
    return std::find(m_indices.begin(), m_indices.end(), index) != m_indices.end();
}

bool ModelSelection::remove(const ModelIndex& index) {
    if (usesLookup() && !contains(index)) return false;
    auto it = std::find(m_indices.begin(), m_indices.end(), index);
    if (it == m_indices.end()) return false;
    m_indices.erase(it);
    noteRemoved(index, false);
    return true;
}

bool ModelSelection::removeAll(const ModelIndex& index) {
    if (usesLookup() && !contains(index)) return false;
    const std::size_t before = m_indices.size();
    std::erase(m_indices, index);
    noteRemoved(index, true);
    return m_indices.size() != before;
}

void ModelSelection::toggle(const ModelIndex& index) {
    if (remove(index)) return;
    m_indices.push_back(index);
    noteAdded(index);
}

void ModelSelection::clear() {
    m_indices.clear();
    dropLookup();
    m_anchor = ModelIndex();
    m_current = ModelIndex();
}

void ModelSelection::swap(ModelSelection& other) {
    m_indices.swap(other.m_indices);
    std::swap(m_lookup, other.m_lookup);
    std::swap(m_anchor, other.m_anchor);
    std::swap(m_current, other.m_current);
}

void ModelSelection::addAll(const ModelSelection& other) {
    for (const ModelIndex& index : other.m_indices) setCurrent(index);
}

void ModelSelection::removeRow(int row) {
    dropLookup();
    std::erase_if(m_indices, [row](const ModelIndex& i) { return i.row() == row; });
}

void ModelSelection::removeColumn(int column) {
    dropLookup();
    std::erase_if(m_indices, [column](const ModelIndex& i) { return i.column() == column; });
}

void ModelSelection::rows(std::vector<int>& out) const {
    out.clear();
    for (const ModelIndex& index : m_indices)
        if (index.row() >= 0) out.push_back(index.row());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void ModelSelection::rowSet(std::unordered_set<int>& out) const {
    out.clear();
    for (const ModelIndex& index : m_indices)
        if (index.row() >= 0) out.insert(index.row());
}

template <class Visit>
void ModelSelection::forEachCell(const ModelIndex& from, const ModelIndex& to, const Model* model, Visit visit) {
    const int rowMin = std::min(from.row(), to.row());
    const int rowMax = std::max(from.row(), to.row());
    const int colMin = std::min(from.column(), to.column());
    const int colMax = std::max(from.column(), to.column());
    auto cell = [model](int r, int c) { return model ? model->index(r, c, rootIndex()) : ModelIndex(r, c); };
    if (rowMin == -1) {
        if (colMin == -1) {
            visit(cell(-1, -1));
            return;
        }
        for (int c = colMin; c <= colMax; ++c) visit(cell(-1, c));
        return;
    }
    for (int r = rowMin; r <= rowMax; ++r) {
        if (colMin == -1) {
            visit(cell(r, -1));
            continue;
        }
        for (int c = colMin; c <= colMax; ++c) visit(cell(r, c));
    }
}

bool ModelSelection::selectRange(const ModelIndex& from, const ModelIndex& to, const Model* model) {
    bool added = false;
    forEachCell(from, to, model, [&](const ModelIndex& index) { added |= add(index); });
    m_anchor = from;
    m_current = to;
    return added;
}

bool ModelSelection::deselectRange(const ModelIndex& from, const ModelIndex& to, const Model* model) {
    bool removed = false;
    forEachCell(from, to, model, [&](const ModelIndex& index) { removed |= remove(index); });
    return removed;
}

bool ModelSelection::offset(const Model* model, int columnDelta, int rowDelta) {
    std::deque<ModelIndex> moved = m_indices;
    for (ModelIndex& index : moved)
        if (!offsetIndex(model, index, columnDelta, rowDelta)) return false;
    m_indices.swap(moved);
    dropLookup();
    offsetIndex(model, m_anchor, columnDelta, rowDelta);
    offsetIndex(model, m_current, columnDelta, rowDelta);
    return true;
}

void ModelSelection::toRowSelection() {
    dropLookup();
    std::erase_if(m_indices, [](const ModelIndex& i) { return i.row() == -1; });
    for (ModelIndex& index : m_indices) index.setColumn(-1);
    m_anchor.setColumn(-1);
    m_current.setColumn(-1);
}

void ModelSelection::toColumnSelection() {
    dropLookup();
    std::erase_if(m_indices, [](const ModelIndex& i) { return i.column() == -1; });
    m_anchor.setRow(-1, nullptr);
    m_current.setRow(-1, nullptr);
    for (ModelIndex& index : m_indices) index.setRow(-1, nullptr);
}

void ModelSelection::markInvalid() {
    dropLookup();
    for (ModelIndex& index : m_indices) index.setColumn(-1);
    m_anchor.setColumn(-1);
    m_current.setColumn(-1);
}

bool operator==(const ModelSelection& a, const ModelSelection& b) { return a.m_indices == b.m_indices; }

// ---- Archive form --------------------------------------------------------

namespace {

// The values in order. A structured (XML) archive keeps one text per
// element, so there each value gets an element "i" of its own; the count
// read back can then never outrun the values present.
class ValueSequence {
public:
    explicit ValueSequence(Archive& archive) : m_archive(archive) {
        if (archive.isStructured() && archive.isLoading())
            m_iterator = std::make_unique<ArchiveElementIterator>(archive, String(L"i"));
    }
    template <class T>
    void write(T value) {
        if (m_archive.isStructured()) {
            ArchiveElement element(m_archive, L"i");
            m_archive.writeValue(value);
        } else {
            m_archive.writeValue(value);
        }
    }
    template <class T>
    T read() {
        T value{};
        if (m_iterator && !m_iterator->next()) throw ArchiveReadFailException();
        m_archive.readValue(value);
        return value;
    }
    void writeIndex(const ModelIndex& index) {
        write(index.row());
        write(index.column());
    }
    ModelIndex readIndex() {
        const int row = read<int>();
        const int column = read<int>();
        return ModelIndex(row, column);
    }

private:
    Archive& m_archive;
    std::unique_ptr<ArchiveElementIterator> m_iterator;
};

}  // namespace

void ModelSelection::transfer(Archive& archive) {
    ValueSequence values(archive);
    if (!archive.isLoading()) {
        values.write(static_cast<unsigned int>(m_indices.size()));
        for (const ModelIndex& index : m_indices) values.writeIndex(index);
        values.writeIndex(m_anchor);
        values.writeIndex(m_current);
        return;
    }
    clear();
    const unsigned int n = values.read<unsigned int>();
    // The count is not trusted with an allocation: indexes arrive one by one.
    ModelSelection loaded;
    for (unsigned int i = 0; i < n; ++i) loaded.add(values.readIndex());
    loaded.m_anchor = values.readIndex();
    loaded.m_current = values.readIndex();
    swap(loaded);
}

// ---- JSON form -----------------------------------------------------------

namespace {

void appendChain(std::string& out, const ModelIndex& index, const Model* model, int depth) {
    if (model && depth < 1024) {
        const ModelIndex parent = model->parent(index);
        if (parent != rootIndex()) {
            appendChain(out, parent, model, depth + 1);
            out += ',';
        }
    }
    out += '[';
    out += std::to_string(index.row());
    out += ',';
    out += std::to_string(index.column());
    out += ']';
}

void appendPath(std::string& out, const ModelIndex& index, const Model* model) {
    out += '[';
    appendChain(out, index, model, 0);
    out += ']';
}

class SelectionJsonReader {
public:
    SelectionJsonReader(const std::string& text, const Model* model) : m_reader(text), m_model(model) {
        m_reader.setThrowing(true);
    }

    void read(ModelSelection& out) {
        m_reader.next();
        if (m_reader.accept(JsonParser::StartArray)) {
            while (!m_reader.accept(JsonParser::EndArray)) out.setCurrent(readPath());
            return;
        }
        m_reader.expect(JsonParser::StartObject);
        while (m_reader.kind() == JsonParser::Key) {
            const std::string key = m_reader.text();
            m_reader.next();
            if (key == "range") {
                m_reader.expect(JsonParser::StartArray);
                const ModelIndex from = readPath();
                const ModelIndex to = readPath();
                m_reader.expect(JsonParser::EndArray);
                const long long rows = std::abs(static_cast<long long>(from.row()) - to.row()) + 1;
                const long long columns = std::abs(static_cast<long long>(from.column()) - to.column()) + 1;
                if (rows * columns > ModelSelection::kMaxJsonRangeCells) fail("selection range too large");
                out.selectRange(from, to);
            } else if (key == "indices") {
                m_reader.expect(JsonParser::StartArray);
                while (!m_reader.accept(JsonParser::EndArray)) out.setCurrent(readPath());
            } else {
                m_reader.skipValue();
            }
        }
        m_reader.expect(JsonParser::EndObject);
    }

    const JsonTokenReader& reader() const { return m_reader; }

private:
    [[noreturn]] void fail(const char* message) {
        throw JsonParserException(message, m_reader.lastResult(), m_reader.line(), m_reader.column());
    }

    int readInt() {
        if (m_reader.kind() != JsonParser::Value || m_reader.valueKind() != JsonParser::NumberValue)
            fail("expect: integer");
        const std::string& text = m_reader.text();
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 0);
        if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
            fail("expect: integer");
        m_reader.next();
        return static_cast<int>(value);
    }

    // [row] or [row, column]; the opening bracket is already taken.
    void readLevelBody(int& row, int& column) {
        row = readInt();
        column = m_reader.kind() == JsonParser::Value ? readInt() : -1;
        m_reader.expect(JsonParser::EndArray);
    }

    ModelIndex readPath() {
        m_reader.expect(JsonParser::StartArray);
        int row = 0;
        int column = -1;
        if (m_reader.kind() != JsonParser::StartArray) {
            readLevelBody(row, column);
            return resolve(rootIndex(), row, column);
        }
        ModelIndex index = rootIndex();
        while (m_reader.accept(JsonParser::StartArray)) {
            readLevelBody(row, column);
            if (m_model) index = m_model->index(row, column, index);
        }
        m_reader.expect(JsonParser::EndArray);
        return m_model ? index : ModelIndex(row, column);
    }

    ModelIndex resolve(const ModelIndex& parent, int row, int column) const {
        return m_model ? m_model->index(row, column, parent) : ModelIndex(row, column);
    }

    JsonTokenReader m_reader;
    const Model* m_model;
};

}  // namespace

String ModelSelection::toJson(const Model* model) const {
    std::string out = "{";
    const bool range = hasRange();
    if (range) {
        out += "\"range\":[";
        appendPath(out, m_anchor, model);
        out += ',';
        appendPath(out, m_current, model);
        out += ']';
    }
    if (!isEmpty()) {
        if (range) out += ',';
        out += "\"indices\":[";
        bool first = true;
        for (const ModelIndex& index : m_indices) {
            if (!first) out += ',';
            first = false;
            appendPath(out, index, model);
        }
        out += ']';
    }
    out += '}';
    return String(out.c_str());
}

bool readModelSelectionJson(const std::string& utf8, ModelSelection& target, const Model* model,
                            ModelSelectionJsonResult* result) {
    ModelSelectionJsonResult outcome;
    ModelSelection parsed;
    SelectionJsonReader reader(utf8, model);
    try {
        reader.read(parsed);
    } catch (const JsonParserException& e) {
        outcome.ok = false;
        outcome.line = e.line();
        outcome.column = e.column();
        const std::string what = e.what();
        outcome.message = detail::decodeUtf8(what.data(), what.size());
    }
    if (outcome.ok)
        target.swap(parsed);
    else
        target.clear();
    if (result) *result = outcome;
    return outcome.ok;
}

ModelSelectionJsonResult ModelSelection::fromJson(const std::string& utf8, const Model* model) {
    ModelSelectionJsonResult result;
    readModelSelectionJson(utf8, *this, model, &result);
    return result;
}

}  // namespace vorn
