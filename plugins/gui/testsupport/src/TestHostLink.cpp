/*
 * Plays the host's side of an editor: it logs requests and parameter edits, answers property
 * queries from plain fields, and hands out the platform objects an editor asks for. Fields set
 * beforehand decide the outcome, such as a refused tooltip, an absent event source or real instead
 * of named bitmaps.
 */
#include "gui/testsupport/TestHostLink.h"

#include "framework/OParameterStorageBase.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OTooltipImp.h"
#include "gui/testsupport/FakeEventImp.h"
#include "gui/testsupport/RecordingCanvasImp.h"

namespace qb::test {

namespace {

class RecordingTooltipImp final : public OTooltipImp {
public:
    RecordingTooltipImp(TooltipRecord& record, bool refuse)
        : record_(record)
        , refuse_(refuse)
    {
        ++record_.windowsMade;
        ++record_.windowsAlive;
    }
    ~RecordingTooltipImp() override { --record_.windowsAlive; }
    bool addTool(const char* text) override
    {
        // The text is recorded even when the tool is refused. firstText is written only here,
        // whereas text also follows later setToolText calls.
        record_.firstText = text;
        record_.text = text;
        return !refuse_;
    }
    void setToolRect(const ORect& rect) override { record_.rect = rect; }
    void setToolText(const char* text) override { record_.text = text; }
    void pop() override { ++record_.pops; }

private:
    // A reference into the link that made the tooltip, so that link must outlive it; the
    // destructor still writes to the record.
    TooltipRecord& record_;
    bool refuse_;
};

template <class T> bool answer(void* out, const std::optional<T>& value)
{
    // With no value set, out is left untouched and the query counts as unanswered. The caller's
    // pointer must be to exactly the optional's type.
    if (!value)
        return false;
    *static_cast<T*>(out) = *value;
    return true;
}

} // namespace

bool TestHostLink::editorRequest(int32_t kind, void*)
{
    requests.push_back(kind);
    return requestAnswer;
}

void TestHostLink::editParameter(int32_t index, float value)
{
    edits.push_back({ index, value });
    if (storage != nullptr)
        storage->setNormalized(index, value);
}

bool TestHostLink::getProperty(int32_t kind, void* out)
{
    if (out == nullptr)
        return false;
    switch (kind) {
    case 2:
        *static_cast<OParameterStorageBase**>(out) = storage;
        // Succeeds even when storage is null, so the caller has to check the pointer it receives
        // and not just the result.
        return true;
    case 3:
        *static_cast<OVuBuffer**>(out) = vuBuffer;
        return true;
    case 5:
        return answer(out, sampleRate);
    case 6:
        return answer(out, blockSize);
    case 9:
        return answer(out, bypass);
    case 10:
        return answer(out, meterOffset);
    default:
        return false;
    }
}

OBitmapImp* TestHostLink::createBitmapImp(const char* name)
{
    // Logged before the choice below, so the list covers both kinds of bitmap.
    bitmapRequests.push_back(name);
    if (resources_ != nullptr)
        return new OCairoBitmapImp(resources_, name);
    return new NamedBitmapImp(name, 0, 0);
}

OTooltipImp* TestHostLink::createTooltipImp()
{
    if (noTipWindow)
        return nullptr;
    return new RecordingTooltipImp(tooltip, tipWindowRefusesTool);
}

OTextEditImp* TestHostLink::createTextEditImp()
{
    return new ScriptedTextField(field);
}

OMatrixMenuImp* TestHostLink::createMatrixMenuImp()
{
    return new ScriptedMenuImp(menu);
}

OEventImp* TestHostLink::createEventImp()
{
    return input != nullptr ? new FakeEventImp(*input) : nullptr;
}

} // namespace qb::test
