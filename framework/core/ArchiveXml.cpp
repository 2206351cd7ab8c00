/*
 * Reads and writes archives as XML through a document tree held in memory. Loading parses the
 * whole stream into the tree first, and a read cursor then walks it; saving builds the tree
 * through a builder, and nothing reaches the target until the archive is finished. Finishing
 * formats the tree, writes a temporary file and copies that over the target, while a pass that
 * ends in an exception drops the output instead. One state object holds the tree, both cursors and
 * the attribute and CDATA modes, and mementos copy it. A separate scan feeds a file's tokens to a
 * handler without building a tree.
 */
#include "framework/core/ArchiveXml.h"

#include "framework/core/Translator.h"
#include "framework/core/XmlWriter.h"
#include "framework/core/FileStream.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace vorn {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const String& path) { return toFsPath(path); }

String lastErrorText(int err) {
    // errno is mapped to a Windows error first, so that the messages quote one kind of error
    // number.
    return winErrorText(platform::winErrorFromErrno(err));
}

// Runs the parse of the file at path, turning its failures into the
// archive's exceptions, each naming the file.
template <class Parse>
void reportingFailures(const String& path, Parse&& parse) {
    try {
        parse();
    } catch (const DomXmlException& e) {
        throw ArchiveCorruptedException(tr("Corrupted XML Archive:\n\n\"%0\"\n\n").arg(path) + e.message());
    } catch (const ArchiveException& e) {
        // Without a path there is nothing to add, and the bare rethrow keeps the exception's own
        // type. With a path the caller gets a plain ArchiveException, so code that catches a
        // derived type will not see it from here.
        if (path.empty()) throw;
        throw ArchiveException(e.message() + String(L"\n") + path);
    } catch (const Exception& e) {
        throw ArchiveException(path.empty() ? e.message() : e.message() + String(L"\n") + path);
    }
}

// The scan's callbacks passed on to the caller's handler.
struct ScanForwarder : XmlHandlerBase<wchar_t> {
    static constexpr bool readsTextFlags = false;
    XmlFileScan& scan;
    explicit ScanForwarder(XmlFileScan& target) : scan(target) {}
    void startElement(const wchar_t* begin, const wchar_t* end) { scan.startElement(begin, end); }
    void attributeName(const wchar_t* begin, const wchar_t* end) { scan.attributeName(begin, end); }
    void attributeValue(const wchar_t* begin, const wchar_t* end) { scan.attributeValue(begin, end); }
    void endElement() { scan.endElement(); }
};

// The same over the bytes of an ASCII text.
struct AsciiScanForwarder : XmlHandlerBase<char> {
    static constexpr bool readsTextFlags = false;
    XmlFileScan& scan;
    explicit AsciiScanForwarder(XmlFileScan& target) : scan(target) {}
    void startElement(const char* begin, const char* end) { scan.asciiStartElement(begin, end); }
    void attributeName(const char* begin, const char* end) { scan.asciiAttributeName(begin, end); }
    void attributeValue(const char* begin, const char* end) { scan.asciiAttributeValue(begin, end); }
    void endElement() { scan.endElement(); }
};

std::wstring widened(const char* begin, const char* end) {
    std::wstring chars;
    chars.reserve(std::size_t(end - begin));
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended where char
    // is signed: 0xE9 becomes the character 0xE9 and not a huge value.
    for (const char* p = begin; p < end; ++p) chars += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return chars;
}

bool isAscii(const char* bytes, std::size_t size) {
    // In blocks of a fixed length, which the compiler turns into vector code.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    unsigned char high = 0;
    for (; end - p >= 64; p += 64) {
        unsigned char block = 0;
        for (int i = 0; i < 64; ++i) block |= p[i];
        // The bytes are only ORed together, so the top bit survives if a single byte had it: 0x41
        // | 0xC3 gives 0xC3, which fails the test below. Empty input leaves 0 and counts as ASCII.
        high |= block;
    }
    for (; p < end; ++p) high |= *p;
    return high < 0x80;
}

