/*
 * Reads, sets and removes process environment variables through the C library.
 * ScopedEnvironmentVariable builds on those functions, so nested objects restore correctly when
 * destroyed in reverse order.
 */
#include "platform/os/KOSEnvironment.h"

#include <stdlib.h>

namespace KOS
{

std::optional<std::string> GetEnvironmentVariable(const std::string& name)
{
    const char* v = getenv(name.c_str());
    if (v == nullptr)
        return std::nullopt;
    // Copied, because a later change to the environment may invalidate getenv's pointer.
    return std::string(v);
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value)
{
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironmentVariable(const std::string& name) { return unsetenv(name.c_str()) == 0; }

// name_ is declared before previous_, so it is already filled when the old value is read through
// it.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(GetEnvironmentVariable(name_))
{
    if (value)
    {
        SetEnvironmentVariable(name_, *value);
    }
    else
    {
        UnsetEnvironmentVariable(name_);
    }
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous_)
    {
        SetEnvironmentVariable(name_, *previous_);
    }
    else
    {
        UnsetEnvironmentVariable(name_);
    }
}

}  // namespace KOS
