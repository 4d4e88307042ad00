// tidewell-ctl: inspects and steers the simulated driver; JSON on stdout.
#include "kdriver/ctl/CtlClient.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const tw::kdriver::CtlOutcome outcome = tw::kdriver::runCtl(std::vector<std::string>(argv + 1, argv + argc));
    std::fputs(outcome.output.c_str(), stdout);
    std::fputs(outcome.error.c_str(), stderr);
    return outcome.status;
}
