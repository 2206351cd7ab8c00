#include "framework/services/net/UpdateDescription.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"

namespace vorn {

namespace {

void readElementText(Archive& archive, const wchar_t* name, String& value) {
    ArchiveElement element(archive, name);
    if (element) archive.readString(value);
}

}  // namespace

void readUpdateDescription(const String& text, AppUpdateItem& item) {
    // The archive's own parse keeps a partial tree from broken text; a
    // description that is no XML (an error page) must fail instead.
    Dom document;
    const XmlParseResult parsed = XmlFormat().parse(document, text);
    if (!parsed.ok) throw DomXmlException(parsed);

    // A field the reply leaves out is empty, also in a record read before.
    item.name.clear();
    item.version.clear();
    item.installer.clear();
    item.sha256.clear();
    item.whats_new.clear();

    ArchiveXml archive(Archive::Load);
    archive.swapDocument(document);
    ArchiveElement root(archive, L"update");
    if (!root) return;
    readElementText(archive, L"name", item.name);
    readElementText(archive, L"version", item.version);
    readElementText(archive, L"installer", item.installer);
    readElementText(archive, L"sha256", item.sha256);
    Archive::serializeNamed(archive, L"whats_new", item.whats_new);
}

}  // namespace vorn
