// Writes the local help folder the program opens (help/index.html and its
// topic pages):
//   help_pages <written pages folder> <help-default.xml> <output folder>
// The written pages are copied as they are; beside them go the pages made
// from the program's own tables, so that they cannot drift from it: one page
// per group of help ids (every registered id and every id of the default
// help records, with their texts), the script types and globals with the
// members their bindings register (arguments and results as the script
// editor's call tips show them), and the automation objects' members with
// their arguments and results from the type library.

#include "app/base/core/HelpKeys.h"
#include "app/base/core/HelpPages.h"
#include "app/base/scripting/AppScriptClass.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/gui/automation/TypeLibrary.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "app/gui/scripting/WindowScriptClass.h"
#include "framework/core/String.h"
#include "framework/gui/shell/HelpIds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string utf8(const vorn::String& text) { return std::string(text.ToUTF8()); }

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The head and foot every made page shares; depth is how many folders the
// page lies below the help folder.
std::string head(const std::string& title, int depth) {
    std::string up;
    for (int i = 0; i < depth; ++i) up += "../";
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
           " - Calvix Help</title>\n<link rel=\"stylesheet\" href=\"" + up + "help.css\">\n</head>\n<body>\n"
           "<p class=\"nav\"><a href=\"" + up + "index.html\">Calvix Help</a></p>\n<h1>" + escaped(title) + "</h1>\n";
}

const char* const kFoot = "</body>\n</html>\n";

bool write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "help_pages: cannot write %s\n", path.string().c_str());
    return bool(out);
}

// ---- help ids ----

// A menu title as it reads: "E&xit" as "Exit", "&&" as "&".
std::string withoutMnemonics(const std::string& title) {
    std::string out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '&' && i + 1 < title.size() && title[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (title[i] != '&') {
            out += title[i];
        }
    }
    return out;
}

std::string entryOf(const vorn::HelpIdData& record) {
    std::string html = "<h2 id=\"" + escaped(record.id) + "\"><code>" + escaped(record.id) + "</code></h2>\n";
    const std::string title = withoutMnemonics(utf8(record.title));
    if (!title.empty()) html += "<p class=\"title\">" + escaped(title) + "</p>\n";
    const struct {
        const char* label;
        std::string text;
    } fields[] = {{"Tip", utf8(record.tip)}, {"Status bar", utf8(record.status)}, {"Help", utf8(record.help)}};
    bool any = false;
    for (const auto& field : fields) {
        if (field.text.empty()) continue;
        html += "<p><b>" + std::string(field.label) + ":</b> " + escaped(field.text) + "</p>\n";
        any = true;
    }
    if (!any && title.empty()) html += "<p class=\"none\">No text is recorded for this item yet.</p>\n";
    return html;
}

bool writeIdPages(const fs::path& out) {
    std::map<std::string, std::vector<const vorn::HelpIdData*>> byGroup;
    for (const auto& [id, record] : vorn::HelpIds::instance().records())
        byGroup[vorn::help_pages::groupOfId(id)].push_back(&record);
    bool ok = true;
    std::string index = head("Help items", 1);
    index += "<p>Every command, window control and script type of the program has a help item. They are grouped by "
             "the window, command family or script type they belong to.</p>\n<ul>\n";
    for (const auto& [group, records] : byGroup) {
        const std::string file = vorn::help_pages::fileNameOfGroup(group) + ".html";
        std::string page = head(group, 1);
        page += "<p>The help items of <code>" + escaped(group) + "</code>. <a href=\"index.html\">All groups</a></p>\n";
        for (const vorn::HelpIdData* record : records) page += entryOf(*record);
        page += kFoot;
        ok = write(out / "ids" / file, page) && ok;
        index += "<li><a href=\"" + escaped(file) + "\">" + escaped(group) + "</a> (" + std::to_string(records.size()) +
                 ")</li>\n";
    }
    index += "</ul>\n";
    index += kFoot;
    return write(out / "ids" / "index.html", index) && ok;
}

// ---- script types ----

// The class in the chain from className whose own registration holds the
// member: className itself, or the base it is inherited from.
std::string memberOrigin(const std::string& className, const std::string& member) {
    std::set<std::string> visited;
    for (std::string at = className; !at.empty() && visited.insert(at).second; at = jscript::scriptClassBase(at))
        for (const jscript::ScriptMemberInfo& own : jscript::ownScriptClassMembers(at))
            if (own.name == member) return at;
    return className;
}

