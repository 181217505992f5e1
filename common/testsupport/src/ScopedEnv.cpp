/*
 * Changes environment variables for a scope: set() records the value it replaces, and the
 * destructor puts the recorded values back.
 */
#include "testsupport/ScopedEnv.h"

#include <cstdlib>

namespace qb::test {

void ScopedEnv::set(const std::string& name, std::optional<std::string> value)
{
    const char* old = std::getenv(name.c_str());
    saved_.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    // Newest first, so a variable set twice ends with its value from before the first set().
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->value)
            ::setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            ::unsetenv(it->name.c_str());
    }
}

} // namespace qb::test
