// Writes the local help folder the program opens (help/index.html and its
// topic pages):
//   help_pages <written pages folder> <help-default.xml> <output folder>
//              [<help-commands.txt> [<help-menu-entries.txt>]]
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

// Copies the converted bytes into a string of its own. The pages declare UTF-8 in their head, so
// text from a vorn::String must pass through here before it is joined to them.
std::string utf8(const vorn::String& text) { return std::string(text.ToUTF8()); }

// Makes text fit for HTML content and for attributes in double quotes; a single quote passes
// unchanged, so attributes must not be written with those. It works in one pass and does not look
// again at what it adds: "a<b & c" becomes "a&lt;b &amp; c". Text must go through it exactly once,
// as a second pass would turn "&lt;" into "&amp;lt;" and show the entity itself.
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
    // One "../" per folder leads back to the help folder: with depth 1 the style sheet is
    // "../help.css", with depth 0 it is "help.css". A page moved to another depth needs its number
    // changed here or its style and start link break.
    std::string up;
    for (int i = 0; i < depth; ++i) up += "../";
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
           " - Calvix Help</title>\n<link rel=\"stylesheet\" href=\"" + up + "help.css\">\n</head>\n<body>\n"
           "<p class=\"nav\"><a href=\"" + up + "index.html\">Calvix Help</a></p>\n<h1>" + escaped(title) + "</h1>\n";
}

// Closes the body and html elements that head() opens, so a page is always head(), its content and
// then this.
const char* const kFoot = "</body>\n</html>\n";

// Makes the page's folder when needed and replaces an older file of that name. Returns false, with
// a message on stderr, when the file could not be written.
bool write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so a full disk may show only now. The stream is
    // therefore tested after the close and not after the output.
    out.close();
    if (!out) std::fprintf(stderr, "help_pages: cannot write %s\n", path.string().c_str());
    return bool(out);
}

// ---- help ids ----

