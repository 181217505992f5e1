// A parameter-memory image together with its model.
#pragma once

#include "memapi/model/ParamMemoryModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace qb::mem {

// Owns 2274 bytes (or uses the caller's) and a model over them. Construction fills the bytes
// with the default image. Neither copyable nor movable: the model points into the bytes.
class ParamMemoryImage {
public:
    ParamMemoryImage();
    // Over caller-owned memory, which must outlive the image; its content is overwritten.
    explicit ParamMemoryImage(std::span<std::uint8_t, kImageSize> memory);
    ParamMemoryImage(const ParamMemoryImage&) = delete;
    ParamMemoryImage& operator=(const ParamMemoryImage&) = delete;

    // A new default image on the heap; null when memory runs out.
    static std::unique_ptr<ParamMemoryImage> tryCreate();

    ParamMemoryModel& model() { return model_; }
    const ParamMemoryModel& model() const { return model_; }
    std::span<std::uint8_t, kImageSize> bytes() { return model_.bytes(); }
    std::span<const std::uint8_t, kImageSize> bytes() const { return model_.bytes(); }

    // Byte copy of another image's content; marks and notify mask are left as they are.
    void copyBytesFrom(const ParamMemoryImage& other);

private:
    std::array<std::uint8_t, kImageSize> own_ {};
    ParamMemoryModel model_;
};

} // namespace qb::mem
