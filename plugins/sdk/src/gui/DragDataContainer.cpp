/*
 * Walks the contents of a drag one item at a time, either a single text or a list of file paths.
 * getFirst rewinds the index and getNext advances it, and both hand out a pointer into one shared
 * buffer, so an item's bytes last only until the next fetch. Text wins when the data offers both.
 */
#include "sdk/gui/CDragContainer.h"

namespace Kolvarden {

DragDataContainer::DragDataContainer(DragData* data)
    : data_(data)
{
    if (!data_)
        return;
    if (data_->text())
        count_ = 1;
    else
        count_ = int32(data_->files().size());
}

void* DragDataContainer::getFirst(int32& size, int32& type)
{
    index_ = 0;
    return getNext(size, type);
}

void* DragDataContainer::getNext(int32& size, int32& type)
{
    if (!data_) {
        type = kDragNoData;
        return nullptr;
    }
    item_.clear();
    size = 0;
    type = kDragUnknown;
    // A fetch past the end still advances the index, so only getFirst starts the walk again.
    const int32 index = index_++;
    // The text's own length bounds the copy; nothing relies on a terminator in the data.
    if (std::optional<std::string> text = data_->text()) {
        if (index != 0)
            return nullptr;
        item_ = std::move(*text);
        type = kDragTextItem;
    } else {
        std::vector<std::string> files = data_->files();
        if (index < 0 || index >= int32(files.size()))
            return nullptr;
        item_ = std::move(files[size_t(index)]);
        type = kDragFilePath;
    }
    size = int32(item_.size());
    return item_.data();
}

int32 DragDataContainer::getType(int32) const
{
    if (!data_)
        return kDragNoData;
    return data_->text() ? kDragText : kDragFilePath;
}

int32 DragDataContainer::getCount() const
{
    return count_;
}

} // namespace Kolvarden
