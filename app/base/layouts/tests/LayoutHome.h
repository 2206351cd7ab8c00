#pragma once
// A fresh home for each test: HOME and the XDG folders point into a
// temporary folder, so the application data folders, the installed
// layouts and the user's documents are the test's own. Helpers write small
// files and layouts.

#include "app/base/settings/AppSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "framework/core/String.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace layout_test {

inline vorn::String S(const std::string& utf8) { return vorn::DecodeString(utf8, 65001); }
inline std::string u(const vorn::String& s) { return vorn::toUtf8(s); }

class LayoutHome : public ::testing::Test {
protected:
    LayoutHome() {
        m_env.set("HOME", m_home.str());
        m_env.set("XDG_CONFIG_HOME", m_home.file("config"));
        m_env.set("XDG_DATA_HOME", m_home.file("data"));
        m_env.set("XDG_DOCUMENTS_DIR", m_home.file("Documents"));
        vorn::Settings::setDefaultPath(S(m_home.file("user_settings.xml")));
    }
    ~LayoutHome() override { vorn::Settings::setDefaultPath(vorn::String()); }

    static std::string factoryRoot() { return u(vorn::appFolder(3, true)); }
    static std::string userRoot() { return u(vorn::appFolder(1, true)); }

    static std::string write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A layout file: the root "template" with the given attributes and body.
    static std::string layoutXml(const std::string& rootAttributes, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template" + rootAttributes + ">" + body + "</template>\n";
    }

    vorn::testing_support::TempFolder m_home{"layout-files"};
    vorn::testing_support::ScopedEnvironment m_env;
};

}  // namespace layout_test
