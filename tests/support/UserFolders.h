#pragma once
// A user's config and runtime folders of the test's own, under a temporary
// folder named after the program and the test: XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR (0700) point into it until it is removed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct UserFolders {
    explicit UserFolders(const std::string& program)
        : root(std::filesystem::temp_directory_path() /
               (program + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        namespace fs = std::filesystem;
        fs::remove_all(root);
        fs::create_directories(config());
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
        setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    }
    ~UserFolders() { std::filesystem::remove_all(root); }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    std::filesystem::path config() const { return root / "config"; }
    std::filesystem::path runtime() const { return root / "runtime"; }

    std::filesystem::path root;
};
