#include "carbon/CommandLine.h"

namespace tw {
namespace {

std::vector<std::string>& arguments()
{
    static std::vector<std::string> list;
    return list;
}

// glibc calls the initialisers of .init_array with main's arguments, before
// main runs and whatever main later does to its own copy.
void capture(int argc, char** argv, char**)
{
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments().emplace_back(argv[i]);
}

[[gnu::used, gnu::section(".init_array")]] void (*const captureArguments)(int, char**, char**) = capture;

} // namespace

const std::vector<std::string>& processArguments() { return arguments(); }

} // namespace tw
