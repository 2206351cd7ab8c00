/*
 * Wraps the store's C calls in sessions, item handles and a cursor, and turns result codes into
 * return values or exceptions. A session and the items taken from its document share one alive
 * flag. Session::endTree lowers it on close or replacement, and Item::handle, through which item
 * operations fetch their pointer, throws once it is down. Items reached from another item inherit
 * its flag through related(). A successful open or a new document starts a fresh flag, after which
 * LegacySession puts its cursor on the new root.
 */
#include "ecu/session/base/Corvane5.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Corvane5 {

namespace detail {
// Held through a shared_ptr, so an item can still read the flag after the session has dropped it
// or been destroyed. The flag covers a whole document, not one item: deleting an item does not
// lower it.
struct Tree {
    bool alive = true;
};
}  // namespace detail

namespace {

constexpr uint32_t kUtf16 = 1200;
constexpr int kVidName = 1002;

// The size counts text only: trailing zero units are stripped, whether or not the encoder added a
// terminator, and c_str() supplies the one the store calls rely on. The bytes 41 00 00 00 become
// two units, and the loop leaves one.
std::u16string toUtf16(const vorn::String& text) {
    std::vector<char> bytes;
    vorn::EncodeString(text, bytes, kUtf16);
    std::u16string out(bytes.size() / 2, u'\0');
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    while (!out.empty() && out.back() == u'\0') out.pop_back();
    return out;
}

// The count is in 16-bit units, without a terminator, and is doubled to give the decoder its
// length in bytes.
vorn::String fromUtf16(const char16_t* units, std::size_t count) {
    return vorn::DecodeString(reinterpret_cast<const char*>(units), count * 2, kUtf16);
}

vorn::String storeText(const char* text) {
    return vorn::String(text ? text : "");
}

QX5_Session* sessionOf(QX5_Item* item) {
    return QX5_getItemSession(item);
}

// Asks for the text with a null session, because the item's own session may be gone by now and
// must not be reached through the item.
Exception staleItem() {
    return Exception(QX5_INVALID_PARAMETER, storeText(QX5_lastErrorString(nullptr)),
                     vorn::tr("The item belongs to a document that was closed or replaced."));
}

// The reference only borrows the memory, so the buffer must outlive the store call. One field
// serves both reading and writing, hence the cast. Just the low 32 bits of the size are carried;
// the Session callers turn away larger sizes first.
QX5_FileRef memoryRef(const void* data, uint64_t size) {
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    ref.lengthLow = uint32_t(size);
    ref.target.buffer = const_cast<void*>(data);
    return ref;
}

}  // namespace

// ---- Exception ---------------------------------------------------------------

Exception::Exception(int code, const vorn::String& text, const vorn::String& detail)
    : vorn::Exception(text, detail), m_code(code) {}

// The session's text is used only if its last error is this very code; otherwise it would describe
// a different failure. With no match, and a code other than QX5_INVALID_PARAMETER, a code of 7
// gives "Corvane Error 7".
Exception Exception::fromCode(QX5_Session* session, int code, const vorn::String& detail) {
    vorn::String text;
    if (session && QX5_lastError(session) == code)
        text = storeText(QX5_lastErrorString(session));
    else if (code == QX5_INVALID_PARAMETER)
        text = storeText(QX5_lastErrorString(nullptr));  // the store's text, without a session
    else
        text = vorn::String("Corvane Error %0").arg(code);
    return Exception(code, text, detail);
}

// ---- value access --------------------------------------------------------------