// The whole file as an input file stream reads it: false when it cannot be
// opened; a read that fails ends the bytes.
bool readWholeFile(const fs::path& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // Read straight into the string, without the stream's own buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // The room doubles after each full read, and a short read ends the loop. A file of 20000 bytes
    // fills the first 16384, then gets 3616 of 32768 and stops; one of exactly 16384 needs a
    // second read that returns 0.
    std::size_t room = 16384;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + room);
        const std::size_t got = std::fread(bytes.data() + had, 1, room, file);
        bytes.resize(had + got);
        if (got < room) break;
        room *= 2;
    }
    std::fclose(file);
    return true;
}

}  // namespace

void XmlFileScan::asciiStartElement(const char* begin, const char* end) {
    // The wide copy is local, so the pointers passed on hold only until startElement returns; a
    // handler that wants the name later must copy it. The two methods below work the same way.
    const std::wstring chars = widened(begin, end);
    startElement(chars.data(), chars.data() + chars.size());
}

void XmlFileScan::asciiAttributeName(const char* begin, const char* end) {
    const std::wstring chars = widened(begin, end);
    attributeName(chars.data(), chars.data() + chars.size());
}

void XmlFileScan::asciiAttributeValue(const char* begin, const char* end) {
    const std::wstring chars = widened(begin, end);
    attributeValue(chars.data(), chars.data() + chars.size());
}

// ---- ArchiveXmlState --------------------------------------------------------

ArchiveXmlState::ArchiveXmlState() : document(new Dom) {
    resetCursors();
}

void ArchiveXmlState::resetCursors() {
    // Cursors point at nodes of the document, so this has to follow whatever replaces its content,
    // as open, fromString and swapDocument do.
    readCursor.reset(*document);
    builder.setDecoder(nullptr);
    builder.cursor().reset(*document);
}

void ArchiveXmlState::readString(String& value) const {
    // An exhausted cursor means the element is absent. The value is then left as the caller set
    // it, so a preset value serves as the default.
    if (readCursor == endCursor) return;
    const DomNode* node = readCursor.currentNode();
    if (!attributeName.empty()) {
        value = node->attribute(attributeName);
        return;
    }
    if (const DomText* text = node->asText()) {
        value = text->text();
    } else if (const DomCDATA* cdata = node->asCDATA()) {
        value = cdata->text();
    } else if (node->asElement() && node->hasChildren()) {
        // Only the first child of an element is looked at. For <a>5</a> the value becomes 5; for
        // <a><b/>5</a> the first child is an element and the value stays as it was.
        const DomNode* first = node->asElement()->firstChild();
        if (const DomText* text = first->asText())
            value = text->text();
        else if (const DomCDATA* cdata = first->asCDATA())
            value = cdata->text();
    }
}

void ArchiveXmlState::writeString(const String& value) {
    // Attribute mode comes before CDATA mode: while an attribute is open its value goes onto the
    // builder's current element, even inside a CDATA section. Without a current element nothing is
    // written.
    if (!attributeName.empty()) {
        DomNode* node = builder.cursor().currentNode();
        if (DomElement* element = node ? node->asElement() : nullptr) element->setAttribute(attributeName, value);
    } else if (inCData) {
        builder.cdata(value);
    } else {
        builder.text(value);
    }
}

void ArchiveXmlState::writeComment(const String& text) {
    builder.comment(text);
}

bool ArchiveXmlState::openChild(const wchar_t* name) {
    // An attribute holds only text, so opening an element is refused until the attribute is
    // closed, when reading and writing alike.
    if (!attributeName.empty())
        throw ArchiveException(tr("Attribute '%1' may not have children").arg(attributeName));
    if (!reading) {
        builder.startElement(String(name));
        return true;
    }
    // Entering a missing child moves the cursor to an exhausted level, so a false result still
    // needs its closeChild. Elements opened below that level are only counted. With a absent and b
    // and c opened inside it, skipDepth goes to 2; closing c and b brings it back to 0, and
    // closing a then leaves the level.
    if (readCursor != endCursor) {
        readCursor.enter(String(name));
        return readCursor != endCursor;
    }
    ++skipDepth;
    return false;
}

