/*
 * Models the host's mixer as seen by a plugin: device nodes hold named children, some of them
 * channels, and a channel lists its ports and accepts a pane controller. Calls that matter to a
 * test go to the shared call log. Setting a controller also makes the channel try to build its
 * custom pane at once, and the outcome is kept in the channel.
 */
#include "testhost/HostChannels.h"

#include <algorithm>
#include <cstring>

#include "extension/IViewBuilder.h"
#include "testhost/DependencyService.h"

namespace qb::testhost {

using namespace Kolvarden;

// ---- device nodes ---------------------------------------------------------------------------------

FUnknown* HostDeviceNode::findChild(const char8* name)
{
    // Logged before the search, so failed lookups and null names leave a line too. The first child
    // with the name wins, and the caller gets a reference to release.
    log_->add("node \"" + name_ + "\".findChild \"" + (name ? name : "null") + "\"");
    for (const Child& c : children_)
        if (name && c.name == name) {
            c.object->addRef();
            return c.object.get();
        }
    return nullptr;
}

int32 HostDeviceNode::countChildren()
{
    return int32(children_.size());
}

FUnknown* HostDeviceNode::getChild(int32 index)
{
    if (index < 0 || size_t(index) >= children_.size())
        return nullptr;
    FUnknown* child = children_[size_t(index)].object.get();
    child->addRef();
    return child;
}

void HostDeviceNode::addChild(const std::string& name, FUnknown* child)
{
    children_.push_back({ name, IPtr<FUnknown>(child) });
}

// Compares identities, not raw pointers, because one object can be passed in through different
// interfaces. Every entry for that object goes; the result tells whether there was one.
bool HostDeviceNode::removeChild(FUnknown* child)
{
    FUnknown* self = identity(child);
    return std::erase_if(children_, [&](const Child& c) { return identity(c.object) == self; }) > 0;
}

// Looks at direct children only. The pointers carry no reference, so they are good only while the
// node keeps those children.
std::vector<HostChannel*> HostDeviceNode::channels() const
{
    std::vector<HostChannel*> out;
    for (const Child& c : children_)
        if (auto* channel = dynamic_cast<HostChannel*>(c.object.get()))
            out.push_back(channel);
    return out;
}

// ---- channels -----------------------------------------------------------------------------------

HostChannel::HostChannel(
    std::shared_ptr<CallLog> log, std::string name, bool input, std::vector<PortInfo> ports)
    : log_(std::move(log))
    , name_(std::move(name))
    , input_(input)
{
    for (PortInfo& p : ports)
        ports_.push_back(make<HostPort>(log_, std::move(p)));
}

std::string HostChannel::tag(const char* op) const
{
    return "channel \"" + name_ + "\"." + op;
}

TBool HostChannel::isInputChannel()
{
    return input_ ? 1 : 0;
}

tresult HostChannel::getInputPorts(IPortList* list)
{
    log_->add(tag("getInputPorts"));
    // Until the ports are known the list stays untouched and the caller gets kResultFalse, which
    // is different from success with no ports.
    if (!list || !portsKnown_)
        return kResultFalse;
    for (const auto& port : ports_)
        list->addPort(port);
    return kResultOk;
}

// Returns a borrowed pointer, without an added reference.
IPlugController* HostChannel::getPaneController()
{
    return controller_.get();
}

tresult HostChannel::setPaneController(IPlugController* controller)
{
    log_->add(tag("setPaneController") + " " + log_->label(controller));
    // The new controller first: the old one may go with the last reference.
    IPtr<IPlugController> old = std::move(controller_);
    controller_ = controller;
    old.reset();
    // Stays kResultFalse if the controller is null or offers no IViewBuilder. This method returns
    // kResultOk either way, so the pane's outcome is found only in paneResult_.
    paneResult_ = kResultFalse;
    if (!controller_)
        return kResultOk;
    void* obj = nullptr;
    if (controller_->queryInterface(IViewBuilder::iid, &obj) == kResultOk && obj) {
        auto builder = IPtr<IViewBuilder>::adopt(static_cast<IViewBuilder*>(obj));
        FUnknown* view = nullptr;
        paneResult_ = builder->createView("HardwareCustomPane", static_cast<IHostChannel*>(this), &view);
        // The view is not kept: only the result and the count of panes built matter here.
        if (view)
            view->release();
        if (paneResult_ == kResultOk)
            ++panesBuilt_;
    }
    return kResultOk;
}

} // namespace qb::testhost