namespace detail {

bool setValue(QX5_Item* item, int vid, const void* data, uint32_t size) {
    return QX5_setValue(item, vid, data, size) == 0;
}

// Reads into a scratch buffer, so out stays untouched unless the width matches: a 2-byte value
// asked for as 4 bytes returns false. Sizes above 16 are refused before the store is called.
bool getExact(QX5_Item* item, int vid, void* out, uint32_t size) {
    alignas(16) unsigned char buffer[16];
    if (size > sizeof buffer) return false;
    if (QX5_getValue(item, vid, buffer, size) != size) return false;
    std::memcpy(out, buffer, size);
    return true;
}

// A returned count above capacity means the value did not fit; the exception's detail then reads
// like "value 1002: 12 bytes, buffer 8", and *size is left unset. A count of 0 sets *size to 0 and
// returns false.
bool getValue(QX5_Item* item, int vid, void* buffer, uint32_t capacity, uint32_t* size) {
    const uint32_t n = QX5_getValue(item, vid, buffer, capacity);
    if (n > capacity)
        throw Exception::fromCode(sessionOf(item), QX5_INSUFFICIENT_BUFFER,
                                  vorn::String("value %0: %1 bytes, buffer %2").arg(vid).arg(n).arg(capacity));
    if (size) *size = n;
    return n > 0;
}

bool hasValue(QX5_Item* item, int vid) {
    return QX5_valueHandle(item, vid) != nullptr;
}

uint64_t valueSize(QX5_Item* item, int vid) {
    return QX5_getValueSize(item, vid);
}

bool deleteValue(QX5_Item* item, int vid) {
    return QX5_deleteValue(item, vid) == 0;
}

// The first call, without a buffer, asks for the length in units including the terminator; the
// second must deliver exactly that many. For "AB" needed is 3 and two units are decoded. A length
// of 1 is an empty text that was found, while 0 means not found, so found separates the two cases.
vorn::String getUtf16(QX5_Item* item, int vid, bool* found) {
    if (found) *found = false;
    const uint32_t needed = QX5_getUtf16(item, vid, nullptr, 0);
    if (needed == 0) return vorn::String();
    std::u16string text(needed, u'\0');
    if (QX5_getUtf16(item, vid, text.data(), needed) != needed) return vorn::String();
    if (found) *found = true;
    return fromUtf16(text.data(), needed - 1);
}

// Works like getUtf16, but counts bytes; the final resize drops the terminator that the store
// wrote into the string.
std::string getUtf8(QX5_Item* item, int vid, bool* found) {
    if (found) *found = false;
    const uint32_t needed = QX5_getUtf8(item, vid, nullptr, 0);
    if (needed == 0) return std::string();
    std::string text(needed, '\0');
    if (QX5_getUtf8(item, vid, text.data(), needed) != needed) return std::string();
    if (found) *found = true;
    text.resize(needed - 1);
    return text;
}

// All five bytes may be text with no terminator, so the search for a zero is bounded by n instead
// of running as a C string. The bytes "4.2" and two zeros give three characters. A value longer
// than five bytes gives an empty text, not a cut one.
vorn::String getVersion(QX5_Item* item) {
    char bytes[5] = {};
    const uint32_t n = QX5_getValue(item, QX5_VID_VERSION, bytes, sizeof bytes);
    if (n == 0 || n > sizeof bytes) return vorn::String();
    const auto length = std::find(bytes, bytes + n, '\0') - bytes;
    return vorn::fromAnsi(std::string(bytes, std::size_t(length)));
}

// Always writes five bytes, padded with zeros: "4.2" is stored with two zeros after it. The cut to
// five characters is not enough alone, since a character may take more than one ANSI byte, so the
// copy is capped in bytes as well.
bool setVersion(QX5_Item* item, const vorn::String& text) {
    char bytes[5] = {};
    const std::string ansi = text.mid(0, 5).toAnsi();
    std::memcpy(bytes, ansi.data(), std::min(ansi.size(), sizeof bytes));
    return QX5_setValue(item, QX5_VID_VERSION, bytes, sizeof bytes) == 0;
}

// A block that exists with length 0 returns true with an empty vector; false means no block or a
// failed read. The bytes reach out only by the swap after a successful read, so out is empty
// whenever the result is false.
bool getData(QX5_Item* item, std::vector<uint8_t>& out) {
    out.clear();
    if (!QX5_valueHandle(item, QX5_VID_DATA)) return false;
    const uint64_t size = QX5_getValueSize(item, QX5_VID_DATA);
    if (size == 0) return true;
    std::vector<uint8_t> bytes(size, 0);
    if (QX5_getValue(item, QX5_VID_DATA, bytes.data(), uint32_t(size)) == 0) return false;
    out.swap(bytes);
    return true;
}

const void* valuePointer(QX5_Item* item, int vid) {
    return QX5_getValuePtr(item, vid);
}

}  // namespace detail

// ---- Item ------------------------------------------------------------------

bool Item::isStale() const {
    // Items without a flag, such as default ones or those wrapped from a bare handle, never count
    // as stale.
    return m_tree && !m_tree->alive;
}

// The staleness test comes before any look at the pointer. A null result of a search still carries
// its document's flag, so it yields null while the document lives and throws afterwards.
QX5_Item* Item::handle() const {
    if (isStale()) throw staleItem();
    return m_handle;
}