void ArchiveXmlState::closeChild() {
    if (!reading) {
        builder.cursor().leave();
        return;
    }
    // Elements opened inside an absent one only unwind the count; the close
    // that matches the absent element itself leaves its exhausted level.
    if (readCursor == endCursor && skipDepth > 0) {
        --skipDepth;
        return;
    }
    readCursor.leave();
}

bool ArchiveXmlState::hasChild(const wchar_t* name) const {
    // Writing answers true, so code that asks before it opens a child takes the same branch when
    // it saves. hasAttribute follows the same rule.
    if (!reading) return true;
    return readCursor.hasChildElement(String(name));
}

bool ArchiveXmlState::beginCData() {
    // From here writeString sends its text to the builder as CDATA. The mode is a single flag and
    // not a count, so a nested section could not be closed correctly and is refused.
    if (inCData) throw ArchiveException(tr("CDATA sections may not be nested."));
    inCData = true;
    return true;
}

bool ArchiveXmlState::openAttribute(const wchar_t* name) {
    String wanted(name);
    // When reading, a missing attribute leaves attribute mode off. The caller must heed the false
    // result, because a readString after it would take the element's text instead.
    if (reading && !readCursor.hasAttribute(wanted)) return false;
    attributeName = std::move(wanted);
    return true;
}

bool ArchiveXmlState::hasAttribute(const wchar_t* name) const {
    if (!reading) return true;
    return readCursor.hasAttribute(String(name));
}

bool ArchiveXmlState::enterFirstChild() {
    if (!reading || !readCursor.currentNode()) return false;
    // The move is tried on a copy, so that without a first child the cursor stays on the parent
    // and the caller can go on from there.
    DomCursor copy = readCursor;
    copy.descendFirst();
    if (!copy.currentNode()) return false;
    readCursor = copy;
    return true;
}

bool ArchiveXmlState::enterNextChild() {
    if (!reading) return false;
    DomCursor copy = readCursor;
    copy.next();
    // The move is kept only when it lands on a node deeper than the present position. Running out
    // of nodes, staying level or climbing means there is no further child, and readCursor stays
    // put.
    if (!copy.currentNode() || copy.depth() <= readCursor.depth()) return false;
    readCursor = copy;
    return true;
}

String ArchiveXmlState::currentElementName() const {
    // Each direction has its own cursor. The name is empty when there is no current node or when
    // it is not an element, such as the document node.
    const DomNode* node = reading ? readCursor.currentNode() : builder.cursor().currentNode();
    const DomElement* element = node ? node->asElement() : nullptr;
    return element ? element->name() : sharedEmptyString();
}

String ArchiveXmlState::documentText(XmlFormat& format) const {
    String text;
    format.toString(*document, text);
    return text;
}

// ---- ArchiveXml -------------------------------------------------------------

ArchiveXml::ArchiveXml(const String& path, uint32_t flags)
    : Archive(flags | Text), m_path(path), m_uncaughtAtStart(std::uncaught_exceptions()) {
    setName(path);
    if (flags & Save)
        openForSaving();
    else if (flags & Load)
        openForLoading();
    // The destructor does not run for an object whose constructor throws, so the streams and the
    // temporary path have to be dealt with here.
    try {
        open();
    } catch (...) {  // rethrown once the archive is abandoned
        abandon();
        throw;
    }
}

ArchiveXml::ArchiveXml(uint32_t flags) : Archive(flags | Text), m_uncaughtAtStart(std::uncaught_exceptions()) {
    open();
}

ArchiveXml::~ArchiveXml() {
    // Counts are compared because an archive may itself be used while another exception unwinds.
    // Created with 1 in flight, it still finishes when the count is 1 at its end; only a count of
    // 2 means that its own pass was interrupted.
    if (std::uncaught_exceptions() > m_uncaughtAtStart) {
        // The pass failed: the document is partial, and the old file stays.
        abandon();
        return;
    }
    try {
        finish();
    } catch (const std::exception&) {
        // Reported as a warning and logged; a destructor cannot throw.
    }
}

