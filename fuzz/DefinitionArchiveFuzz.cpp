// Opens arbitrary bytes as a definition archive and reads every entry with
// no password and with one. Damaged input must end in the archive's own
// exceptions (or stream and xz errors), never in a crash, a hang or a huge
// allocation; whatever reads is packed again and must read back the same.

#include "ecu/definition/DefinitionArchive.h"
#include "framework/core/Exception.h"
#include "framework/core/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

std::string readEntry(vorncom::EcuDefArchiveReader& reader, std::size_t index, const std::string& password, bool& ok) {
    vorn::TStdStringStream out;
    ok = reader.readEntry(index, out, password);
    out.seek(0, 0);
    std::string text;
    out.readString(text, static_cast<uint32_t>(out.size()));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    vorn::TConstMemRefStream stream(data, static_cast<uint32_t>(size));
    try {
        vorncom::EcuDefArchiveReader reader(stream, true);
        for (std::size_t i = 0; i < reader.entries().size() && i < 8; ++i) {
            for (const char* password : {"", "pw"}) {
                try {
                    bool ok = false;
                    const std::string plain = readEntry(reader, i, password, ok);
                    if (!ok || plain.size() > (1u << 22)) continue;
                    // Pack what was read and read it back.
                    vorn::TStdStringStream archive, source;
                    if (!plain.empty()) source.write(plain.data(), static_cast<uint32_t>(plain.size()));
                    source.seek(0, 0);
                    vorncom::EcuDefArchiveWriter writer(archive, reader.metadata(), 3);
                    vorncom::EcuDefArchiveEntry entry;
                    entry.type = 2;
                    entry.encryption = 1;
                    entry.passwordHash = 2;
                    entry.authentication = 1;
                    writer.addEntry(entry, source, "key");
                    vorncom::EcuDefArchiveReader again(archive, true);
                    bool back = false;
                    if (readEntry(again, 0, "key", back) != plain || !back) __builtin_trap();
                } catch (const vorn::Exception&) {
                } catch (const vorn::String&) {
                } catch (const std::domain_error&) {
                } catch (const vorn::narrow_cast_error&) {
                }
            }
        }
    } catch (const vorn::Exception&) {
    } catch (const vorn::narrow_cast_error&) {
    }
    return 0;
}