uint16_t Item::tid() const {
    return QX5_getTid(handle(), nullptr);
}

// A tid of 0 marks the root, whose position is reported as -1 whatever the store wrote to index.
int Item::index() const {
    int index = -1;
    return QX5_getTid(handle(), &index) == 0 ? -1 : index;
}

Item Item::parent() const {
    return related(QX5_getParent(handle()));
}

bool Item::isDetached() const {
    return QX5_isItemDetached(handle());
}

uint16_t Item::childCount(uint16_t tid) const {
    return QX5_getItemCount(handle(), tid);
}

// The first call only counts the groups; the second fills the list and trims it to the number
// actually written.
std::vector<uint16_t> Item::childTypes() const {
    QX5_Item* item = handle();
    std::vector<uint16_t> tids(QX5_getTypeList(item, nullptr, 0));
    if (!tids.empty()) tids.resize(QX5_getTypeList(item, tids.data(), uint32_t(tids.size())));
    return tids;
}

Item Item::firstChild(uint16_t tid) const {
    QX5_Item* h = handle();
    return QX5_getItemCount(h, tid) != 0 ? related(QX5_getItem(h, tid, 0)) : Item();
}

// The test for an empty group must come first: count - 1u would otherwise wrap round to a huge
// index.
Item Item::lastChild(uint16_t tid) const {
    QX5_Item* h = handle();
    const uint16_t count = QX5_getItemCount(h, tid);
    return count != 0 ? related(QX5_getItem(h, tid, count - 1u)) : Item();
}

// The placeholders are filled out of reading order: tid 5 and index 2 give "child 2 of group 5". A
// null item is handled separately because it has no session to ask for an error code.
Item Item::child(uint16_t tid, uint32_t index) const {
    QX5_Item* h = handle();
    const vorn::String what = vorn::String("child %1 of group %0").arg(tid).arg(index);
    if (!h) throw Exception::fromCode(nullptr, QX5_INVALID_PARAMETER, what);
    // Through the group, so that an index past the end is an error rather
    // than the last child.
    QX5_Group* group = QX5_getGroup(h, tid);
    QX5_Item* found = group ? QX5_groupItem(group, index) : nullptr;
    if (!found) throw Exception::fromCode(sessionOf(h), QX5_lastError(sessionOf(h)), what);
    return related(found);
}

// The count is compared first because QX5_getItem answers an index past the end with the last
// child, which would look like a valid result.
Item Item::childAt(uint16_t tid, uint32_t index) const {
    QX5_Item* h = handle();
    return index < QX5_getItemCount(h, tid) ? related(QX5_getItem(h, tid, index)) : Item();
}

Item Item::findChild(uint16_t tid, int vid, const vorn::String& text) const {
    const std::u16string units = toUtf16(text);
    return related(QX5_findShallowUtf16(handle(), tid, vid, units.c_str()));
}

ChildRange Item::children(uint16_t tid) const {
    return ChildRange(*this, tid);
}

// Relies on the store adding at the end of the group, so that the new item is its last child.
Item Item::appendChild(uint16_t tid) const {
    QX5_Item* h = handle();
    if (QX5_appendItems(h, tid, 1) != 0) return Item();
    return lastChild(tid);
}

int Item::appendChildren(uint16_t tid, uint32_t count) const {
    return QX5_appendItems(handle(), tid, count);
}

int Item::deleteChildren(uint16_t tid) const {
    return QX5_deleteItems(handle(), tid);
}

// On failure the wrapper keeps referring to the item. On success only this wrapper is cleared;
// other copies keep the old pointer, and their flag still says alive.
int Item::remove() {
    const int code = QX5_deleteItem(handle());
    if (code == 0) {
        m_handle = nullptr;
        m_tree.reset();
    }
    return code;
}

// The copy belongs to the parent's document, so it takes the parent's flag; with this item's flag
// it would go stale together with the source document.
Item Item::copyInto(const Item& parent) const {
    return Item(QX5_copyItem(handle(), parent.handle()), parent.m_tree);
}

int Item::changeTid(uint16_t tid) { return QX5_changeTid(handle(), tid); }

