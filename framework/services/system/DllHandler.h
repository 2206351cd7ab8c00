#pragma once
// The owner of one shared library loaded while the program runs. Libraries
// that may be missing (vendor drivers, optional system libraries) are loaded
// by name when needed; one that does not load switches its feature off.

#include "framework/core/String.h"

namespace vorn {

class DllHandler {
public:
    // An exported address that converts to any function-pointer type.
    class ProcAddress {
    public:
        explicit ProcAddress(void* address) : m_address(address) {}
        template <class F>
            requires std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>
        operator F() const {
            return reinterpret_cast<F>(m_address);
        }
        explicit operator bool() const { return m_address != nullptr; }
        void* get() const { return m_address; }

    private:
        void* m_address;
    };

    DllHandler() = default;
    DllHandler(const DllHandler&) = delete;
    DllHandler& operator=(const DllHandler&) = delete;
    virtual ~DllHandler();

    // Frees the library held, then loads fileName with the system's library
    // search; whether a library is now held.
    bool load(const String& fileName);
    void unload();
    bool isLoaded() const { return m_module != nullptr; }
    // Null when nothing is loaded or the library lacks the export.
    ProcAddress procAddress(const char* name) const;

private:
    void* m_module = nullptr;
};

}  // namespace vorn