std::string typeLink(const std::string& type) {
    return "<a href=\"#" + escaped(type) + "\"><code>" + escaped(type) + "</code></a>";
}

// The registered members of the class, its bases' included: how a call
// writes each one, what it gives and where it comes from.
std::string memberTable(const std::string& className) {
    const std::vector<jscript::ScriptMemberInfo> members = jscript::scriptClassMembers(className);
    if (members.empty()) return "<p class=\"none\">No member table is registered for this type yet.</p>\n";
    std::string html;
    const std::string base = jscript::scriptClassBase(className);
    if (!base.empty()) html += "<p>Has the members of " + typeLink(base) + " as well as its own.</p>\n";
    html += "<table>\n<tr><th>Member</th><th>Kind</th><th>Gives</th><th>From</th></tr>\n";
    for (const jscript::ScriptMemberInfo& member : members) {
        const std::string origin = memberOrigin(className, member.name);
        html += "<tr id=\"" + escaped(className + "." + member.name) + "\"><td><code>" +
                escaped(jscript::memberSignature(member)) + "</code></td><td>" + (member.method ? "method" : "property") +
                "</td><td>" + (member.resultClass.empty() ? std::string() : typeLink(member.resultClass)) + "</td><td>" +
                (origin == className ? std::string() : typeLink(origin)) + "</td></tr>\n";
    }
    html += "</table>\n";
    return html;
}

bool writeScriptReference(const fs::path& out) {
    const std::string typePrefix = "scripting/type/";
    std::string page = head("Script reference", 1);
    page += "<p>Scripts of work pages, wizards, the sequencer and the control views run JavaScript. These are the "
            "global functions and objects and the script types the program registers: each type's help items and "
            "its members, as a call writes them, with the script type a member gives where it gives an object. "
            "An argument in brackets may be left out; one ending in <code>...</code> takes any number more. A "
            "view's script object has the members of <code>AppView</code> first, then those of its own type.</p>\n";
    if (const vorn::HelpKeyGroup* globals = vorn::helpKeyGroup("scripting/global")) {
        page += "<h2 id=\"globals\">Global functions</h2>\n<ul>\n";
        for (const vorn::HelpIdData* entry : globals->entries()) {
            const std::string name = entry->id.substr(globals->prefix().size() + 1);
            page += "<li id=\"" + escaped(entry->id) + "\"><code>" + escaped(name) + "</code>";
            if (!entry->tip.empty()) page += " - " + escaped(utf8(entry->tip));
            page += "</li>\n";
        }
        page += "</ul>\n";
    }
    const std::vector<std::pair<std::string, std::string>> objects = jscript::globalScriptObjects();
    if (!objects.empty()) {
        page += "<h2 id=\"objects\">Global objects</h2>\n<table>\n<tr><th>Name</th><th>Type</th></tr>\n";
        for (const auto& [name, type] : objects)
            page += "<tr><td><code>" + escaped(name) + "</code></td><td>" + typeLink(type) + "</td></tr>\n";
        page += "</table>\n";
    }
    page += "<h2 id=\"types\">Script types</h2>\n";
    // Help items registered below a type: "<kind>/<name>", or a bare name;
    // the registered classes join the types the help names.
    std::map<std::string, std::vector<const vorn::HelpIdData*>> types;
    for (const auto& [id, record] : vorn::HelpIds::instance().records()) {
        if (id.compare(0, typePrefix.size(), typePrefix) != 0) continue;
        const std::string rest = id.substr(typePrefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) continue;
        types[rest.substr(0, slash)].push_back(&record);
    }
    for (const std::string& name : jscript::scriptClassNames()) types[name];
    for (const auto& [type, entries] : types) {
        page += "<h3 id=\"" + escaped(type) + "\"><code>" + escaped(type) + "</code></h3>\n";
        if (!entries.empty()) {
            page += "<ul>\n";
            for (const vorn::HelpIdData* entry : entries) {
                const std::string item = entry->id.substr(typePrefix.size() + type.size() + 1);
                page += "<li><a href=\"../" + escaped(vorn::help_pages::pageOfId(entry->id)) + "#" +
                        escaped(entry->id) + "\"><code>" + escaped(item) + "</code></a>";
                if (!entry->tip.empty()) page += " - " + escaped(utf8(entry->tip));
                page += "</li>\n";
            }
            page += "</ul>\n";
        }
        page += memberTable(type);
    }
    page += kFoot;
    return write(out / "reference" / "scripting.html", page);
}