// A menu title as it reads: "E&xit" as "Exit", "&&" as "&".
std::string withoutMnemonics(const std::string& title) {
    std::string out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // A pair gives one "&" and the second is stepped over, so that it is not taken for a
        // mnemonic mark. In "&&&Run" the first two give "&", the third is dropped, and the result
        // is "&Run". A single "&" at the end is dropped as well.
        if (title[i] == '&' && i + 1 < title.size() && title[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (title[i] != '&') {
            out += title[i];
        }
    }
    return out;
}

// Declared ahead because knownText() uses it, while its table stands with the script types below.
std::string globalFunctionAbout(const std::string& name);

// What the program's own tables say of an item that has no recorded text:
// a script type's items its description, its base and its members (on the
// script reference), a global function what it does.
std::string knownText(const std::string& id) {
    // Called by entryOf() only for an item with no recorded text. The result is finished HTML,
    // which the caller adds without escaping, and it is empty when nothing is known. The links
    // begin with "../" because they are read from a page in the ids folder, beside the reference
    // folder.
    const std::string typePrefix = "scripting/type/", globalPrefix = "scripting/global/";
    if (id == "App")
        return "<p>The program itself: its main window with the menus, the tool bar and the work pages. <a "
               "href=\"../index.html\">The help's start page</a></p>\n";
    if (id == "ComApplication")
        return "<p>The program as other programs drive it: the automation server's application object. <a "
               "href=\"../reference/automation.html#ICalvixApplication\">Its members in the automation "
               "reference</a></p>\n";
    // compare() against the length of the prefix tests whether the id starts with it; an id
    // shorter than the prefix simply does not match.
    if (id.compare(0, globalPrefix.size(), globalPrefix) == 0) {
        const std::string about = globalFunctionAbout(id.substr(globalPrefix.size()));
        return about.empty() ? std::string()
                             : "<p>" + escaped(about) +
                                   " <a href=\"../reference/scripting.html#globals\">Script reference</a></p>\n";
    }
    if (id.compare(0, typePrefix.size(), typePrefix) != 0) return std::string();
    // Splits what follows the prefix at its first slash: "scripting/type/AppView/parent" gives the
    // type "AppView" and the item "parent". Without a slash the whole rest is the type and the
    // item is empty.
    const std::string rest = id.substr(typePrefix.size());
    const std::size_t slash = rest.find('/');
    const std::string type = rest.substr(0, slash), item = slash == std::string::npos ? "" : rest.substr(slash + 1);
    const std::string link = "<a href=\"../reference/scripting.html#" + escaped(type) + "\"><code>" + escaped(type) +
                             "</code> in the script reference</a>";
    // An empty base means that the type is built on no other, and the text then says so instead of
    // making a link to nothing.
    const std::string base = jscript::scriptClassBase(type);
    if (item == "parent" || item == "extends")
        return base.empty() ? "<p>" + escaped(type) + " extends no other script type. " + link + "</p>\n"
                            : "<p>" + escaped(type) + " extends <a href=\"../reference/scripting.html#" + escaped(base) +
                                  "\"><code>" + escaped(base) + "</code></a>: it has its members too. " + link + "</p>\n";
    // For other items than "parent" and "extends" the text is the type's description and its
    // members. Either part may be missing, and with neither the result is empty, which makes
    // entryOf() say that no text is recorded.
    std::string html;
    const std::string about = jscript::scriptClassAbout(type);
    if (!about.empty()) html += "<p>" + escaped(about) + "</p>\n";
    const std::vector<jscript::ScriptMemberInfo> members = jscript::scriptClassMembers(type);
    if (!members.empty()) {
        html += "<p>Members:";
        for (std::size_t i = 0; i < members.size(); ++i)
            html += std::string(i == 0 ? " " : ", ") + "<code>" + escaped(jscript::memberSignature(members[i])) + "</code>";
        html += ". " + link + "</p>\n";
    }
    return html;
}

// What the command table says of a command (app/core/resources/
// help-commands.txt, kept equal to the table by a test): one line a
// command, its id, label, menu path, shortcut, tip and status text
// separated by tabs.
struct CommandFacts {
    // Plain text from the file; it is escaped only when entryOf() writes it out.
    std::string label, menu, shortcut, tip, status;
};

// One map shared by the reader and the page writers, made at the first call. It stays empty when
// the file was not given, and entryOf() relies on this to tell "no table" from "a command missing
// from the table".
std::map<std::string, CommandFacts>& commandFacts() {
    static std::map<std::string, CommandFacts> facts;
    return facts;
}

// The tab-separated fields of a line, count of them (missing ones empty).
std::vector<std::string> tabFields(const std::string& line, std::size_t count) {
    std::vector<std::string> fields;
    // The text after the last tab is taken as a field too, then the list is brought to the wanted
    // length: "a\tb" with count 4 gives "a", "b" and two empty fields, and fields beyond the count
    // are cut off. Callers can thus index up to count - 1 without a check.
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    fields.resize(count);
    return fields;
}

// Must run before writeIdPages(), which looks the commands up by id. When an id comes twice, the
// later line replaces the earlier one.
void readCommandFacts(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = tabFields(line, 6);
        commandFacts()[fields[0]] = CommandFacts{fields[1], fields[2], fields[3], fields[4], fields[5]};
    }
}

// The entries of context menus that do a command's work under a label or
// with a shortcut of their own (app/core/resources/help-menu-entries.txt):
// one line an entry, the command's id, the menu ("the work page's context
// menu"), the entry's path in it as shown and the shortcut it shows, by tabs.
struct MenuEntry {
    std::string menu, path, shortcut;
};

// Keeps a list per command id, because one command may stand in several context menus.
std::map<std::string, std::vector<MenuEntry>>& menuEntries() {
    static std::map<std::string, std::vector<MenuEntry>> entries;
    return entries;
}

void readMenuEntries(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // An empty line would otherwise add an entry under the empty id.
        if (line.empty()) continue;
        const std::vector<std::string> f = tabFields(line, 4);
        // Entries are appended, so a command's lines appear on its page in the order of the file.
        menuEntries()[f[0]].push_back(MenuEntry{f[1], f[2], f[3]});
    }
}

// How the menu shows the entry, beside the command's own title: its path,
// and its shortcut or that it shows none although the command has one.
std::string menuEntryLine(const MenuEntry& entry, const std::string& commandShortcut) {
    // Three cases: an entry with a shortcut shows it, as in "Edit > Copy (Ctrl+C)"; an entry
    // without one whose command has Ctrl+C says that none is shown there but Ctrl+C works; when
    // neither has one, the path stands alone. The text is put together first and escaped once at
    // the end.
    std::string text = entry.path;
    if (!entry.shortcut.empty())
        text += " (" + entry.shortcut + ")";
    else if (!commandShortcut.empty())
        text += " (no shortcut shown there; " + commandShortcut + " works)";
    return "<p><b>In " + escaped(entry.menu) + ":</b> " + escaped(text) + "</p>\n";
}