void ArchiveXml::openForSaving() {
    // Opening for appending proves the target writable without emptying it.
    auto target = std::make_unique<std::ofstream>(toPath(m_path), std::ios::binary | std::ios::app);
    if (!target->is_open()) {
        // errno is taken at once, since the calls that build the message may change it.
        const int err = errno;
        throw ArchiveInvalidFileException(
            tr("Failed to open \"%1\" for writing. Win32 last error: %2").arg(m_path).arg(lastErrorText(err)));
    }
    m_target = std::move(target);

    // The temporary file lies beside the target, so the final copy stays on
    // one file system.
    try {
        m_temporaryPath = GenerateTemporaryFileName(fileName(m_path), directoryOf(absolutePath(m_path)));
    } catch (const Exception&) {
        m_target.reset();
        throw ArchiveInvalidFileException(tr("Failed to open \"%1\" for writing. Win32 last error: %2")
                                              .arg(m_path)
                                              .arg(winErrorText(platform::lastError())));
    }
    // The document is formatted in memory and written to the temporary file
    // through the platform layer when the archive is finished.
    setOwnedOutputStream(std::make_unique<std::ostringstream>(std::ios::binary));
}

void ArchiveXml::openForLoading() {
    auto in = std::make_unique<std::ifstream>(toPath(m_path), std::ios::binary);
    if (!in->is_open()) throw ArchiveInvalidFileException(tr("Failed to open \"%1\" for reading").arg(m_path));
    setOwnedInputStream(std::move(in));
}

void ArchiveXml::open() {
    m_state.reading = isLoading();
    m_state.fileName = m_path;
    if (!isLoading()) {
        // Output uses code page 65001, UTF-8, unless the code page is changed before finish reads
        // it.
        setCodePage(65001);
        return;
    }
    // An archive without a stream starts with an empty document, to be filled through fromString
    // or swapDocument.
    if (!hasInputStream()) return;
    reportingFailures(m_path, [&] {
        detectEncoding();
        // The same replacement is made in scanFile; the two must agree, or one file would be
        // decoded differently by a load and by a scan.
        if (codePage() == 28591) setCodePage(65001);
        XmlFormat format;
        format.codePage = codePage();
        format.escapeEntities = m_escapeEntities;
        format.read(*m_state.document, inputStream());
        m_state.resetCursors();
    });
}

void ArchiveXml::scanFile(const String& path, XmlFileScan& scan) {
    std::string bytes;
    // This failure is thrown before reportingFailures begins, so it reaches the caller with its
    // own type and with the path named once.
    if (!readWholeFile(toPath(path), bytes))
        throw ArchiveInvalidFileException(tr("Failed to open \"%1\" for reading").arg(path));
    reportingFailures(path, [&] {
        // The byte-order mark as readByteOrderMark takes it, then the rest
        // as XmlFormat::decode takes it.
        std::size_t markLength = 0;
        XmlFormat format;
        format.codePage = readByteOrderMark(bytes.data(), bytes.size(), markLength);
        if (format.codePage == 28591) format.codePage = 65001;
        const char* const text = bytes.data() + markLength;
        const std::size_t size = bytes.size() - markLength;
        int line = 1, column = 0;
        // The tokenizer starts where textStart ends and is given line and column with it, so that
        // the positions it reports count from the start of the text and not from the skipped part.
        const std::size_t start = format.textStart(text, size, line, column);
        XmlParseResult result;
        std::wstring chars;  // the decoded characters, kept for finished()
        // Only the part that is tokenized has to be ASCII. A single higher byte sends the whole
        // rest through decodeRest and the wide tokenizer.
        if (format.codePage == 65001 && isAscii(text + start, size - start)) {
            // Each byte is the character UTF-8 decodes it to: the bytes are
            // tokenized as they are, with the same lines and columns.
            AsciiScanForwarder forwarder(scan);
            XmlTokenizer<char, AsciiScanForwarder> tokenizer(forwarder);
            result = tokenizer.run(text + start, text + size, line, column);
        } else {
            format.decodeRest(text, size, start, chars);
            ScanForwarder forwarder(scan);
            XmlTokenizer<wchar_t, ScanForwarder> tokenizer(forwarder);
            result = tokenizer.run(chars.data(), chars.data() + chars.size(), line, column);
        }
        // The handler has already received the tokens before the error, so what it collected is
        // provisional until finished is called, which a damaged file never reaches.
        if (!result.ok) throw DomXmlException(result);
        // Both bytes and chars are still alive here, so a handler may have kept pointers into them
        // up to this call, but not beyond it. Pointers that came through the widening of
        // asciiStartElement and its siblings are already invalid.
        scan.finished();
    });
}

