#pragma once
// The persistence interface. An object persists itself through one serialize
// routine used in both directions: the archive knows whether it loads or
// saves, and every transfer reads into or writes from the referenced variable.
// Values are grouped into named elements and attributes, which the XML
// archives map onto XML; the base class itself is a compact unnamed binary
// form over standard byte streams (clipboard payloads).

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class ArchiveMemento;
class TStream;

// The process-wide empty String that lookups return when they find nothing.
const String& sharedEmptyString();

class ArchiveException : public NonFatalException {
public:
    explicit ArchiveException(const String& message) : NonFatalException(message) {}
};

class ArchiveReadFailException : public ArchiveException {
public:
    ArchiveReadFailException();
};

class ArchiveWriteFailException : public ArchiveException {
public:
    ArchiveWriteFailException();
};

class ArchiveExceptionDuplicatePtr : public ArchiveException {
public:
    explicit ArchiveExceptionDuplicatePtr(uint32_t id);
};

class ArchivePointerNotFoundException : public ArchiveException {
public:
    explicit ArchivePointerNotFoundException(uint32_t id);
};

class ArchiveExceptionIncompatiblePtr : public ArchiveException {
public:
    explicit ArchiveExceptionIncompatiblePtr(uint32_t id);
};

// The archive's file could not be opened.
class ArchiveInvalidFileException : public ArchiveException {
public:
    explicit ArchiveInvalidFileException(const String& message) : ArchiveException(message) {}
};

// The archive's file does not parse.
class ArchiveCorruptedException : public ArchiveException {
public:
    explicit ArchiveCorruptedException(const String& message) : ArchiveException(message) {}
};

// The code page of a byte-order mark at the start of the stream, leaving the
// stream just behind it; 28591 (and the stream at 0) when there is none.
// Throws ArchiveException when the stream is not at its start.
int32_t readByteOrderMark(std::istream& in);
int32_t readByteOrderMark(TStream& in);
// The same for bytes held whole: length is the mark's (0 without one).
int32_t readByteOrderMark(const char* bytes, std::size_t size, std::size_t& length);

class Archive {
public:
    enum : uint32_t {
        Load = 0x01,
        Save = 0x02,
        Text = 0x04,
        NoByteOrderMark = 0x08,
        Typed = 0x10,
    };

    // Over a caller-owned stream that outlives the archive.
    Archive(std::istream* in, uint32_t flags);
    Archive(std::ostream* out, uint32_t flags);
    explicit Archive(uint32_t flags);
    Archive(const Archive& other);
    Archive& operator=(const Archive&) = delete;
    virtual ~Archive();

    // ---- virtual operations ----
    virtual void readBytes(void* buffer, int32_t length);
    virtual void writeBytes(const void* buffer, int32_t length);
    virtual void readString(String& value);
    virtual void writeString(const String& value);
    virtual void readWString(std::wstring& value);
    virtual void writeWString(const std::wstring& value);
    virtual void readUtf8(std::string& value);
    virtual void writeUtf8(const std::string& value);
    virtual void writeComment(const String& text);

    virtual void writeBool(bool value);
    virtual void writeChar(char value);
    virtual void writeSignedChar(signed char value);
    virtual void writeUnsignedChar(unsigned char value);
    virtual void writeShort(int16_t value);
    virtual void writeUnsignedShort(uint16_t value);
    virtual void writeInt(int32_t value);
    virtual void writeUnsignedInt(uint32_t value);
    virtual void writeInt64(int64_t value);
    virtual void writeUInt64(uint64_t value);
    virtual void writeLong(int32_t value);
    virtual void writeUnsignedLong(uint32_t value);
    virtual void writeFloat(float value);
    virtual void writeDouble(double value);
    virtual void writeLongDouble(double value);

    virtual void readBool(bool* value);
    virtual void readChar(char* value);
    virtual void readSignedChar(signed char* value);
    virtual void readUnsignedChar(unsigned char* value);
    virtual void readShort(int16_t* value);
    virtual void readUnsignedShort(uint16_t* value);
    virtual void readInt(int32_t* value);
    virtual void readUnsignedInt(uint32_t* value);
    virtual void readInt64(int64_t* value);
    virtual void readUInt64(uint64_t* value);
    virtual void readLong(int32_t* value);
    virtual void readUnsignedLong(uint32_t* value);
    virtual void readFloat(float* value);
    virtual void readDouble(double* value);
    virtual void readLongDouble(double* value);

    virtual bool isStructured() const { return false; }
    virtual bool openChild(const wchar_t* name) { return false; }
    virtual void closeChild() {}
    virtual bool hasChild(const wchar_t* name) { return true; }
    virtual bool beginCData() { return false; }
    virtual void endCData() {}
    virtual bool openAttribute(const wchar_t* name) { return false; }
    virtual bool inAttribute() const { return false; }
    virtual void closeAttribute() {}
    virtual bool hasAttribute(const wchar_t* name) { return true; }
    virtual void reportWarning(const String& text);
    virtual RCPtr<ArchiveMemento> createMemento();
    virtual bool enterFirstChild() { return false; }
    virtual bool enterNextChild() { return false; }
    virtual String currentElementName() const { return String(); }
    virtual void setEncodeWhitespace(bool on) { m_encodeWhitespace = on; }

