// The type library's members, one table per interface in the order of its
// virtual table. Generated from the interface definitions; edit with care.
#include "app/gui/automation/TypeLibrary.h"

namespace vorn::automation {

using namespace com;

namespace {
// The number after the interface name is the member's zero-based position in the members table
// that follows, not its DISPID. Positions 0 and 1 are the get and the put of Visible, which share
// DISPID 1. A member without parameters has no array, which leaves gaps: 21 and 22 are ConnectEcu
// and DisconnectEcu, whose rows hold an empty list. The number is only part of a name; what ties
// an array to its member is the row that lists it, so a new member in the middle has to be paired
// up with care.
const ParamInfo kICalvixApplication_0[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
// A property put takes the new value as a single parameter without a name. dispInvoke looks at a
// parameter's name only to compare it with "options", so the empty name makes this an ordinary
// argument.
const ParamInfo kICalvixApplication_1[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixApplication_2[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_3[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixApplication_4[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
// This parameter is called options but is a result. dispInvoke passes over kRetval parameters
// before it looks at names, so nothing is checked here and the caller supplies no argument for it.
// The reference that comes back is the caller's to release.
const ParamInfo kICalvixApplication_5[] = {{"options", "ICalvixFileOptions**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_6[] = {{"script", "ICalvixScript**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_7[] = {{"retval", "ICalvixPorts**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_8[] = {{"retval", "IDispatch**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_9[] = {{"retval", "IDispatch**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_10[] = {{"retval", "IDispatch**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_11[] = {{"retval", "ICalvixPCLogging**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_12[] = {{"retval", "IDispatch**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_13[] = {{"retval", "IDispatch**", ParamType::ObjectOut, kOut|kRetval}};
// options has no kOptional flag, so a late-bound caller has to pass both arguments: with the path
// alone, dispInvoke finds 1 + 0 < 2 and answers DISP_E_BADPARAMCOUNT. A client without options
// passes null or empty in the second place, which the conversion for ICalvixFileOptions* turns
// into a null pointer. An options map or a script's object is accepted there as well and is
// converted to a file-options object first.
const ParamInfo kICalvixApplication_14[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "ICalvixFileOptions*", ParamType::Object, kIn}};
const ParamInfo kICalvixApplication_15[] = {{"options", "ICalvixFileOptions*", ParamType::Object, kIn}};
const ParamInfo kICalvixApplication_16[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "ICalvixFileOptions*", ParamType::Object, kIn}};
const ParamInfo kICalvixApplication_17[] = {{"options", "ICalvixFileOptions*", ParamType::Object, kIn}};
const ParamInfo kICalvixApplication_18[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_19[] = {{"", "BSTR", ParamType::Text, kIn}};
const ParamInfo kICalvixApplication_20[] = {{"path", "BSTR", ParamType::Text, kIn}};
const ParamInfo kICalvixApplication_23[] = {{"ret", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_24[] = {{"ret", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_25[] = {{"ret", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
// The rate is unsigned in both directions. This column only describes the parameter: the
// conversion of an argument follows the C++ type of the bound member function, where uint32_t asks
// for VT_UI4 and int32_t for VT_I4. Changing the type here without the member, or the member
// without this, makes the description and the call disagree.
const ParamInfo kICalvixApplication_26[] = {{"", "unsigned int", ParamType::UInt, kIn}};
const ParamInfo kICalvixApplication_27[] = {{"options", "ICalvixOptionsMap**", ParamType::ObjectOut, kOut|kRetval}};
// With the optional second parameter InvokeAction takes one or two arguments. One passes, since 1
// + 1 reaches the count of 2; none is refused, since 0 + 1 does not. For an argument left out, the
// call code makes up an error value holding DISP_E_PARAMNOTFOUND and converts that in its place,
// so the member still receives both parameters.
const ParamInfo kICalvixApplication_28[] = {{"action_id", "BSTR", ParamType::Text, kIn}, {"options", "VARIANT", ParamType::Value, kIn|kOptional}};
// The result stands after an optional parameter without harm, because an out parameter takes no
// place among the arguments. GenerateHelpInfo can therefore be called with no argument or with
// one, and its text is the value of the call.
const ParamInfo kICalvixApplication_29[] = {{"options", "VARIANT", ParamType::Value, kIn|kOptional}, {"result", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_30[] = {{"options", "VARIANT", ParamType::Value, kIn|kOptional}, {"result", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_31[] = {{"options", "VARIANT", ParamType::Value, kIn|kOptional}, {"result", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
// Unlike in the three arrays before it, options is required here, so CloseWindow without an
// argument is refused by its count before the member runs. FocusWindow, SetProperties,
// GetProperties and the single-property pair after them require it too.
const ParamInfo kICalvixApplication_32[] = {{"options", "VARIANT", ParamType::Value, kIn}, {"result", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_33[] = {{"options", "VARIANT", ParamType::Value, kIn}};
// Only options goes through dispInvoke's options check. props has another name and passes unseen,
// so a wrong value in it can be noticed only by the member itself.
const ParamInfo kICalvixApplication_34[] = {{"options", "VARIANT", ParamType::Value, kIn}, {"props", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_35[] = {{"options", "VARIANT", ParamType::Value, kIn}, {"result", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
// Arguments are matched by position, not by name: first the options, then the property's name,
// then its value. The value is a VARIANT and is handed on as given, while the name is converted to
// text before the call.
const ParamInfo kICalvixApplication_36[] = {{"options", "VARIANT", ParamType::Value, kIn}, {"name", "BSTR", ParamType::Text, kIn}, {"value", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_37[] = {{"options", "VARIANT", ParamType::Value, kIn}, {"name", "BSTR", ParamType::Text, kIn}, {"result", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_38[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "VARIANT", ParamType::Value, kIn|kOptional}};
const ParamInfo kICalvixApplication_39[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "VARIANT", ParamType::Value, kIn|kOptional}};
// A VARIANT lets one parameter carry an index, a script ID or a title, and telling them apart is
// left to the member. The parameter must not be renamed to options: dispInvoke would then refuse
// the numbers and texts that are its normal values.
const ParamInfo kICalvixApplication_40[] = {{"tab", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_41[] = {{"tab", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_42[] = {{"options", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_43[] = {{"options", "VARIANT", ParamType::Value, kIn}};
// Truth values on this interface are declared long, not VARIANT_BOOL. A member that stores 1 in an
// int32_t gives the caller a VT_I4 of 1, where a true VARIANT_BOOL would be -1, so clients do
// better to test for nonzero than to compare with a fixed value.
const ParamInfo kICalvixApplication_44[] = {{"ret", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixApplication_45[] = {{"options", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_46[] = {{"options", "VARIANT", ParamType::Value, kIn}};
const ParamInfo kICalvixApplication_47[] = {{"options", "VARIANT", ParamType::Value, kIn|kOptional}};
const ParamInfo kICalvixApplication_48[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "VARIANT", ParamType::Value, kIn|kOptional}};
// To this table and to the argument conversion the identity is plain text. Whether it holds usable
// JSON shows only inside the member, so such an error reaches the client as the member's own
// failure code and not as a type mismatch.
const ParamInfo kICalvixApplication_49[] = {{"identity", "BSTR", ParamType::Text, kIn}, {"options", "VARIANT", ParamType::Value, kIn|kOptional}};
// Two or three arguments fit: type and name are required and options may be left out. ret takes no
// argument; the object's reference becomes the value of the call.
const ParamInfo kICalvixApplication_50[] = {{"type", "BSTR", ParamType::Text, kIn}, {"name", "BSTR", ParamType::Text, kIn}, {"options", "VARIANT", ParamType::Value, kIn|kOptional}, {"ret", "ICalvixEcuObject**", ParamType::ObjectOut, kOut|kRetval}};
// A row holds the name, DISPID, kind, parameters and help text. Rows follow the virtual table, so
// they are not to be sorted or regrouped. This table and the object's dispatch table are a pair. A
// row without a dispatch entry answers with E_NOTIMPL as the exception's code, and an entry
// without a row is not reached, because dispInvoke looks here first and answers
// DISP_E_MEMBERNOTFOUND. Rows that share a DISPID, such as CalibrationNotes at 17, must differ in
// kind, or the second could not be told from the first.
const MemberInfo kICalvixApplicationMembers[] = {
    {"Visible", 1, DispatchKind::PropertyGet, {kICalvixApplication_0}, "Displays/hides the Application UI.  The UI will be hidden initially when creating an instance of Calvix."},
    {"Visible", 1, DispatchKind::PropertyPut, {kICalvixApplication_1}, ""},
    {"FullScreen", 2, DispatchKind::PropertyGet, {kICalvixApplication_2}, "Makes the window fullscreen (or not)"},
    {"FullScreen", 2, DispatchKind::PropertyPut, {kICalvixApplication_3}, ""},
    {"LastErrorString", 3, DispatchKind::PropertyGet, {kICalvixApplication_4}, "String describing the last error that occurred."},
    {"CreateFileOptions", 4, DispatchKind::Method, {kICalvixApplication_5}, "Creates an object with the ICalvixFileOptions interface.  This is an optional argument to various methods that may operate on files."},
    {"CreateScript", 5, DispatchKind::Method, {kICalvixApplication_6}, "Creates an object with the ICalvixScript interface which can be used to compile and execute scripts within Calvix."},
    {"CreatePortList", 6, DispatchKind::Method, {kICalvixApplication_7}, "Gets an interface for accessing/configuring the various ECU comms ports."},
    {"Session", 7, DispatchKind::PropertyGet, {kICalvixApplication_8}, "Gets the session object. This is currently not implemented."},
    {"Tabs", 8, DispatchKind::PropertyGet, {kICalvixApplication_9}, "Gets the tabs manager. This is currently not implemented."},
    {"Ecu", 9, DispatchKind::PropertyGet, {kICalvixApplication_10}, ""},
    {"PCLogging", 10, DispatchKind::PropertyGet, {kICalvixApplication_11}, "Gets an interface to PC logging features."},
    {"LogPlayback", 11, DispatchKind::PropertyGet, {kICalvixApplication_12}, "Gets an interface to Log playback features.  Not implemented yet."},
    {"Telemetry", 12, DispatchKind::PropertyGet, {kICalvixApplication_13}, "Gets an interface for accessing/configuring CAN / Serial telemetry.  Not implemented yet."},
    {"OpenCalibration", 13, DispatchKind::Method, {kICalvixApplication_14}, "Opens the calibration file specified by 'path'.  'options' is for future expansion, leave NULL/empty."},
    {"SaveCalibration", 14, DispatchKind::Method, {kICalvixApplication_15}, "Saves the current calibration.  If the calibration does not have a file name, the user will be prompted for one if the supplied options has SaveModifiedPrompt==TRUE."},
    {"SaveCalibrationAs", 15, DispatchKind::Method, {kICalvixApplication_16}, "Saves the current calibration at the given path."},
    {"CloseCalibration", 16, DispatchKind::Method, {kICalvixApplication_17}, "Closes the currently open calibration."},
    {"CalibrationNotes", 17, DispatchKind::PropertyGet, {kICalvixApplication_18}, "Gets/Sets calibration notes."},
    {"CalibrationNotes", 17, DispatchKind::PropertyPut, {kICalvixApplication_19}, ""},
    {"InstallEcu", 18, DispatchKind::Method, {kICalvixApplication_20}, "Installs ECU definition file from the given path."},
    {"ConnectEcu", 19, DispatchKind::Method, {}, "Connect to the ECU."},
    {"DisconnectEcu", 20, DispatchKind::Method, {}, "Disconnect from the ECU."},
    {"IsEcuConnected", 21, DispatchKind::PropertyGet, {kICalvixApplication_23}, "Is the ECU connected?"},
    {"TabCountTotal", 22, DispatchKind::PropertyGet, {kICalvixApplication_24}, "Have the tabs been loaded?"},
    {"CurrentBaudRate", 23, DispatchKind::PropertyGet, {kICalvixApplication_25}, "Get/Set Current ECU baudrate (if applicable)"},
    {"CurrentBaudRate", 23, DispatchKind::PropertyPut, {kICalvixApplication_26}, ""},
    {"CreateOptionsMap", 24, DispatchKind::Method, {kICalvixApplication_27}, "Creates an object with the ICalvixOptionsMap interface.  This is an optional argument to various methods that accept options."},
    {"InvokeAction", 25, DispatchKind::Method, {kICalvixApplication_28}, "Invokes the application action specified by 'action_id'. A plain call never waits on a window: every dialog, box, picker, prompt, file chooser or wizard the action would open is refused before it shows, and the call fails (E_FAIL) with the window's title and what it asks as the reason, as it does when the action met a warning or could not act (no page to add to, nothing added, the save question kept the calibration); S_OK means the action did what it was asked. With {\"deferred\": true} in the options the call answers S_OK at once and the action runs after it, as the user's: in the interactive program its windows are shown for the user, and its options answer only the save question it asks itself; a run started for automation refuses them there too, with nobody to answer them. An unknown id is E_INVALIDARG."},
    {"GenerateHelpInfo", 26, DispatchKind::Method, {kICalvixApplication_29}, "Generate Help Information as XML"},
    {"EnumerateWindows", 27, DispatchKind::Method, {kICalvixApplication_30}, "Enumerate Windows in the application"},
    {"TakeScreenShot", 28, DispatchKind::Method, {kICalvixApplication_31}, "Take a screenshot of a window or the whole application"},
    {"CloseWindow", 29, DispatchKind::Method, {kICalvixApplication_32}, "Close a window (if possible)"},
    {"FocusWindow", 30, DispatchKind::Method, {kICalvixApplication_33}, "Focus a window"},
    {"SetProperties", 31, DispatchKind::Method, {kICalvixApplication_34}, "Set view properties"},
    {"GetProperties", 32, DispatchKind::Method, {kICalvixApplication_35}, "Get view properties"},
    {"SetProperty", 33, DispatchKind::Method, {kICalvixApplication_36}, "Set a view property"},
    {"GetProperty", 34, DispatchKind::Method, {kICalvixApplication_37}, "Get a view property"},
    {"LoadLayout", 35, DispatchKind::Method, {kICalvixApplication_38}, "Load a layout file"},
    {"SaveLayout", 36, DispatchKind::Method, {kICalvixApplication_39}, "Save a layout file"},
    {"ShowTab", 37, DispatchKind::Method, {kICalvixApplication_40}, "Select / show the given tab.  tab can be a zero-based index, the tab script ID or tab title.  script ID is checked first followed by tab title. If null, the current tab is selected."},
    {"CloseTab", 38, DispatchKind::Method, {kICalvixApplication_41}, "Close the given tab.  tab can be a zero-based index, the tab script ID or tab title.  script ID is checked first followed by tab title. If null, the current tab is selected."},
    {"SimulateEcu", 39, DispatchKind::Method, {kICalvixApplication_42}, "Simulate an ECU"},
    {"SetSimulationProperty", 40, DispatchKind::Method, {kICalvixApplication_43}, "Set a simulator property or Channel value."},
    {"HasActiveTransactions", 41, DispatchKind::PropertyGet, {kICalvixApplication_44}, "Are there any active transactions?"},
    {"Click", 42, DispatchKind::Method, {kICalvixApplication_45}, "Simulate a mouse click."},
    {"Keyboard", 43, DispatchKind::Method, {kICalvixApplication_46}, "Simulate a keyboard event."},
    {"ClearEcuStatus", 44, DispatchKind::Method, {kICalvixApplication_47}, "Clear ECU status messages."},
    {"AppendEcuStatus", 45, DispatchKind::Method, {kICalvixApplication_48}, ""},
    {"NewCalibration", 46, DispatchKind::Method, {kICalvixApplication_49}, "Create a new calibration file using the given identity json string."},
    {"GetObject", 47, DispatchKind::Method, {kICalvixApplication_50}, "Get an object of the specified type (e.g. Channel, Option, Map, Table)."},
};

// The five options have the same shape, a long read and a long written, and differ only in their
// rows. With a get and a put for each, DISPID n has its arrays at 2(n - 1) and the number after
// it: DISPID 3, SaveModifiedDiscard, uses 4 and 5.
const ParamInfo kICalvixFileOptions_0[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixFileOptions_1[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixFileOptions_2[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixFileOptions_3[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixFileOptions_4[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixFileOptions_5[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixFileOptions_6[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixFileOptions_7[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixFileOptions_8[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixFileOptions_9[] = {{"", "long", ParamType::Long, kIn}};
// By their help texts the options work in pairs. OverwriteSilent counts only once OverwriteAllow
// is set, and SaveModifiedPrompt only once SaveModifiedDiscard is cleared. Left at the defaults,
// an existing file is not overwritten, but a modified one is closed without its changes. A client
// that wants the question asked on closing must therefore change two options, SaveModifiedDiscard
// to 0 and SaveModifiedPrompt to 1; setting the second alone has no effect.
const MemberInfo kICalvixFileOptionsMembers[] = {
    {"OverwriteAllow", 1, DispatchKind::PropertyGet, {kICalvixFileOptions_0}, "If FALSE, the attempting to overwrite existing files will silently fail.  The operation in question should return a failure code.  Default: FALSE."},
    {"OverwriteAllow", 1, DispatchKind::PropertyPut, {kICalvixFileOptions_1}, ""},
    {"OverwriteSilent", 2, DispatchKind::PropertyGet, {kICalvixFileOptions_2}, "If TRUE, files will be silently overwritten.  Otherwise a dialog box will be displayed.  Has no effect if (OverwriteAllow == FALSE).  Default: TRUE."},
    {"OverwriteSilent", 2, DispatchKind::PropertyPut, {kICalvixFileOptions_3}, ""},
    {"SaveModifiedDiscard", 3, DispatchKind::PropertyGet, {kICalvixFileOptions_4}, "If TRUE, closing of modified files/projects will be sliently discared.  Default: TRUE."},
    {"SaveModifiedDiscard", 3, DispatchKind::PropertyPut, {kICalvixFileOptions_5}, ""},
    {"SaveModifiedPrompt", 4, DispatchKind::PropertyGet, {kICalvixFileOptions_6}, "If TRUE, closing of modified files/projects will be prompted for saving with a dialog box.  Has no effect if (SaveModifiedDiscard == TRUE).  Default: FALSE."},
    {"SaveModifiedPrompt", 4, DispatchKind::PropertyPut, {kICalvixFileOptions_7}, ""},
    {"UpdateRecentFiles", 5, DispatchKind::PropertyGet, {kICalvixFileOptions_8}, "If TRUE, places opened/saved files on recent file lists.  Defaults to FALSE."},
    {"UpdateRecentFiles", 5, DispatchKind::PropertyPut, {kICalvixFileOptions_9}, ""},
};

const ParamInfo kICalvixScript_0[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
// The type has room for many codes, but ComScript answers only 0 for no error text and 1 for one.
// What went wrong is told by LastError alone.
const ParamInfo kICalvixScript_1[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixScript_2[] = {{"script", "BSTR", ParamType::Text, kIn}, {"ok", "long*", ParamType::LongOut, kOut|kRetval}};
// Execute takes no argument, since its only parameter is the result. When the script fails,
// ComScript answers S_OK and does not touch that result, so a late-bound client receives a default
// value. It cannot tell this from a script without a result unless it reads LastErrorCode.
const ParamInfo kICalvixScript_3[] = {{"ret", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
// The type named here is the interface a client may expect, while the C++ member stores the object
// through an IDispatch**. ObjectOut covers both, and the object handed out is a ComScriptFunction,
// described by the next members table.
const ParamInfo kICalvixScript_4[] = {{"name", "BSTR", ParamType::Text, kIn}, {"func", "ICalvixScriptFunction**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixScript_5[] = {{"script_file", "BSTR", ParamType::Text, kIn}, {"ok", "long*", ParamType::LongOut, kOut|kRetval}};
// The DISPIDs are repeated in ComScript's dispatch table, CompileFile as 6 in both, so a number
// changed in one place has to be changed in the other. The calls also have an order: compile, then
// Execute, then bind or call a function. GetFunction itself works earlier, but the function it
// gives cannot be bound until a run has come through.
const MemberInfo kICalvixScriptMembers[] = {
    {"LastError", 1, DispatchKind::PropertyGet, {kICalvixScript_0}, "Returns the last error."},
    {"LastErrorCode", 2, DispatchKind::PropertyGet, {kICalvixScript_1}, "Returns the last error code."},
    {"Compile", 3, DispatchKind::Method, {kICalvixScript_2}, "Compile the given script."},
    {"Execute", 4, DispatchKind::Method, {kICalvixScript_3}, "Execute the script.  The script must be compiled first."},
    {"GetFunction", 5, DispatchKind::Method, {kICalvixScript_4}, "Gets a function in the script.  The script must be compiled + exectuted first."},
    {"CompileFile", 6, DispatchKind::Method, {kICalvixScript_5}, "Compile the given script file."},
};

// int here and long elsewhere are the same 32 bits to the C++ side: Bind fills an int32_t, as
// Compile does, and the client receives a VT_I4 from both.
const ParamInfo kICalvixScriptFunction_0[] = {{"ok", "int*", ParamType::IntOut, kOut|kRetval}};
// The array is one argument, however long it is: three values for the script function travel as
// one array of three, and dispInvoke counts 1. args is not optional, so a call by DISPID with
// nothing at all is refused by its count; a function without parameters is called with an empty or
// null value. ComScriptFunction takes the argument as a VARIANT and checks its shape itself, so a
// wrong shape comes back as E_INVALIDARG inside an exception, not as a type mismatch.
const ParamInfo kICalvixScriptFunction_1[] = {{"args", "SAFEARRAY(VARIANT)", ParamType::Array, kIn}, {"ret", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
// A client may go straight to Call, which binds when needed. Bind is of use for learning
// beforehand whether the name exists: it answers with ok 0, where Call answers with a failure
// code.
const MemberInfo kICalvixScriptFunctionMembers[] = {
    {"Bind", 1, DispatchKind::Method, {kICalvixScriptFunction_0}, "Bind the function, returns 0 of the function name does not exist or the script is invalid."},
    {"Call", 2, DispatchKind::Method, {kICalvixScriptFunction_1}, "Call this function with the provided arguments (if any)."},
};

// The list of types is required by count, so Refresh with no argument is refused. A null passes
// the conversion and arrives as the empty text.
const ParamInfo kICalvixPorts_0[] = {{"typelist", "BSTR", ParamType::Text, kIn}};
const ParamInfo kICalvixPorts_1[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
// An index refers to the list as the last Refresh left it. After another Refresh the same number
// may mean a different port, so the name, type, memento and device of one port are to be fetched
// without a Refresh in between. Length gives the number of ports to go through.
const ParamInfo kICalvixPorts_2[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_3[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "int*", ParamType::IntOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_4[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_5[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
// The text has the form that ComPorts writes for a port record, so a client can keep what
// GetPortMemento gave and hand it back through the put. That survives a changed order of the list,
// which an index does not.
const ParamInfo kICalvixPorts_6[] = {{"value", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_7[] = {{"", "BSTR", ParamType::Text, kIn}};
// type and device name the port together, in that order. The long result comes in addition to the
// HRESULT, so a client has to look at both to learn how the selection went.
const ParamInfo kICalvixPorts_8[] = {{"type", "int", ParamType::Int, kIn}, {"device", "BSTR", ParamType::Text, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_9[] = {{"rate", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_10[] = {{"", "unsigned int", ParamType::UInt, kIn}};
// The CAN identifiers are unsigned and have 32 bits, enough for the 11 bits of a standard
// identifier (up to 0x7FF) and the 29 bits of an extended one (up to 0x1FFFFFFF). Nothing in this
// table or in the conversion holds a value to those ranges, or compares it with CanExtendedIDs.
const ParamInfo kICalvixPorts_11[] = {{"value", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_12[] = {{"", "unsigned int", ParamType::UInt, kIn}};
const ParamInfo kICalvixPorts_13[] = {{"value", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_14[] = {{"", "unsigned int", ParamType::UInt, kIn}};
const ParamInfo kICalvixPorts_15[] = {{"value", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_16[] = {{"", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixPorts_17[] = {{"value", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPorts_18[] = {{"", "unsigned int", ParamType::UInt, kIn}};
// The settings from Baudrate on belong to the kind of port that is selected, so a client selects
// the port first and sets them afterwards. Done the other way round, the values are stored for the
// kind selected before. None of the members opens a port: what they store takes effect when the
// comms layer next connects.
const MemberInfo kICalvixPortsMembers[] = {
    {"Refresh", 1, DispatchKind::Method, {kICalvixPorts_0}, "Refresh the ports list.  Blocks execution until complete."},
    {"Length", 2, DispatchKind::PropertyGet, {kICalvixPorts_1}, "Get number of detected ports."},
    {"GetPortName", 3, DispatchKind::Method, {kICalvixPorts_2}, "Get friendly name of the port at the specified index in the list."},
    {"GetPortType", 4, DispatchKind::Method, {kICalvixPorts_3}, ""},
    {"GetPortMemento", 5, DispatchKind::Method, {kICalvixPorts_4}, "Get internal 'memento' of the port at the specified index in the list."},
    {"GetPortDevice", 6, DispatchKind::Method, {kICalvixPorts_5}, "Get device ID of the port at the specified index in the list."},
    {"SelectedPortMemento", 7, DispatchKind::PropertyGet, {kICalvixPorts_6}, "Get the selected port memento."},
    {"SelectedPortMemento", 7, DispatchKind::PropertyPut, {kICalvixPorts_7}, "Set the selected port memento."},
    {"SelectPort", 8, DispatchKind::Method, {kICalvixPorts_8}, "Select a port given a port type and device ID."},
    {"Baudrate", 9, DispatchKind::PropertyGet, {kICalvixPorts_9}, "Get the baud rate for the selected port."},
    {"Baudrate", 9, DispatchKind::PropertyPut, {kICalvixPorts_10}, "Set the baud rate for the selected port."},
    {"CanRXID", 10, DispatchKind::PropertyGet, {kICalvixPorts_11}, "Get the CAN RX ID for the selected port."},
    {"CanRXID", 10, DispatchKind::PropertyPut, {kICalvixPorts_12}, "Set the CAN RX ID for the selected port."},
    {"CanTXID", 11, DispatchKind::PropertyGet, {kICalvixPorts_13}, "Get the CAN TX ID for the selected port."},
    {"CanTXID", 11, DispatchKind::PropertyPut, {kICalvixPorts_14}, "Set the CAN TX ID for the selected port."},
    {"CanExtendedIDs", 12, DispatchKind::PropertyGet, {kICalvixPorts_15}, "Get the CAN Extended IDs option for the selected port."},
    {"CanExtendedIDs", 12, DispatchKind::PropertyPut, {kICalvixPorts_16}, "Set the CAN Extended IDs option for the selected port."},
    {"EthernetTimeoutAdjust", 13, DispatchKind::PropertyGet, {kICalvixPorts_17}, "Get the Ethernet timeout ajustment."},
    {"EthernetTimeoutAdjust", 13, DispatchKind::PropertyPut, {kICalvixPorts_18}, "Set the Ethernet timeout ajustment."},
};

// focus_tab is required although it reads like a switch; a client passes 0 or another number and
// cannot leave it out. CloseTab, at position 1, has no parameters, and so there is no array 1.
const ParamInfo kICalvixPCLogging_0[] = {{"focus_tab", "long", ParamType::Long, kIn}};
const ParamInfo kICalvixPCLogging_2[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
// The caller passes only filename. output_file goes the other way and is the value of the call, so
// in a script Start takes one argument and gives a text. Stop gives a text of the same name and
// takes none.
const ParamInfo kICalvixPCLogging_3[] = {{"filename", "BSTR", ParamType::Text, kIn}, {"output_file", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_4[] = {{"output_file", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_6[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_7[] = {{"", "BSTR", ParamType::Text, kIn}};
const ParamInfo kICalvixPCLogging_8[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_9[] = {{"", "BSTR", ParamType::Text, kIn}};
// Positions 10 to 17 and 19 to 26 are two groups of the same shape under two names, Parameter and
// Channel: count, get, set, append, remove, get rate, set rate and clear. By their help texts both
// work on the one logging list. A change to the parameters of one therefore belongs in its twin as
// well.
const ParamInfo kICalvixPCLogging_10[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_11[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
// Setting needs an index and a name, appending only a name and removing only an index. All three
// answer a long besides the HRESULT, which clients should read too, since a call can succeed while
// that value says otherwise.
const ParamInfo kICalvixPCLogging_12[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"name", "BSTR", ParamType::Text, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_13[] = {{"name", "BSTR", ParamType::Text, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_14[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
// The rate code is declared as a plain int here, where the export interface names
// CalvixChannelRate. For the call this makes no difference, as both are described as ParamType Int
// or IntOut.
const ParamInfo kICalvixPCLogging_15[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "int*", ParamType::IntOut, kOut|kRetval}};
// Setting a rate has no result parameter, so the HRESULT is the only answer. A late-bound client
// sees a failure as an exception and otherwise gets no value.
const ParamInfo kICalvixPCLogging_16[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "int", ParamType::Int, kIn}};
// By the exporter's help texts this filename is the log to read, not the file to write. The target
// is given later, as the filename of the exporter's own Export.
const ParamInfo kICalvixPCLogging_18[] = {{"filename", "BSTR", ParamType::Text, kIn}, {"exporter", "ICalvixPCLoggingExport**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_19[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_20[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_21[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"name", "BSTR", ParamType::Text, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_22[] = {{"name", "BSTR", ParamType::Text, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_23[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_24[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "int*", ParamType::IntOut, kOut|kRetval}};
const ParamInfo kICalvixPCLogging_25[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "int", ParamType::Int, kIn}};
// The DISPIDs of the two groups lie 9 apart: GetParameter is 10 and GetChannel 19,
// ClearParameterList is 16 and ClearChannelList 25, with CreateExporter at 17 between them.
// Running and the two counts have only a get row. An attempt to write them finds no member and
// answers DISP_E_MEMBERNOTFOUND, because dispInvoke tries a second kind only for a get, which may
// then call a method.
const MemberInfo kICalvixPCLoggingMembers[] = {
    {"CreateTab", 1, DispatchKind::Method, {kICalvixPCLogging_0}, "Adds the PC logging tab to the Calvix UI."},
    {"CloseTab", 2, DispatchKind::Method, {}, "Closes the PC logging tab."},
    {"Running", 3, DispatchKind::PropertyGet, {kICalvixPCLogging_2}, "Get running state."},
    {"Start", 4, DispatchKind::Method, {kICalvixPCLogging_3}, "Start PC logging."},
    {"Stop", 5, DispatchKind::Method, {kICalvixPCLogging_4}, "Stop the PC log."},
    {"AddMarker", 6, DispatchKind::Method, {}, "Add a marker to the log at the current point in time."},
    {"LogFolder", 7, DispatchKind::PropertyGet, {kICalvixPCLogging_6}, "Get/Set log folder."},
    {"LogFolder", 7, DispatchKind::PropertyPut, {kICalvixPCLogging_7}, ""},
    {"FileNameFormat", 8, DispatchKind::PropertyGet, {kICalvixPCLogging_8}, "Get/Set filename format."},
    {"FileNameFormat", 8, DispatchKind::PropertyPut, {kICalvixPCLogging_9}, ""},
    {"ParameterCount", 9, DispatchKind::PropertyGet, {kICalvixPCLogging_10}, "Get number of channels in the PC logging list."},
    {"GetParameter", 10, DispatchKind::Method, {kICalvixPCLogging_11}, "Get name of the channel at the specified index in the PC logging list."},
    {"SetParameter", 11, DispatchKind::Method, {kICalvixPCLogging_12}, "Set name of the channel at the specified index in the PC logging list."},
    {"AppendParameter", 12, DispatchKind::Method, {kICalvixPCLogging_13}, "Append channel to the PC logging list."},
    {"RemoveParameter", 13, DispatchKind::Method, {kICalvixPCLogging_14}, "Remove channel at 'index' from the PC logging list."},
    {"GetParameterUpdateRateCode", 14, DispatchKind::Method, {kICalvixPCLogging_15}, "Get the update rate of the channel at the specified index in the PC logging list."},
    {"SetParameterUpdateRateCode", 15, DispatchKind::Method, {kICalvixPCLogging_16}, "Set the update rate of the channel at the specified index in the PC logging list."},
    {"ClearParameterList", 16, DispatchKind::Method, {}, "Remove all channel from the PC logging list."},
    {"CreateExporter", 17, DispatchKind::Method, {kICalvixPCLogging_18}, "Create a PC logging exporter."},
    {"ChannelCount", 18, DispatchKind::PropertyGet, {kICalvixPCLogging_19}, "Get number of channels in the PC logging list."},
    {"GetChannel", 19, DispatchKind::Method, {kICalvixPCLogging_20}, "Get name of the channel at the specified index in the PC logging list."},
    {"SetChannel", 20, DispatchKind::Method, {kICalvixPCLogging_21}, "Set name of the channel at the specified index in the PC logging list."},
    {"AppendChannel", 21, DispatchKind::Method, {kICalvixPCLogging_22}, "Append channel to the PC logging list."},
    {"RemoveChannel", 22, DispatchKind::Method, {kICalvixPCLogging_23}, "Remove channel at 'index' from the PC logging list."},
    {"GetChannelUpdateRateCode", 23, DispatchKind::Method, {kICalvixPCLogging_24}, "Get the update rate of the channel at the specified index in the PC logging list."},
    {"SetChannelUpdateRateCode", 24, DispatchKind::Method, {kICalvixPCLogging_25}, "Set the update rate of the channel at the specified index in the PC logging list."},
    {"ClearChannelList", 25, DispatchKind::Method, {}, "Remove all channels from the PC logging list."},
};

const ParamInfo kICalvixPCLoggingExport_0[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLoggingExport_1[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPCLoggingExport_2[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
// The value is the number of a CalvixChannelRate and not a frequency: 0 stands for 1 kHz, 3 for
// 100 Hz, 9 for 1 Hz and -1 for Auto. Larger numbers therefore mean slower rates. It is carried as
// a signed int, which the -1 needs.
const ParamInfo kICalvixPCLoggingExport_3[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "CalvixChannelRate*", ParamType::IntOut, kOut|kRetval}};
// The enumeration is only a name at this point. A client that writes 100 when it means 100 Hz
// passes the count and the conversion, since both see a plain integer, and only the member can
// turn the number away.
const ParamInfo kICalvixPCLoggingExport_4[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "CalvixChannelRate", ParamType::Int, kIn}};
// Here filename is the file to be written. options must be passed, if only as null, because it is
// not flagged optional. The call gives back a job, through which the client follows the export and
// learns of its errors.
const ParamInfo kICalvixPCLoggingExport_5[] = {{"filename", "BSTR", ParamType::Text, kIn}, {"options", "ICalvixFileOptions*", ParamType::Object, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixPCLoggingExport_6[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixPCLoggingExport_7[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixPCLoggingExport_8[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "CalvixChannelRate*", ParamType::IntOut, kOut|kRetval}};
const ParamInfo kICalvixPCLoggingExport_9[] = {{"index", "unsigned int", ParamType::UInt, kIn}, {"rate", "CalvixChannelRate", ParamType::Int, kIn}};
// As in the logging interface, the Parameter and Channel rows are twins, here 5 apart:
// ParameterCount is 2 and ChannelCount 7, SetParameterExportRate is 5 and SetChannelExportRate 10.
// Export stands between them at 6 and serves both names, so a client may set rates under either
// and then start the export.
const MemberInfo kICalvixPCLoggingExportMembers[] = {
    {"filename", 1, DispatchKind::PropertyGet, {kICalvixPCLoggingExport_0}, "Get the filename of the source file being exported."},
    {"ParameterCount", 2, DispatchKind::PropertyGet, {kICalvixPCLoggingExport_1}, "Get number of channels in the list."},
    {"GetParameter", 3, DispatchKind::Method, {kICalvixPCLoggingExport_2}, "Get name of the channel at the specified index in the list."},
    {"GetParameterExportRate", 4, DispatchKind::Method, {kICalvixPCLoggingExport_3}, "Get the STF export rate of the channel at the specified index in the list."},
    {"SetParameterExportRate", 5, DispatchKind::Method, {kICalvixPCLoggingExport_4}, "Set the STF export rate of the channel at the specified index in the list."},
    {"Export", 6, DispatchKind::Method, {kICalvixPCLoggingExport_5}, "Export to STF format."},
    {"ChannelCount", 7, DispatchKind::PropertyGet, {kICalvixPCLoggingExport_6}, "Get number of channels in the list."},
    {"GetChannel", 8, DispatchKind::Method, {kICalvixPCLoggingExport_7}, "Get name of the channel at the specified index in the list."},
    {"GetChannelExportRate", 9, DispatchKind::Method, {kICalvixPCLoggingExport_8}, "Get the STF export rate of the channel at the specified index in the list."},
    {"SetChannelExportRate", 10, DispatchKind::Method, {kICalvixPCLoggingExport_9}, "Set the STF export rate of the channel at the specified index in the list."},
};

// The arrays begin at 1 because Cancel, at position 0, has no parameters, and they end at 5
// because Wait, at position 6, has none either. Progress is the one double result in the library
// and reaches a client as VT_R8.
const ParamInfo kICalvixJob_1[] = {{"retval", "double*", ParamType::DoubleOut, kOut|kRetval}};
const ParamInfo kICalvixJob_2[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixJob_3[] = {{"retval", "long*", ParamType::LongOut, kOut|kRetval}};
const ParamInfo kICalvixJob_4[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixJob_5[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
// Failed is false while the job still runs, so a 0 there does not mean success. A client reads
// Completed first, or calls Wait, then Failed, and takes the reason from Error. Wait and Cancel
// have no result, so how the job ended has to be read from the properties in either case.
const MemberInfo kICalvixJobMembers[] = {
    {"Cancel", 1, DispatchKind::Method, {}, "Cancels the Job."},
    {"Progress", 2, DispatchKind::PropertyGet, {kICalvixJob_1}, "Gets the progress of the Job as a value between 0.0 and 1.0 inclusive."},
    {"Completed", 3, DispatchKind::PropertyGet, {kICalvixJob_2}, "Returns 'true' if the Job has completed."},
    {"Failed", 4, DispatchKind::PropertyGet, {kICalvixJob_3}, "Returns 'true' if the Job failed.  If the job has not yet completed this will return false."},
    {"Error", 5, DispatchKind::PropertyGet, {kICalvixJob_4}, "Returns an error string.  The string is empty if there were no errors."},
    {"AllMessages", 6, DispatchKind::PropertyGet, {kICalvixJob_5}, "Returns a newline separated string containing all messages generated by the job."},
    {"Wait", 7, DispatchKind::Method, {}, "Waits for the job to complete."},
};

// The result is a VARIANT, so its type is that of the stored value and can differ from name to
// name. A client has to look at the type it receives.
const ParamInfo kICalvixOptionsMap_0[] = {{"name", "BSTR", ParamType::Text, kIn}, {"retval", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixOptionsMap_1[] = {{"name", "BSTR", ParamType::Text, kIn}, {"value", "VARIANT", ParamType::Value, kIn}};
// The option names are data and not members, so no name is checked against this table. SetProperty
// creates what it does not find, which means that a misspelt option gives no error here: it
// becomes a property of its own, and the intended one stays unset.
const MemberInfo kICalvixOptionsMapMembers[] = {
    {"GetProperty", 1, DispatchKind::Method, {kICalvixOptionsMap_0}, "Gets a property value."},
    {"SetProperty", 2, DispatchKind::Method, {kICalvixOptionsMap_1}, "Sets a property value.  If the property does not exist, it will be created."},
};

// axes is a pointer to a VARIANT, which lets a member tell a left-out argument from an empty one.
// Only the DISP_E_PARAMNOTFOUND error value becomes a null pointer. An empty or null VARIANT
// counts as given, and the member receives a pointer to it. The same holds for the other axes
// parameters of this interface.
const ParamInfo kICalvixEcuObject_0[] = {{"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}, {"value", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
// The setters put the value first and axes second, while the getters begin with axes. Arguments
// are filled by position, so the optional one has to be the last input: SetReal with one argument
// sets a value without axes, and no argument could be left out in front of a required one.
const ParamInfo kICalvixEcuObject_1[] = {{"value", "VARIANT", ParamType::Value, kIn}, {"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}};
const ParamInfo kICalvixEcuObject_2[] = {{"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}, {"value", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_3[] = {{"value", "VARIANT", ParamType::Value, kIn}, {"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}};
// GetString gives a BSTR, so its value always reaches the client as text. SetString takes its
// value as a VARIANT like the other setters, which means the value is not converted to text before
// the member sees it.
const ParamInfo kICalvixEcuObject_4[] = {{"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}, {"value", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_5[] = {{"value", "VARIANT", ParamType::Value, kIn}, {"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}};
const ParamInfo kICalvixEcuObject_6[] = {{"value", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_7[] = {{"value", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
// An axis is described by the same interface as the object it belongs to, so a client reads its
// values, units and limits with the members it already knows. AxisCount tells how many there are.
// Each axis comes as a reference of its own to release.
const ParamInfo kICalvixEcuObject_8[] = {{"axis", "unsigned int", ParamType::UInt, kIn}, {"value", "ICalvixEcuObject**", ParamType::ObjectOut, kOut|kRetval}};
// The attribute's name is a VARIANT and not a BSTR, so it arrives as the client gave it and the
// conversion refuses no type. HasAttribute takes the name in the same way, which lets a client ask
// with the very value it will pass to GetAttribute.
const ParamInfo kICalvixEcuObject_9[] = {{"name", "VARIANT", ParamType::Value, kIn}, {"result", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_10[] = {{"name", "VARIANT", ParamType::Value, kIn}, {"result", "long*", ParamType::LongOut, kOut|kRetval}};
// In the three conversions the first parameter is named for what goes in and the result for what
// comes out, real to raw here and the reverse in the next. They take axes like the accessors, and
// as there it may be left out, which makes one argument enough.
const ParamInfo kICalvixEcuObject_11[] = {{"real", "VARIANT", ParamType::Value, kIn}, {"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}, {"raw", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_12[] = {{"raw", "VARIANT", ParamType::Value, kIn}, {"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}, {"real", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_13[] = {{"raw", "VARIANT", ParamType::Value, kIn}, {"axes", "VARIANT*", ParamType::ValueRef, kIn|kOptional}, {"result", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_14[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_15[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_16[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_17[] = {{"retval", "BSTR*", ParamType::TextOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_18[] = {{"retval", "unsigned int*", ParamType::UIntOut, kOut|kRetval}};
// This is the library's only 64-bit integer. It leaves the call as VT_UI8, so a client has to be
// able to read that type; one that narrows it to 32 bits loses the upper half of a large address.
const ParamInfo kICalvixEcuObject_19[] = {{"retval", "unsigned __int64*", ParamType::UInt64Out, kOut|kRetval}};
// These three are the library's only VARIANT_BOOL results. The C++ member stores an int16_t, and
// whatever is not zero becomes a VT_BOOL of true. HasAttribute, on the same interface, answers a
// long instead, so the two kinds of truth value must not be mixed up when a member is changed.
const ParamInfo kICalvixEcuObject_20[] = {{"retval", "VARIANT_BOOL*", ParamType::BoolOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_21[] = {{"retval", "VARIANT_BOOL*", ParamType::BoolOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_22[] = {{"retval", "VARIANT_BOOL*", ParamType::BoolOut, kOut|kRetval}};
// The limits are VARIANTs, like the values that GetRaw and GetReal give, so a client reads the
// type from the value instead of assuming a double.
const ParamInfo kICalvixEcuObject_23[] = {{"retval", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_24[] = {{"retval", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_25[] = {{"retval", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
const ParamInfo kICalvixEcuObject_26[] = {{"retval", "VARIANT*", ParamType::ValueOut, kOut|kRetval}};
// None of the properties here has a put, so no DISPID is shared and each one is its position plus
// 1: GetRaw stands at position 2 and has DISPID 3. Values are changed through SetReal, SetRaw and
// SetString, which are methods because they also take axes.
const MemberInfo kICalvixEcuObjectMembers[] = {
    {"GetReal", 1, DispatchKind::Method, {kICalvixEcuObject_0}, "Get Real Value."},
    {"SetReal", 2, DispatchKind::Method, {kICalvixEcuObject_1}, "Set Real Value."},
    {"GetRaw", 3, DispatchKind::Method, {kICalvixEcuObject_2}, "Get Raw Value."},
    {"SetRaw", 4, DispatchKind::Method, {kICalvixEcuObject_3}, "Set Raw Value."},
    {"GetString", 5, DispatchKind::Method, {kICalvixEcuObject_4}, "Get String Value."},
    {"SetString", 6, DispatchKind::Method, {kICalvixEcuObject_5}, "Set String Value."},
    {"AxisCount", 7, DispatchKind::PropertyGet, {kICalvixEcuObject_6}, "Get number of axes."},
    {"SiteCount", 8, DispatchKind::PropertyGet, {kICalvixEcuObject_7}, "Get total number of sites."},
    {"GetAxis", 9, DispatchKind::Method, {kICalvixEcuObject_8}, "Get object representing the specified axis."},
    {"GetAttribute", 10, DispatchKind::Method, {kICalvixEcuObject_9}, "Get Attribute."},
    {"HasAttribute", 11, DispatchKind::Method, {kICalvixEcuObject_10}, "Determine if attribute exists."},
    {"RawFromReal", 12, DispatchKind::Method, {kICalvixEcuObject_11}, "Convert real value to raw value."},
    {"RealFromRaw", 13, DispatchKind::Method, {kICalvixEcuObject_12}, "Convert raw value to real value."},
    {"StringFromRaw", 14, DispatchKind::Method, {kICalvixEcuObject_13}, ""},
    {"index", 15, DispatchKind::PropertyGet, {kICalvixEcuObject_14}, "Index, index of the object in the collection of similarly typed objects."},
    {"name", 16, DispatchKind::PropertyGet, {kICalvixEcuObject_15}, "Get name of the object"},
    {"Description", 17, DispatchKind::PropertyGet, {kICalvixEcuObject_16}, "Description, description of the object."},
    {"Units", 18, DispatchKind::PropertyGet, {kICalvixEcuObject_17}, "Get units of the object"},
    {"ElementSize", 19, DispatchKind::PropertyGet, {kICalvixEcuObject_18}, "Get element size, in bytes."},
    {"Address", 20, DispatchKind::PropertyGet, {kICalvixEcuObject_19}, "Address, address of the object."},
    {"IsBit", 21, DispatchKind::PropertyGet, {kICalvixEcuObject_20}, "IsBit, true if object is a single bit."},
    {"IsReadOnly", 22, DispatchKind::PropertyGet, {kICalvixEcuObject_21}, "IsReadOnly, true if object is read only."},
    {"IsSigned", 23, DispatchKind::PropertyGet, {kICalvixEcuObject_22}, "IsSigned, true if object is signed."},
    {"MaxRaw", 24, DispatchKind::PropertyGet, {kICalvixEcuObject_23}, "MaxRaw, maximum raw value."},
    {"MinRaw", 25, DispatchKind::PropertyGet, {kICalvixEcuObject_24}, "MinRaw, minimum raw value."},
    {"MaxReal", 26, DispatchKind::PropertyGet, {kICalvixEcuObject_25}, "MaxReal, maximum real value."},
    {"MinReal", 27, DispatchKind::PropertyGet, {kICalvixEcuObject_26}, "MinReal, minimum real value."},
};

const ParamInfo kICalvixEcu_0[] = {{"retval", "IDispatch**", ParamType::ObjectOut, kOut|kRetval}};
// Connect and Disconnect require options here, while the application's ConnectEcu and
// DisconnectEcu have no parameters. The calls cannot be exchanged as they stand: Connect without
// an argument fails on 0 + 0 < 1, and ConnectEcu with one fails on 1 > 0, both with
// DISP_E_BADPARAMCOUNT.
const ParamInfo kICalvixEcu_1[] = {{"options", "ICalvixFileOptions*", ParamType::Object, kIn}};
const ParamInfo kICalvixEcu_2[] = {{"options", "ICalvixFileOptions*", ParamType::Object, kIn}};
const ParamInfo kICalvixEcu_3[] = {{"ret", "long*", ParamType::LongOut, kOut|kRetval}};
// Reading and writing share this shape, but path means the target for one and belongs to the
// source side for neither the caller's options nor the job. Both inputs are required, and the
// value of the call is a job. S_OK therefore says that a job was handed out; whether the transfer
// itself came through is read from the job.
const ParamInfo kICalvixEcu_4[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "ICalvixFileOptions*", ParamType::Object, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_5[] = {{"path", "BSTR", ParamType::Text, kIn}, {"options", "ICalvixFileOptions*", ParamType::Object, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
// Verifying and the two ways of clearing take no argument at all, so there are no options by which
// a client could ask for a question first. Calling one of them is the whole request.
const ParamInfo kICalvixEcu_6[] = {{"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_7[] = {{"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_8[] = {{"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_9[] = {{"path", "BSTR", ParamType::Text, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_10[] = {{"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_11[] = {{"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_12[] = {{"path", "BSTR", ParamType::Text, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
// type comes before path, and the call goes by position. With the two exchanged, a path that does
// not convert to a number is refused as a type mismatch before the member runs. EraseEcuFile needs
// no file on disk and so takes only the type.
const ParamInfo kICalvixEcu_13[] = {{"type", "int", ParamType::Int, kIn}, {"path", "BSTR", ParamType::Text, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_14[] = {{"type", "int", ParamType::Int, kIn}, {"path", "BSTR", ParamType::Text, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_15[] = {{"type", "int", ParamType::Int, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_16[] = {{"path", "BSTR", ParamType::Text, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
const ParamInfo kICalvixEcu_17[] = {{"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
// Each point is given as longitude and then latitude, the reverse of the usual spoken order, and
// the heading is in radians, so 90 degrees is passed as about 1.5708. All five are doubles, which
// means that exchanged coordinates or a heading in degrees pass the conversion unnoticed.
const ParamInfo kICalvixEcu_18[] = {{"start_longitude", "double", ParamType::Double, kIn}, {"start_latitude", "double", ParamType::Double, kIn}, {"end_longitude", "double", ParamType::Double, kIn}, {"end_latitude", "double", ParamType::Double, kIn}, {"heading_radians", "double", ParamType::Double, kIn}, {"job", "ICalvixJob**", ParamType::ObjectOut, kOut|kRetval}};
// The first four members answer directly. From ReadCalibration on each member gives back an
// ICalvixJob, and a client should keep that object until it has read the outcome, as the HRESULT
// of the call does not carry it. A new long-running member belongs to the same pattern: its inputs
// first, then a job as the result.
const MemberInfo kICalvixEcuMembers[] = {
    {"Definition", 1, DispatchKind::PropertyGet, {kICalvixEcu_0}, "Get interface to VYN file."},
    {"Connect", 2, DispatchKind::Method, {kICalvixEcu_1}, "Connect to the ECU."},
    {"Disconnect", 3, DispatchKind::Method, {kICalvixEcu_2}, "Disconnect from the ECU."},
    {"IsConnected", 4, DispatchKind::PropertyGet, {kICalvixEcu_3}, "Is the ECU connected?"},
    {"ReadCalibration", 5, DispatchKind::Method, {kICalvixEcu_4}, "Read the calibration file from the ECU and save to a file specified by 'path'."},
    {"WriteCalibration", 6, DispatchKind::Method, {kICalvixEcu_5}, "Write the calibration file to the ECU."},
    {"VerifyCalibration", 7, DispatchKind::Method, {kICalvixEcu_6}, "Read the calibration file from the ECU and check it matches the currently loaded calibration file."},
    {"ClearCalibrationToDefaults", 8, DispatchKind::Method, {kICalvixEcu_7}, "Clear the calibration from the ECU and set values to defaults where defined."},
    {"ClearCalibrationToZero", 9, DispatchKind::Method, {kICalvixEcu_8}, "Clear the calibration from the ECU and set values to zero."},
    {"ProgramFirmware", 10, DispatchKind::Method, {kICalvixEcu_9}, "Program Firmware. WARNING: Ensure any equipment attached to the ECU that could be damaged is disconnected."},
    {"CheckNotRunningFlag", 11, DispatchKind::Method, {kICalvixEcu_10}, "Check the ECU is not running."},
    {"StoreChanges", 12, DispatchKind::Method, {kICalvixEcu_11}, "Store Changes in the ECU."},
    {"ReadEHL", 13, DispatchKind::Method, {kICalvixEcu_12}, "Read the Engine History Log and write to file."},
    {"ReadEcuFile", 14, DispatchKind::Method, {kICalvixEcu_13}, "Read file from ECU and write to file."},
    {"WriteEcuFile", 15, DispatchKind::Method, {kICalvixEcu_14}, "Load ECU file from disk and write to ECU."},
    {"EraseEcuFile", 16, DispatchKind::Method, {kICalvixEcu_15}, "Erase file from ECU."},
    {"ReadLog", 17, DispatchKind::Method, {kICalvixEcu_16}, "Read log from ECU."},
    {"EraseLog", 18, DispatchKind::Method, {kICalvixEcu_17}, "Erase log from ECU."},
    {"ProgramGpsBeaconStartLine", 19, DispatchKind::Method, {kICalvixEcu_18}, "Program GPS beacon start line."},
};

// An IID here has to be the one its C++ interface answers with iid(), as objects find their
// information by it; a differing digit gives a null result and no error while compiling. The names
// must be unique too, since the search by name stops at the first match. An interface added above
// is not found by either search until it has a row here.
const TypeInfo kInterfaces[] = {
    {"ICalvixApplication", Guid::parse("199B5848-77E2-4F46-A4D1-0FA381061A7F"), kICalvixApplicationMembers},
    {"ICalvixFileOptions", Guid::parse("F6C3F980-6507-414B-907F-14106D9E873E"), kICalvixFileOptionsMembers},
    {"ICalvixScript", Guid::parse("6A462C1A-FC67-4847-9BDE-23B4B0799801"), kICalvixScriptMembers},
    {"ICalvixScriptFunction", Guid::parse("63053758-523D-4B67-BC01-370AF7552099"), kICalvixScriptFunctionMembers},
    {"ICalvixPorts", Guid::parse("651BF196-3F07-4E1F-B842-D8717C8D3265"), kICalvixPortsMembers},
    {"ICalvixPCLogging", Guid::parse("D2837C8E-595C-49DC-AC2B-FA2252574F9F"), kICalvixPCLoggingMembers},
    {"ICalvixPCLoggingExport", Guid::parse("9D5B7A25-FA35-4F7B-BB44-4CE9E10FB3FF"), kICalvixPCLoggingExportMembers},
    {"ICalvixJob", Guid::parse("85F6DFE1-45EB-466C-8E8D-3B7F9D62483F"), kICalvixJobMembers},
    {"ICalvixOptionsMap", Guid::parse("7EA1EA9A-1F21-4AA1-83DC-1FAFA888FAE4"), kICalvixOptionsMapMembers},
    {"ICalvixEcuObject", Guid::parse("F6396FDE-DC79-422E-B4D7-EBAD8599B7A4"), kICalvixEcuObjectMembers},
    {"ICalvixEcu", Guid::parse("C8CAB4A4-5717-4FFD-BD89-D6C3F0653C88"), kICalvixEcuMembers},
};

}  // namespace

// The span refers to an array that lives as long as the program, so the pointers interfaceTypeInfo
// takes from it stay valid and are not to be freed.
std::span<const TypeInfo> typeLibraryInterfaces() { return kInterfaces; }

}  // namespace vorn::automation