void ArchiveXml::abandon() {
    // Releasing the stream also turns a later finish into a no-op, since that returns when there
    // is no output stream. The streams are closed before the temporary file is deleted, and
    // clearing the path makes a second call harmless.
    std::unique_ptr<std::ostream> temp = releaseOutputStream();
    temp.reset();
    m_target.reset();
    if (!m_temporaryPath.empty()) {
        deleteFile(m_temporaryPath);
        m_temporaryPath.clear();
    }
}

void ArchiveXml::finish() {
    // Loading has nothing to write, and a text-only archive has no stream; its content is fetched
    // with toString.
    if (m_state.reading || !hasOutputStream()) return;

    XmlFormat format;
    format.codePage = codePage();
    format.escapeEntities = m_escapeEntities;
    format.prettyPrint = m_state.prettyPrint;
    format.indentWidth = m_state.indentWidth;
    format.useTabs = m_state.useTabs;
    std::unique_ptr<std::ostream> out;
    bool written = false;
    try {
        format.write(*m_state.document, outputStream());
        out = releaseOutputStream();
        written = out && !out->fail();
        // A temporary path is set only by openForSaving, which also installs the string stream,
        // and that is what makes the cast to std::ostringstream valid.
        if (written && !m_temporaryPath.empty()) {
            // The temporary file reaches the disk before it replaces the target.
            const std::string text = static_cast<std::ostringstream&>(*out).str();
            TFileStream temp(toStdWString(m_temporaryPath), StreamOpenMode::Create);
            temp.write(text.data(), static_cast<uint32_t>(text.size()));
            written = platform::fileFlush(temp.handle());
        }
    } catch (const std::exception&) {
        // The exception may come before or after the release above. Either way the archive ends
        // without a stream, and the failure is reported below once everything is closed.
        out = releaseOutputStream();
        written = false;
    }
    out.reset();
    // The append handle on the target, held since openForSaving, is closed before the copy writes
    // to the same path.
    m_target.reset();
    // Without a temporary file the formatted text has already gone to the output stream, and only
    // its success is left to report.
    if (m_temporaryPath.empty()) {
        if (!written) throw ArchiveWriteFailException();
        return;
    }

    if (!written) {
        // An incomplete temporary file holds nothing worth keeping.
        deleteFile(m_temporaryPath);
        m_temporaryPath.clear();
        throw ArchiveWriteFailException();
    }
    if (platform::copyFileWithProgress(toNativePath(m_temporaryPath), toNativePath(m_path), true, true, {}) != 0) {
        // The data lives on in the temporary file, which is kept.
        const String warning = tr("Failed to write to \"%0\")").arg(m_path);
        // The path is moved to a local for the message and the member cleared, so that no later
        // abandon deletes the only copy of the data.
        const String kept = m_temporaryPath;
        m_temporaryPath.clear();
        reportWarning(warning);
        throw ArchiveException(warning + String(L"\n") + tr("The saved content is kept in \"%0\".").arg(kept));
    }
    deleteFile(m_temporaryPath);
    m_temporaryPath.clear();
}

void ArchiveXml::fromString(const String& xml, bool refuseDamaged) {
    XmlFormat format;
    format.escapeEntities = m_escapeEntities;
    const XmlParseResult result = format.parse(*m_state.document, xml);
    // The cursors are reset even after a failed parse, because the document may have changed. With
    // refuseDamaged false the caller goes on with whatever the parse left in it.
    m_state.resetCursors();
    if (!result.ok && refuseDamaged)
        throw ArchiveCorruptedException(tr("Corrupted XML text:\n\n") + DomXmlException(result).message());
}

void ArchiveXml::toString(String& out, bool useOwnFormat) {
    XmlFormat format;
    format.escapeEntities = m_escapeEntities;
    // Without the archive's own layout the defaults of XmlFormat apply; entity escaping follows
    // the archive in both cases.
    if (useOwnFormat) {
        format.prettyPrint = m_state.prettyPrint;
        format.indentWidth = m_state.indentWidth;
        format.useTabs = m_state.useTabs;
    }
    out = m_state.documentText(format);
}

