#pragma once
// What a module's factory reports: its info record and every class record in all three
// forms, with the results the factory answered.

#include <string>
#include <vector>

#include "sdk/vst/IPluginFactory.h"

namespace qb::testhost {

struct ClassListing {
    Kolvarden::PClassInfo info {};
    Kolvarden::PClassInfo2 info2 {};
    Kolvarden::PClassInfoW infoW {};
    Kolvarden::tresult result = Kolvarden::kResultFalse; // getClassInfo
    Kolvarden::tresult result2 = Kolvarden::kNoInterface; // getClassInfo2 (needs IPluginFactory2)
    Kolvarden::tresult resultW = Kolvarden::kNoInterface; // getClassInfoUnicode (needs IPluginFactory3)
};

struct FactoryListing {
    Kolvarden::PFactoryInfo info {};
    Kolvarden::tresult infoResult = Kolvarden::kResultFalse;
    bool hasFactory2 = false;
    bool hasFactory3 = false;
    std::vector<ClassListing> classes;
};

// Reads everything the factory reports; records are zeroed before each call.
FactoryListing listFactory(Kolvarden::IPluginFactory* factory);
// Human-readable listing, one line per record, fields in record order.
std::string formatListing(const FactoryListing& listing);
// Text of a fixed-width field (stops at the terminator or the field's end).
std::string fieldText(const char* field, size_t size);
std::string fieldText(const char16_t* field, size_t units);
// 32 hex digits of a raw id.
std::string idText(const Kolvarden::TUID id);

// What an effect module's factory must list: the processor class, then its controller named
// "<name> Controller", both with the sub-categories and version.
struct EffectClasses {
    std::string processorId;
    std::string controllerId;
    std::string name;
    std::string subCategories;
    std::string version;
};
// Empty when the listing shows exactly those two classes, else what differs, a line each.
std::string effectClassesMismatch(const FactoryListing& listing, const EffectClasses& expected);

} // namespace qb::testhost
