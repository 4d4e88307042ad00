/*
 * Gives each test a new temporary root, points XDG_CONFIG_HOME at a path under it and deletes the
 * root afterwards. A derived fixture that overrides SetUp must call this one before anything reads
 * the variable.
 */
#pragma once
// Each test gets a config folder of its own, not made yet, as the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ConfigFolder : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/mixer-shell-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern is the real path only from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        config = root + "/config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string root;
    std::string config;
};
