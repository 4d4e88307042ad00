#pragma once
// Finds a process by what its command line names: tests look for the driver
// that a program started.
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>

namespace tw::testing {

// The first process whose command line contains every one of texts, or 0.
inline pid_t processNaming(std::initializer_list<std::string> texts)
{
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline");
        const std::string line(std::istreambuf_iterator<char>(file), {});
        bool all = !line.empty();
        for (const std::string& text : texts)
            all = all && line.find(text) != std::string::npos;
        if (all)
            return pid_t(std::stoi(name));
    }
    return 0;
}

} // namespace tw::testing