// Two null items are equal, and a null one differs from any other. Values are compared first, then
// the lists of groups including their order, so groups 5, 7 differ from 7, 5. Children are paired
// by position once the counts agree, and the recursion goes as deep as the subtree.
bool Item::equalsDeep(const Item& other) const {
    if (isNull() || other.isNull()) return isNull() == other.isNull();
    if (!QX5_areValuesEqual(handle(), other.handle())) return false;
    const std::vector<uint16_t> groups = childTypes();
    if (groups != other.childTypes()) return false;
    for (const uint16_t tid : groups) {
        const uint16_t count = childCount(tid);
        if (count != other.childCount(tid)) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!childAt(tid, i).equalsDeep(other.childAt(tid, i))) return false;
    }
    return true;
}

Item Item::createReference(int refId, int vid, const Item& target) const {
    return related(QX5_createReference(handle(), refId, vid, target.handle()));
}

Item Item::reference(int refId) const {
    return related(QX5_getReference(handle(), refId));
}

int Item::moveTo(uint32_t index) {
    return QX5_moveItem(handle(), index);
}

int Item::removeReference(int refId) const {
    return QX5_removeReference(handle(), refId);
}

QX5_Value* Item::valueHandle(int vid) const {
    return QX5_valueHandle(handle(), vid);
}

int Item::setUtf16(int vid, const vorn::String& text) {
    const std::u16string units = toUtf16(text);
    return QX5_setUtf16(handle(), vid, units.c_str());
}

int Item::setUtf16(int vid, const std::wstring& text) {
    return setUtf16(vid, vorn::String(text));
}

// A null pointer is taken as an empty text.
int Item::setUtf16(int vid, const wchar_t* text) {
    return setUtf16(vid, text ? vorn::String(text) : vorn::String());
}

int Item::setUtf16OrDelete(int vid, const vorn::String& text) {
    return text.isEmpty() ? QX5_deleteValue(handle(), vid) : setUtf16(vid, text);
}

int Item::setUtf8(int vid, const std::string& utf8) {
    return QX5_setUtf8(handle(), vid, utf8.c_str());
}

int Item::setData(const void* bytes, uint32_t size) {
    const QX5_FileRef source = memoryRef(bytes, size);
    return QX5_insertData(handle(), &source, 0, 0);
}

int Item::insertData(const QX5_FileRef& source, uint32_t offsetLow, uint32_t offsetHigh) {
    return QX5_insertData(handle(), &source, offsetLow, offsetHigh);
}

// ---- ChildRange --------------------------------------------------------------

ChildRange::ChildRange(const Item& parent, uint16_t tid) : m_parent(parent), m_tid(tid) {
    // The count is taken once here and caps the loop, so children appended while iterating are not
    // visited.
    QX5_Item* h = parent.handle();
    m_count = QX5_getItemCount(h, tid);
    if (m_count != 0) m_current = parent.related(QX5_getItem(h, tid, 0));
}

// Checks both the starting count and the present one: if two of three children are deleted during
// the first step, index 1 is no longer below 1 and the range ends. A null current item is what
// compares equal to end(). The index advances regardless, so deleting the current child passes
// over the one that takes its place.
ChildRange& ChildRange::operator++() {
    ++m_index;
    QX5_Item* h = m_parent.handle();
    if (m_index < m_count && m_index < QX5_getItemCount(h, m_tid))
        m_current = m_parent.related(QX5_getItem(h, m_tid, m_index));
    else
        m_current = Item();
    return *this;
}

// ---- FileOptions -----------------------------------------------------------

FileOptions& FileOptions::setHeaderText(const std::string& bytes) {
    // The flag is separate from the text, so an empty header is still passed as an option of
    // length 0, unlike one never set.
    m_header = bytes;
    m_hasHeader = true;
    return *this;
}

FileOptions& FileOptions::setPassword(const std::string& bytes) {
    m_password = bytes;
    m_hasPassword = true;
    return *this;
}

FileOptions& FileOptions::setEncipher(bool on) {
    m_encipher = on;
    m_hasEncipher = true;
    return *this;
}

// Stores two 8-byte numbers, lowest byte first on every host: offset 0x1234 becomes 34 12 and six
// zeros in bytes 0 to 7, and the length follows in bytes 8 to 15.
FileOptions& FileOptions::setRegion(uint64_t offset, uint64_t length) {
    for (int i = 0; i < 8; ++i) {
        m_region[std::size_t(i)] = uint8_t(offset >> (8 * i));
        m_region[std::size_t(8 + i)] = uint8_t(length >> (8 * i));
    }
    m_hasRegion = true;
    return *this;
}

