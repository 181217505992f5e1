#pragma once
// What a view sees of a drag: the items it carries, each a file name or a text, as UTF-8.
// DragDataContainer reads them from the drag's data object (DragData). [main-thread]

#include <optional>
#include <string>
#include <vector>

#include "sdk/gui/CBaseObject.h"

namespace Kolvarden {

// Item types of getType and getNext.
enum : int32 {
    kDragNoData = -2,
    kDragUnknown = -1,
    kDragFilePath = 0,
    kDragText = 1, // answer of getType
    kDragTextItem = 2, // answer of getNext
};

class CDragContainer : public CBaseObject {
public:
    // Restarts the iteration and answers getNext.
    virtual void* getFirst(int32& size, int32& type) = 0;
    // The next item (owned by the container, valid until the next call), its byte length and
    // type; null when there is none.
    virtual void* getNext(int32& size, int32& type) = 0;
    virtual int32 getType(int32 index) const = 0;
    virtual int32 getCount() const = 0;
};

// The data object of a drag, as the window system offers it.
class DragData {
public:
    virtual ~DragData() = default;
    // The dragged text as UTF-8 of its own length; nothing when the drag carries no text.
    virtual std::optional<std::string> text() = 0;
    // The paths of the dragged files; empty when it carries none.
    virtual std::vector<std::string> files() = 0;
};

class DragDataContainer final : public CDragContainer {
public:
    // Over `data` (not owned; null: a drag without a data object).
    explicit DragDataContainer(DragData* data);

    void* getFirst(int32& size, int32& type) override;
    void* getNext(int32& size, int32& type) override;
    // kDragNoData without a data object, kDragText when it carries text, else kDragFilePath.
    int32 getType(int32 index) const override;
    // 1 for a text, else the number of files; 0 without a data object.
    int32 getCount() const override;

private:
    DragData* data_;
    int32 count_ = 0;
    int32 index_ = 0;
    std::string item_;
};

} // namespace Kolvarden
