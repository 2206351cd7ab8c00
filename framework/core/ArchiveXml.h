#pragma once
// The archive that keeps its content in a Dom: archive elements become XML
// elements, attributes XML attributes, every value text. It works on a file
// (read completely when opened, written completely by finish) or in memory.

#include "framework/core/Archive.h"
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"

#include <iosfwd>
#include <memory>

namespace vorn {

// What an XML archive and its mementos share; a memento copies it.
struct ArchiveXmlState {
    String attributeName;
    RCPtr<Dom> document;
    DomBuilder builder;
    DomCursor readCursor;
    DomCursor endCursor;
    int32_t skipDepth = 0;
    bool prettyPrint = false;
    int32_t indentWidth = 4;
    bool useTabs = true;
    bool inCData = false;
    String fileName;
    bool reading = true;

    ArchiveXmlState();
    // Both cursors back onto the document node.
    void resetCursors();

    void readString(String& value) const;
    void writeString(const String& value);
    void writeComment(const String& text);
    bool openChild(const wchar_t* name);
    void closeChild();
    bool hasChild(const wchar_t* name) const;
    bool beginCData();
    void endCData() { inCData = false; }
    bool openAttribute(const wchar_t* name);
    bool hasAttribute(const wchar_t* name) const;
    bool enterFirstChild();
    bool enterNextChild();
    String currentElementName() const;
    // The whole document as text with the given format.
    String documentText(XmlFormat& format) const;
};

// What a read of a file without a document is told: the elements and
// their attributes as ranges of the file's decoded characters, which live
// until finished() returns. Attribute values come undecoded (see
// XmlFormat::decodeText).
class XmlFileScan {
public:
    virtual ~XmlFileScan() = default;
    virtual void startElement(const wchar_t* begin, const wchar_t* end) = 0;
    virtual void attributeName(const wchar_t* begin, const wchar_t* end) = 0;
    virtual void attributeValue(const wchar_t* begin, const wchar_t* end) = 0;
    virtual void endElement() = 0;
    // The whole file parsed; not called for one that does not.
    virtual void finished() {}

    // The same ranges for a UTF-8 file whose text is all ASCII, as the
    // file's bytes (each byte its character), which also live until
    // finished() returns. Each of these widens the range and passes it to
    // its wide namesake unless a scan takes the bytes itself.
    virtual void asciiStartElement(const char* begin, const char* end);
    virtual void asciiAttributeName(const char* begin, const char* end);
    virtual void asciiAttributeValue(const char* begin, const char* end);
};

class ArchiveXml : public Archive {
public:
    // The file form: Save (0x02) writes the file through a temporary file in
    // its folder, Load (0x01) reads and parses it at once. Throws
    // ArchiveInvalidFileException when the file cannot be opened and
    // ArchiveCorruptedException when it does not parse.
    ArchiveXml(const String& path, uint32_t flags);
    // The memory form.
    explicit ArchiveXml(uint32_t flags);
    // Reads the file as a loading archive does (the same encodings, and the
    // same exceptions with the same texts for a file that cannot be opened
    // or does not parse) into scan's callbacks, building no document. A
    // file that does not parse throws once the scan has reached the fault:
    // what scan was told before then is to be dropped.
    static void scanFile(const String& path, XmlFileScan& scan);
    // Finishes a saving archive; one whose pass ended with an exception leaves
    // the target file untouched.
    ~ArchiveXml() override;

    // Writes the document to the file: first completely into the temporary
    // file, then over the target. When the target cannot be replaced a warning
    // is reported and ArchiveException thrown, and the temporary file is kept
    // with the data. A second call does nothing.
    void finish();

    // Replaces the document by the parse of xml. When the text is malformed
    // (or empty) what was parsed stays; with refuseDamaged set such a text
    // throws ArchiveCorruptedException saying where it breaks instead, as a
    // damaged file does.
    void fromString(const String& xml, bool refuseDamaged = false);
    void toString(String& out, bool useOwnFormat);
    // Exchanges the document's content with other's.
    void swapDocument(Dom& other);

    void setPrettyPrint(bool on) { m_state.prettyPrint = on; }
    void setIndentWidth(int32_t width) { m_state.indentWidth = width; }
    void setUseTabs(bool on) { m_state.useTabs = on; }
    void setEscapeEntities(bool on) { m_escapeEntities = on; }
    void setRawText(bool on) { m_state.builder.rawText = on; }
    Dom& document() { return *m_state.document; }
    const String& path() const { return m_path; }
    const String& temporaryPath() const { return m_temporaryPath; }

    void readString(String& value) override;
    void writeString(const String& value) override;
    void readWString(std::wstring& value) override;
    void writeWString(const std::wstring& value) override;
    void writeComment(const String& text) override;
    bool isStructured() const override { return true; }
    bool openChild(const wchar_t* name) override;
    void closeChild() override;
    bool hasChild(const wchar_t* name) override;
    bool beginCData() override;
    void endCData() override;
    bool openAttribute(const wchar_t* name) override;
    bool inAttribute() const override;
    void closeAttribute() override;
    bool hasAttribute(const wchar_t* name) override;
    RCPtr<ArchiveMemento> createMemento() override;
    bool enterFirstChild() override;
    bool enterNextChild() override;
    String currentElementName() const override;
    void setEncodeWhitespace(bool on) override;

private:
    friend class ArchiveXmlMemento;

    void openForSaving();
    void openForLoading();
    void open();
    // Drops the temporary file and the streams without touching the target.
    void abandon();

    ArchiveXmlState m_state;
    String m_path;
    String m_temporaryPath;
    std::unique_ptr<std::ostream> m_target;
    bool m_escapeEntities = true;
    int m_uncaughtAtStart = 0;
};

// A second archive on the same document, positioned where the XML archive
// stood when it was made.
class ArchiveXmlMemento : public ArchiveMemento {
public:
    explicit ArchiveXmlMemento(const ArchiveXml& source);
    ArchiveXmlMemento(const ArchiveXmlMemento& other) = default;

    void replayInto(Archive& target) override;
    RCPtr<ArchiveMemento> clone() const override;
    String toString() const override;

    void readString(String& value) override { m_state.readString(value); }
    void writeString(const String& value) override { m_state.writeString(value); }
    void readWString(std::wstring& value) override;
    void writeWString(const std::wstring& value) override { m_state.writeString(String(value)); }
    void writeComment(const String& text) override { m_state.writeComment(text); }
    bool isStructured() const override { return true; }
    bool openChild(const wchar_t* name) override { return m_state.openChild(name); }
    void closeChild() override { m_state.closeChild(); }
    bool hasChild(const wchar_t* name) override { return m_state.hasChild(name); }
    bool beginCData() override { return m_state.beginCData(); }
    void endCData() override { m_state.endCData(); }
    bool openAttribute(const wchar_t* name) override { return m_state.openAttribute(name); }
    bool inAttribute() const override { return !m_state.attributeName.empty(); }
    void closeAttribute() override { m_state.attributeName.clear(); }
    bool hasAttribute(const wchar_t* name) override { return m_state.hasAttribute(name); }
    bool enterFirstChild() override { return m_state.enterFirstChild(); }
    bool enterNextChild() override { return m_state.enterNextChild(); }
    String currentElementName() const override { return m_state.currentElementName(); }
    void setEncodeWhitespace(bool on) override;

private:
    ArchiveXmlState m_state;
};

}  // namespace vorn
