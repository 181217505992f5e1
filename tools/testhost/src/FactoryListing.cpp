/*
 * Takes a snapshot of what a plugin factory says about itself and turns it into text or a list of
 * mismatches. listFactory makes the calls into the factory; formatListing and
 * effectClassesMismatch work on the copied result alone. Both read the fixed-size fields through
 * fieldText, which never goes past the given field size.
 */
#include "testhost/FactoryListing.h"

#include <cstdio>
#include <cstring>

#include "sdk/base/FUID.h"

namespace qb::testhost {

using namespace Kolvarden;

// strnlen stops at size, so a field filled to its last byte without a terminator is still read
// within its bounds.
std::string fieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

std::string fieldText(const char16_t* field, size_t units)
{
    std::string out;
    for (size_t i = 0; i < units && field[i]; ++i) {
        char16_t c = field[i];
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            // An escape is six characters plus the terminator, as a 16-bit unit never needs more
            // than four hex digits.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", unsigned(c));
            out += esc;
        }
    }
    return out;
}

std::string idText(const TUID id)
{
    char text[33];
    FUID(id).toString(text);
    return text;
}

// Result codes are stored, not acted on: a class whose query fails still gets its entry, so
// positions in the list match the factory's indices. A null factory gives a default listing.
FactoryListing listFactory(IPluginFactory* factory)
{
    FactoryListing out;
    if (!factory)
        return out;
    out.infoResult = factory->getFactoryInfo(&out.info);
    IPluginFactory2* f2 = nullptr;
    IPluginFactory3* f3 = nullptr;
    out.hasFactory2
        = factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2)) == kResultOk && f2;
    out.hasFactory3
        = factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&f3)) == kResultOk && f3;
    int32 n = factory->countClasses();
    for (int32 i = 0; i < n; ++i) {
        ClassListing c;
        c.result = factory->getClassInfo(i, &c.info);
        if (f2)
            c.result2 = f2->getClassInfo2(i, &c.info2);
        if (f3)
            c.resultW = f3->getClassInfoUnicode(i, &c.infoW);
        out.classes.push_back(c);
    }
    // A successful queryInterface hands out a reference with the pointer; it is given back here,
    // after the last use.
    if (f2)
        f2->release();
    if (f3)
        f3->release();
    return out;
}

std::string formatListing(const FactoryListing& l)
{
    std::string out;
    char line[96];
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    std::snprintf(line, sizeof line, " flags=0x%X", unsigned(l.info.flags));
    out += "factory vendor=" + q(fieldText(l.info.vendor, sizeof l.info.vendor))
        + " url=" + q(fieldText(l.info.url, sizeof l.info.url))
        + " email=" + q(fieldText(l.info.email, sizeof l.info.email)) + line + "\n";
    out += std::string("interfaces IPluginFactory") + (l.hasFactory2 ? " IPluginFactory2" : "")
        + (l.hasFactory3 ? " IPluginFactory3" : "") + "\n";
    out += "classes " + std::to_string(l.classes.size()) + "\n";
    for (size_t i = 0; i < l.classes.size(); ++i) {
        const ClassListing& c = l.classes[i];
        const PClassInfo2& r = c.info2;
        std::snprintf(line, sizeof line, " cardinality=0x%X flags=0x%X", unsigned(r.cardinality),
            unsigned(r.classFlags));
        out += "class " + std::to_string(i) + " cid=" + idText(c.info.cid) + line
            + " category=" + q(fieldText(c.info.category, sizeof c.info.category))
            + " name=" + q(fieldText(c.info.name, sizeof c.info.name)) + "\n";
        if (c.result2 == kResultOk)
            out += "  info2 subCategories=" + q(fieldText(r.subCategories, sizeof r.subCategories))
                + " vendor=" + q(fieldText(r.vendor, sizeof r.vendor))
                + " version=" + q(fieldText(r.version, sizeof r.version))
                + " sdkVersion=" + q(fieldText(r.sdkVersion, sizeof r.sdkVersion)) + "\n";
        // These fields hold char16_t, so the limit is the count of 64 units; sizeof would give
        // bytes, twice as many.
        if (c.resultW == kResultOk)
            out += "  infoW name=" + q(fieldText(c.infoW.name, 64)) + " vendor="
                + q(fieldText(c.infoW.vendor, 64)) + " version=" + q(fieldText(c.infoW.version, 64))
                + " sdkVersion=" + q(fieldText(c.infoW.sdkVersion, 64)) + "\n";
    }
    return out;
}

// An empty result means a match. A class count other than 2 returns at once, since entries 0 and 1
// are read below; after that the differences are collected, one per line. Order matters: the
// processor comes first, the controller second.
std::string effectClassesMismatch(const FactoryListing& listing, const EffectClasses& expected)
{
    std::string out;
    const auto check = [&](const std::string& what, const std::string& got, const std::string& want) {
        if (got != want)
            out += what + ": \"" + got + "\", expected \"" + want + "\"\n";
    };
    if (listing.classes.size() != 2)
        return std::to_string(listing.classes.size()) + " classes, expected 2\n";
    const ClassListing& processor = listing.classes[0];
    const ClassListing& controller = listing.classes[1];
    check("processor id", idText(processor.info.cid), expected.processorId);
    check("controller id", idText(controller.info.cid), expected.controllerId);
    check("processor name", fieldText(processor.info.name, sizeof processor.info.name), expected.name);
    check("controller name", fieldText(controller.info.name, sizeof controller.info.name),
        expected.name + " Controller");
    for (const ClassListing* c : { &processor, &controller }) {
        check("sub-categories", fieldText(c->info2.subCategories, sizeof c->info2.subCategories),
            expected.subCategories);
        check("version", fieldText(c->info2.version, sizeof c->info2.version), expected.version);
    }
    return out;
}

} // namespace qb::testhost