void ArchiveXml::swapDocument(Dom& other) {
    // The children change places while both document objects stay where they are. The old cursors
    // would point at nodes that now belong to the other document, hence the reset.
    m_state.document->documentNode().swapChildren(other.documentNode());
    m_state.resetCursors();
}

void ArchiveXml::readString(String& value) {
    m_state.readString(value);
}
void ArchiveXml::writeString(const String& value) {
    m_state.writeString(value);
}
void ArchiveXml::readWString(std::wstring& value) {
    // The current value goes in first, so it survives when the archive has nothing to read at this
    // place.
    String text(value);
    m_state.readString(text);
    value = text.ToStdWstring();
}
void ArchiveXml::writeWString(const std::wstring& value) {
    m_state.writeString(String(value));
}
void ArchiveXml::writeComment(const String& text) {
    m_state.writeComment(text);
}
bool ArchiveXml::openChild(const wchar_t* name) {
    return m_state.openChild(name);
}
void ArchiveXml::closeChild() {
    m_state.closeChild();
}
bool ArchiveXml::hasChild(const wchar_t* name) {
    return m_state.hasChild(name);
}
bool ArchiveXml::beginCData() {
    return m_state.beginCData();
}
void ArchiveXml::endCData() {
    m_state.endCData();
}
bool ArchiveXml::openAttribute(const wchar_t* name) {
    return m_state.openAttribute(name);
}
bool ArchiveXml::inAttribute() const {
    return !m_state.attributeName.empty();
}
void ArchiveXml::closeAttribute() {
    // A non-empty name is all that marks attribute mode, so clearing it sends the next reads and
    // writes back to the element's content.
    m_state.attributeName.clear();
}
bool ArchiveXml::hasAttribute(const wchar_t* name) {
    return m_state.hasAttribute(name);
}
RCPtr<ArchiveMemento> ArchiveXml::createMemento() {
    // The memento copies the state with its read cursor, so a replay starts from the element that
    // is current now, even after this archive has moved on.
    return RCPtr<ArchiveMemento>(new ArchiveXmlMemento(*this));
}
bool ArchiveXml::enterFirstChild() {
    return m_state.enterFirstChild();
}
bool ArchiveXml::enterNextChild() {
    return m_state.enterNextChild();
}
String ArchiveXml::currentElementName() const {
    return m_state.currentElementName();
}
void ArchiveXml::setEncodeWhitespace(bool on) {
    Archive::setEncodeWhitespace(on);
    // The builder has a flag of its own, which must follow the one in the base class.
    m_state.builder.decodeText = on;
}

// ---- ArchiveXmlMemento ------------------------------------------------------

ArchiveXmlMemento::ArchiveXmlMemento(const ArchiveXml& source) : ArchiveMemento(source), m_state(source.m_state) {}

void ArchiveXmlMemento::replayInto(Archive& target) {
    // Only the children are replayed, not the node itself: with the cursor on a in <a><b/></a> the
    // target receives b. Without a current node nothing is sent.
    if (const DomNode* node = m_state.readCursor.currentNode()) node->acceptChildren(target);
}

RCPtr<ArchiveMemento> ArchiveXmlMemento::clone() const {
    return RCPtr<ArchiveMemento>(new ArchiveXmlMemento(*this));
}

String ArchiveXmlMemento::toString() const {
    // The text covers the whole document and not just the part under the cursor, in a fixed layout
    // that ignores the settings copied from the archive.
    XmlFormat format;
    format.escapeEntities = true;
    format.prettyPrint = true;
    format.indentWidth = 4;
    return m_state.documentText(format);
}

void ArchiveXmlMemento::readWString(std::wstring& value) {
    String text(value);
    m_state.readString(text);
    value = text.ToStdWstring();
}

void ArchiveXmlMemento::setEncodeWhitespace(bool on) {
    Archive::setEncodeWhitespace(on);
    m_state.builder.decodeText = on;
}

}  // namespace vorn
