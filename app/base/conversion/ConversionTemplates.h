#pragma once
// Conversion templates ("*.cvt"): store documents that name a source and a
// target definition, may carry both definitions enciphered, and hold one
// instruction per target option, table and map saying where its value
// comes from (a source object's raw or real value, a formula over the real
// value, or constants). Here: the template records and the list read from
// the template folders, the embedded definitions, and the converter that
// opens one template and applies it to a calibration. The windows (the
// picker, the failure boxes) and the automatic conversion are app/gui/install's.
//
// GUI thread (the definitions and calibrations it touches are the GUI's).

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <vector>

namespace Corvane5 {
class Item;
class Session;
}  // namespace Corvane5
namespace vorncom {
class Calibration;
class Vyn;
}  // namespace vorncom

namespace qvcore {

struct ConversionTemplateEntry {
    vorn::String name;
    vorn::String path;
    vorncom::EcuIdentity from;
    vorncom::EcuIdentity to;

    // "name (file)".
    vorn::String listText() const;
};

// What reading the folders reports: the unreadable files of one folder
// (the text and the paths, one per line), and an error that stopped the
// reading of a folder.
struct TemplateReadReports {
    std::function<void(const vorn::String& text, const vorn::String& detail)> unreadable;
    std::function<void(const vorn::String& message)> error;
};

class ConversionTemplateList {
public:
    std::vector<ConversionTemplateEntry> entries;

    // Empties the list and reads every template folder in order.
    void loadAll(const TemplateReadReports& reports = {});
    // Keep the entries whose source (target) matches the identity; the
    // number removed.
    int keepFrom(const vorncom::EcuIdentity& identity);
    int keepTo(const vorncom::EcuIdentity& identity);
};

// The folders searched, in order (missing ones included; those the order
// asks for are created).
std::vector<vorn::String> templateFolders();
// "conversion templates" in the application folder of kind 1 or 4.
vorn::String templatesFolderOfKind(int kind);
// Reads each "*.cvt" directly in the folder; nothing for an empty or
// missing folder.
void loadFolder(const vorn::String& folder, ConversionTemplateList& list, const TemplateReadReports& reports = {});
// Appends the template's entry; false when the file does not open or
// lacks one of its two definition slots.
bool readTemplate(const vorn::String& path, ConversionTemplateList& list);
// One definition slot's identity: from its identity text when it has one,
// else from its name and version.
bool readTemplateIdentity(const Corvane5::Item& slot, vorncom::EcuIdentity& identity);

// The formula with x as the value; an empty or broken text gives ok false.
double evaluateTemplateFormula(const vorn::String& text, double x, bool& ok);

// The enciphered copy of a definition inside a template, and back: the
// definition's signed file in the framework's salted Blowfish envelope,
// under the definition copies' key (an obfuscation, not a secret: the
// setting "definitions/vyn_copy_key", with a built-in default).
bool encodeDefinition(vorncom::Vyn& definition, std::vector<uint8_t>& bytes);
bool decodeDefinition(vorncom::Vyn& definition, const std::vector<uint8_t>& bytes);
// What the template builder strips before embedding a definition.
void prepareForEmbedding(vorncom::Vyn& definition);

class TemplateConverter {
public:
    // The definition for an identity (installed, installed now, or opened);
    // null when there is none.
    using DefinitionSource = std::function<vorn::RefCountedGuardedPtr<vorncom::Vyn>(const vorncom::EcuIdentity&)>;

    explicit TemplateConverter(DefinitionSource definitions);
    ~TemplateConverter();
    TemplateConverter(const TemplateConverter&) = delete;
    TemplateConverter& operator=(const TemplateConverter&) = delete;

    bool open(const vorn::String& path);
    // A new calibration of the installed target definition with the
    // source calibration's values carried over; empty without an open
    // template. The target calibration is made when none is given. A
    // calibration the template's definitions do not fit (another
    // definition, or other memory regions) is refused: empty, error says
    // why, and neither calibration is changed.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> apply(vorncom::Calibration* sourceCalibration,
                                                           vorncom::Calibration* targetCalibration = nullptr);

    vorn::RefCountedGuardedPtr<vorncom::Vyn> source, target, installedTarget;
    vorn::String path;
    // What apply could not do (a formula that did not evaluate, a value
    // the target could not hold or that left its limits), one line each.
    std::vector<vorn::String> messages;
    // Why the last apply converted nothing; empty when it did.
    vorn::String error;

private:
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionOfSlot(const Corvane5::Item& slot);

    DefinitionSource m_definitions;
    std::unique_ptr<Corvane5::Session> m_session;
};

}  // namespace qvcore
