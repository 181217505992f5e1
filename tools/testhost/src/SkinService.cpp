#include "testhost/SkinService.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {

std::string quoted(const char8* text)
{
    return text ? "\"" + std::string(text) + "\"" : std::string("null");
}

} // namespace

tresult SkinService::loadSkin(const char16* resourceName, void* moduleHandle)
{
    tresult result = kInvalidArgument;
    if (resourceName) {
        result = kResultFalse;
        if (auto bytes = resources_.find(moduleHandle, resourceName)) {
            skin_ = std::move(bytes);
            result = kResultOk;
        }
    }
    log_->add("skin.loadSkin " + logText(resourceName) + " "
        + resources_.moduleName(moduleHandle).value_or("unknown-module") + " -> " + std::to_string(result));
    return result;
}

tresult SkinService::canBuild(const char8* templateName, FUnknown* controller) const
{
    if (!templateName || !controller)
        return kInvalidArgument;
    return skin_ && templates_.count(templateName) ? kResultOk : kResultFalse;
}

tresult SkinService::createPane(const char8* templateName, FUnknown* parent, FUnknown* controller)
{
    tresult result = canBuild(templateName, controller);
    if (result == kResultOk)
        built_.push_back(templateName);
    log_->add("skin.createPane " + quoted(templateName) + " " + log_->label(parent) + " "
        + log_->label(controller) + " -> " + std::to_string(result));
    return result;
}

FUnknown* SkinService::createWindow(const char8* templateName, FUnknown* controller)
{
    FUnknown* window = nullptr;
    if (canBuild(templateName, controller) == kResultOk) {
        window = new SkinWindow(templateName, controller);
        built_.push_back(templateName);
    }
    log_->add("skin.createWindow " + quoted(templateName) + " " + log_->label(controller) + " -> "
        + log_->label(window));
    return window;
}

} // namespace qb::testhost
