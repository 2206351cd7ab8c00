#include "app/base/workspace/ViewsExpandState.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Files.h"

#include <exception>

namespace vorn {

namespace {

String safeFilePart(const String& text) {
    String out = text;
    for (auto it = out.begin(); it != out.end(); ++it)
        if (*it == L'/' || *it == L'\\' || *it == L'\0') *it = L'_';
    return out;
}

void writeRows(Archive& archive, const ExpandStateRows& rows) {
    ArchiveElementIterator each(archive, String(L"item"));
    for (const ExpandStateRow& row : rows) {
        if (!each.next()) break;
        String name = row.name;
        archiveStringAttribute(archive, L"name", name);
        if (row.selected) {
            bool on = true;
            archiveBoolAttribute(archive, L"selected", on);
        }
        if (!row.expanded) {
            bool off = false;
            archiveBoolAttribute(archive, L"expanded", off);
            continue;
        }
        writeRows(archive, row.children);
    }
}

void readRows(Archive& archive, ExpandStateRows& rows) {
    ArchiveElementIterator each(archive, String(L"item"));
    while (each.next()) {
        ExpandStateRow row;
        archiveStringAttribute(archive, L"name", row.name);
        bool selected = false;
        row.selected = archiveBoolAttribute(archive, L"selected", selected) && selected;
        archiveBoolAttribute(archive, L"expanded", row.expanded);
        readRows(archive, row.children);
        rows.push_back(std::move(row));
    }
}

}  // namespace

String expandStateFileName(const String& definitionName, const String& version) {
    String name = safeFilePart(definitionName);
    if (!version.empty()) name += L"." + safeFilePart(version);
    return name + L".xml";
}

String expandStatePath(const String& definitionName, const String& version) {
    if (definitionName.empty()) return String();
    const String base = appFolder(1, true);
    if (base.empty()) return String();
    String folder = base;
    if (!folder.EndsWith(L"/")) folder += L"/";
    folder += L"views_state";
    createDirectories(folder);
    return folder + L"/" + expandStateFileName(definitionName, version);
}

bool writeExpandState(const String& path, const ExpandStateRows& rows) {
    if (path.empty()) return false;
    try {
        ArchiveXml archive(path, Archive::Save);
        {
            ArchiveElement views(archive, L"views");
            ArchiveElement state(archive, L"expand_state");
            writeRows(archive, rows);
        }
        archive.finish();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool readExpandState(const String& path, ExpandStateRows& rows) {
    rows.clear();
    if (path.empty() || !fileExists(path)) return false;
    try {
        ArchiveXml archive(path, Archive::Load);
        ArchiveElement views(archive, L"views");
        if (!views) return false;
        ArchiveElement state(archive, L"expand_state");
        if (!state) return false;
        readRows(archive, rows);
        return true;
    } catch (const std::exception&) {
        rows.clear();
        return false;
    }
}

}  // namespace vorn
