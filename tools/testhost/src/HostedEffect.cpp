/*
 * Runs one effect component with a small host object and gives access to its parameters by index,
 * name and text, and to its state as bytes. The constructor ends with either a started component
 * that has a parameter storage or none at all. The other methods work on that component, so a
 * caller must first see that storage() is not null.
 */
#include "testhost/HostedEffect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "framework/OEffect.h"
#include "framework/OParameterStorageBase.h"
#include "framework/vst3/OVst3EffectWrapper.h"
#include "testhost/MemoryStream.h"

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

bool sameNameNoCase(const std::string& a, const std::string& b)
{
    // Sizes are compared first, so std::equal cannot run past the end of b. The casts are needed
    // because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

HostedEffect::HostedEffect(const ComponentFactory& make)
{
    host_ = qb::testhost::make<HostApplication>();
    // An empty factory selects the standard wrapper.
    component_ = make ? make() : new OVst3EffectWrapper;
    // A component that fails to start or has no storage is given up and nulled, which makes
    // storage() answer null and leaves the destructor nothing to do.
    if (component_ != nullptr
        && (component_->initialize(host_.get()) != kResultOk || component_->getStorage() == nullptr)) {
        component_->terminate();
        component_->release();
        component_ = nullptr;
    }
}

HostedEffect::~HostedEffect()
{
    if (component_ != nullptr) {
        component_->terminate();
        component_->release();
    }
}

OParameterStorageBase* HostedEffect::storage() const
{
    return component_ != nullptr ? component_->getStorage() : nullptr;
}

int32 HostedEffect::find(const std::string& name) const
{
    int32 index = -1;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // Text that is a number to its last character is taken as an index: with 20 parameters "3"
    // gives 3 and "99" gives -1. "3 Band" is not used up by the parse and goes on to the name
    // search, which ignores case and takes the first match.
    if (ec == std::errc() && end == name.data() + name.size())
        return index >= 0 && index < storage()->getParameterCount() ? index : -1;
    for (int32 i = 0; i < storage()->getParameterCount(); ++i) {
        if (sameNameNoCase(this->name(i), name))
            return i;
    }
    return -1;
}

std::string HostedEffect::name(int32 index) const
{
    // Zero-filled, so the result is an empty string if getName writes nothing.
    char text[128] = {};
    storage()->getName(index, text, sizeof text);
    return text;
}

std::string HostedEffect::valueText(int32 index, float plain) const
{
    char text[128] = {};
    storage()->plainToText(index, plain, text, sizeof text);
    return text;
}

std::string HostedEffect::parameterTable() const
{
    OParameterStorageBase* s = storage();
    std::string table;
    char line[512];
    // The heading and the rows below use the same column widths, so a change to one format belongs
    // in both.
    std::snprintf(
        line, sizeof line, "%-5s %-20s %-11s %-12s %s\n", "index", "name", "steps", "default", "range");
    table += line;
    for (int32 i = 0; i < s->getParameterCount(); ++i) {
        const float lo = s->getMin(i);
        const float hi = s->getMax(i);
        // What a fresh effect runs: its start-up may move values away from the program's
        // (the channel strip's morph position sets its compressor and EQ).
        const float def = s->getPlain(i);
        // The casts cut the bounds to whole numbers: 0.0 and 4.0 print as 0..4.
        const std::string steps = std::to_string(int(lo)) + ".." + std::to_string(int(hi));
        std::snprintf(line, sizeof line, "%-5d %-20s %-11s %-12s %s .. %s\n", int(i), name(i).c_str(),
            steps.c_str(), (std::to_string(int(def)) + " " + valueText(i, def)).c_str(),
            valueText(i, lo).c_str(), valueText(i, hi).c_str());
        table += line;
    }
    return table;
}

bool HostedEffect::restoreState(const std::vector<uint8>& bytes) const
{
    auto stream = qb::testhost::make<MemoryStream>(bytes);
    return component_->setState(stream.get()) == kResultOk;
}

bool HostedEffect::saveState(std::vector<uint8>& bytes) const
{
    auto stream = qb::testhost::make<MemoryStream>();
    // The caller's bytes are replaced only on success.
    if (component_->getState(stream.get()) != kResultOk)
        return false;
    bytes = stream->bytes();
    return true;
}

void HostedEffect::setFromHost(int32 index, float normalized) const
{
    // Takes a normalized value, unlike valueText, which takes a plain one.
    component_->getEffect()->setParameterFromHost(index, normalized);
}

} // namespace qb::testhost
