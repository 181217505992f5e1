// The simulator's control language: one text command per line, from the control socket or a
// test. Parsing is separate from running so that outside input meets a small, checked parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::devsim {

enum class ControlVerb : std::uint8_t {
    Help,
    Info,
    Unplug,
    Replug,
    Rate,
    Set,
    Get,
    Status,
    Dump,
    Version,
    Count
};

struct ControlCommand {
    ControlVerb verb = ControlVerb::Count;
    std::uint32_t rateHz = 0; // Rate
    std::uint16_t address = 0; // Set, Get
    std::uint16_t channel = 0;
    std::uint16_t index = 0;
    std::int32_t value = 0; // Set
    std::uint32_t word = 0; // Status: 21 bits
    bool listing = false; // Dump: readable listing instead of hex
    std::uint8_t part = 0; // Version: 0 boot, 1 main, 2 sub firmware
    std::string text; // Version: 1-7 printable ASCII characters
};

// One line (without its line feed). A parameter is named by its address or its name (ASCII
// case ignored). Nothing, with `error` set, for anything else.
std::optional<ControlCommand> parseControlLine(std::string_view line, std::string& error);

// The command summary that "help" and --help print.
const char* controlHelp();

} // namespace qb::devsim
