#include "framework/services/system/DllHandler.h"

#include "framework/platform/DynamicLibrary.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

namespace vorn {

DllHandler::~DllHandler() { unload(); }

bool DllHandler::load(const String& fileName) {
    unload();
    m_module = platform::loadLibrary(toNativePath(fileName));
    return m_module != nullptr;
}

void DllHandler::unload() {
    platform::freeLibrary(m_module);
    m_module = nullptr;
}

DllHandler::ProcAddress DllHandler::procAddress(const char* name) const {
    return ProcAddress(platform::librarySymbol(m_module, name));
}

}  // namespace vorn
