/*
 * Gives a parameter model default contents in its own or the caller's memory, and turns allocation
 * failure into null.
 */
#include "memapi/model/ParamMemoryImage.h"

#include <algorithm>
#include <new>

namespace qb::mem {

ParamMemoryImage::ParamMemoryImage()
    : model_(own_)
{
    model_.buildDefaultImage();
}

ParamMemoryImage::ParamMemoryImage(std::span<std::uint8_t, kImageSize> memory)
    : model_(memory)
{
    model_.buildDefaultImage();
}

std::unique_ptr<ParamMemoryImage> ParamMemoryImage::tryCreate()
{
    try {
        return std::make_unique<ParamMemoryImage>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ParamMemoryImage::copyBytesFrom(const ParamMemoryImage& other)
{
    // A range must not be copied onto its own start. Only bytes are copied; marks stay.
    if (&other != this)
        std::ranges::copy(other.bytes(), bytes().begin());
}

} // namespace qb::mem
