/*
 * Fills the script engine's tables of classes: the base and members of a class, the class of a
 * global object, and the help sentences for both. registerScriptClassTables does this once, first
 * with registerTables for the member lists and then with three describe functions for the texts.
 * The two halves meet through class and member names given as plain strings, so a renamed member
 * has to be changed in both. The code makes no script object and runs no script; it states what
 * the bindings offer and has to be kept in step with them.
 */
#include "app/gui/scripting/ScriptClassTables.h"

#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ViewScriptClass.h"

#include <string>
#include <utility>
#include <vector>

namespace jscript {

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// The classes of the views, the sequencer and the user wizards, as their
// bindings make them: every view class has View's members (AppView) first.
void registerTables() {
    // The base given to the view classes below. Taking it from the constant, as describeViews does
    // for its text, keeps the base's name and its description from drifting apart.
    const std::string view = vorn::kGenericViewScriptClass;
    // The names the help gives the generic classes.
    registerScriptClassMembers("View", view, {});
    // A shared base for the two-state views: its three properties are listed once here and reach
    // the kinds in the next loop through their base name.
    registerScriptClassMembers("CheckableView", view,
                               {scriptProperty("text"), scriptProperty("checked"), scriptProperty("value")});
    // Each kind gets an empty member list of its own. ToggleButton, for example, has text, checked
    // and value from CheckableView, which in turn has the generic view's members, so a property
    // added to CheckableView shows up for all three kinds.
    for (const char* kind : {"CheckBox", "RadioButton", "ToggleButton"}) registerScriptClassMembers(kind, "CheckableView", {});
    registerScriptClassMembers("Button", view, {scriptProperty("text")});
    registerScriptClassMembers("Label", view, {scriptProperty("text")});
    registerScriptClassMembers("Notes", view, {scriptProperty("text")});
    // The helper chosen says how a script uses the member: scriptProperty for one that is read or
    // assigned (dial.value), scriptMethod for one that is called (dial.program()). A method given
    // no second argument takes no parameters.
    registerScriptClassMembers("Dial", view, {scriptProperty("value"), scriptMethod("program")});
    registerScriptClassMembers("NumberEdit", view, {scriptProperty("value")});
    registerScriptClassMembers("OptionEditor", view, {scriptProperty("value")});
    // The second argument of scriptProperty names the script class of the value, here EcuTable,
    // whose sentence describeEcu gives. The other properties in these tables hold no such class
    // and leave it out.
    registerScriptClassMembers("SignalGenerator", view,
                               {scriptProperty("frequency"), scriptProperty("isOutputEnabled"), scriptProperty("numCells"),
                                scriptProperty("waveform", "EcuTable")});
    registerScriptClassMembers("SensorCalibrationView", view, {scriptProperty("pullupResistance")});
    // The second argument of scriptMethod is the parameter list as the reader sees it: plain text
    // with commas between the names, not something the compiler can compare with the binding.
    registerScriptClassMembers("ComboBox", view,
                               {scriptProperty("index"), scriptProperty("items"), scriptMethod("getItem", "index")});
    registerScriptClassMembers("GridView", view,
                               {scriptProperty("data"), scriptProperty("columns"), scriptMethod("refresh")});
    // The unit is part of the parameter's name: timeUs is in microseconds, so putData(1, 2500,
    // 3.3) is a sample of channel 1 at 2.5 ms.
    registerScriptClassMembers("Scope", view, {scriptMethod("clear"), scriptMethod("putData", "channel, timeUs, value")});
    registerScriptClassMembers("UnitSelector", view, {scriptProperty("unit")});
    registerScriptClassMembers("UnitPreferenceView", view, {scriptProperty("unit"), scriptProperty("unitPreference")});
    registerScriptClassMembers("WizardListView", view, {scriptProperty("items"), scriptProperty("index")});
    // The sequencer's object carries View's members though it is no view.
    registerScriptClassMembers("Sequencer", view,
                               {scriptMethod("trace", "text"), scriptMethod("clearTrace"), scriptMethod("get", "name"),
                                scriptMethod("has", "name"), scriptMethod("set", "name, value"),
                                scriptMethod("unset", "name"), scriptMethod("gotoItem", "name")});
    // Unlike Sequencer, the step object names no base class, so View's members are not listed for
    // it. It has a trace method of its own that writes to the same trace as the sequencer's.
    registerScriptClassMembers("SequencerItem", std::string(),
                               {scriptMethod("getProperty", "id"), scriptMethod("setProperty", "id, value"),
                                scriptMethod("trace", "text")});
    // The base is Window, so a wizard's script also has the page members that describeApplication
    // explains, such as findViewByID. The class name is the one PageScript::scriptClassOf returns
    // for the Wizard kind; the two spellings belong together. Square brackets in a parameter list
    // mark an argument that may be left out: close() ends with OK, and setEnableBack() hands the
    // button back to the wizard's own rule.
    registerScriptClassMembers(
        "Wizard", "Window",
        {scriptMethod("close", "[exitCode]"), scriptMethod("getStep"), scriptMethod("gotoStep", "id"),
         scriptMethod("next"), scriptMethod("back"), scriptMethod("finish"), scriptMethod("cancel"),
         scriptMethod("vetoEvent", "[veto]"), scriptMethod("showHelpHtml", "html"), scriptMethod("showHelpURL", "url"),
         scriptMethod("setEnableBack", "[enable]"), scriptMethod("setEnableNext", "[enable]"),
         scriptMethod("setEnableFinish", "[enable]"), scriptMethod("setEnableCancel", "[enable]"),
         scriptMethod("setEnableHelp", "[enable]"), scriptMethod("setEnableCustomButton", "[enable]"),
         scriptMethod("on", "eventName, callback"), scriptMethod("removeListener", "eventName, callback"),
         scriptMethod("removeAllListeners", "[eventName]"), scriptProperty("isRunMode"), scriptProperty("isEditMode")});
    // The map, table and log-map views; the names are their binding's
    // (app/gui/tables/MultiSiteViewScript.cpp). Registered here with the
    // other views, so that every program with the script engine lists them,
    // linked statically or not.
    registerScriptClassMembers("MultiSiteView", view,
                               {scriptProperty("canShowCorrectionsDialog"), scriptMethod("showCorrectionsDialog"),
                                scriptMethod("resetLogMapCapture")});
    // The name the help gives the map and table views' class.
    registerScriptClassMembers("MetaModelView", "MultiSiteView", {});
    // The texts of this class stand next to its registration and not in describeViews. They are
    // tied to the members by the name strings alone, so a name has to be spelled exactly as in the
    // list above.
    describeScriptClass("MultiSiteView", "The map, table and log-map views.",
                        {{"canShowCorrectionsDialog", "Whether the view has a corrections dialog (a log map's view has)."},
                         {"showCorrectionsDialog", "Opens the log map's corrections dialog; true when it is shown."},
                         {"resetLogMapCapture", "Clears the log map's readings, so that capture starts afresh."}});
    // No member texts, as the class was registered with none of its own: its three members come
    // from MultiSiteView, and the sentence sends the reader there.
    describeScriptClass("MetaModelView", "The map and table views (see MultiSiteView).", {});
    // The objects a wizard's and a sequence step's scripts are given.
    registerGlobalScriptObject("wizard", "Wizard");
    // Ties the global's name in a script to a class name, so that what follows "sequencer." can be
    // looked up in the Sequencer class registered above. The class name has to match that
    // registration letter for letter.
    registerGlobalScriptObject("sequencer", "Sequencer");
    // The global is called item while its class is SequencerItem; the short name is the one
    // scripts write.
    registerGlobalScriptObject("item", "SequencerItem");
}

// Appended to the texts of methods that take a site, so the rule for axes is worded in one place.
// The leading space is needed because the sentence before it ends in a full stop without one.
const char* const kSite =
    " The optional axes are the site: [x] or [x, y], each an index counted from 0; left out, the item's only value.";

// Gives the sentences for the classes App and Window. Their members are not listed in
// registerTables; this function adds words only, so a name written here makes nothing callable by
// itself.
void describeApplication() {
    // The texts tell which commands wait. connectEcu and verifyCal run after the script's current
    // call, so isConnected asked later in that same call does not yet show the new connection,
    // while disconnectEcu acts at once. Keep these remarks true when a command's timing changes,
    // since a script's author has no other hint of it here. The parameter entries
    // (freezeParameters, isFreezeParameters, resetParameterMinMax) are second names and refer to
    // the channel ones, so a change of meaning is written once, at the channel entry.
    describeScriptClass(
        "App", "The program itself (the global app): its commands, boxes, notifications, settings and units.",
        {{"fullScreen", "Shows the main window full screen (true) or as a window again (false)."},
         {"connectEcu", "Connects to the ECU, as ECU > Connect does; runs after the script's current call."},
         {"disconnectEcu", "Closes the connection to the ECU at once."},
         {"readDataLog", "Opens the download of the ECU's internal log."},
         {"startPCLogging", "Starts PC logging (first asking to set it up when it is not)."},
         {"stopPCLogging", "Stops PC logging."},
         {"startLogPlayback", "Plays the open log back."},
         {"stopLogPlayback", "Pauses log playback."},
         {"setLogPlaybackPosition", "Moves log playback to that time, in seconds from the log's start."},
         {"verifyCal", "Compares the ECU's calibration with the one on the PC; runs after the script's current call."},
         {"freezeParameters", "The same as freezeChannels."},
         {"resetParameterMinMax", "The same as resetChannelMinMax."},
         {"freezeChannels", "Freezes (true) or releases (false) the live channel values the views show."},
         {"resetChannelMinMax", "Starts the channels' lowest and highest values seen afresh."},
         {"confirm", "Asks the question with Yes and No; true when the answer is Yes."},
         {"error", "Shows the message in an error box."},
         {"warning", "Shows the message in a warning box."},
         {"information", "Shows the message in an information box."},
         {"informationNotification",
          "Shows a notification of that message (options: id, icon, action, link, timeout in seconds; actions: its "
          "buttons); gives its id."},
         {"warningNotification", "As informationNotification, as a warning."},
         {"errorNotification", "As informationNotification, as an error."},
         {"closeNotification", "Closes the notification of that id."},
         {"hasNotification", "Whether a notification of that id is shown."},
         {"isConnected", "Whether the program is connected to an ECU."},
         {"isFullScreen", "Whether the main window is full screen."},
         {"isFreezeParameters", "The same as isFreezeChannels."},
         {"isFreezeChannels", "Whether the live channel values are frozen."},
         {"isDarkTheme", "Whether the program shows its dark theme."},
         {"getUserSetting", "The user setting of that key (\"group/name\"), or the default when it has none."},
         {"setUserSetting", "Stores the user setting; true when its value changed."},
         {"getDisplayUnits", "How the unit of that id is shown (\"rpm\", \"degC\")."},
         {"convertUnits", "The value converted from one unit to another; undefined when they do not convert."},
         {"getUnitPreference", "The unit the user chose for the user scalar of that name; undefined for none."},
         {"setUnitPreference", "Chooses the unit for the user scalar of that name; true when that changed it."},
         {"beginUndoScope", "Starts one undo step of that name: the changes until endUndoScope undo together."},
         {"endUndoScope", "Ends the undo step beginUndoScope started."}});
    // Window is the class scriptClassOf gives for a page and the base registered for Wizard, so
    // these texts serve both kinds of script. Both find methods give null when nothing matches,
    // and with two views of the same title findViewByTitle gives the first.
    describeScriptClass("Window",
                        "The work page a script runs on (the global window); a view with a script id is also its "
                        "property of that name (window.lbl).",
                        {{"findViewByTitle", "The first view of the page with that title; null for none."},
                         {"findViewByID", "The view of the page with that script id; null for none."},
                         {"setRefreshTimer", "Calls the function on every tick of the program's display timer; "
                                             "anything else stops it."}});
}

// Describes the calibration side from the outside in: the connection (Ecu), the definition, its
// lists, then the items from the general EcuItem to the single kinds. describeScriptClass takes no
// base class, so how these classes build on each other is not stated by the calls here.
void describeEcu() {
    // The lookups by name give null for an unknown name, so ecu.map("Fuel").getReal(0, 0) throws
    // in a script when there is no such map; the texts say "null for none" for that reason.
    // analogChannel differs in taking a number. The event names in the text of "on" are the
    // strings a script has to pass, so a new event needs its name added there to be found.
    describeScriptClass(
        "Ecu",
        "The ECU of the open calibration (the global ecu): its items found by name, its connection and its "
        "writes. ecu.map(\"Fuel\") is the same object as vyn.maps.find(\"Fuel\").",
        {{"def", "The ECU's definition, the same object as the global vyn."},
         {"vyn", "The ECU's definition, the same object as the global vyn."},
         {"commsOpsPerSec", "How many comms operations a second the link does."},
         {"currentBaudRate", "The link's baud rate; assigning changes it."},
         {"connect", "Connects to the ECU."},
         {"disconnect", "Disconnects from the ECU."},
         {"isConnected", "Whether the ECU is connected."},
         {"channel", "The channel of that name; null for none."},
         {"option", "The option of that name; null for none."},
         {"table", "The table of that name; null for none."},
         {"map", "The map of that name; null for none."},
         {"channelTable", "The channel table of that name; null for none."},
         {"ecuString", "The ECU string of that name; null for none."},
         {"logMap", "The log map of that name; null for none."},
         {"logMapTarget", "The log-map target of that name; null for none."},
         {"region", "The memory region of that name; null for none."},
         {"category", "The category of that name; null for none."},
         {"userScalar", "The user scalar of that name; null for none."},
         {"isWritePending", "Whether a write to that address range waits to reach the ECU."},
         {"isAnyWritePending", "Whether any write waits to reach the ECU."},
         {"waitForWritesDone", "Waits until every write has reached the ECU."},
         {"waitForEEDone", "Waits until the ECU has stored its EEPROM (optionally at most that many milliseconds)."},
         {"storeChanges", "Stores the changed calibration in the ECU's permanent memory."},
         {"commitCalibration", "The same as storeChanges."},
         {"analogChannel", "The analogue input channel of that number."},
         {"getFileSetting", "The calibration file's setting of that key, or the default."},
         {"setFileSetting", "Stores a setting in the calibration file; true when its value changed."},
         {"clearFileSetting", "Removes the calibration file's setting of that key."},
         {"rawWrite", "Sends the bytes, written as hexadecimal text, to the ECU; false for text that is not."},
         {"dbgClearArray", "Clears that many bytes of ECU memory from the address (for testing)."},
         {"on", "Calls the function when the ECU fires that event: \"calReset\" (a calibration was attached or "
                "reset), \"scalingChanged\", \"commsStatusChanged\", \"dynamicNamesChanged\", \"change\" (ECU data "
                "changed), \"changed_cal\" (calibration data), \"changed_volatile\" (live data), \"changed_details\", "
                "\"changed_cal_details\" and \"changed_volatile_details\" (the same with the list of changes), "
                "\"changed_logmap\"."},
         {"removeListener", "Stops calling that function for the event."},
         {"removeAllListeners", "Stops calling every function of the event, or of every event."}});
    // Collects the 35 member texts of EcuDefinition in three passes: 10 facts written out, 13
    // counts and 12 lists. The last two groups follow a pattern, so their sentences are put
    // together from a short word instead of being repeated.
    Lines definition;
    // The braced Lines is the range of the loop itself, so it lives until the loop ends and the
    // references name and about stay valid. emplace_back copies both strings, as they are const,
    // and definition keeps nothing of the temporary.
    for (const auto& [name, about] : Lines{{"name", "The definition's name."},
                                           {"version", "Its version."},
                                           {"fullName", "Its name and version."},
                                           {"fileName", "The file it was read from."},
                                           {"usesNewModifiers", "Whether its modifiers are of the newer kind."},
                                           {"isSecurable", "Whether the ECU can be locked."},
                                           {"canWriteWords", "Whether the ECU takes writes of whole words."},
                                           {"isBigEndian", "Whether the ECU stores values big-endian."},
                                           {"logbufferSize", "The size of the ECU's log buffer, in bytes."},
                                           {"calNameSize", "How long a calibration name may be."}})
        definition.emplace_back(name, about);
    // Makes one member name and one sentence from each word: "map" gives mapCount with the text:
    // How many items of the kind "map" the definition holds. The std::string around kind is needed
    // because two character pointers cannot be joined with +. The words keep the capitals of the
    // member names, hence userScalarCount here but userscalars in the lists below.
    for (const char* kind : {"map", "table", "option", "channel", "parameter", "region", "userScalar", "string",
                             "logMap", "enumeration", "optionList", "channelTable", "parameterTable"})
        definition.emplace_back(std::string(kind) + "Count", std::string("How many items of the kind \"") + kind +
                                                                 "\" the definition holds.");
    // The first string is the member's name as scripts spell it, the second the words for the
    // reader: logmaptargets gets "Its log-map targets, as a list: find(name), at(index)." The
    // second must therefore read well between "Its" and the comma. parameters and channels are two
    // names for one list, which the text of parameters says in its brackets.
    for (const auto& [name, kind] : Lines{{"maps", "maps"},
                                          {"tables", "tables"},
                                          {"options", "options"},
                                          {"channels", "channels"},
                                          {"parameters", "channels (the same list as channels)"},
                                          {"channeltables", "channel tables"},
                                          {"ecustrings", "ECU strings"},
                                          {"logmaps", "log maps"},
                                          {"logmaptargets", "log-map targets"},
                                          {"regions", "memory regions"},
                                          {"categories", "categories"},
                                          {"userscalars", "user scalars"}})
        definition.emplace_back(name, "Its " + kind + ", as a list: find(name), at(index).");
    // The collected list is handed over with std::move, so definition must not be read after this
    // call; this is its last use.
    describeScriptClass("EcuDefinition",
                        "The ECU definition of the open calibration (the globals vyn and def, and ecu.def): its "
                        "facts and its lists of items. vyn.options.find(\"Test\") finds an option by name.",
                        std::move(definition));
    // One description serves all the lists named above, whatever kind of item they hold. A miss is
    // told in two ways: find gives null, but indexOf gives -1, because 0 is the valid index of the
    // first item. With length 3 the indexes run from 0 to 2.
    describeScriptClass("EcuItemCollection", "One list of the definition's items, such as vyn.maps.",
                        {{"length", "How many items it holds."},
                         {"at", "The item at that index, counted from 0."},
                         {"find", "The item of that name; null for none."},
                         {"indexOf", "The index of the item in the list; -1 when it is not there."}});
    // A std::string copy of the constant, so that a literal can be joined to it with + in the
    // entries below; with the bare pointer those lines would not compile.
    const std::string site = kSite;
    // Sites are counted from 0 along each axis. A table of 5 values has axisCount 1, siteCount 5
    // and its last value at getReal(4); a map of 4 by 3 has axisCount 2, siteCount 12 and its last
    // value at getReal(3, 2). The setters answer whether the write was accepted, so a script can
    // notice a refused one. getAxisPosition may fall between two cells: 2.5 is halfway from index
    // 2 to index 3.
    describeScriptClass(
        "EcuItem", "Any item of the definition: its name, its axes and its values at a site.",
        {{"isConvertibleToReal", "Whether its raw values convert to real ones."},
         {"typeName", "Its kind, such as Table or Map."},
         {"description", "Its description."},
         {"units", "The units of its real values."},
         {"name", "Its name."},
         {"siteCount", "How many values (sites) it holds."},
         {"axisCount", "How many axes it has: 0 for a single value, 1 for a table, 2 for a map."},
         {"axes", "Its axes, as items."},
         {"outputValue", "The value at the axes' current input positions, interpolated."},
         {"getRaw", "The raw value at the site." + site},
         {"getReal", "The real (scaled) value at the site." + site},
         {"getString", "The value at the site as text." + site},
         {"getText", "The same as getString."},
         {"setRaw", "Writes a raw value at the site; true when the write was accepted." + site},
         {"setReal", "Writes a real value at the site; true when the write was accepted." + site},
         {"setString", "Writes the value given as text at the site; true when it was accepted." + site},
         {"setText", "The same as setString."},
         {"realFromRaw", "The raw value converted to real with the site's scaling."},
         {"rawFromReal", "The real value converted to raw with the site's scaling."},
         {"hasAttribute", "Whether it has the attribute of that name."},
         {"getAttribute", "The text of its attribute of that name."},
         {"getAxisChannel", "The input channel of that axis (0 x, 1 y); null for none."},
         {"getAxisPosition", "Where the input channel of that axis stands now, as a fractional index."}});
    // Three of these entries are identifiers and one, vynIndex, is a position. The position counts
    // within the list of the item's own kind, so a map and a table can both have vynIndex 4; it
    // identifies an item only together with its kind.
    describeScriptClass("EcuItemIndexed", "An item with its place in the definition.",
                        {{"displayIdentifier", "The identifier it is shown with."},
                         {"longIdentifier", "Its long identifier."},
                         {"identifier", "Its identifier."},
                         {"vynIndex", "Its index in its kind's list of the definition."},
                         {"dependencyCount", "How many items it depends on."},
                         {"isIgnoredInCompareAndConvert", "Whether comparing and converting calibrations skip it."}});
    // The raw limits follow from the data type, the real ones from scaling those raw limits. A
    // signed 8-bit value has minRaw -128 and maxRaw 127. With a multiplier of -0.5 and no offset,
    // maxReal is then -63.5 and minReal 64, so maxReal need not be the greater of the two; the
    // texts are worded by raw value to say so.
    describeScriptClass("EcuObject", "An item with data in the calibration's memory.",
                        {{"address", "Its address in the calibration data."},
                         {"elementSizeBytes", "How many bytes one value takes."},
                         {"profileCount", "How many profiles it has."},
                         {"maxReal", "The real value of its largest raw value."},
                         {"minReal", "The real value of its smallest raw value."},
                         {"maxRaw", "The largest raw value its data type holds."},
                         {"minRaw", "The smallest raw value its data type holds."},
                         {"hasEnumeration", "Whether its values have names."},
                         {"isSigned", "Whether its raw value is signed."},
                         {"isReadOnly", "Whether it can only be read."},
                         {"isBit", "Whether it is a single bit."}});
    // A worked case of the formula in the sentence: with m 0.25 and c -40, raw 200 is real 200 x
    // 0.25 - 40 = 10, and back again (10 + 40) / 0.25 = 200. minimum and maximum are the limits of
    // what the item may take, apart from the data type's limits in EcuObject.
    describeScriptClass("EcuObjectScaled", "An item whose raw values scale to real ones (real = raw x m + c).",
                        {{"mask", "Its bit mask."},
                         {"c", "The scaling's offset."},
                         {"m", "The scaling's multiplier."},
                         {"minimum", "The lowest value it may take."},
                         {"maximum", "The highest value it may take."},
                         {"hasUserScalar", "Whether a user scalar scales it."},
                         {"hasFunctionTable", "Whether a function table scales it."},
                         {"isCommCode", "Whether it holds the address of a channel."},
                         {"isReciprocal", "Whether its scaling is reciprocal."},
                         {"isMasked", "Whether it is masked."},
                         {"isFloatingPointRaw", "Whether its raw value is floating point."},
                         {"isFloatingPoint", "Whether its value is shown with a decimal point."}});
    // Shared by the option and the channel, the two kinds that are one value and so need no site.
    // It is const and passed by name, so the first call cannot empty it before the second uses it.
    // value and real mean the same; with the scaling worked above, assigning 10 to value or 200 to
    // raw writes the same setting.
    const Lines valued = {{"value", "Its real value; assigning writes it."},
                          {"real", "Its real value; assigning writes it."},
                          {"raw", "Its raw value; assigning writes it."},
                          {"text", "Its value as text; assigning writes it."}};
    describeScriptClass("EcuOption", "A single setting of the calibration.", valued);
    describeScriptClass("EcuChannel", "A live value the ECU measures or works out.", valued);
    // From here to EcuLogMapTarget the kinds get a sentence and no member texts. A table or map
    // holds many values, so there is no single value to describe as for an option; scripts reach
    // them by site, through methods such as getReal and setReal.
    describeScriptClass("EcuTable", "A list of values along one axis.", {});
    describeScriptClass("EcuMap", "A grid of values over two axes.", {});
    describeScriptClass("EcuChannelTable", "A table of channels.", {});
    describeScriptClass("EcuString", "A text held in the ECU.", {});
    describeScriptClass("EcuRegion", "A region of the ECU's memory.", {});
    describeScriptClass("EcuLogMap", "A map the ECU fills while it logs.", {});
    describeScriptClass("EcuLogMapTarget", "The target of a log map.", {});
    // Categories refer to their parent by index, not by object, so a script that wants the parent
    // looks it up in the definition's list of categories.
    describeScriptClass("EcuCategory", "A category the definition sorts its items into.",
                        {{"displayName", "The name it is shown with."},
                         {"parentIndex", "The index of its parent category."}});
    // c and m are named as in EcuObjectScaled. applyInverse undoes apply, so a value put through
    // both at the same site comes back, apart from rounding. Both take a site as the item methods
    // do, hence the appended sentence.
    describeScriptClass("EcuUserScalar", "A scaling the user chooses the units of.",
                        {{"c", "Its offset."},
                         {"m", "Its multiplier."},
                         {"isFloatingPoint", "Whether its scaled value is shown with a decimal point."},
                         {"apply", "The value with the scaling applied." + site},
                         {"applyInverse", "The value with the scaling undone." + site}});
}

// Gives the sentences for the classes of registerTables in much the same order: the views, the
// sequencer, the step and the wizard. A member added there needs its line here under the same name
// to have a text.
void describeViews() {
    // What is said here holds for the view classes registered with this base, so their own entries
    // below list only what they add. The text of "on" gathers the events of the different views,
    // with the views that fire them in brackets; an event added to one view belongs there.
    // callListener passes on what follows the event's name: callListener("change", 5) calls the
    // functions listening to "change" with 5.
    describeScriptClass(
        vorn::kGenericViewScriptClass,
        "Every view as a script reaches it (window.findViewByTitle, window.lbl, the global view): what all views "
        "have. A view property is also a property of that name (view.title).",
        {{"enabled", "Whether the view takes input; assigning enables or disables it."},
         {"getViewProperty", "The value of the view property of that id (the ids of the Properties panel)."},
         {"setViewProperty", "Sets the view property of that id."},
         {"getViewProperties", "Every view property: objects with id, name, hint and value."},
         {"on", "Calls the function whenever the view fires that event: \"change\" with the new value (Number "
                "Edit, Dial, Check Box, Radio Button, Toggle Button, Combo Box, option editor, wizard list, unit "
                "views), \"click\" (Button; the two-state views with their state), \"checked\" and \"unchecked\" "
                "(the two-state views), \"program\" (the Dial's program button), \"frequency_changed\" (Signal "
                "Generator)."},
         {"removeListener", "Stops calling that function for the event."},
         {"removeAllListeners", "Stops calling every function of the event, or of every event."},
         {"callListener", "Calls every function listening to the event with the further arguments."}});
    // Registered without members of its own, so it has none to describe; the sentence refers to
    // the base.
    describeScriptClass("View", "The generic view: the members every view has (see AppView).", {});
    // The three properties are described once, on the shared base. value repeats checked so that a
    // script can treat these views like the others that have a value: assigning true to either
    // checks the box.
    describeScriptClass("CheckableView", "The check box, radio button and toggle button views.",
                        {{"text", "The label beside the control."},
                         {"checked", "Whether it is checked; assigning checks or clears it."},
                         {"value", "The same as checked."}});
    // This kind and the next two have an empty list, as in their registration; what is written for
    // CheckableView applies to them.
    describeScriptClass("CheckBox", "The check box view.", {});
    describeScriptClass("RadioButton", "The radio button view: checking one clears the others of its group.", {});
    describeScriptClass("ToggleButton", "The toggle button view.", {});
    // A click can be handled in two places: the onClick of the button's own script, named here, or
    // a function attached with on("click"), named in the base's text.
    describeScriptClass("Button", "The button view; its script's onClick runs on a click.",
                        {{"text", "The button's label."}});
    describeScriptClass("Label", "The label view.", {{"text", "The text it shows."}});
    describeScriptClass("Notes", "The notes view.", {{"text", "The notes' text."}});
    // program is a method here and also the name of the event the dial fires for that button.
    // Calling it presses the button from a script, which runs onProgramButton, whereas
    // on("program") listens for the press.
    describeScriptClass("Dial", "The dial (pot) view.",
                        {{"value", "The dial's value; assigning turns it."},
                         {"program", "Presses the dial's program button (onProgramButton)."}});
    describeScriptClass("NumberEdit", "The number edit view.", {{"value", "The number shown; assigning shows another."}});
    describeScriptClass("OptionEditor", "The option editor view.", {{"value", "The option's value; assigning writes it."}});
    // numCells counts the cells of the table that waveform gives, so a script going through the
    // waveform uses the indexes 0 to numCells - 1. The event for a changed frequency is
    // "frequency_changed", not "change" as with the dial.
    describeScriptClass("SignalGenerator", "The signal generator view.",
                        {{"frequency", "The signal's frequency in hertz."},
                         {"isOutputEnabled", "Whether the signal is sent out."},
                         {"numCells", "How many cells the waveform has."},
                         {"waveform", "The waveform's table."}});
    describeScriptClass("SensorCalibrationView", "The sensor calibration view.",
                        {{"pullupResistance", "The pull-up resistance, in ohms."}});
    // With two entries, index 1 is the second one and getItem(2) gives undefined. That differs
    // from the find methods of the page and the definition, which give null, so a script testing
    // strictly for null would miss it.
    describeScriptClass("ComboBox", "The combo box view.",
                        {{"index", "The chosen entry's index, counted from 0; assigning chooses another."},
                         {"items", "Its entries: an array of objects with text (and anything else the script keeps)."},
                         {"getItem", "The entry at that index; undefined for none."}});
    // refresh is for a script that alters rows the grid already has: the view is then told to read
    // them again.
    describeScriptClass("GridView", "The grid view: a table the script fills.",
                        {{"data", "Its rows."},
                         {"columns", "Its columns."},
                         {"refresh", "Reads the rows again."}});
    // The three values of putData are explained in the order of the parameters registered for it;
    // the two orders have to stay alike.
    describeScriptClass("Scope", "The scope view.",
                        {{"clear", "Clears the traces."},
                         {"putData", "Adds a sample: the channel's number, its time in microseconds, its value."}});
    // This view and the next both give a unit's id. The difference is that UnitPreferenceView also
    // names a user scalar, the one whose unit is chosen, as App's getUnitPreference does by name.
    describeScriptClass("UnitSelector", "The unit selector view.", {{"unit", "The chosen unit's id."}});
    describeScriptClass("UnitPreferenceView", "The unit preference view.",
                        {{"unit", "The chosen unit's id."},
                         {"unitPreference", "The user scalar whose unit it chooses."}});
    // index refers to a place in items, so the two are read together.
    describeScriptClass("WizardListView", "The list of user wizards.",
                        {{"items", "The wizards it lists."}, {"index", "The chosen one's index."}});
    // get answers undefined for a variable that does not exist, so has is the plain test for one.
    // The variables belong to the sequencer, while the properties reached through item belong to
    // the single step.
    describeScriptClass("Sequencer", "The sequencer a step's script runs in (the global sequencer).",
                        {{"trace", "Adds the text to the sequencer's trace."},
                         {"clearTrace", "Clears the trace."},
                         {"get", "The sequencer variable of that name; undefined for none."},
                         {"has", "Whether the variable exists."},
                         {"set", "Sets the variable."},
                         {"unset", "Removes the variable."},
                         {"gotoItem", "Goes on at the step of that name."}});
    // Here an unknown id also gives undefined. trace has the same text as in Sequencer because
    // both write to one trace.
    describeScriptClass("SequencerItem", "The step whose script runs (the global item).",
                        {{"getProperty", "The step's property of that id; undefined for none."},
                         {"setProperty", "Sets the step's property of that id."},
                         {"trace", "Adds the text to the sequencer's trace."}});
    // The setEnable methods have three cases: true, false, and no argument, which gives the button
    // back to the wizard after a script has forced it. Only Back's text spells them out; the five
    // after it say "The same for", so they have to stay below it to be understood. The event names
    // in the text of "on" follow the buttons, apart from "step" and "close". vetoEvent refers to
    // the event being handled, so it has a use only inside such a handler.
    describeScriptClass(
        "Wizard", "The user wizard a page's script runs in (the global wizard): its steps and buttons.",
        {{"close", "Ends the wizard with that button (\"ok\", \"cancel\", \"apply\", \"yes\", \"no\"; OK without one)."},
         {"getStep", "The current step's id."},
         {"gotoStep", "Goes to the step of that id; true when it went."},
         {"next", "Goes to the next step."},
         {"back", "Goes back a step."},
         {"finish", "Ends the wizard as its Finish button does."},
         {"cancel", "Ends the wizard as its Cancel button does."},
         {"vetoEvent", "Refuses the event being handled (a step change, the end)."},
         {"showHelpHtml", "Shows the HTML in the wizard's help window."},
         {"showHelpURL", "Opens the address in the web browser."},
         {"setEnableBack", "Enables (true) or disables (false) Back; without an argument it follows the wizard."},
         {"setEnableNext", "The same for Next."},
         {"setEnableFinish", "The same for Finish."},
         {"setEnableCancel", "The same for Cancel."},
         {"setEnableHelp", "The same for Help."},
         {"setEnableCustomButton", "The same for the wizard's own button."},
         {"on", "Calls the function when the wizard fires that event: \"back\", \"next\", \"finish\", "
                "\"cancel\", \"help\" and \"custom\" (its buttons), \"step\" (with the new step's id), \"close\"."},
         {"removeListener", "Stops calling that function for the event."},
         {"removeAllListeners", "Stops calling every function of the event, or of every event."},
         {"isRunMode", "Whether the wizard runs for the user."},
         {"isEditMode", "Whether the wizard is being edited."}});
}

}  // namespace

// The one entry point of these tables. It may be called from several places, as calls after the
// first return without registering anything twice.
void registerScriptClassTables() {
    static bool registered = false;
    if (registered) return;
    // Set before the work and not after it, so a call made from within the registrations returns
    // at once instead of starting them again. It also means that a first call ended by an
    // exception is not repeated by a later one.
    registered = true;
    // The member lists go in before the texts about them. MultiSiteView and MetaModelView get
    // their texts in this call too.
    registerTables();
    describeApplication();
    describeEcu();
    describeViews();
}

}  // namespace jscript
