/*
 * Records the calls made on a component handler so that they can be read back later. The edit,
 * restart, dirty, group and unit callbacks all go through record(), which appends an event and
 * updates the running totals under one mutex; the getters take the same mutex and return copies.
 * Context menus have a list of their own, and each menu object writes its popup position back into
 * its entry there.
 */
#include "testhost/ComponentHandler.h"

#include <atomic>
#include <charconv>
#include <cstdio>

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {
// Indexed by the numeric value of HandlerCall, so the order must match the enum; the assertion
// below catches a wrong count but not a wrong order.
constexpr const char* kCallNames[] = { "begin", "perform", "end", "restart", "dirty", "openEditor",
    "startGroup", "finishGroup", "unitSelection", "programListChange" };
static_assert(sizeof kCallNames / sizeof kCallNames[0] == size_t(HandlerCall::Count));
} // namespace

const char* handlerCallName(HandlerCall call)
{
    return call < HandlerCall::Count ? kCallNames[int(call)] : "?";
}

bool ComponentHandler::answers(const TUID iid) const
{
    // The two flags can hide only these interfaces; every other id gets true here.
    if (iidEqual(iid, IComponentHandler2::iid))
        return withHandler2_;
    if (iidEqual(iid, IUnitHandler::iid))
        return withUnitHandler_;
    return true;
}

tresult ComponentHandler::record(HandlerCall call, int64 id, double value, int32 index, std::string text)
{
    HandlerEvent event { call, id, value, index, std::move(text) };
    std::lock_guard guard(mutex_);
    switch (event.call) {
    case HandlerCall::BeginEdit:
        // One net count over all parameters: begin 3, begin 5, end 3 raises it by 1 in total and
        // does not tell which edit is still open.
        ++openEdits_;
        break;
    case HandlerCall::EndEdit:
        --openEdits_;
        break;
    case HandlerCall::Restart:
        // Flags pile up over several restarts: calls with 2 and then 8 leave both bits set.
        restartFlags_ |= int32(event.id);
        break;
    case HandlerCall::SetDirty:
        dirty_ = event.id != 0;
        break;
    default:
        break;
    }
    events_.push_back(std::move(event));
    return kResultOk;
}

tresult ComponentHandler::beginEdit(ParamID id)
{
    return record(HandlerCall::BeginEdit, id);
}
tresult ComponentHandler::performEdit(ParamID id, ParamValue value)
{
    return record(HandlerCall::PerformEdit, id, value);
}
tresult ComponentHandler::endEdit(ParamID id)
{
    return record(HandlerCall::EndEdit, id);
}
tresult ComponentHandler::restartComponent(int32 flags)
{
    return record(HandlerCall::Restart, flags);
}
tresult ComponentHandler::setDirty(TBool state)
{
    // The state travels in the id field, where record() reads it back as a flag.
    return record(HandlerCall::SetDirty, state ? 1 : 0);
}
tresult ComponentHandler::requestOpenEditor(FIDString name)
{
    // A null name is stored as empty text, because a std::string must not be built from a null
    // pointer.
    return record(HandlerCall::RequestOpenEditor, 0, 0.0, 0, name ? name : "");
}
tresult ComponentHandler::startGroupEdit()
{
    return record(HandlerCall::StartGroupEdit);
}
tresult ComponentHandler::finishGroupEdit()
{
    return record(HandlerCall::FinishGroupEdit);
}
tresult ComponentHandler::notifyUnitSelection(UnitID unitId)
{
    return record(HandlerCall::UnitSelection, unitId);
}
tresult ComponentHandler::notifyProgramListChange(ProgramListID listId, int32 index)
{
    return record(HandlerCall::ProgramListChange, listId, 0.0, index);
}

