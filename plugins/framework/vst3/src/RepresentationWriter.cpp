/*
 * Writes an XML description of a remote representation to a stream, line by line as the calls
 * arrive. The constructor writes the header and leaves the representation element open, pages are
 * then opened and closed in turn, and finish closes whatever is still open. level_ records the
 * depth and finished_ blocks further pages. The destructor calls finish, so the stream must still
 * accept writes at that point.
 */
#include "framework/vst3/RepresentationWriter.h"

#include <cstring>

namespace Kolvarden::Vst {

namespace {

// Indexed by level_. Entry 0 only fills the place, since closeLevel is called at level 1 or
// deeper.
constexpr const char8* kLevelTags[] = { "", "page", "cell", "layer" };

// A field of the host's info: terminated within its width or cut there.
std::string field(const char8 (&text)[RepresentationInfo::kNameSize])
{
    return std::string(text, strnlen(text, RepresentationInfo::kNameSize));
}

// Only the value is escaped, so the name has to be valid XML already.
std::string attribute(const char8* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + xmlAttributeText(value.c_str()) + "\"";
}

std::string indent(int32 level)
{
    // One tab more than the level, because the representation element itself sits at one tab.
    return std::string(size_t(level + 1), '\t');
}

} // namespace

// Null gives an empty text. Apostrophes pass unchanged, which is fine because attribute() encloses
// values in double quotes.
std::string xmlAttributeText(const char8* text)
{
    std::string out;
    for (const char8* c = text; c != nullptr && *c != 0; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(*c);
        }
    }
    return out;
}

RepresentationWriter::RepresentationWriter(IBStream* stream, const char8* vendor, const char8* name,
    const char8* classId, const RepresentationInfo& info)
    : streamer_(stream)
{
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(std::string("<!DOCTYPE vstXML PUBLIC \"-//Kolvarden//DTD VST Remote 1.1//EN\" \"") + kDtdLocation
        + "\">");
    line("<vstXML version=\"1.0\">");
    line("<plugin" + attribute("classID", classId ? classId : "") + attribute("name", name ? name : "")
        + attribute("vendor", vendor ? vendor : "") + "/>");
    std::string representation = "\t<representation" + attribute("name", field(info.name))
        + attribute("vendor", field(info.vendor)) + attribute("version", field(info.version));
    // An empty host leaves the attribute out, while name, vendor and version are written even when
    // empty.
    if (!field(info.host).empty())
        representation += attribute("host", field(info.host));
    line(representation + ">");
}

RepresentationWriter::~RepresentationWriter()
{
    finish();
}

void RepresentationWriter::line(const std::string& text)
{
    const std::string withEnd = text + "\r\n";
    streamer_.writeBytes(withEnd.data(), int32(withEnd.size()));
}

// Pages don't nest: with one open, or after finish, this returns false and writes nothing.
bool RepresentationWriter::startPage(const char8* name, int32 unitId)
{
    if (finished_ || level_ != 0)
        return false;
    std::string tag = indent(1) + "<page" + attribute("name", name ? name : "");
    // A negative id means no unit; 0 is a real one and is written.
    if (unitId >= 0)
        tag += attribute("unitID", std::to_string(unitId));
    line(tag + ">");
    level_ = 1;
    return true;
}

bool RepresentationWriter::endPage()
{
    if (finished_ || level_ != 1)
        return false;
    closeLevel();
    return true;
}

void RepresentationWriter::closeLevel()
{
    // Written before the level drops, so that the closing tag lines up with its opening tag.
    line(indent(level_) + "</" + kLevelTags[level_] + ">");
    --level_;
}

// Does its work once, so the destructor adds nothing after an explicit call.
void RepresentationWriter::finish()
{
    if (finished_)
        return;
    while (level_ > 0)
        closeLevel();
    line("\t</representation>");
    line("</vstXML>");
    finished_ = true;
}

} // namespace Kolvarden::Vst