// Builds the part of one item on its group's page. The heading's id is the full help id, which is
// the anchor the script reference links to, so changing it breaks those links. Text comes from the
// help record and the command table first, then from the context menus; knownText() is asked only
// when all of these give nothing.
std::string entryOf(const vorn::HelpIdData& record) {
    std::string html = "<h2 id=\"" + escaped(record.id) + "\"><code>" + escaped(record.id) + "</code></h2>\n";
    const auto command = commandFacts().find(record.id);
    // An id that is no command gets empty facts, so the code below needs no second case.
    const CommandFacts facts = command == commandFacts().end() ? CommandFacts{} : command->second;
    // A command's title is its label as the menus show it.
    std::string title = facts.label.empty() ? withoutMnemonics(utf8(record.title)) : facts.label;
    if (!title.empty()) html += "<p class=\"title\">" + escaped(title) + "</p>\n";
    // The order here is the order on the page. A recorded tip or status text goes before the one
    // of the command table, which only fills the gap; for the title above it is the other way
    // round, and the table's label wins.
    const struct {
        const char* label;
        std::string text;
    } fields[] = {{"Menu", facts.menu},
                  {"Shortcut", facts.shortcut},
                  {"Tip", record.tip.empty() ? facts.tip : utf8(record.tip)},
                  {"Status bar", record.status.empty() ? facts.status : utf8(record.status)},
                  {"Help", utf8(record.help)}};
    // Says whether some text beyond the title was written. The title does not count, so an item
    // with only a title still gets what knownText() has to say.
    bool any = false;
    for (const auto& field : fields) {
        if (field.text.empty()) continue;
        html += "<p><b>" + std::string(field.label) + ":</b> " + escaped(field.text) + "</p>\n";
        any = true;
    }
    if (const auto entries = menuEntries().find(record.id); entries != menuEntries().end()) {
        for (const MenuEntry& entry : entries->second) html += menuEntryLine(entry, facts.shortcut);
        any = any || !entries->second.empty();
    }
    if (!any) {
        const std::string known = knownText(record.id);
        html += known;
        // 8 is the length of "actions/".
        const bool command = record.id.compare(0, 8, "actions/") == 0;
        // Only a loaded command table can show that a command is not offered. Without the file
        // this text is left out and the item falls through to the plain note that no text is
        // recorded. An item that has a title gets neither note.
        if (known.empty() && title.empty() && command && !commandFacts().empty())
            html += "<p>This program does not offer this command: no menu, tool bar or context menu holds "
                    "it.</p>\n";
        else if (known.empty() && title.empty())
            html += "<p class=\"none\">No text is recorded for this item yet.</p>\n";
    }
    return html;
}

// Sorts the records into groups, writes one page per group, and writes the index last, when the
// names and counts of the groups have been gathered. Returns false if one of the pages failed.
bool writeIdPages(const fs::path& out) {
    std::map<std::string, std::vector<const vorn::HelpIdData*>> byGroup;
    // The lists hold pointers to the records and not copies, so the records must stay as they are
    // until the pages are written. The map also puts the groups in the order of their names.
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
        // write() stands before "&& ok" so that it still runs after an earlier failure: one bad
        // page does not keep the rest from being written, yet the result stays false. The other
        // way round, the first failure would skip all later pages.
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
    // The walk goes from the class up through its bases and stops at the first one that registers
    // the name, so a member that a class registers again counts as its own. If Dial were built on
    // AppView and only AppView registered "on", the origin would be AppView.
    std::set<std::string> visited;
    // insert() gives false for a class seen before, which ends the walk if the bases ever form a
    // ring. An empty base ends it at the top of the chain.
    for (std::string at = className; !at.empty() && visited.insert(at).second; at = jscript::scriptClassBase(at))
        for (const jscript::ScriptMemberInfo& own : jscript::ownScriptClassMembers(at))
            if (own.name == member) return at;
    // Not found in the chain: the member counts as the class's own, so memberTable() shows no
    // origin for it.
    return className;
}

