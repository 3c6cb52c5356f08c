// The project's test host: loads a plug-in as a VST 2.4 or VST3 host would and runs commands on it
// (see testhost/KTestHostCommand.h).
#include <iostream>
#include <string>
#include <vector>

#include "testhost/KTestHostCommand.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return KTestHost::RunTestHost(args, std::cout, std::cerr);
}
