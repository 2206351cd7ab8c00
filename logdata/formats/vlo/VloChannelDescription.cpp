#include "logdata/formats/vlo/VloChannelDescription.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"

#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

namespace {

using vorncom::Var;

template <class T>
void element(Archive& archive, const wchar_t* name, T& value) {
    ArchiveElement e(archive, name);
    if (e) Archive::transferValue(archive, value);
}

void varElement(Archive& archive, const wchar_t* name, Var& value) {
    ArchiveElement e(archive, name);
    if (e) value.serializeXml(archive);
}

// The four coefficients A, B, C, D under the names m, c, rm, rc plus suffix.
void scalingElements(Archive& archive, vorncom::RationalFunction& f, const wchar_t* suffix) {
    Var a = f.A(), b = f.B(), c = f.C(), d = f.D();
    const String s(suffix);
    varElement(archive, (String(L"m") + s).wc_str(), a);
    varElement(archive, (String(L"c") + s).wc_str(), b);
    varElement(archive, (String(L"rm") + s).wc_str(), c);
    varElement(archive, (String(L"rc") + s).wc_str(), d);
    if (archive.isLoading()) f = vorncom::RationalFunction(a, b, c, d);
}

String hexMask(uint64_t mask) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(mask));
    return String(text);
}

// An integer text whose base comes from its prefix ("0x" hexadecimal, a
// leading 0 octal, else decimal); 0 when it does not parse.
uint64_t parseMask(const String& text) {
    const std::string narrow = text.trimmed().ToStdString();
    if (narrow.empty()) return 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(narrow.c_str(), &end, 0);
    return (end && *end == '\0') ? static_cast<uint64_t>(v) : 0;
}

// ---- the writer's own form, read without the archive ----
//
// Each field is read from its element's text by the same conversion the
// archive's reading applies, and an element asked for by name is its first
// of that name among its parent's children, as there. Anything else goes
// to the archive.

constexpr std::wstring_view kWriterDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

class WriterForm {
public:
    explicit WriterForm(const String& xml) : m_p(xml.wc_str()), m_end(m_p + xml.length()) {}

    bool atEnd() const { return m_p == m_end; }
    bool atEndTag() const { return m_end - m_p >= 2 && m_p[0] == L'<' && m_p[1] == L'/'; }

    bool skip(std::wstring_view text) {
        if (std::size_t(m_end - m_p) < text.size() || std::wmemcmp(m_p, text.data(), text.size()) != 0) return false;
        m_p += text.size();
        return true;
    }

    // "<name>", the name of lower-case letters, digits and underscores.
    bool startTag(std::wstring_view& name) {
        if (m_p == m_end || *m_p != L'<') return false;
        const wchar_t* from = m_p + 1;
        const wchar_t* at = from;
        while (at != m_end && ((*at >= L'a' && *at <= L'z') || *at == L'_' || (at != from && *at >= L'0' && *at <= L'9')))
            ++at;
        if (at == from || at == m_end || *at != L'>') return false;
        name = std::wstring_view(from, std::size_t(at - from));
        m_p = at + 1;
        return true;
    }

    bool endTag(std::wstring_view name) { return skip(L"</") && skip(name) && skip(L">"); }

    // A leaf's text up to its end tag: characters the document keeps as
    // they are (none below a space, no '&', no "]]>", no surrogate or
    // non-character), with no space at either end or beside another (the
    // document's reading makes each run of white space one space).
    bool leafText(std::wstring_view& text) {
        const wchar_t* from = m_p;
        for (; m_p != m_end && *m_p != L'<'; ++m_p) {
            const wchar_t c = *m_p;
            if (c < 0x20 || c == L'&' || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF ||
                static_cast<uint32_t>(c) > 0x10FFFF)
                return false;
            if (c == L' ' && m_p != from && m_p[-1] == L' ') return false;
            if (c == L'>' && m_p - from >= 2 && m_p[-1] == L']' && m_p[-2] == L']') return false;
        }
        text = std::wstring_view(from, std::size_t(m_p - from));
        return text.empty() || (text.front() != L' ' && text.back() != L' ');
    }

    // The leaves of an element up to its end tag, each known name's first
    // text into its place in found; false at a nested element or anything
    // outside the form.
    template <std::size_t N>
    bool leaves(std::wstring_view parent, const std::wstring_view (&names)[N],
                std::optional<std::wstring_view> (&found)[N], std::vector<VloOutputChannel>* outputs);

private:
    const wchar_t* m_p;
    const wchar_t* m_end;
};

