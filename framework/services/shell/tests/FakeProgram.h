#pragma once
// A stand-in for a desktop helper (xdg-open, pkexec): a script put first on
// PATH that writes each argument it gets on a line of its own, so that a
// test sees exactly what the program was started with.

#include "framework/testsupport/EventLoopSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vorn::shelltest {

class FakeProgram {
public:
    // An empty script body leaves the folder on PATH without the program.
    FakeProgram(const std::filesystem::path& folder, const std::string& name, bool install = true)
        : m_folder(folder / "bin"), m_record(folder / (name + ".args")) {
        std::filesystem::create_directories(m_folder);
        if (install) {
            const std::filesystem::path script = m_folder / name;
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                  << m_record.string() << ".part'\nmv '" << m_record.string() << ".part' '"
                                  << m_record.string() << "'\n";
            ::chmod(script.c_str(), 0755);
        }
        const char* old = std::getenv("PATH");
        m_oldPath = old ? old : "";
        ::setenv("PATH", (m_folder.string() + (install ? ":" + m_oldPath : std::string())).c_str(), 1);
    }
    ~FakeProgram() { ::setenv("PATH", m_oldPath.c_str(), 1); }

    // The arguments of the one run, once it has happened.
    std::vector<std::string> arguments(std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        testing_support::runLoopUntil([this] { return std::filesystem::exists(m_record); }, limit);
        std::vector<std::string> lines;
        std::ifstream in(m_record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(m_record);
        return lines;
    }
    bool ran() const { return std::filesystem::exists(m_record); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_record;
    std::string m_oldPath;
};

}  // namespace vorn::shelltest
