// qb318-krfpack: builds the extension module's resources at build time: the skin container
// from the drawn images and skin.xml, and the translation tables as the module carries them
// (UTF-8 with a byte-order mark, CR LF line ends), written as a C++ table the module compiles.
//   qb318-krfpack --images DIR --skin skin.xml --strings A.xml B.xml --out table.cpp [--krf FILE]

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "extension/resources/KrfContainer.h"
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "sdk/draw/Image.h"
#include "version/Version.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace krf = qb::extension::krf;

// The container's entries: images under their skin names (".bmp" ones are the drawn images
// written as bitmaps) and the skin description.
constexpr const char* kImageEntries[] = { "audioplugback2u.bmp", "box_2.png", "e.png",
    "input-hardware-morph.png", "input-hardware_4.png", "knob50cw.png", "pluginheaderback2.bmp",
    "pluginheaderback2.png", "pluginheadermock.bmp", "reset_btn.png" };
// The container's identifier: the digits of "QB318SKIN" and a serial number.
constexpr char kContainerId[] = "5142333138534B494E00000000000001";

// Nothing comes back only when the file cannot be opened. An empty file opens and gives an empty
// vector, which main passes on like other content.
std::optional<Bytes> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The stream-buffer iterators hand over the raw bytes. Formatted reading with >> would skip
    // bytes that look like white space and damage an image.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Low byte first, the order bitmap headers use: 0x1234 is appended as 34 12.
void put16(Bytes& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// The low half goes first, which keeps the whole number little-endian: 54 becomes 36 00 00 00.
void put32(Bytes& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v));
    put16(out, std::uint16_t(v >> 16));
}

// A 32-bit bottom-up bitmap of the image (colours un-premultiplied, alpha kept).
std::optional<Bytes> bitmapOf(const Bytes& png)
{
    const qb::draw::Image image = qb::draw::Image::decodePng(png);
    if (image.isNull())
        return std::nullopt;
    const std::uint32_t w = std::uint32_t(image.width());
    const std::uint32_t h = std::uint32_t(image.height());
    // Four bytes a pixel make each row a multiple of four bytes long, so the row padding the
    // bitmap format asks for is never needed.
    const std::uint32_t pixels = w * h * 4;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // The file's size is the 14-byte file header, the 40-byte info header and the pixels: a 2 by 2
    // image gives 54 + 16 = 70.
    put32(out, 14 + 40 + pixels);
    put32(out, 0);
    // Where the pixels start. No palette lies between the headers and them, so this is 54 for each
    // image.
    put32(out, 14 + 40);
    put32(out, 40);
    put32(out, w);
    // A positive height means that the bottom row is stored first; the loop below has to keep to
    // that order.
    put32(out, h);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // no compression
    put32(out, pixels);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // The test comes before the decrement, so h = 3 visits rows 2, 1, 0 and h = 0 visits none. An
    // unsigned y tested with >= 0 would not end.
    for (std::uint32_t y = h; y-- > 0;)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t argb = image.color(int32_t(x), int32_t(y)).argb();
            // Lowest byte first, as the format wants blue, green, red, alpha: 0x80112233 is
            // written 33 22 11 80.
            out.push_back(std::uint8_t(argb));
            out.push_back(std::uint8_t(argb >> 8));
            out.push_back(std::uint8_t(argb >> 16));
            out.push_back(std::uint8_t(argb >> 24));
        }
    return out;
}