bool readWriterOutput(WriterForm& form, VloOutputChannel& o);

template <std::size_t N>
bool WriterForm::leaves(std::wstring_view parent, const std::wstring_view (&names)[N],
                        std::optional<std::wstring_view> (&found)[N], std::vector<VloOutputChannel>* outputs) {
    for (;;) {
        if (atEndTag()) return endTag(parent);
        std::wstring_view name, text;
        if (!startTag(name)) return false;
        if (outputs && name == L"output") {
            if (!readWriterOutput(*this, outputs->emplace_back())) return false;
            continue;
        }
        if (!leafText(text) || !endTag(name)) return false;
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) {
                if (!found[i]) found[i] = text;
                break;
            }
    }
}

String textOf(std::wstring_view text) { return String(text.data(), text.size()); }

int intOf(std::wstring_view text) { return fromString<int>(textOf(text), nullptr, -1); }
unsigned int unsignedOf(std::wstring_view text) { return fromString<unsigned int>(textOf(text), nullptr, -1); }

// The typed pair's reading: the type element's code, else the legacy double.
void typedPairOf(const std::optional<std::wstring_view>& type, const std::optional<std::wstring_view>& value,
                 Var& out) {
    if (type) {
        const vorncom::DataType code = intOf(*type);
        if (value) out = Var::fromXmlText(textOf(*value), code);
    } else if (value) {
        Var v = Var::fromXmlText(textOf(*value));
        v.convertTo(vorncom::kTypeDouble);
        out = v;
    }
}

bool readWriterOutput(WriterForm& form, VloOutputChannel& o) {
    enum { Name, Size, RawType, MinType, Min, MaxType, Max, Signed, M, C, RM, RC, Units, EndianSwap, Bitmask,
           Scalar, FunctionTable, FunctionString, Count };
    static constexpr std::wstring_view names[Count] = {
        L"name", L"size",  L"raw_type", L"min_t", L"min",         L"max_t",    L"max",
        L"signed", L"m",   L"c",        L"rm",    L"rc",          L"units",    L"endian_swap",
        L"bitmask", L"scalar", L"function_table", L"function_string"};
    std::optional<std::wstring_view> found[Count];
    if (!form.leaves(L"output", names, found, nullptr)) return false;
    // These hold elements of their own, which the archive reads.
    if (found[Scalar] || found[FunctionTable] || found[FunctionString]) return false;
    if (found[Name]) o.name = textOf(*found[Name]);
    if (found[Size]) o.size = intOf(*found[Size]);
    if (found[RawType]) o.rawType = unsignedOf(*found[RawType]);
    typedPairOf(found[MinType], found[Min], o.min);
    typedPairOf(found[MaxType], found[Max], o.max);
    if (found[Signed]) o.isSigned = toBool(textOf(*found[Signed]));
    Var coefficients[4] = {o.scaling.A(), o.scaling.B(), o.scaling.C(), o.scaling.D()};
    for (int k = 0; k < 4; ++k)
        if (found[M + k]) coefficients[k] = Var::fromXmlText(textOf(*found[M + k]));
    o.scaling = vorncom::RationalFunction(coefficients[0], coefficients[1], coefficients[2], coefficients[3]);
    if (found[Units]) o.units = textOf(*found[Units]);
    if (found[EndianSwap]) o.endianSwap = toBool(textOf(*found[EndianSwap]));
    // An empty element keeps the text written for no mask.
    o.bitmask = parseMask(found[Bitmask] && !found[Bitmask]->empty() ? textOf(*found[Bitmask]) : hexMask(0));
    o.hasScalar = false;
    o.scalarScaling = vorncom::RationalFunction();
    o.adjustedScaling = o.scaling;
    o.functionTable = nullptr;
    o.functionString = nullptr;
    return true;
}

}  // namespace