    // ---- state ----
    uint32_t flags() const { return m_flags; }
    bool isLoading() const { return m_loading; }
    bool isBinary() const { return m_binary; }
    int32_t codePage() const { return m_codePage; }
    void setCodePage(int32_t codePage) { m_codePage = codePage; }
    const String& name() const { return m_name; }
    // Whether a number of the file whose text went on after it was noted.
    bool& numbersNoted() { return m_numbersNoted; }
    bool wideStrings() const { return m_wideStrings; }
    void setWideStrings(bool on) { m_wideStrings = on; }
    bool encodeWhitespace() const { return m_encodeWhitespace; }
    Signal<const String&>& warnings() { return m_warnings; }

    // The stream, or ArchiveException when there is none.
    std::istream& inputStream() const;
    std::ostream& outputStream() const;
    bool hasOutputStream() const { return m_out != nullptr; }
    bool hasInputStream() const { return m_in != nullptr; }

    // codePage from the byte-order mark of the input stream.
    void detectEncoding();
    // Writes the mark of codePage at the start of the output stream; nothing
    // with NoByteOrderMark.
    void writeByteOrderMark();

    // ---- value transfer ----
    template <class T>
    void readValue(T& value);
    template <class T>
    void writeValue(const T& value);

    // Reads into value when loading, else writes it.
    template <class T>
    static void transferValue(Archive& archive, T& value) {
        if (archive.isLoading())
            archive.readValue(value);
        else
            archive.writeValue(value);
    }

    // Calls object.serialize(archive) inside the element name; returns whether
    // the element was entered.
    template <class T>
    static bool serializeChildObject(Archive& archive, const wchar_t* name, T& object);
    // The text as the CDATA content of the element name.
    static bool serializeNamed(Archive& archive, const wchar_t* name, String& text);
    template <class T>
    static void serializeList(Archive& archive, std::vector<T>& items);

protected:
    // File archives hand over the streams they open.
    void setOwnedInputStream(std::unique_ptr<std::istream> stream);
    void setOwnedOutputStream(std::unique_ptr<std::ostream> stream);
    // Hands an owned output stream back, leaving the archive without one.
    std::unique_ptr<std::ostream> releaseOutputStream();
    void setName(const String& name) { m_name = name; }
    // Name, form, code page, wide-string flag and warnings of another archive.
    void adoptSettings(const Archive& source);

    String m_scratch;
    std::string m_scratchNarrow;

private:
    template <class T>
    void transferElement(T& item);

    uint32_t m_flags;
    bool m_loading;
    bool m_binary;
    int32_t m_codePage = 28591;
    std::ostream* m_out = nullptr;
    std::istream* m_in = nullptr;
    Signal<const String&> m_warnings;
    String m_name;
    std::unique_ptr<std::istream> m_ownedIn;
    std::unique_ptr<std::ostream> m_ownedOut;
    bool m_wideStrings = true;
    bool m_encodeWhitespace = true;
    // Whether a number of this archive whose text went on after it was noted.
    bool m_numbersNoted = false;
};

// An archive that can be kept by reference count, so that a reading position
// inside a document can be replayed later.
class ArchiveMemento : public Archive, public RCObject {
public:
    explicit ArchiveMemento(uint32_t flags) : Archive(flags) {}
    ArchiveMemento(const ArchiveMemento& other) : Archive(other), RCObject() {}
    // Starts from the source's flags, name, form, code page and warnings.
    explicit ArchiveMemento(const Archive& source);

    // Passes the content below the memento's position into target.
    virtual void replayInto(Archive& target) = 0;
    virtual RCPtr<ArchiveMemento> clone() const = 0;
    virtual String toString() const;
};

// Enters an element for its lifetime; an absent element is closed at once.
class ArchiveElement {
public:
    ArchiveElement(Archive& archive, const wchar_t* name);
    ArchiveElement(Archive& archive, const String& name);
    ArchiveElement(const ArchiveElement&) = delete;
    ArchiveElement& operator=(const ArchiveElement&) = delete;
    ~ArchiveElement();

    bool entered() const { return m_entered; }
    explicit operator bool() const { return m_entered; }

private:
    Archive& m_archive;
    bool m_entered;
};

// Opens an attribute for its lifetime; always closes it.
class ArchiveAttribute {
public:
    ArchiveAttribute(Archive& archive, const String& name);
    ArchiveAttribute(const ArchiveAttribute&) = delete;
    ArchiveAttribute& operator=(const ArchiveAttribute&) = delete;
    ~ArchiveAttribute();

