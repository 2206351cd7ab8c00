/*
 * Runs the user's column expressions over the two sides of a compared row and orders the cell
 * texts they give. DifferencesContext keeps one script object per column at the same index, and
 * both setColumns and loading end in syncScripts, which restores that match. columnText passes a
 * row to the script object, which publishes the sides as globals, runs the script and hands back
 * its text or an error text. Compile failures and cancelled runs are remembered per column, so
 * later rows return at once until new source is set.
 */
#include "app/base/conversion/DifferenceColumns.h"

#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptTrust.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <cmath>
#include <cwchar>
#include <utility>

namespace vorncom {

void ColumnScriptEntry::serialize(vorn::Archive& archive) {
    vorn::archiveStringAttribute(archive, L"name", name);
    vorn::archiveStringAttribute(archive, L"predefined", predefined);
    vorn::Archive::serializeNamed(archive, L"script", script);
}

// The list is built at the first call, so its translated names stay in the language of that
// moment. The percentage is relative to the source: src 200 and dst 150 give 100 * 50 / 200 = 25,
// and a source of zero gives an infinity or NaN, as JavaScript division does.
const std::vector<PredefinedScriptEntry>& predefinedColumnScripts() {
    static const std::vector<PredefinedScriptEntry> entries = {
        {vorn::tr("{custom}"), vorn::String()},
        {vorn::tr("Difference"), vorn::String(L"(src.real - dst.real)")},
        {vorn::tr("Percentage Difference"), vorn::String(L"100.0 * ((src.real - dst.real) / src.real)")},
        {vorn::tr("Raw Values"), vorn::String(L"src.raw + \", \" + dst.raw")},
    };
    return entries;
}

namespace {

std::vector<std::pair<vorn::String, jscript::ScriptValue>> fieldsOf(const ColumnArgument& argument) {
    std::vector<std::pair<vorn::String, jscript::ScriptValue>> fields;
    if (!argument.item) return fields;
    const MetaObject& item = *argument.item;
    // Each side's own calibration: both sides may share one definition (a
    // file of the session's own version), which holds only one of them.
    ICalibration* calibration = argument.calibration;
    Var real;
    item.getReal(real, argument.site, nullptr, calibration);
    vorn::String text;
    item.getText(text, argument.site, nullptr, calibration);
    // Both numbers reach the script as doubles, so a raw integer above 2^53 may arrive rounded.
    fields.emplace_back(vorn::String(L"real"), jscript::ScriptValue::of(real.toDouble()));
    fields.emplace_back(vorn::String(L"raw"),
                        jscript::ScriptValue::of(item.getRaw(argument.site, nullptr, calibration).toDouble()));
    fields.emplace_back(vorn::String(L"string"), jscript::ScriptValue::of(text));
    return fields;
}

}  // namespace

// One column's expression, run as a monitored script in a context holding
// the row's two sides as "src" and "dst".
class ColumnScriptContext {
public:
    explicit ColumnScriptContext(const vorn::String& text) {
        try {
            m_script = std::make_unique<Script>();
        } catch (const vorn::Exception&) {
            // No script engine: every cell of the column is in error.
        }
        setText(text);
    }
    ~ColumnScriptContext() { jscript::AsyncScript::destroy(std::move(m_script)); }

    void setText(const vorn::String& text) {
        // Setting the same columns again keeps a compiled script and its cancelled state; renaming
        // a column does not recompile it.
        if (m_script && text == m_text && m_script->compiled()) return;
        m_text = text;
        if (m_script) m_script->setSource(text);
        m_failedCompile = false;
        m_cancelled = false;
        // A column read from a file whose scripts may not run keeps its
        // text and never runs.
        m_blocked = !jscript::scriptsMayRunHere();
    }

    bool text(const ColumnArgument& src, const ColumnArgument& dst, vorn::String& out) {
        // Tested before the script is touched, since m_script may be null here. An empty
        // expression also counts as a compile error.
        if (!m_script || m_blocked || m_failedCompile || m_text.isEmpty()) {
            out = vorn::tr("Compile Error");
            return false;
        }
        if (m_cancelled) {
            out = vorn::tr("Runtime Error");
            return false;
        }
        jscript::Context* context = m_script->context();
        // One script context serves all rows of the column, so both records are set again before
        // the run; otherwise it would see the previous row's values.
        context->setGlobalRecord(vorn::String(L"src"), fieldsOf(src));
        context->setGlobalRecord(vorn::String(L"dst"), fieldsOf(dst));
        vorn::Variant result;
        switch (m_script->runMonitored(result)) {
        case jscript::AsyncScript::Success: out = result.toString(); return true;
        case jscript::AsyncScript::CompileFailed:
            // Reported once; the column stays in error until its text changes.
            m_failedCompile = true;
            out = vorn::tr("Compile Error");
            return false;
        case jscript::AsyncScript::Cancelled: m_cancelled = true; break;
        // An ordinary failure sets no flag: it may concern this row's values alone, so the next
        // row runs the script again.
        default: break;
        }
        out = vorn::tr("Runtime Error");
        return false;
    }