// ---- automation ----

const char* kindText(vorn::com::DispatchKind kind) {
    switch (kind) {
    case vorn::com::DispatchKind::Method: return "method";
    case vorn::com::DispatchKind::PropertyGet: return "property (read)";
    case vorn::com::DispatchKind::PropertyPut: return "property (write)";
    }
    return "member";
}

std::string signatureOf(const vorn::com::MemberInfo& member) {
    std::string arguments;
    std::string result = "nothing";
    for (const vorn::com::ParamInfo& p : member.params) {
        if (p.flags & vorn::com::kRetval) {
            result = "<code>" + escaped(p.declaration) + "</code>";
            continue;
        }
        if (!arguments.empty()) arguments += ", ";
        std::string text = "<code>" + escaped(p.declaration);
        if (p.name && *p.name) text += " " + escaped(p.name);
        text += "</code>";
        if ((p.flags & vorn::com::kOut) != 0) text += " (out)";
        if ((p.flags & vorn::com::kOptional) != 0) text += " (optional)";
        arguments += text;
    }
    return "<td>" + (arguments.empty() ? std::string("none") : arguments) + "</td><td>" + result + "</td>";
}

bool writeAutomationReference(const fs::path& out) {
    std::string page = head("Automation reference", 1);
    page += "<p>Another program drives Calvix through its automation objects (<code>" +
            std::string(vorn::automation::kProgId) +
            "</code>; <code>tools/automate</code> calls them from the command line). Each object's members follow, "
            "with their arguments and results as the type library declares them.</p>\n<ul>\n";
    for (const vorn::com::TypeInfo& type : vorn::automation::typeLibraryInterfaces())
        page += "<li><a href=\"#" + escaped(type.name) + "\">" + escaped(type.name) + "</a></li>\n";
    page += "</ul>\n";
    for (const vorn::com::TypeInfo& type : vorn::automation::typeLibraryInterfaces()) {
        page += "<h2 id=\"" + escaped(type.name) + "\"><code>" + escaped(type.name) + "</code></h2>\n";
        page += "<table>\n<tr><th>Member</th><th>Kind</th><th>Id</th><th>Arguments</th><th>Result</th><th>About</th></tr>\n";
        for (const vorn::com::MemberInfo& member : type.members) {
            page += "<tr id=\"" + escaped(std::string(type.name) + "." + member.name) + "\"><td><code>" +
                    escaped(member.name) + "</code></td><td>" + kindText(member.kind) + "</td><td>" +
                    std::to_string(member.dispid) + "</td>" + signatureOf(member) + "<td>" +
                    escaped(member.help ? member.help : "") + "</td></tr>\n";
        }
        page += "</table>\n";
    }
    page += kFoot;
    return write(out / "reference" / "automation.html", page);
}

bool copyWrittenPages(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) std::fprintf(stderr, "help_pages: cannot copy %s: %s\n", from.string().c_str(), error.message().c_str());
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: help_pages <written pages folder> <help-default.xml> <output folder>\n");
        return 2;
    }
    const fs::path pages(argv[1]);
    const fs::path defaults(argv[2]);
    const fs::path out(argv[3]);
    vorn::registerHelpKeys();
    // The script classes the program's start-up registers, with their
    // members.
    jscript::registerAppScriptClass();
    jscript::registerEcuScriptClass();
    jscript::registerWindowScriptClass();
    std::ifstream in(defaults, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "help_pages: cannot read %s\n", defaults.string().c_str());
        return 1;
    }
    try {
        vorn::HelpIds::instance().load(xml.data(), xml.data() + xml.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "help_pages: %s: %s\n", defaults.string().c_str(), e.what());
        return 1;
    }
    bool ok = copyWrittenPages(pages, out);
    ok = writeIdPages(out) && ok;
    ok = writeScriptReference(out) && ok;
    ok = writeAutomationReference(out) && ok;
    return ok ? 0 : 1;
}
