#pragma once
// A user's config and runtime folders of the test's own, under a temporary
// folder named after the program: XDG_CONFIG_HOME and XDG_RUNTIME_DIR (0700)
// point into it until it is removed. The name stays short, so that sockets
// in it fit a socket address whatever the temporary folder is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct UserFolders {
    explicit UserFolders(const std::string& program) : root(makeRoot(program))
    {
        namespace fs = std::filesystem;
        fs::create_directories(config());
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
        setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    }
    ~UserFolders() { std::filesystem::remove_all(root); }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    static std::filesystem::path makeRoot(const std::string& program)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        return pattern;
    }

    std::filesystem::path config() const { return root / "config"; }
    std::filesystem::path runtime() const { return root / "runtime"; }

    std::filesystem::path root;
};