// One line of what each global function does.
std::string globalFunctionAbout(const std::string& name) {
    // Used both on the help item pages and in the script reference, so the two say the same. The
    // texts are plain and are escaped by the callers.
    static const std::map<std::string, std::string> lines = {
        {"IncludeWizardScript", "IncludeWizardScript(wizardId): runs the script of that user wizard in this script, "
                                "once, so that its functions can be called."},
        {"InvokeAction", "InvokeAction(id, [options]): runs the program's command of that id (\"actions/open\"), "
                         "after the script's current call unless options say {deferred: false}; {toggle: true} sets "
                         "a checkable command's check."},
        {"RunWizard", "RunWizard(wizardId): starts that user wizard, after the script's current call."},
        {"print", "print(message): shows the text in the script output window."},
        {"sleep", "sleep(ms): waits that many milliseconds inside an asynchronous script."},
        {"trace", "trace(message, [showPanel]): writes the text to the program's trace."},
        {"traceDetail", "traceDetail(message, [showPanel]): writes it to the trace as detail."},
        {"traceError", "traceError(message, [showPanel]): writes it to the trace as an error."},
    };
    const auto found = lines.find(name);
    // An unknown name gives an empty string, which the callers take as a sign to use another text
    // or none.
    return found == lines.end() ? std::string() : found->second;
}

// The link has no page in front of its "#", so it works only on the script reference, where each
// type's heading carries the bare type name as its id.
std::string typeLink(const std::string& type) {
    return "<a href=\"#" + escaped(type) + "\"><code>" + escaped(type) + "</code></a>";
}

// The registered members of the class, its bases' included: how a call
// writes each one, what it gives, where it comes from and what it does.
std::string memberTable(const std::string& className) {
    // The list holds inherited members too. An empty one gives a note in place of a table without
    // rows.
    const std::vector<jscript::ScriptMemberInfo> members = jscript::scriptClassMembers(className);
    if (members.empty()) return "<p class=\"none\">No member table is registered for this type yet.</p>\n";
    std::string html;
    const std::string base = jscript::scriptClassBase(className);
    if (!base.empty()) html += "<p>Has the members of " + typeLink(base) + " as well as its own.</p>\n";
    html += "<table>\n<tr><th>Member</th><th>Kind</th><th>Gives</th><th>From</th><th>What it does</th></tr>\n";
    for (const jscript::ScriptMemberInfo& member : members) {
        // The origin serves twice: the From column stays empty when it is the class itself, and
        // the description is looked up under it, so an inherited member shows the text recorded
        // for its base.
        const std::string origin = memberOrigin(className, member.name);
        // The class name is part of the row's id, because an inherited member appears in the table
        // of more than one type and an id may stand only once on a page.
        html += "<tr id=\"" + escaped(className + "." + member.name) + "\"><td><code>" +
                escaped(jscript::memberSignature(member)) + "</code></td><td>" + (member.method ? "method" : "property") +
                "</td><td>" + (member.resultClass.empty() ? std::string() : typeLink(member.resultClass)) + "</td><td>" +
                (origin == className ? std::string() : typeLink(origin)) + "</td><td>" +
                escaped(jscript::scriptMemberAbout(origin, member.name)) + "</td></tr>\n";
    }
    html += "</table>\n";
    return html;
}

