#pragma once
// The host value objects bound to one pane or window: created through the host, attached to
// the pane's controller under a numeric id and kept with a name, in creation order. The
// container holds the one reference the extension keeps to each. [main-thread]

#include "extension/IHostValue.h"
#include "extension/IZRPXHostAccess.h"
#include "sdk/base/IPtr.h"
#include "sdk/base/String.h"
#include "sdk/base/TLinkedList.h"

namespace qb::extension {

struct PValueEntry {
    Kolvarden::IHostValue* value; // one reference held
    Kolvarden::String name;
};

// Deleting the list releases every entry's value and deletes the entry.
class PValueList : public Kolvarden::TLinkedList<PValueEntry*> {
public:
    PValueList() = default;
    ~PValueList() override;
};

class PValueContainer {
public:
    // factory: the host's service locator (held); controller: attached to every value (not
    // held; may be null).
    PValueContainer(Kolvarden::IPlugController* controller, Kolvarden::IZRPXHostAccess* factory);
    virtual ~PValueContainer();
    PValueContainer(const PValueContainer&) = delete;
    PValueContainer& operator=(const PValueContainer&) = delete;

    Kolvarden::IPlugController* controller() const { return controller_; }
    Kolvarden::IZRPXHostAccess* factory() const { return factory_.get(); }
    PValueList& list() { return list_; }

private:
    Kolvarden::IPtr<Kolvarden::IZRPXHostAccess> factory_;
    Kolvarden::IPlugController* controller_;
    PValueList list_;
};

// A new value of the kind, set up and appended under name; null (nothing appended) when the
// host gives none. The container keeps the only reference.
Kolvarden::IHostValue* createOnOff(PValueContainer* container, Kolvarden::int32 id, const char* name);
Kolvarden::IHostValue* createStepped(PValueContainer* container, Kolvarden::int32 id, const char* name,
    Kolvarden::int32 count, Kolvarden::int32 initial);
// texts: a null-ended list, or null for a list given later.
Kolvarden::IHostValue* createTextList(
    PValueContainer* container, Kolvarden::int32 id, const char* name, const Kolvarden::char16* const* texts);
// Attaches a matrix value the caller made and appends it as "reverbMatrix"; false for null.
bool addMatrixValue(PValueContainer* container, Kolvarden::int32 id, Kolvarden::IHostValue* value);
// The first value of that id, or of that name; null when none (no reference added).
Kolvarden::IHostValue* findValueById(PValueContainer* container, Kolvarden::int32 id);
Kolvarden::IHostValue* findValueByName(PValueContainer* container, const char* name);

} // namespace qb::extension
