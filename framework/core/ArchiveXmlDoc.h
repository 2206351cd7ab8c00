#pragma once
// The XML archive over the compact document, for large documents such as
// layouts and wizard pages. It is a memento as well: every copy shares the
// document and keeps its own position, so a window can keep a copy of its
// part of a layout and read itself from it later. Values are written and
// read as typed texts.

#include "framework/core/Archive.h"
#include "framework/core/XmlDoc.h"

#include <memory>
#include <string>

namespace vorn {

class ArchiveXmlDoc : public ArchiveMemento {
public:
    // In memory.
    explicit ArchiveXmlDoc(uint32_t flags);
    // On a file: loading reads it at once (ArchiveCorruptedException when it
    // does not parse); saving writes it when the archive is destroyed.
    ArchiveXmlDoc(const String& path, uint32_t flags);
    ArchiveXmlDoc(const ArchiveXmlDoc& other);
    ~ArchiveXmlDoc() override;

    void saveTo(TStream& stream) const;
    // Replace the document by the parse of UTF-8 bytes.
    void fromUtf8(const std::string& text);
    void fromUtf8(const char* begin, const char* end);
    void toUtf8(std::string& out) const;
    void toString(String& out) const;
    // A new loading archive on the same document, at its start.
    RCPtr<ArchiveMemento> readerAtStart() const;
    void setPrettyPrint(bool on) { m_prettyPrint = on; }

    const std::shared_ptr<XmlDoc>& document() const { return m_document; }

    // ---- Archive ----
    void readString(String& value) override;
    void writeString(const String& value) override;
    void readWString(std::wstring& value) override;
    void writeWString(const std::wstring& value) override;
    void readUtf8(std::string& value) override;
    void writeUtf8(const std::string& value) override;
    void writeComment(const String& text) override;

    void writeBool(bool value) override;
    void writeChar(char value) override;
    void writeSignedChar(signed char value) override;
    void writeUnsignedChar(unsigned char value) override;
    void writeShort(int16_t value) override;
    void writeUnsignedShort(uint16_t value) override;
    void writeInt(int32_t value) override;
    void writeUnsignedInt(uint32_t value) override;
    void writeInt64(int64_t value) override;
    void writeUInt64(uint64_t value) override;
    void writeLong(int32_t value) override;
    void writeUnsignedLong(uint32_t value) override;
    void writeFloat(float value) override;
    void writeDouble(double value) override;
    void writeLongDouble(double value) override;

    void readBool(bool* value) override;
    void readChar(char* value) override;
    void readSignedChar(signed char* value) override;
    void readUnsignedChar(unsigned char* value) override;
    void readShort(int16_t* value) override;
    void readUnsignedShort(uint16_t* value) override;
    void readInt(int32_t* value) override;
    void readUnsignedInt(uint32_t* value) override;
    void readInt64(int64_t* value) override;
    void readUInt64(uint64_t* value) override;
    void readLong(int32_t* value) override;
    void readUnsignedLong(uint32_t* value) override;
    void readFloat(float* value) override;
    void readDouble(double* value) override;
    void readLongDouble(double* value) override;

    bool isStructured() const override { return true; }
    bool openChild(const wchar_t* name) override;
    void closeChild() override;
    bool hasChild(const wchar_t* name) override;
    bool beginCData() override;
    void endCData() override;
    bool openAttribute(const wchar_t* name) override;
    bool inAttribute() const override { return m_openAttribute != 0; }
    void closeAttribute() override { m_openAttribute = 0; }
    bool hasAttribute(const wchar_t* name) override;
    RCPtr<ArchiveMemento> createMemento() override;
    bool enterFirstChild() override;
    bool enterNextChild() override;
    String currentElementName() const override;
    void setEncodeWhitespace(bool on) override;

    // ---- ArchiveMemento ----
    void replayInto(Archive& target) override;
    RCPtr<ArchiveMemento> clone() const override;
    String toString() const override;

private:
    ArchiveXmlDoc(std::shared_ptr<XmlDoc> document, const String& name, uint32_t flags);

    void throwIfFailed(const XmlDocResult& result) const;
    // The text at the current place; false (value untouched) inside an
    // absent element.
    bool readCurrent(std::string& out);
    void writeText(const std::string& utf8);
    // An integer of T's range; text that is no number leaves the value, a
    // number T cannot hold throws ArchiveException.
    template <class T>
    void readInteger(T* value);
    template <class T>
    void readFloating(T* value);
    void replayContent(uint32_t node, Archive& target);
    void replayNode(uint32_t node, Archive& target);

    std::shared_ptr<XmlDoc> m_document;
    XmlDocCursor m_navigator;
    std::string m_name;
    std::string m_value;
    uint32_t m_openAttribute = 0;
    uint32_t m_openCData = 0;
    int32_t m_skipDepth = 0;
    bool m_prettyPrint = true;
    char m_indentChar = '\t';
    int32_t m_indentCount = 0;
};

}  // namespace vorn