// What a script writer needs before the tables: the two ways to an ECU
// item, the site of a value, and the value scripts of the control views.
std::string scriptingBasics() {
    // The raw string goes into the page without escaping, so a "<" or "&" meant as text must be
    // written as an entity by hand. The heading ids are the targets of the link line that
    // writeScriptReference() puts at the top and must match it. The Fuel example follows from
    // counting at 0: index 3 on RPM is 500 + 3 * 500 = 2000, index 2 on Load is 10 + 2 * 10 = 30.
    return R"(<h2 id="reaching">Reaching the ECU's items</h2>
<p>Two globals lead to the same items of the open calibration. <code>ecu</code> is the ECU: <code>ecu.map("Fuel")</code>,
<code>ecu.option("Test")</code> and <code>ecu.channel("RPM")</code> find an item by its name. <code>vyn</code> (also
<code>def</code>, and <code>ecu.def</code>) is the ECU's definition: its lists, such as <code>vyn.maps</code> and
<code>vyn.options</code>, find the same items with <code>find(name)</code> or <code>at(index)</code>. So
<code>vyn.options.find("Test")</code>, as the script box's own example writes it, and <code>ecu.option("Test")</code>
are one object; use whichever reads better. A name that matches no item gives <code>null</code>.</p>
<h2 id="site">Sites: which value of a table or map</h2>
<p>A table or map holds one value at each site. A site is written as an array with one index per axis, each counted
from 0: <code>[i]</code> for a table, <code>[i, j]</code> for a map, where the first index runs along the item's first
axis and the second along its second. A map's grid shows its first axis down the side, one row for each of its values,
and its second axis across the top, one column for each: <code>[i, j]</code> is the value in row i, column j of the
grid, counted from 0 at its top left corner. The site is the last, optional argument of the value methods. In the
example definition the Fuel map's first axis is RPM (500 to 8000 in steps of 500, down the side) and its second Load
(10 to 120 in steps of 10, across the top), so <code>ecu.map("Fuel").getReal([3, 2])</code> reads the value at RPM
2000, Load 30: the grid's row 2000, column 30. <code>ecu.map("Fuel").setReal(12.5, [3, 2])</code> writes it. A table's
index runs along its one axis. A single value (an option, a channel) takes no site. <code>siteCount</code> says how
many values an item holds and <code>axisCount</code> how many axes it has.</p>
<h2 id="value-scripts">Value scripts of the control views</h2>
<p>Each control view has a script of its own (right-click the view, <b>Edit Script...</b>). Its top level runs once when
the view is placed on a page; then the view calls the functions it defines, by these names:</p>
<table>
<tr><th>Function</th><th>Called</th><th>Views</th></tr>
<tr><td><code>onGetValue()</code></td><td>after the script has run, and again whenever an ECU value that it read changes;
what it returns is what the view shows</td><td>Dial, Number Edit, Label</td></tr>
<tr><td><code>onGetValue(checked)</code></td><td>the same, given the state the view holds; the truth of what it returns
becomes the check</td><td>Check Box, Radio Button, Toggle Button</td></tr>
<tr><td><code>onSetValue(value)</code></td><td>when the user sets the view (turns the dial, confirms a number, clicks a
check box), with the new value</td><td>Dial, Number Edit, Check Box, Radio Button, Toggle Button</td></tr>
<tr><td><code>onGetMin()</code>, <code>onGetMax()</code></td><td>for the range the dial turns through</td><td>Dial</td></tr>
<tr><td><code>onProgramButton()</code></td><td>when the dial's program button is pressed; defining it shows the
button</td><td>Dial</td></tr>
<tr><td><code>onClick(checked)</code></td><td>after each click of the user, with the state</td><td>Check Box, Radio
Button, Toggle Button</td></tr>
<tr><td><code>onClick()</code></td><td>when the button is pressed</td><td>Button</td></tr>
<tr><td><code>onFrequencyChanged()</code></td><td>when the generator's frequency changes</td><td>Signal Generator</td></tr>
</table>
<p>A dial or number edit that shows and sets one value of a map:</p>
<pre>function onGetValue() { return ecu.map("Fuel").getReal([3, 2]); }
function onSetValue(v) { ecu.map("Fuel").setReal(v, [3, 2]); }</pre>
<p>A check box that follows an option and writes it back (it need not use the state it is given):</p>
<pre>var opt = vyn.options.find("Test");
function onGetValue(checked) { return opt.getReal() != 0; }
function onSetValue(checked) { opt.setReal(checked ? 1 : 0); }</pre>
<p>A label that shows a live channel:</p>
<pre>function onGetValue() { return ecu.channel("RPM").value; }</pre>
<p>An error in one of these functions is shown in the script error window, and that function is not called again
until the script is edited.</p>
<p>Views, the ECU and wizards also fire events: <code>on(eventName, callback)</code> calls the function each time
the event comes. The events each type fires are named in its <code>on</code> row below.</p>
<h2 id="type-items">The help items of a script type</h2>
<p>Each type below lists three help items before its members: <code>definition</code> is the type's own help page,
what the type is and its members; <code>extends</code> and <code>parent</code> both lead to the type it is built on,
whose members it has too (a type built on none says so).</p>
)";
}

// What a type's help items without a tip of their own lead to.
std::string typeItemAbout(const std::string& type, const std::string& item) {
    // The result is HTML with its own markup and must not be escaped again, unlike a recorded tip.
    // "extends" and "parent" give the same text, and other items give none.
    if (item == "definition") return " - what <code>" + escaped(type) + "</code> is, and its members";
    if (item != "extends" && item != "parent") return std::string();
    const std::string base = jscript::scriptClassBase(type);
    return base.empty() ? " - the type it is built on: none" : " - the type it is built on: " + typeLink(base);
}