    bool exists() const { return m_exists; }
    explicit operator bool() const { return m_exists; }

private:
    Archive& m_archive;
    bool m_exists;
};

// Walks (or writes) the elements of one name in order.
class ArchiveElementIterator {
public:
    ArchiveElementIterator(Archive& archive, const String& name) : m_name(name), m_archive(archive) {}
    ArchiveElementIterator(const ArchiveElementIterator&) = delete;
    ArchiveElementIterator& operator=(const ArchiveElementIterator&) = delete;
    ~ArchiveElementIterator();

    bool next();
    int32_t count() const { return m_counter; }
    bool entered() const { return m_entered; }

private:
    String m_name;
    Archive& m_archive;
    bool m_entered = false;
    int32_t m_counter = 0;
};

// Transfer a value in the named attribute; the result says whether the
// attribute was present (saving: accepted). Absent attributes leave the value.
bool archiveStringAttribute(Archive& archive, const wchar_t* name, String& value);
bool archiveStringAttribute(Archive& archive, const String& name, String& value);
bool archiveBoolAttribute(Archive& archive, const wchar_t* name, bool& value);
bool archiveIntAttribute(Archive& archive, const wchar_t* name, int& value);
bool archiveUnsignedAttribute(Archive& archive, const wchar_t* name, unsigned int& value);
bool archiveDoubleAttribute(Archive& archive, const wchar_t* name, double& value);

inline void archiveInt(Archive& archive, int& value) {
    Archive::transferValue(archive, value);
}

extern template void Archive::readValue<bool>(bool&);
extern template void Archive::readValue<unsigned char>(unsigned char&);
extern template void Archive::readValue<short>(short&);
extern template void Archive::readValue<unsigned short>(unsigned short&);
extern template void Archive::readValue<int>(int&);
extern template void Archive::readValue<unsigned int>(unsigned int&);
extern template void Archive::readValue<int64_t>(int64_t&);
extern template void Archive::readValue<uint64_t>(uint64_t&);
extern template void Archive::readValue<float>(float&);
extern template void Archive::readValue<double>(double&);
extern template void Archive::readValue<String>(String&);
extern template void Archive::writeValue<bool>(const bool&);
extern template void Archive::writeValue<unsigned char>(const unsigned char&);
extern template void Archive::writeValue<short>(const short&);
extern template void Archive::writeValue<unsigned short>(const unsigned short&);
extern template void Archive::writeValue<int>(const int&);
extern template void Archive::writeValue<unsigned int>(const unsigned int&);
extern template void Archive::writeValue<int64_t>(const int64_t&);
extern template void Archive::writeValue<uint64_t>(const uint64_t&);
extern template void Archive::writeValue<float>(const float&);
extern template void Archive::writeValue<double>(const double&);
extern template void Archive::writeValue<String>(const String&);

template <class T>
bool Archive::serializeChildObject(Archive& archive, const wchar_t* name, T& object) {
    ArchiveElement element(archive, name);
    if (element.entered()) object.serialize(archive);
    return element.entered();
}

namespace detail {
template <class T>
concept ArchiveSerializable = requires(T& t, Archive& a) { t.serialize(a); };
}

template <class T>
void Archive::transferElement(T& item) {
    if constexpr (detail::ArchiveSerializable<T>)
        item.serialize(*this);
    else
        transferValue(*this, item);
}

template <class T>
void Archive::serializeList(Archive& archive, std::vector<T>& items) {
    if (archive.isStructured()) {
        if (!archive.isLoading()) {
            if (!items.empty()) {
                unsigned int length = static_cast<unsigned int>(items.size());
                archiveUnsignedAttribute(archive, L"length", length);
            }
            for (T& item : items) {
                ArchiveElement element(archive, L"item");
                archive.transferElement(item);
            }
            return;
        }
        unsigned int length = 0;
        archiveUnsignedAttribute(archive, L"length", length);
        items.clear();
        // The count only reserves, and only within reason: the elements
        // present decide the size.
        items.reserve(std::min<unsigned int>(length, 4096));
        ArchiveElementIterator it(archive, String(L"item"));
        while (it.next()) {
            items.emplace_back();
            try {
                archive.transferElement(items.back());
            } catch (...) {  // rethrown without the half-read item
                items.pop_back();
                throw;
            }
        }
        return;
    }
    if (!archive.isLoading()) {
        unsigned int count = static_cast<unsigned int>(items.size());
        archive.writeValue(count);
        for (T& item : items) archive.transferElement(item);
        return;
    }
    unsigned int count = 0;
    archive.readValue(count);
    items.clear();
    // A count read from the stream is not trusted with one allocation: the
    // vector grows as elements actually arrive.
    for (unsigned int i = 0; i < count; ++i) {
        items.emplace_back();
        archive.transferElement(items.back());
    }
}

}  // namespace vorn
