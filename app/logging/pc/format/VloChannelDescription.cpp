/*
 * Describes a logged source channel and the outputs decoded from it, and carries that description
 * to and from XML. A description is either built from an ECU definition by fromEcuObject or read
 * by fromXml; toXml writes it. The serialize methods run in both directions, so saving and loading
 * share the element names and their order. rawToReal later decodes a raw value from the output's
 * own fields alone, without the definition. It reads adjustedScaling, not scaling, so whoever
 * fills an output by hand must set both.
 */
#include "app/logging/pc/format/VloChannelDescription.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <cstdlib>
#include <string>

namespace vorn {

namespace {

using vorncom::Var;

// An element that is not found leaves the value untouched, so on loading the caller's earlier
// value acts as the default.
template <class T>
void element(Archive& archive, const wchar_t* name, T& value) {
    ArchiveElement e(archive, name);
    if (e) Archive::transferValue(archive, value);
}

// Same rule for a Var, which writes and reads its own content.
void varElement(Archive& archive, const wchar_t* name, Var& value) {
    ArchiveElement e(archive, name);
    if (e) value.serializeXml(archive);
}

// The four coefficients A, B, C, D under the names m, c, rm, rc plus suffix.
void scalingElements(Archive& archive, vorncom::RationalFunction& f, const wchar_t* suffix) {
    // The locals start from the current coefficients, so a coefficient missing from the text keeps
    // the value it had before loading.
    Var a = f.A(), b = f.B(), c = f.C(), d = f.D();
    const String s(suffix);
    varElement(archive, (String(L"m") + s).wc_str(), a);
    varElement(archive, (String(L"c") + s).wc_str(), b);
    varElement(archive, (String(L"rm") + s).wc_str(), c);
    varElement(archive, (String(L"rc") + s).wc_str(), d);
    if (archive.isLoading()) f = vorncom::RationalFunction(a, b, c, d);
}

// Text keeps all 64 bits of the mask; the longest result, "0x" with sixteen digits and the
// terminator, takes 19 of the 24 characters.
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
    // Trailing characters reject the whole text: "0x1F" gives 31, "0x1Fz" gives 0, which rawToReal
    // takes as no mask. A number too large for 64 bits comes back from strtoull as all ones.
    return (end && *end == '\0') ? static_cast<uint64_t>(v) : 0;
}

}  // namespace

// Saves or loads one output. The optional parts are written only when present, and their presence
// in the text is what sets them again on loading.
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
        // Seeded with the current mask, so a missing element parses back to the same number.
        String mask = hexMask(bitmask);
        element(archive, L"bitmask", mask);
        if (loading) bitmask = parseMask(mask);
    }
    // Clears what an earlier load may have left. This has to follow the reading of scaling,
    // because adjustedScaling falls back to it when the text has no "scalar" element.
    if (loading) {
        hasScalar = false;
        scalarScaling = vorncom::RationalFunction();
        adjustedScaling = scaling;
        functionTable = nullptr;
        functionString = nullptr;
    }
    // While loading, the element must be looked for although hasScalar was just cleared; finding
    // it sets the flag. adjustedScaling is stored only here, under names ending in "_adjusted".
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

// Masks, sign-extends and scales, in that order. A mask of 0 means no mask, and masked bits stay
// where they are: 0xABCD under 0x0F00 gives 0x0B00.
double VloOutputChannel::rawToReal(const Var& raw) const {
    Var v = raw;
    if (bitmask != 0) v = Var::fromPayload(v.type(), v.payload() & bitmask);
    if (isSigned && !v.isFloating()) {
        // The element size counts if it is 1 to 7 bytes, else the raw value's own size if that is,
        // else 8, where there is nothing to extend.
        const int bytes = size > 0 && size < 8 ? size : (v.size() > 0 && v.size() < 8 ? v.size() : 8);
        uint64_t p = v.payload();
        if (bytes < 8) {
            // The sign is the top bit of the element, not of the mask. One byte 0x80: sign is
            // 0x80, the bits above 0xFF are set, and the value becomes -128.
            const uint64_t sign = uint64_t(1) << (8 * bytes - 1);
            p &= (sign << 1) - 1;
            if (p & sign) p |= ~((sign << 1) - 1);
        }
        v = Var::fromPayload(vorncom::signedTypeOf(bytes), p);
    }
    const Var r = adjustedScaling.evaluate(v);
    // The result is read according to its type, since the payload of a floating value is its bit
    // pattern and not its number.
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
        // Loading replaces the outputs and keeps their order in the text; the plain fields above
        // keep their old values where elements are missing.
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

// Builds one output for each channel of the definition that starts at the object's address, in
// definition order. An object without a definition gets its own fields and no outputs.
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
        // A swap is needed when the channel's order differs from the definition's mode: 1 against
        // 2 or 2 against 1. Another order at this address throws, and no description is returned.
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
            // The shift is folded into mask and scaling, so decoding needs no shift field. Mask
            // 0xF0 with shift 4 becomes 0x0F and a factor of 16: raw 0x03 gives 48, which is 0x30.
            o.bitmask >>= shift;
            o.scaling = o.scaling.compose(vorncom::RationalFunction(Var(double(uint64_t(1) << shift)), Var(0.0)));
        } else if (shift < 0) {
            // The opposite case: mask 0x3 with shift -2 becomes 0xC and the value is divided by 4,
            // so raw 0x4 gives 1.
            o.bitmask <<= -shift;
            o.scaling = o.scaling.compose(
                vorncom::RationalFunction(Var(1.0), Var(0.0), Var(0.0), Var(double(uint64_t(1) << -shift))));
        }
        o.hasScalar = c->activeUserScalar(nullptr) != nullptr;
        o.scalarScaling = o.hasScalar ? c->userScaling(nullptr) : vorncom::RationalFunction();
        // Composed after the shift has changed scaling, so that the shift's factor is included.
        // Without a user scalar the identity is composed and the result equals scaling.
        o.adjustedScaling = o.scalarScaling.compose(o.scaling);
        if (const vorncom::FunctionTable* table = c->functionTable(nullptr))
            o.functionTable = RCPtr<vorncom::FunctionTable>(new vorncom::FunctionTable(*table));
        out.outputs.push_back(o);
    }
    return out;
}

// Works on a copy because serialize also loads and so cannot be const. The inner scope closes the
// "channel" element before the text is taken.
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

// Resets out first, so nothing of its old content survives. Blank text and a document without a
// "channel" element count as success with an empty channel; only an exception gives false.
bool VloSourceChannel::fromXml(const String& xml, VloSourceChannel& out) {
    out = VloSourceChannel();
    // Blank as trimming would find it (white space, and NULs at the end),
    // without copying the text: a wide log parses tens of thousands.
    bool blank = true;
    // Runs from the end, so an ordinary document is settled at its closing bracket after one step.
    for (std::size_t i = xml.length(); blank && i > 0; --i) {
        const wchar_t c = xml[i - 1];
        blank = c == 0 || Char(c).isSpace();
    }
    if (blank) return true;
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
