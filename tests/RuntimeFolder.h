#pragma once
// A runtime folder (XDG_RUNTIME_DIR) of the test process's own while the
// object lives, for it and the programs it starts: without one Qt makes
// "runtime-<user>" in the temporary folder and leaves it there.
#include <cstdlib>
#include <filesystem>
#include <string>

class RuntimeFolder {
public:
    RuntimeFolder()
    {
        path_ = (std::filesystem::temp_directory_path() / "test-run-XXXXXX").string();
        if (mkdtemp(path_.data())) // 0700, as Qt wants it
            setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
        else
            path_.clear();
    }
    ~RuntimeFolder()
    {
        if (path_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::string path_;
};