// The table as the module carries it: byte-order mark, CR LF.
Bytes translationTable(const Bytes& text)
{
    Bytes out { 0xEF, 0xBB, 0xBF };
    // A mark already in the file is skipped, since one was just put out and a second would become
    // part of the text. The size is tested first, so a file shorter than three bytes is not read
    // past its end.
    size_t start = text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
    for (size_t i = start; i < text.size(); ++i) {
        // Dropping each CR and adding one before each LF gives the same result for both kinds of
        // line end: "a\r\nb\n" becomes "a\r\nb\r\n". A CR with no LF after it disappears.
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n')
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// The bytes become decimal numbers, 24 to a line; the comma after the last one is allowed in an
// initializer. The bytes must not be empty, as C++ has no array of length zero. Tables from
// translationTable hold at least the mark.
void writeArray(std::string& out, const char* name, const Bytes& bytes)
{
    out += "const unsigned char " + std::string(name) + "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
        out += (i % 24 == 0 ? "\n" : "") + std::to_string(unsigned(bytes[i])) + ",";
    out += "\n};\n";
}

// Help that was asked for ends with 0, a wrong command line with 2, which a build can tell from
// the 1 of a failed run.
int usage(std::FILE* to)
{
    std::fputs("usage: qb318-krfpack --images DIR --skin skin.xml --strings A.xml B.xml --out table.cpp "
               "[--krf FILE]\n",
        to);
    return to == stdout ? 0 : 2;
}

// The result is false each time; main drops it with the comma operator and returns 1.
bool fail(const std::string& why)
{
    std::fprintf(stderr, "qb318-krfpack: %s\n", why.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    std::string images, skin, out, krfPath;
    std::vector<std::string> strings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on, so that the loop does not take the value for an option. A missing value
        // gives an empty string: a required option then ends in the usage text, and --krf counts
        // as not given.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--help")
            return usage(stdout);
        if (a == "--images")
            images = next();
        else if (a == "--skin")
            skin = next();
        else if (a == "--out")
            out = next();
        else if (a == "--krf")
            krfPath = next();
        else if (a == "--strings")
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                strings.push_back(argv[++i]);
        else
            return usage(stderr);
    }
    // Exactly two tables, because the generated source names them by position: the first path
    // becomes kCustomPaneStrings, the second kAlertStrings.
    if (images.empty() || skin.empty() || out.empty() || strings.size() != 2)
        return usage(stderr);

    std::vector<krf::Entry> entries;
    for (const char* name : kImageEntries) {
        const std::string entry = name;
        // The length test keeps size() - 4 from wrapping round. For "audioplugback2u.bmp" the file
        // read is "audioplugback2u.png", while the entry keeps its .bmp name.
        const bool bitmap = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".bmp") == 0;
        const std::string source
            = images + "/" + (bitmap ? entry.substr(0, entry.size() - 4) + ".png" : entry);
        auto bytes = readFile(source);
        if (!bytes)
            return fail("cannot read " + source), 1;
        if (bitmap) {
            bytes = bitmapOf(*bytes);
            if (!bytes)
                return fail(source + " is no image"), 1;
        }
        entries.push_back({ entry, std::move(*bytes) });
    }
    auto description = readFile(skin);
    if (!description)
        return fail("cannot read " + skin), 1;
    entries.push_back({ "skin.xml", std::move(*description) });
    auto container = krf::pack(std::move(entries), kContainerId);
    if (!container)
        return fail("cannot pack the container"), 1;
    if (!krfPath.empty()) {
        const std::string error = qb::osal::writeOutputFile(
            krfPath, std::string_view(reinterpret_cast<const char*>(container->data()), container->size()));
        if (!error.empty())
            return fail(error), 1;
    }

    std::vector<Bytes> tables;
    for (const std::string& path : strings) {
        auto text = readFile(path);
        if (!text)
            return fail("cannot read " + path), 1;
        tables.push_back(translationTable(*text));
    }

    // The arrays and the list sit in an unnamed namespace of the generated source, so
    // moduleResources is its one name visible to the rest of the module. The sizeof entries work
    // because the arrays are defined in the same source.
    std::string table = "// Generated by qb318-krfpack: the extension module's resources.\n"
                        "#include \"module/ResourceData.h\"\n\nnamespace qb::extension {\n\nnamespace {\n";
    writeArray(table, "kSkin", *container);
    writeArray(table, "kCustomPaneStrings", tables[0]);
    writeArray(table, "kAlertStrings", tables[1]);
    table += "const ModuleResource kResources[] = {\n"
             "    { \"QB318.KRF\", kSkin, sizeof kSkin },\n"
             "    { \"CUSTOMPANE_STRINGS.XML\", kCustomPaneStrings, sizeof kCustomPaneStrings },\n"
             "    { \"EXTENSION_DQ-ALERT-U.XML\", kAlertStrings, sizeof kAlertStrings },\n"
             "};\n\n} // namespace\n\n"
             "std::span<const ModuleResource> moduleResources()\n{\n    return kResources;\n}\n\n"
             "} // namespace qb::extension\n";
    // Written last, from text completed in memory, so a failure in an earlier step ends the run
    // before this output is touched.
    const std::string error = qb::osal::writeOutputFile(out, table);
    if (!error.empty())
        return fail(error), 1;
    return 0;
}
