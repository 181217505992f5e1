// The memory server's one COM class: the device's parameter memory (current and initial
// image), the memory observers and the device side (ModelServiceInner). Created by
// MemAPIFactory; destroys itself at its final Release.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "memapi/IQBMemAPI.h"
#include "memapi/device/ModelServiceInner.h"

namespace qb::mem {
class ParamMemoryImage;
struct ReverbTextContext;
} // namespace qb::mem

namespace qb::mem {

// Creates the device side of a MemAPI object in this build; null when it cannot be made.
ModelServiceInner* createModelService(IQBMemAPI* owner);

// Process-wide count of live MemAPI objects (DllCanUnloadNow).
std::atomic<ULONG>& memapiObjectCount();

class MemAPI final : public IQBMemAPI {
public:
    // Count 1. `serviceFactory` creates the device side at initialize (tests pass a fake).
    explicit MemAPI(ModelServiceFactory serviceFactory = createModelService);
    MemAPI(const MemAPI&) = delete;
    MemAPI& operator=(const MemAPI&) = delete;

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IQBMemAPI, in slot order
    HRESULT initialize() override;
    HRESULT getValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValue(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send) override;
    HRESULT getRange(uint16_t address, int32_t* min, int32_t* max, int32_t* isSigned) override;
    HRESULT getDefaultValue(uint16_t address, int32_t* value, int32_t* isSigned, uint16_t channel) override;
    HRESULT getValueText(uint16_t address, uint16_t channel, int32_t value, char16_t** text) override;
    HRESULT getValueFromText(
        uint16_t address, uint16_t channel, const char16_t* text, int32_t* value) override;
    HRESULT getCurrentScene(uint8_t** blob, uint32_t* size, bool omitMaster) override;
    HRESULT setCurrentScene(const uint8_t* blob, uint32_t size, uint32_t sendMode) override;
    HRESULT getMorphingTable(uint8_t** blob, uint32_t* size) override;
    HRESULT setMorphingTable(const MorphTableRecord* records) override;
    HRESULT reserved() override;
    HRESULT addObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT removeObserver(uint16_t address, uint16_t channel, IMemObserver* observer) override;
    HRESULT isModified() override;
    HRESULT isMorphEdited(uint16_t channel) override;
    HRESULT openDevice() override;
    HRESULT closeDevice() override;
    HRESULT isDeviceOpen() override;
    HRESULT clearModified() override;
    HRESULT setAllData(const uint8_t* blob, uint32_t size) override;
    HRESULT setValueAllChannels(uint16_t address, int32_t value, bool send) override;
    HRESULT setValueNoIndex(uint16_t address, uint16_t channel, int32_t value, bool send) override;
    HRESULT getPartialScene(uint8_t** blob, uint32_t* size) override;
    HRESULT getInitialValue(uint16_t address, uint16_t channel, int32_t* value, uint16_t index) override;
    HRESULT setValueList(const ParamValueEntry* entries, uint16_t count) override;
    HRESULT setValueImmediate(
        uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags) override;
    HRESULT insertEffect(int32_t type, uint16_t channel, uint8_t insertPoint) override;
    HRESULT removeEffect(int32_t type, uint16_t channel) override;
    HRESULT checkEffectResource(uint16_t kind, uint16_t channel) override;

private:
    ~MemAPI() override;

    // One key's observers. Entries removed while the list is being walked become null and
    // are compacted when the outermost walk ends.
    struct ObserverList {
        std::vector<IMemObserver*> entries;
        unsigned walks = 0;
    };

    // Runs the final release here or, on one of the service's own threads, on a new
    // thread that can join them.
    void finalRelease();
    void destroyNow();

    // The write of setValue and its variants (lock held). `changed` tells whether the
    // write marked anything.
    HRESULT writeAndNotify(uint16_t address, uint16_t channel, int32_t value, uint16_t index, uint16_t flags,
        bool send, bool& changed);
    // Calls the observers of every element the image marked; true when any was marked.
    // [lock held]
    bool notifyChanges();
    void notifyObservers(uint16_t address, uint16_t channel);
    // Sets the modified flag when a changed parameter belongs to the scene.
    void markModified(uint16_t address, bool changed);
    qb::mem::ReverbTextContext reverbContext(uint16_t channel) const;
    // A private copy of the current image with strip `channel`'s compressor and EQ values
    // recomputed from its morph slots; null without an image. [lock held]
    HRESULT sendCommand(uint32_t type, const ParamCommandData& data);

    std::atomic<ULONG> refs_ { 1 };
    std::atomic<bool> released_ { false };
    const ModelServiceFactory serviceFactory_;

    mutable std::recursive_mutex lock_; // images, observers
    std::unique_ptr<qb::mem::ParamMemoryImage> current_;
    std::unique_ptr<qb::mem::ParamMemoryImage> initial_;
    std::map<uint32_t, ObserverList> observers_;

    std::atomic<ModelServiceInner*> service_ { nullptr };
    std::atomic<uint8_t> modified_ { 0 };
    std::atomic<bool> open_ { false };
};

} // namespace qb::mem
