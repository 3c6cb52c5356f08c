#pragma once
// The process environment.
#include <optional>
#include <string>

namespace KOS
{

// The value of a variable, or nothing when it is not set.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);
// Sets or removes a variable. Not safe while other threads read the environment.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
bool UnsetEnvironmentVariable(const std::string& name);

// Sets (or, with no value, removes) a variable for the life of the object, then restores it. For tests.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string name, std::optional<std::string> value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace KOS
