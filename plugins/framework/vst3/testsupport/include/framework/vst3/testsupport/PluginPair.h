#pragma once
// A plug-in's component and controller, made, initialized and connected directly in process as
// a host does it, and torn down in the host's order (disconnect, terminate, release).

#include "sdk/base/FUnknown.h"

namespace qb::test {

template <class Component, class Controller> class PluginPair {
public:
    // context: what both halves' initialize get. Connected when asked and the component
    // initialized.
    explicit PluginPair(Kolvarden::FUnknown* context, bool connectHalves = true)
        : component(new Component)
        , controller(new Controller)
    {
        componentInit = component->initialize(context);
        controllerInit = controller->initialize(context);
        if (connectHalves && componentInit == Kolvarden::kResultOk)
            connect();
    }
    ~PluginPair()
    {
        disconnect();
        component->terminate();
        controller->terminate();
        component->release();
        controller->release();
    }
    PluginPair(const PluginPair&) = delete;
    PluginPair& operator=(const PluginPair&) = delete;

    void connect()
    {
        component->connect(controller);
        controller->connect(component);
        connected_ = true;
    }
    void disconnect()
    {
        if (!connected_)
            return;
        component->disconnect(controller);
        controller->disconnect(component);
        connected_ = false;
    }

    Component* const component;
    Controller* const controller;
    Kolvarden::tresult componentInit = Kolvarden::kResultFalse;
    Kolvarden::tresult controllerInit = Kolvarden::kResultFalse;

private:
    bool connected_ = false;
};

} // namespace qb::test