// Rebuilds the entries on each call. The result points into this object's strings, array and
// vector, so it holds only until the next list() or setter call or the object's end. Although
// const, it writes shared members, so two threads must not call it on one object.
const QX5_FileOptionList* FileOptions::list() const {
    m_entries.clear();
    if (m_hasHeader) m_entries.push_back({QX5_OPTION_HEADER_TEXT, uint32_t(m_header.size()), m_header.data()});
    if (m_hasPassword) m_entries.push_back({QX5_OPTION_PASSWORD, uint32_t(m_password.size()), m_password.data()});
    // This option has no bytes: its yes or no travels in the length field as 1 or 0.
    if (m_hasEncipher) m_entries.push_back({QX5_OPTION_ENCIPHER, m_encipher ? 1u : 0u, nullptr});
    if (m_hasRegion) m_entries.push_back({QX5_OPTION_REGION, uint32_t(m_region.size()), m_region.data()});
    // The data pointer is taken after the last push_back, because growth may move the entries.
    m_list.count = uint32_t(m_entries.size());
    m_list.entries = m_entries.data();
    return &m_list;
}

// ---- Session ---------------------------------------------------------------

Session::Session() {
    createSession();
}

Session::~Session() {
    Session::close();
}

// The virtual close() runs first, so a LegacySession drops its cursor too. If no new session can
// be made, the object stays closed with a null handle. The reference added here is the one close()
// gives back.
void Session::createSession() {
    close();
    QX5_Session* session = QX5_newSession();
    if (!session) throw Exception(QX5_INSUFFICIENT_BUFFER, vorn::tr("Failed to create session"));
    QX5_addRefCount(session);
    m_handle = session;
    m_tree = std::make_shared<detail::Tree>();
}

// The flag is lowered before the reference is released, so items are already stale when the store
// may free the document. This holds even if others still have references. Clearing the handle
// makes a second close return 0 without a store call.
int Session::close() {
    if (!m_handle) return 0;
    endTree();
    const int left = QX5_remRefCount(m_handle);
    m_handle = nullptr;
    return left;
}

void Session::endTree() {
    if (m_tree) m_tree->alive = false;
    m_tree.reset();
}

Item Session::root() const {
    return Item(QX5_getRoot(m_handle), m_tree);
}

// The other open overloads end in this virtual one, so an override sees each of them. After a
// failed open the flag stays up and existing items are not marked stale.
int Session::open(const QX5_FileRef& source) {
    if (!m_handle) return QX5_INVALID_PARAMETER;
    const int code = QX5_open(m_handle, &source);
    if (code == 0) {
        // The document's tree was replaced; items of the old one are gone.
        endTree();
        // A new flag is needed: raising the old one again would make stale items look alive.
        m_tree = std::make_shared<detail::Tree>();
    }
    return code;
}

int Session::save(const QX5_FileRef& target) {
    if (!m_handle) return QX5_INVALID_PARAMETER;
    return QX5_save(m_handle, &target);
}

// The reference points into units and into the options' own storage, so both must live until
// open(ref) returns.
int Session::open(const vorn::String& path, uint32_t extraFlags, const FileOptions* options) {
    const std::u16string units = toUtf16(path);
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH | extraFlags;
    ref.target.widePath = units.c_str();
    ref.options = options ? options->list() : nullptr;
    return open(ref);
}

int Session::save(const vorn::String& path, const FileOptions* options) {
    const std::u16string units = toUtf16(path);
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH;
    ref.target.widePath = units.c_str();
    ref.options = options ? options->list() : nullptr;
    return save(ref);
}

uint16_t Session::fileType() const { return m_handle ? QX5_fileType(m_handle) : 0; }

bool Session::isStreamed() const { return m_handle && QX5_isStreamed(m_handle); }

int Session::moveToMemory() { return m_handle ? QX5_moveToRam(m_handle) : QX5_INVALID_PARAMETER; }

// The limit matters because memoryRef keeps just the low 32 bits: a size of 0x100000010 would
// otherwise be taken as 16 bytes.
int Session::open(const void* data, uint64_t size) {
    if (size > std::numeric_limits<uint32_t>::max()) return QX5_INVALID_PARAMETER;
    return open(memoryRef(data, size));
}

int Session::save(void* data, uint64_t size) {
    if (size > std::numeric_limits<uint32_t>::max()) return QX5_INVALID_PARAMETER;
    return save(memoryRef(data, size));
}