bool writeScriptReference(const fs::path& out) {
    const std::string typePrefix = "scripting/type/";
    // The page is built as one string in the order of the link line: basics, global functions,
    // global objects, types. Depth 1 is right because it is written to the reference folder.
    std::string page = head("Script reference", 1);
    page += "<p>Scripts of work pages, wizards, the sequencer and the control views run JavaScript. These are the "
            "global functions and objects and the script types the program registers: each type's help items and "
            "its members, as a call writes them, with the script type a member gives where it gives an object. "
            "An argument in brackets may be left out; one ending in <code>...</code> takes any number more. A "
            "view's script object has the members of <code>AppView</code> first, then those of its own type.</p>\n";
    page += "<p><a href=\"#reaching\">Reaching the ECU's items</a> - <a href=\"#site\">Sites</a> - <a "
            "href=\"#value-scripts\">Value scripts</a> - <a href=\"#type-items\">Help items of a type</a> - <a href=\"#globals\">Global functions</a> - <a "
            "href=\"#objects\">Global objects</a> - <a href=\"#types\">Script types</a></p>\n";
    page += scriptingBasics();
    // A null pointer means there is no such group, and the section is then left out whole, heading
    // included.
    if (const vorn::HelpKeyGroup* globals = vorn::helpKeyGroup("scripting/global")) {
        page += "<h2 id=\"globals\">Global functions</h2>\n<ul>\n";
        for (const vorn::HelpIdData* entry : globals->entries()) {
            // The 1 skips the slash after the prefix: "scripting/global/print" with a prefix of 16
            // characters is cut at 17 and leaves "print".
            const std::string name = entry->id.substr(globals->prefix().size() + 1);
            page += "<li id=\"" + escaped(entry->id) + "\"><code>" + escaped(name) + "</code>";
            const std::string about = globalFunctionAbout(name);
            // The built-in line goes before the recorded tip, and a function with neither shows
            // only its name.
            if (!about.empty()) page += " - " + escaped(about);
            else if (!entry->tip.empty()) page += " - " + escaped(utf8(entry->tip));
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
        // An id that ends at the type has no item to list, so it adds nothing here.
        if (slash == std::string::npos) continue;
        types[rest.substr(0, slash)].push_back(&record);
    }
    // Looking a name up with [] makes an empty list when there is none and leaves a filled one
    // alone. A class without help items thus still gets its heading and member table.
    for (const std::string& name : jscript::scriptClassNames()) types[name];
    for (const auto& [type, entries] : types) {
        page += "<h3 id=\"" + escaped(type) + "\"><code>" + escaped(type) + "</code></h3>\n";
        const std::string about = jscript::scriptClassAbout(type);
        if (!about.empty()) page += "<p>" + escaped(about) + "</p>\n";
        if (!entries.empty()) {
            page += "<ul>\n";
            for (const vorn::HelpIdData* entry : entries) {
                // Cuts off the prefix, the type and the slash after it: for
                // "scripting/type/AppView/definition" that is 15 + 7 + 1 = 23 characters, and
                // "definition" is left.
                const std::string item = entry->id.substr(typePrefix.size() + type.size() + 1);
                // The path goes up one folder first, because this page lies in reference. The part
                // after "#" is the full id, the same as the heading that entryOf() writes.
                page += "<li><a href=\"../" + escaped(vorn::help_pages::pageOfId(entry->id)) + "#" +
                        escaped(entry->id) + "\"><code>" + escaped(item) + "</code></a>";
                // A tip is plain text and is escaped, while typeItemAbout() returns finished HTML
                // and is added as it is.
                if (!entry->tip.empty()) page += " - " + escaped(utf8(entry->tip));
                else page += typeItemAbout(type, item);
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
    // Reached only for a value that is none of the kinds above, so the cell is never empty.
    return "member";
}

// Returns two table cells, arguments and result, so it fits only between the Id and About columns
// of writeAutomationReference(). For a long named "index" and a "long* ok" marked as the return
// value, the first cell shows "long index" and the second "long*".
std::string signatureOf(const vorn::com::MemberInfo& member) {
    std::string arguments;
    std::string result = "nothing";
    for (const vorn::com::ParamInfo& p : member.params) {
        // The return value is declared as a parameter but is nothing a caller passes, so it moves
        // to the result and is skipped as an argument. A member without one keeps "nothing".
        if (p.flags & vorn::com::kRetval) {
            result = "<code>" + escaped(p.declaration) + "</code>";
            continue;
        }
        if (!arguments.empty()) arguments += ", ";
        std::string text = "<code>" + escaped(p.declaration);
        // The name may be null or empty, and then only the declared type is shown.
        if (p.name && *p.name) text += " " + escaped(p.name);
        text += "</code>";
        // The flags are bits, so one argument can carry both marks.
        if ((p.flags & vorn::com::kOut) != 0) text += " (out)";
        if ((p.flags & vorn::com::kOptional) != 0) text += " (optional)";
        arguments += text;
    }
    return "<td>" + (arguments.empty() ? std::string("none") : arguments) + "</td><td>" + result + "</td>";
}

// How the type library's types are written in the JSON that automate
// takes and prints.
std::string automationTypes() {
    // Added to the page without escaping, so the "<=" of the script example is written as "&lt;="
    // to show properly. The answers given beside the examples belong to them and must change with
    // them: the loop adds 1 + 2 + 3 + 4, hence 10.
    return R"(<h2 id="json">The types as automate writes them</h2>
<p><code>automate call MEMBER [get|put|method] [JSON-ARGUMENTS]</code> takes the arguments as one JSON array and prints
the result as JSON. Each declared type is written so:</p>
<table>
<tr><th>Declared</th><th>In JSON</th></tr>
<tr><td><code>BSTR</code></td><td>a text: <code>"Fuel"</code></td></tr>
<tr><td><code>long</code>, <code>int</code>, <code>unsigned int</code>, <code>double</code>, an enumeration such as
<code>CalvixChannelRate</code></td><td>a number: <code>3</code>, <code>12.5</code>; a 64-bit value beyond 2^53 as
<code>{"$int64":"DIGITS"}</code></td></tr>
<tr><td><code>VARIANT_BOOL</code></td><td><code>true</code> or <code>false</code></td></tr>
<tr><td><code>VARIANT</code></td><td>any JSON value: a text, a number, <code>true</code>/<code>false</code>,
<code>null</code>, an array, or an object handle</td></tr>
<tr><td><code>SAFEARRAY(VARIANT)</code></td><td>an array of JSON values</td></tr>
<tr><td><code>IDispatch</code> and every <code>ICalvix...</code> interface</td><td>an object handle,
<code>{"$handle":N}</code>: a result names the object the program made; pass it back as an argument, or call its members
with <code>then</code></td></tr>
</table>
<h3 id="results">Results and optional arguments</h3>
<p>The member's result is the argument the Result column shows (marked <code>retval</code> in the type library, such as
<code>long* ok</code> or <code>VARIANT* value</code>): it is left out of the arguments and printed as the result. An
argument marked (optional) is one the caller gives or leaves out; it is no result, even when it is declared with a
<code>*</code>: <code>VARIANT* axes (optional)</code> of the ECU object's value members is the site.</p>
<h3 id="sites">Sites: the <code>axes</code> argument</h3>
<p><code>axes</code> names the cell of an object with axes, as a script's site does: one whole-number index per axis,
counted from 0, the first index along the object's first axis and the second along its second. For a map with the axes
RPM and Load, <code>[3, 2]</code> is the fourth RPM breakpoint and the third Load breakpoint; an object
<code>{"x":3,"y":2}</code> names the same cell, and a table takes one index, <code>[7]</code> or <code>7</code>. An
object without axes (an option, a channel) has one value: leave <code>axes</code> out. A site that is not one index
per axis, each within its axis (a site left out or empty on a map, <code>[1]</code> on a map, <code>[-1, 0]</code>,
<code>[2.5, 1]</code>), is refused with <code>E_INVALIDARG</code> and a reason that names the object and what its site
needs; nothing is read or written. In the JSON arguments the site is one argument, after the value for the setters:
<code>automate call GetObject method '["Map", "Fuel"]' then GetReal method '[[3, 2]]'</code> reads a cell. With the
example definition's simulated ECU connected (the README's "Try it"), this writes the cell RPM 2000, Load 30 of its
Fuel map and reads it back:</p>
<pre class="example-connected">automate call GetObject method '["Map", "Fuel"]' then SetReal method '[24.5, [3, 2]]' and GetReal method '[[3, 2]]'</pre>
<p>prints <code class="example-output">24.5</code>. A
value given as a text (<code>SetString</code>, or a number in quotes) must be a number all through:
<code>"12abc"</code> and <code>"1,5"</code> are refused, saying so.</p>
<h3 id="chains">Chains of calls</h3>
<p><code>then MEMBER</code> calls a member of the object the call before it returned; <code>and MEMBER</code> calls
another member of the object the call before it was made on. So <code>automate call Ecu get then IsConnected
get</code> gets the ECU object's handle, then reads its <code>IsConnected</code>:</p>
<pre class="example">automate call Ecu get then IsConnected get</pre>
<p>prints <code class="example-output">0</code> in a program started for automation, with no ECU connected.</p>
<p>A script is made by <code>CreateScript</code>, compiled by its <code>Compile</code> and run by its
<code>Execute</code>, which gives the value of the script's last statement:</p>
<pre class="example">automate call CreateScript then Compile method '["var total = 0; for (var i = 1; i &lt;= 4; i++) total += i; total"]' and Execute</pre>
<p>prints <code class="example-output">10</code>. A call that gives no object where the next
<code>then</code> needs one, or as the chain's last answer (<code>GetObject</code> of an object the definition does not
have), ends the run with status 1 and the member's reason, for example <code>GetObject: the loaded definition has no
Map named "Fuell".</code> A missing object that only an <code>and</code> follows is needed by no later call: its reason
is shown and the chain goes on.</p>
)";
}