    bool cancelled() const { return m_cancelled; }

private:
    class Script : public jscript::AsyncScript {
    public:
        Script() {
            setName(vorn::tr("Difference column"));
            setProgramGlobals(false);
            setResultAsText(true);
        }
    };

    std::unique_ptr<Script> m_script;
    vorn::String m_text;
    bool m_blocked = false;
    bool m_failedCompile = false;
    bool m_cancelled = false;
};

// Defined here because deleting the script objects needs the complete ColumnScriptContext, which
// the header only declares.
DifferencesContext::DifferencesContext() = default;
DifferencesContext::~DifferencesContext() = default;

void DifferencesContext::setColumns(std::vector<ColumnScriptEntry> columns) {
    m_columns = std::move(columns);
    syncScripts();
}

// Scripts are matched by position, not by name. Going from three columns to two destroys the third
// script, and removing the first of three hands the other expressions to the contexts one place
// earlier.
void DifferencesContext::syncScripts() {
    m_scripts.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_scripts[i])
            m_scripts[i] = std::make_unique<ColumnScriptContext>(m_columns[i].script);
        else
            m_scripts[i]->setText(m_columns[i].script);
    }
}

void DifferencesContext::serializeColumns(vorn::Archive& archive) {
    if (!archive.isLoading()) {
        for (ColumnScriptEntry& entry : m_columns) {
            vorn::ArchiveElement element(archive, L"column");
            entry.serialize(archive);
        }
        return;
    }
    // Collected apart from m_columns, so the old set stays in use until the whole list is read.
    // Without column elements the set becomes empty.
    std::vector<ColumnScriptEntry> loaded;
    vorn::ArchiveElementIterator it(archive, vorn::String(L"column"));
    while (it.next()) {
        loaded.emplace_back();
        loaded.back().serialize(archive);
    }
    setColumns(std::move(loaded));
}

vorn::String DifferencesContext::columnTitle(int column) const {
    if (column < 0 || column >= columnCount()) return vorn::String();
    return m_columns[static_cast<std::size_t>(column)].name;
}

bool DifferencesContext::columnText(int column, const ColumnArgument& src, const ColumnArgument& dst,
                                    vorn::String& text) {
    if (column < 0 || column >= static_cast<int>(m_scripts.size())) {
        text = vorn::tr("Bad column");
        return false;
    }
    return m_scripts[static_cast<std::size_t>(column)]->text(src, dst, text);
}

bool DifferencesContext::columnCancelled(int column) const {
    return column >= 0 && column < static_cast<int>(m_scripts.size()) &&
           m_scripts[static_cast<std::size_t>(column)]->cancelled();
}

namespace {

// The whole text as a number; false when it is none.
bool parseNumber(const vorn::String& text, double& value) {
    const std::wstring wide = text.ToStdWstring();
    if (wide.empty()) return false;
    wchar_t* end = nullptr;
    // wcstod skips leading blanks and stops at the first character that does not fit. With
    // trailing blanks skipped below, "12 " counts as a number, while "12, 10" from the raw values
    // column does not.
    value = std::wcstod(wide.c_str(), &end);
    if (end == wide.c_str()) return false;
    while (*end == L' ' || *end == L'\t') ++end;
    return *end == 0;
}

}  // namespace

int compareColumnTexts(const vorn::String& a, const vorn::String& b) {
    double x = 0, y = 0;
    const bool numberA = parseNumber(a, x);
    const bool numberB = parseNumber(b, y);
    // By value 9 comes before 10, which a text order would reverse, and "Runtime Error" comes
    // before both.
    if (numberA != numberB) return numberA ? 1 : -1;
    if (!numberA) return a.CmpNoCase(b);
    // NaN sorts after every other number.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? 1 : -1);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace vorncom