namespace {

// Reference counted by itself; writes where it popped up into the handler's record.
class RecordingMenu final : public Kolvarden::Vst::IContextMenu {
public:
    RecordingMenu(std::mutex& mutex, std::vector<ContextMenuRequest>& menus, size_t index)
        : mutex_(mutex)
        , menus_(menus)
        , index_(index)
    {
    }
    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override
    {
        if (!obj)
            return Kolvarden::kInvalidArgument;
        *obj = nullptr;
        // Only the base interface id is answered; for another id the out pointer stays null.
        if (!Kolvarden::iidEqual(iid, Kolvarden::FUnknown::iid))
            return Kolvarden::kNoInterface;
        addRef();
        *obj = static_cast<Kolvarden::FUnknown*>(this);
        return Kolvarden::kResultOk;
    }
    Kolvarden::uint32 addRef() override { return ++count_; }
    Kolvarden::uint32 release() override
    {
        // The count is kept in a local because the member cannot be read once the object has
        // deleted itself.
        const Kolvarden::uint32 left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    Kolvarden::tresult popup(Kolvarden::int32 x, Kolvarden::int32 y) override
    {
        std::lock_guard guard(mutex_);
        // The entry is reached by index, not by a kept pointer, since a later push_back may move
        // the vector's elements. The index stays right as long as no entry is erased from the
        // list.
        menus_[index_].x = x;
        menus_[index_].y = y;
        return Kolvarden::kResultOk;
    }

private:
    // These refer to the handler's own members, so the handler must outlive any menu that may
    // still pop up.
    std::mutex& mutex_;
    std::vector<ContextMenuRequest>& menus_;
    size_t index_;
    // Starts at 1 for the caller of createContextMenu(), whose matching release() deletes the
    // menu.
    std::atomic<Kolvarden::uint32> count_ { 1 };
};

} // namespace

Kolvarden::Vst::IContextMenu* ComponentHandler::createContextMenu(
    Kolvarden::IPlugView* view, const Kolvarden::Vst::ParamID* paramId)
{
    std::lock_guard guard(mutex_);
    ContextMenuRequest request;
    request.view = view;
    request.hasParameter = paramId != nullptr;
    // A null pointer is stored as 0, which may also be a real id, so readers have to look at
    // hasParameter first.
    request.parameter = paramId != nullptr ? *paramId : 0;
    menus_.push_back(request);
    // The lock is still held, so the last index is surely the entry just added.
    return new RecordingMenu(mutex_, menus_, menus_.size() - 1);
}

std::vector<ContextMenuRequest> ComponentHandler::contextMenus() const
{
    std::lock_guard guard(mutex_);
    return menus_;
}

std::vector<HandlerEvent> ComponentHandler::events() const
{
    std::lock_guard guard(mutex_);
    return events_;
}

void ComponentHandler::clear()
{
    std::lock_guard guard(mutex_);
    // Empties the event list alone; the restart flags, dirty state, open edit count and context
    // menus carry on.
    events_.clear();
}

int32 ComponentHandler::restartFlags() const
{
    std::lock_guard guard(mutex_);
    return restartFlags_;
}

bool ComponentHandler::dirty() const
{
    std::lock_guard guard(mutex_);
    return dirty_;
}

int ComponentHandler::openEdits() const
{
    std::lock_guard guard(mutex_);
    return openEdits_;
}

std::string ComponentHandler::describe() const
{
    std::string out;
    char line[160];
    // events() hands over a copy, so the formatting below runs without holding the mutex.
    for (const HandlerEvent& e : events()) {
        if (e.call == HandlerCall::PerformEdit) {
            // Values in the C form whatever the process locale.
            char value[32];
            *std::to_chars(value, value + sizeof value - 1, e.value, std::chars_format::fixed, 6).ptr = 0;
            // Setting parameter 7 to 0.5 gives "perform 7 0.500000".
            std::snprintf(line, sizeof line, "%s %lld %s\n", handlerCallName(e.call), (long long)e.id, value);
        } else if (e.call == HandlerCall::RequestOpenEditor)
            std::snprintf(line, sizeof line, "%s %s\n", handlerCallName(e.call), e.text.c_str());
        else
            std::snprintf(line, sizeof line, "%s %lld\n", handlerCallName(e.call), (long long)e.id);
        out += line;
    }
    return out;
}

} // namespace qb::testhost