// Goes through the interfaces twice, first for the list of links and then for the tables. Both use
// the interface's name as the anchor, which knownText() also uses to link to ICalvixApplication,
// so the names must stay the same in all three places.
bool writeAutomationReference(const fs::path& out) {
    std::string page = head("Automation reference", 1);
    page += "<p>Another program drives Calvix through its automation objects (<code>" +
            std::string(vorn::automation::kProgId) +
            "</code>; <code>tools/automate</code> calls them from the command line). Each object's members follow, "
            "with their arguments and results as the type library declares them.</p>\n" + automationTypes() + "<ul>\n";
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

// Runs first of the page steps, so that a page made from the tables replaces a written one with
// the same path. Returns false, with a message, when the copy fails.
bool copyWrittenPages(const fs::path& from, const fs::path& to) {
    // With an error code the file system calls report failure here and do not throw, so main() can
    // go on to the made pages.
    std::error_code error;
    fs::create_directories(to, error);
    // Takes subfolders along and overwrites, so the tool can run again on an output folder that is
    // already filled. Files there that no longer have a source are left in place.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) std::fprintf(stderr, "help_pages: cannot copy %s: %s\n", from.string().c_str(), error.message().c_str());
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    // The count includes the program's own name: three arguments are required and two more may
    // follow. Wrong use ends with 2, a failure while working with 1.
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: help_pages <written pages folder> <help-default.xml> <output folder> "
                             "[<help-commands.txt> [<help-menu-entries.txt>]]\n");
        return 2;
    }
    // The optional files are told apart by position alone, so the menu entries can be given only
    // together with the commands. Both are read before the pages are made, as entryOf() looks into
    // them.
    if (argc >= 5) readCommandFacts(argv[4]);
    if (argc == 6) readMenuEntries(argv[5]);
    const fs::path pages(argv[1]);
    const fs::path defaults(argv[2]);
    const fs::path out(argv[3]);
    // Ids and script classes must be registered before the pages are written, since the writers
    // only read the tables that are filled here. A class missing from these calls would have no
    // member table in the reference.
    vorn::registerHelpKeys();
    // The script classes the program's start-up registers, with their
    // members.
    jscript::registerAppScriptClass();
    jscript::registerEcuScriptClass();
    jscript::registerWindowScriptClass();
    std::ifstream in(defaults, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that does not open sets the fail bit without the end bit, so both conditions hold and
    // the run stops before any page is written.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "help_pages: cannot read %s\n", defaults.string().c_str());
        return 1;
    }
    try {
        // Takes the text as a start and an end pointer. A std::exception thrown while loading ends
        // the run with its message, before the output folder is touched.
        vorn::HelpIds::instance().load(xml.data(), xml.data() + xml.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "help_pages: %s: %s\n", defaults.string().c_str(), e.what());
        return 1;
    }
    bool ok = copyWrittenPages(pages, out);
    // As with the group pages, the call stands before "&& ok", so a failed step does not keep the
    // later ones from running, and a single failure still makes the status 1.
    ok = writeIdPages(out) && ok;
    ok = writeScriptReference(out) && ok;
    ok = writeAutomationReference(out) && ok;
    return ok ? 0 : 1;
}
