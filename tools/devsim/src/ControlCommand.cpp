/*
 * Turns one line of the control protocol into a checked ControlCommand, or into an error text. The
 * line is cut at blanks, the first word picks the verb together with the number of arguments, and
 * each argument is tested against its range before it is narrowed into the command's fields.
 * Whether an element exists at the given channel and index is not known here; that is left to the
 * device memory. No state is kept between calls.
 */
#include "devsim/ControlCommand.h"

#include "memapi/model/ParamTable.h"
#include "text/Ascii.h"
#include "text/Number.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace qb::devsim {
namespace {

// The words are views into `line`, so they live no longer than the caller's text. The carriage
// return counts as a blank, because a line cut at the newline may still end in one; it must not
// stick to the last argument.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        // Blanks at the end of the line leave start == i; without this test they would add an
        // empty word and upset the argument count.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<std::int64_t> number(std::string_view text, std::int64_t min, std::int64_t max)
{
    const auto v = qb::text::parseInteger(text);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return v;
}

std::optional<std::uint16_t> parameter(std::string_view text)
{
    // A number is tried before a name. One out of range is not refused here but falls through to
    // the name search.
    if (const auto v = number(text, 0, mem::ParamAddressCount - 1))
        return static_cast<std::uint16_t>(*v);
    for (const mem::ParamDescriptor& d : mem::paramTable())
        if (qb::text::asciiEqualsNoCase(text, d.name))
            return d.address;
    return std::nullopt;
}

} // namespace

const char* controlHelp()
{
    return "  help                          this summary\n"
           "  info                          plugged state, sample rate, open ports, meters\n"
           "  unplug | replug               take the device off the bus and back\n"
           "  rate HZ                       change the sample rate (reported to the drivers)\n"
           "  set PARAM CHANNEL VALUE [I]   change a parameter and report it to every port\n"
           "  get PARAM CHANNEL [I]         read a parameter (element I of an array)\n"
           "  status WORD                   send a status word to every port; later status\n"
           "                                requests are answered with it (0 at start)\n"
           "  dump [hex|list]               the whole memory as hex or as a listing\n"
           "  version boot|main|sub TEXT    the firmware version that part reports from now on\n"
           "                                (1-7 printable characters), as after an update\n"
           "PARAM is an address 0-162 or a parameter name such as ChSendMixBus1Level.\n";
}

std::optional<ControlCommand> parseControlLine(std::string_view line, std::string& error)
{
    const auto w = words(line);
    if (w.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    ControlCommand c;
    const std::string verb = qb::text::asciiLower(w[0]);
    // w holds at least the verb here, so this cannot wrap below zero.
    const std::size_t args = w.size() - 1;
    auto bad = [&](const char* what) {
        error = std::string(what);
        return std::nullopt;
    };
    if (verb == "help" && args == 0) {
        c.verb = ControlVerb::Help;
    } else if (verb == "info" && args == 0) {
        c.verb = ControlVerb::Info;
    } else if (verb == "unplug" && args == 0) {
        c.verb = ControlVerb::Unplug;
    } else if (verb == "replug" && args == 0) {
        c.verb = ControlVerb::Replug;
    } else if (verb == "rate" && args == 1) {
        const auto rate = number(w[1], 1000, 1000000);
        if (!rate)
            return bad("rate needs a sample rate in Hz (1000-1000000)");
        c.verb = ControlVerb::Rate;
        c.rateHz = static_cast<std::uint32_t>(*rate);
    } else if ((verb == "set" && (args == 3 || args == 4)) || (verb == "get" && (args == 2 || args == 3))) {
        const bool set = verb == "set";
        const auto address = parameter(w[1]);
        // The limit is 65534: 65535 is refused, though it would fit the 16-bit field.
        const auto channel = number(w[2], 0, 0xFFFE);
        // get has no value; the 0 lets it pass the shared check below.
        const auto value = set ? number(w[3], INT32_MIN, INT32_MAX) : std::optional<std::int64_t>(0);
        const std::size_t indexAt = set ? 4 : 3;
        // A missing index means element 0. "set P 3 -10 2" has five words, so the index is w[4] =
        // 2; "set P 3 -10" has four and gets 0.
        const auto index
            = w.size() > indexAt ? number(w[indexAt], 0, 0xFFFF) : std::optional<std::int64_t>(0);
        if (!address)
            return bad("unknown parameter");
        if (!channel || !value || !index)
            return bad("channel, value or index out of range");
        c.verb = set ? ControlVerb::Set : ControlVerb::Get;
        c.address = *address;
        c.channel = static_cast<std::uint16_t>(*channel);
        c.value = static_cast<std::int32_t>(*value);
        c.index = static_cast<std::uint16_t>(*index);
    } else if (verb == "status" && args == 1) {
        const auto word = number(w[1], 0, 0x1FFFFF);
        if (!word)
            return bad("status needs a word 0-2097151");
        c.verb = ControlVerb::Status;
        c.word = static_cast<std::uint32_t>(*word);
    } else if (verb == "dump" && args <= 1) {
        // Only the verb was lowered: hex and list are compared as typed.
        if (args == 1 && w[1] != "hex" && w[1] != "list")
            return bad("dump takes hex or list");
        c.verb = ControlVerb::Dump;
        c.listing = args == 1 && w[1] == "list";
    } else if (verb == "version" && args == 2) {
        const std::string part = qb::text::asciiLower(w[1]);
        const std::string text(w[2]);
        const char* const parts[] = { "boot", "main", "sub" };
        // The position in `parts` becomes c.part, so the order boot 0, main 1, sub 2 has to match
        // the version list that the simulator indexes with it.
        const auto at = std::find(std::begin(parts), std::end(parts), part);
        if (at == std::end(parts))
            return bad("version needs the part boot, main or sub");
        // words() never returns an empty word, so only the upper length needs a test. The
        // characters allowed are 0x21 to 0x7E.
        if (text.size() > 7
            || !std::all_of(text.begin(), text.end(), [](char ch) { return ch > 0x20 && ch < 0x7F; }))
            return bad("a version text has 1-7 printable characters");
        c.verb = ControlVerb::Version;
        c.part = static_cast<std::uint8_t>(at - std::begin(parts));
        c.text = text;
    } else {
        return bad("unknown command or wrong number of arguments (try help)");
    }
    return c;
}

} // namespace qb::devsim
