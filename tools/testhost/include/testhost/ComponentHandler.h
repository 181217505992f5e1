#pragma once
// The host's component handler: records every edit, restart request, dirty flag, group
// edit and unit notification the plug-in reports, in order. [any-thread]

#include <mutex>
#include <string>
#include <vector>

#include "sdk/vst/IContextMenu.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/IUnitInfo.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

enum class HandlerCall {
    BeginEdit,
    PerformEdit,
    EndEdit,
    Restart,
    SetDirty,
    RequestOpenEditor,
    StartGroupEdit,
    FinishGroupEdit,
    UnitSelection,
    ProgramListChange,
    Count
};
// Short name of a call ("begin", "perform", ...).
const char* handlerCallName(HandlerCall call);

struct HandlerEvent {
    HandlerEvent(
        HandlerCall c, Kolvarden::int64 i = 0, double v = 0.0, Kolvarden::int32 n = 0, std::string t = {})
        : call(c)
        , id(i)
        , value(v)
        , index(n)
        , text(std::move(t))
    {
    }
    HandlerCall call;
    Kolvarden::int64 id = 0; // parameter, unit or program-list id; restart flags; dirty state
    double value = 0.0; // performEdit's value
    Kolvarden::int32 index = 0; // programListChange's program index
    std::string text; // requestOpenEditor's name
    bool operator==(const HandlerEvent&) const = default;
};

// A context menu the plug-in asked for: the view, the parameter (or none) and where it popped
// up (x -1 until it did).
struct ContextMenuRequest {
    Kolvarden::IPlugView* view = nullptr;
    bool hasParameter = false;
    Kolvarden::Vst::ParamID parameter = 0;
    Kolvarden::int32 x = -1;
    Kolvarden::int32 y = -1;
};

class ComponentHandler
    : public HostObject<Kolvarden::Vst::IComponentHandler, Kolvarden::Vst::IComponentHandler2,
          Kolvarden::Vst::IUnitHandler, Kolvarden::Vst::IComponentHandler3> {
public:
    // A handler without the second interface or without the unit handler, when asked.
    explicit ComponentHandler(bool withHandler2 = true, bool withUnitHandler = true)
        : withHandler2_(withHandler2)
        , withUnitHandler_(withUnitHandler)
    {
    }

    Kolvarden::tresult beginEdit(Kolvarden::Vst::ParamID id) override;
    Kolvarden::tresult performEdit(Kolvarden::Vst::ParamID id, Kolvarden::Vst::ParamValue value) override;
    Kolvarden::tresult endEdit(Kolvarden::Vst::ParamID id) override;
    Kolvarden::tresult restartComponent(Kolvarden::int32 flags) override;
    Kolvarden::tresult setDirty(Kolvarden::TBool state) override;
    Kolvarden::tresult requestOpenEditor(Kolvarden::FIDString name) override;
    Kolvarden::tresult startGroupEdit() override;
    Kolvarden::tresult finishGroupEdit() override;
    Kolvarden::tresult notifyUnitSelection(Kolvarden::Vst::UnitID unitId) override;
    Kolvarden::tresult notifyProgramListChange(
        Kolvarden::Vst::ProgramListID listId, Kolvarden::int32 index) override;

    // An empty menu that records where it pops up.
    Kolvarden::Vst::IContextMenu* createContextMenu(
        Kolvarden::IPlugView* view, const Kolvarden::Vst::ParamID* paramId) override;
    std::vector<ContextMenuRequest> contextMenus() const;

    std::vector<HandlerEvent> events() const;
    void clear();
    // Every restart flag requested so far, or-ed.
    Kolvarden::int32 restartFlags() const;
    bool dirty() const;
    // Edits begun and not yet ended.
    int openEdits() const;
    // One line per event, for printing.
    std::string describe() const;

protected:
    bool answers(const Kolvarden::TUID iid) const override;

private:
    Kolvarden::tresult record(HandlerCall call, Kolvarden::int64 id = 0, double value = 0.0,
        Kolvarden::int32 index = 0, std::string text = {});
    const bool withHandler2_;
    const bool withUnitHandler_;
    mutable std::mutex mutex_;
    std::vector<HandlerEvent> events_;
    std::vector<ContextMenuRequest> menus_;
    Kolvarden::int32 restartFlags_ = 0;
    bool dirty_ = false;
    int openEdits_ = 0;
};

} // namespace qb::testhost