uint64_t Session::saveSize() const {
    return m_handle ? QX5_saveSize(m_handle, nullptr) : 0;
}

// Offsets above 32 bits are refused, so the high half passed on is 0. A successful read of length
// 0 also returns 0; only *code tells it from a failure.
uint32_t Session::readValue(QX5_Value* value, uint64_t offset, void* buffer, uint32_t length, int* code) const {
    const int result = !m_handle || offset > std::numeric_limits<uint32_t>::max()
                           ? QX5_INVALID_PARAMETER
                           : QX5_readValue(m_handle, value, uint32_t(offset), uint32_t(offset >> 32), buffer, length);
    if (code) *code = result;
    return result == 0 ? length : 0;
}

QX5_Stream* Session::createStream() const { return m_handle ? QX5_createStream(m_handle) : nullptr; }

void Session::destroyStream(QX5_Stream* stream) {
    if (stream) QX5_destroyStream(stream);
}

// Needs no session object, only the stream, and itself refuses a null stream or value before the
// store is called.
uint32_t Session::readStream(QX5_Stream* stream, QX5_Value* value, uint64_t offset, void* buffer, uint32_t length,
                             int* code) {
    const int result = !stream || !value || offset > std::numeric_limits<uint32_t>::max()
                           ? QX5_INVALID_PARAMETER
                           : QX5_readStream(stream, value, uint32_t(offset), uint32_t(offset >> 32), buffer, length);
    if (code) *code = result;
    return result == 0 ? length : 0;
}

int Session::createBookmark(const Item& item) {
    QX5_Item* h = item.handle();
    // A bookmark lives in its item's session; this session could not find it.
    if (!h || sessionOf(h) != m_handle) return 0;
    return QX5_createBookmark(h);
}

Item Session::bookmarkedItem(int id) const {
    return Item(QX5_getBookmark(m_handle, id), m_tree);
}

int Session::removeBookmark(int id) {
    return QX5_removeBookmark(m_handle, id);
}

int Session::lastError() const {
    return QX5_lastError(m_handle);
}

vorn::String Session::lastErrorText() const {
    return storeText(QX5_lastErrorString(m_handle));
}

// Call it right after the failed operation: once another error has replaced the session's last
// one, fromCode no longer finds the matching text.
void Session::check(int code, const vorn::String& operation) const {
    if (code != 0) throw Exception::fromCode(m_handle, code, operation);
}

// ---- LegacySession -----------------------------------------------------------

LegacySession::LegacySession() {
    // While the base constructor runs, its createSession() call reaches Session's version and not
    // the override, so the first cursor has to be set here.
    m_cursor = root();
}

int LegacySession::open(const QX5_FileRef& source) {
    const int code = Session::open(source);
    // The old cursor went stale with the replaced tree and would throw on its next use; after a
    // failed open it stays in place.
    if (code == 0) m_cursor = root();
    return code;
}

int LegacySession::close() {
    // A null cursor replaces the old one, which would otherwise throw as stale on its next use.
    m_cursor = Item();
    return Session::close();
}

void LegacySession::createSession() {
    Session::createSession();
    m_cursor = root();
}

// The cursor's navigation ends here. Searches hand in a null item for "not found", and refusing it
// is what keeps the cursor in place after a failed move.
bool LegacySession::moveTo(const Item& item) {
    if (item.isNull()) return false;
    m_cursor = item;
    return true;
}

bool LegacySession::gotoRoot() {
    return moveTo(root());
}

// The value of kLastChild, 0xFFFF, cannot clash with a real position: the count has 16 bits, so
// the highest index is 0xFFFE.
bool LegacySession::gotoChild(uint16_t tid, uint32_t index) {
    QX5_Item* h = m_cursor.handle();
    const uint16_t count = QX5_getItemCount(h, tid);
    if (index == kLastChild) {
        if (count == 0) return false;
        index = count - 1u;
    }
    if (index >= count) return false;
    return moveTo(m_cursor.related(QX5_getItem(h, tid, index)));
}

bool LegacySession::gotoParent() {
    return moveTo(m_cursor.parent());
}

