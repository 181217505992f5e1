// Environment variables set for one scope and put back as they were at its end, so a test
// never leaves the process pointing somewhere else (or, worse, at the user's own folders).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qb::test {

class ScopedEnv {
public:
    ScopedEnv() = default;
    // Sets `name` to `value` (nullopt unsets it) until destruction.
    ScopedEnv(const std::string& name, std::optional<std::string> value) { set(name, std::move(value)); }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, std::optional<std::string> value);

private:
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved_;
};

} // namespace qb::test
