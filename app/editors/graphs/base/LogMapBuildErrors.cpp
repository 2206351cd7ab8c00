/*
 * Turns a captured exception into user text by rethrowing it, so that the catch clauses, tried
 * from top to bottom, choose the text.
 */
#include "app/editors/graphs/base/LogMapBuildErrors.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

vorn::String logMapBuildErrorText(std::exception_ptr error) {
    try {
        // A null pointer must not be rethrown; it skips the clauses and gets the fallback text.
        if (error) std::rethrow_exception(error);
    } catch (const vorn::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return vorn::String(wxString::FromUTF8(e.what()));
    } catch (...) {  // the text of an error of no known kind
    }
    return vorn::tr("Unspecified Exception");
}