// The root has tid 0 and no neighbours. In a group of three, index 2 gives 3 >= 3 and the cursor
// stays.
bool LegacySession::gotoNext() {
    QX5_Item* h = m_cursor.handle();
    int index = -1;
    const uint16_t tid = QX5_getTid(h, &index);
    QX5_Item* parent = QX5_getParent(h);
    if (tid == 0 || !parent || index + 1 >= int(QX5_getItemCount(parent, tid))) return false;
    return moveTo(m_cursor.related(QX5_getItem(parent, tid, uint32_t(index + 1))));
}

bool LegacySession::gotoPrevious() {
    QX5_Item* h = m_cursor.handle();
    int index = -1;
    const uint16_t tid = QX5_getTid(h, &index);
    QX5_Item* parent = QX5_getParent(h);
    if (tid == 0 || !parent || index <= 0 || index > int(QX5_getItemCount(parent, tid))) return false;
    return moveTo(m_cursor.related(QX5_getItem(parent, tid, uint32_t(index - 1))));
}

bool LegacySession::gotoChildNamed(uint16_t tid, const vorn::String& name) {
    return moveTo(m_cursor.findChild(tid, kVidName, name));
}

// No length goes with the pointer, so value must point to as many bytes as the store compares for
// that value id.
bool LegacySession::gotoChildWithValue(uint16_t tid, int vid, const void* value) {
    return moveTo(m_cursor.related(QX5_findShallow(m_cursor.handle(), tid, vid, value)));
}

// Wraps the pointer again with this session's flag, so an item made from a bare handle gains
// staleness tracking as the cursor. A stale item throws in handle(), before its session is asked
// for.
bool LegacySession::gotoItem(const Item& item) {
    QX5_Item* h = item.handle();
    if (!h || sessionOf(h) != handle()) return false;
    return moveTo(Item(h, tree()));
}

bool LegacySession::gotoBookmark(int id) {
    return moveTo(bookmarkedItem(id));
}

// Both outputs are written even when the result is false.
bool LegacySession::typeId(uint16_t& tid, int* index) const {
    int position = -1;
    tid = QX5_getTid(m_cursor.handle(), &position);
    if (index) *index = position;
    return tid != 0;
}

bool LegacySession::appendItems(uint16_t tid, uint32_t count) {
    return m_cursor.appendChildren(tid, count) == 0;
}

bool LegacySession::appendAndSelect(uint16_t tid) {
    return moveTo(m_cursor.appendChild(tid));
}

// The parent is fetched before the deletion, since the item cannot be asked for it afterwards.
bool LegacySession::deleteCurrent() {
    QX5_Item* h = m_cursor.handle();
    Item parent = m_cursor.parent();
    if (parent.isNull() || QX5_deleteItem(h) != 0) return false;
    m_cursor = parent;
    return true;
}

// Position and parent are read before the item goes. Deleting index 2 of three leaves two items,
// so 2 <= 2 holds and the cursor lands on index 1; deleting index 0 leads to the parent.
bool LegacySession::deleteCurrentAndStepBack() {
    QX5_Item* h = m_cursor.handle();
    int index = -1;
    const uint16_t tid = QX5_getTid(h, &index);
    Item parent = m_cursor.parent();
    if (parent.isNull() || QX5_deleteItem(h) != 0) return false;
    if (index > 0 && index <= int(QX5_getItemCount(parent.handle(), tid)))
        m_cursor = parent.related(QX5_getItem(parent.handle(), tid, uint32_t(index - 1)));
    else
        m_cursor = parent;
    return true;
}

// Without the bounds test, an index past the end would delete the last child.
bool LegacySession::deleteChild(uint16_t tid, uint32_t index) {
    QX5_Item* h = m_cursor.handle();
    if (index >= QX5_getItemCount(h, tid)) return false;
    return QX5_deleteItem(QX5_getItem(h, tid, index)) == 0;
}

bool LegacySession::createReference(int bookmark, int refId, int vid) {
    const Item target = bookmarkedItem(bookmark);
    return !target.isNull() && !m_cursor.createReference(refId, vid, target).isNull();
}

Item LegacySession::getReference(int refId) const {
    return m_cursor.reference(refId);
}

// Without a target, moveTo refuses the null item and the cursor stays, so *found is the only sign
// of it.
bool LegacySession::gotoReference(bool* found, int refId) {
    Item target = getReference(refId);
    if (found) *found = !target.isNull();
    moveTo(target);
    return true;
}

void setGlobalTempFolder(const vorn::String& folder) {
    const std::u16string units = toUtf16(folder);
    QX5_setGlobalTempDir(units.c_str());
}

}  // namespace Corvane5