void VloOutputChannel::serialize(Archive& archive) {
    const bool loading = archive.isLoading();
    element(archive, L"name", name);
    element(archive, L"size", size);
    element(archive, L"raw_type", rawType);
    Var::serializeTypedPair(archive, L"min", min, vorncom::kTypeDouble);
    Var::serializeTypedPair(archive, L"max", max, vorncom::kTypeDouble);
    element(archive, L"signed", isSigned);
    scalingElements(archive, scaling, L"");
    element(archive, L"units", units);
    element(archive, L"endian_swap", endianSwap);
    {
        String mask = hexMask(bitmask);
        element(archive, L"bitmask", mask);
        if (loading) bitmask = parseMask(mask);
    }
    if (loading) {
        hasScalar = false;
        scalarScaling = vorncom::RationalFunction();
        adjustedScaling = scaling;
        functionTable = nullptr;
        functionString = nullptr;
    }
    if (hasScalar || loading) {
        ArchiveElement e(archive, L"scalar");
        if (e) {
            if (loading) hasScalar = true;
            scalingElements(archive, scalarScaling, L"");
            scalingElements(archive, adjustedScaling, L"_adjusted");
        }
    }
    if (functionTable || loading) {
        ArchiveElement e(archive, L"function_table");
        if (e) {
            if (loading) functionTable = RCPtr<vorncom::FunctionTable>(new vorncom::FunctionTable());
            functionTable->serializeXml(archive);
        }
    }
    if (functionString || loading) {
        ArchiveElement e(archive, L"function_string");
        if (e) {
            if (loading) functionString = RCPtr<vorncom::FunctionString>(new vorncom::FunctionString());
            functionString->serialize(archive);
        }
    }
}

double VloOutputChannel::rawToReal(const Var& raw) const {
    Var v = raw;
    if (bitmask != 0) v = Var::fromPayload(v.type(), v.payload() & bitmask);
    if (isSigned && !v.isFloating()) {
        const int bytes = size > 0 && size < 8 ? size : (v.size() > 0 && v.size() < 8 ? v.size() : 8);
        uint64_t p = v.payload();
        if (bytes < 8) {
            const uint64_t sign = uint64_t(1) << (8 * bytes - 1);
            p &= (sign << 1) - 1;
            if (p & sign) p |= ~((sign << 1) - 1);
        }
        v = Var::fromPayload(vorncom::signedTypeOf(bytes), p);
    }
    const Var r = adjustedScaling.evaluate(v);
    if (r.type() == vorncom::kTypeDouble) return r.doubleValue();
    if (r.type() == vorncom::kTypeFloat) return static_cast<double>(r.floatValue());
    if (r.type() & vorncom::kTypeSignedBit) return static_cast<double>(r.signedPayload());
    return static_cast<double>(r.payload());
}

void VloSourceChannel::serialize(Archive& archive) {
    element(archive, L"src_name", srcName);
    element(archive, L"address", address);
    element(archive, L"size", size);
    element(archive, L"comcode", comcode);
    element(archive, L"comcode32", comcode32);
    element(archive, L"signed", isSigned);
    if (archive.isLoading()) {
        outputs.clear();
        ArchiveElementIterator it(archive, String(L"output"));
        while (it.next()) {
            outputs.emplace_back();
            outputs.back().serialize(archive);
        }
    } else {
        ArchiveElementIterator it(archive, String(L"output"));
        for (VloOutputChannel& output : outputs) {
            if (!it.next()) break;
            output.serialize(archive);
        }
    }
}

VloSourceChannel VloSourceChannel::fromEcuObject(const vorncom::EcuObject& object) {
    VloSourceChannel out;
    const vorncom::EcuDataRef ref = object.baseDataRef();
    out.srcName = object.name();
    out.address = ref.address;
    out.size = static_cast<int32_t>(ref.size);
    out.isSigned = object.isSigned();
    const vorncom::EcuComCode code = vorncom::EcuComCode::fromDataRef(vorncom::EcuDataRef{ref.address, ref.size, 0});
    out.comcode = code.toCc16();
    out.comcode32 = code.toCc32();
    const vorncom::Vyn* vyn = object.vyn();
    if (!vyn) return out;
    for (int i = 0; i < vyn->channels().count(); ++i) {
        const vorncom::Parameter* c = vyn->channel(i);
        if (!c || c->baseDataRef().address != ref.address) continue;
        VloOutputChannel o;
        o.name = c->name();
        o.size = c->elementSize();
        o.rawType = static_cast<uint32_t>(c->dataType());
        o.bitmask = c->mask();
        o.isSigned = c->isSigned();
        o.scaling = c->scaling();
        o.units = c->nativeUnit().toString();
        c->limits(&o.min, &o.max, nullptr);
        // The order in force: the channel's own, else its region's, else the definition's.
        const int order = c->effectiveByteOrder();
        if (order == 1)
            o.endianSwap = vyn->endianMode() == 2;
        else if (order == 2)
            o.endianSwap = vyn->endianMode() == 1;
        else {
            String text = tr("%0 Endian mode not supported");
            text.Replace("%0", o.name);
            throw Exception(text);
        }
        const int shift = c->bitShift();
        if (shift >= 64 || shift <= -64) {
            // Nothing of the element is left at such a shift: the mask stays as it is.
        } else if (shift > 0) {
            o.bitmask >>= shift;
            o.scaling = o.scaling.compose(vorncom::RationalFunction(Var(double(uint64_t(1) << shift)), Var(0.0)));
        } else if (shift < 0) {
            o.bitmask <<= -shift;
            o.scaling = o.scaling.compose(
                vorncom::RationalFunction(Var(1.0), Var(0.0), Var(0.0), Var(double(uint64_t(1) << -shift))));
        }
        o.hasScalar = c->activeUserScalar(nullptr) != nullptr;
        o.scalarScaling = o.hasScalar ? c->userScaling(nullptr) : vorncom::RationalFunction();
        o.adjustedScaling = o.scalarScaling.compose(o.scaling);
        if (const vorncom::FunctionTable* table = c->functionTable(nullptr))
            o.functionTable = RCPtr<vorncom::FunctionTable>(new vorncom::FunctionTable(*table));
        out.outputs.push_back(o);
    }
    return out;
}

bool VloSourceChannel::fromWriterXml(const String& xml, VloSourceChannel& out) try {
    out = VloSourceChannel();
    WriterForm form(xml);
    form.skip(kWriterDeclaration);
    std::wstring_view root;
    if (!form.startTag(root) || root != L"channel") return false;
    enum { SrcName, Address, Size, Comcode, Comcode32, Signed, Count };
    static constexpr std::wstring_view names[Count] = {L"src_name",  L"address",   L"size",
                                                       L"comcode",   L"comcode32", L"signed"};
    std::optional<std::wstring_view> found[Count];
    if (!form.leaves(L"channel", names, found, &out.outputs) || !form.atEnd()) return false;
    if (found[SrcName]) out.srcName = textOf(*found[SrcName]);
    if (found[Address]) out.address = unsignedOf(*found[Address]);
    if (found[Size]) out.size = intOf(*found[Size]);
    if (found[Comcode]) {
        // A code the 16-bit field cannot hold is refused, as the archive refuses it.
        const unsigned int code = unsignedOf(*found[Comcode]);
        if (code > 0xFFFFu) return false;
        out.comcode = static_cast<uint16_t>(code);
    }
    if (found[Comcode32]) out.comcode32 = unsignedOf(*found[Comcode32]);
    if (found[Signed]) out.isSigned = toBool(textOf(*found[Signed]));
    return true;
} catch (const std::exception&) {
    return false;  // a value that does not convert: the archive's reading says what it gives
}

String VloSourceChannel::toXml() const {
    ArchiveXml archive(Archive::Save);
    VloSourceChannel copy = *this;
    {
        ArchiveElement e(archive, L"channel");
        if (e) copy.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

bool VloSourceChannel::fromXml(const String& xml, VloSourceChannel& out) {
    out = VloSourceChannel();
    // Blank as trimming would find it (white space, and NULs at the end),
    // without copying the text: a wide log parses tens of thousands.
    bool blank = true;
    for (std::size_t i = xml.length(); blank && i > 0; --i) {
        const wchar_t c = xml[i - 1];
        blank = c == 0 || Char(c).isSpace();
    }
    if (blank) return true;
    if (fromWriterXml(xml, out)) return true;
    return fromArchiveXml(xml, out);
}

bool VloSourceChannel::fromArchiveXml(const String& xml, VloSourceChannel& out) {
    out = VloSourceChannel();
    try {
        ArchiveXml archive(Archive::Load);
        archive.fromString(xml);
        ArchiveElement e(archive, L"channel");
        if (e) out.serialize(archive);
        return true;
    } catch (const std::exception&) {
        // A damaged description leaves the channel undescribed, not the log unreadable.
        out = VloSourceChannel();
        return false;
    }
}

}  // namespace vorn
