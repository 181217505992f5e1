// Scene files arrive by drop, from a second instance or from another machine; the settings file
// is the user's. The first byte picks the reader: 0 scene file, 1 scene file for import, else
// the settings file. Whatever a reader takes must hold its limits, and writing it again must
// read back the same.
#include "app/core/SceneFileFormat.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <cstddef>
#include <cstdint>

namespace {

using namespace qb::app;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkRecord(const SceneRecord& record)
{
    check(record.blob.size() <= kMaxSceneBlobBytes);
    check(record.muteStatus.isEmpty()
        || record.muteStatus.size() == qsizetype(record.muteRows) * record.muteColumns);
    check(record.muteStatus.isEmpty() || record.muteStatus.size() <= kMaxStatusBytes);
    check(record.insertPoints.isEmpty() || record.insertPoints.size() == record.insertPointCount);
    check(record.chFxTypes.isEmpty() || record.chFxTypes.size() == record.chFxTypeCount);
}

void checkContent(const SceneFileContent& content)
{
    for (int slot = 0; slot < kSceneSlotCount; ++slot)
        if (content.scenes[slot]) {
            check(slot >= kFirstUserSlot && slot <= kLastUserSlot);
            check(content.scenes[slot]->number == slot);
            check(content.scenes[slot]->name.size() <= kMaxSceneNameLength);
            checkRecord(*content.scenes[slot]);
        }
    // A slot left empty is noted; a slot noted as emptied holds no data; a record replaced was
    // replaced by one that the slot holds.
    for (const SceneFileNote& note : content.notes) {
        if (note.kind == SceneFileNote::Kind::kEmptied)
            check(content.scenes[note.slot] && !content.scenes[note.slot]->hasData());
        if (note.kind == SceneFileNote::Kind::kReplaced)
            check(note.slot >= kFirstUserSlot && note.slot <= kLastUserSlot && content.scenes[note.slot]);
    }
    if (content.currentScene)
        check(*content.currentScene >= 0 && *content.currentScene <= kLastUserSlot);
    if (content.currentData) {
        check(content.currentData->number == kCurrentSceneSlot);
        checkRecord(*content.currentData);
    }
}

// The slots 1..20 with data and the current data, written and read again, are what was read.
void checkRewrite(const SceneFileContent& content)
{
    std::vector<SceneRecord> records;
    for (int slot = 0; slot < kSceneSlotCount; ++slot)
        records.push_back(content.scenes[slot] ? *content.scenes[slot] : SceneRecord::empty(slot));
    const bool withCurrent = content.currentData && content.currentData->hasData();
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writeSceneFile(
        writer, records, content.currentScene.value_or(0), withCurrent ? &*content.currentData : nullptr);
    check(!writer.hasError());
    const std::optional<SceneFileContent> again = parseSceneFile(written, false);
    check(again.has_value() && again->notes.empty());
    for (int slot = kFirstUserSlot; slot <= kLastUserSlot; ++slot) {
        if (records[slot].hasData())
            check(again->scenes[slot] == records[slot]);
        else
            check(!again->scenes[slot]);
    }
    if (withCurrent) {
        SceneRecord expected = *content.currentData;
        expected.io = expected.chStripPatch = expected.extFx = 0; // always written as 0
        check(again->currentData == expected);
        check(again->currentScene == content.currentScene.value_or(0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0];
    const QByteArray document(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (mode == 0 || mode == 1) {
        const std::optional<SceneFileContent> content = parseSceneFile(document, mode == 1);
        if (!content)
            return 0;
        checkContent(*content);
        // A scene file's current mix is taken whole or the file refused.
        for (const SceneFileNote& note : content->notes)
            check(note.kind != SceneFileNote::Kind::kCurrentMixDropped);
        if (mode == 1)
            check(!content->currentScene && !content->currentData);
        checkRewrite(*content);
        return 0;
    }
    if (const std::optional<DevSettingsContent> settings = parseSettingsFile(document)) {
        checkContent(settings->scenes);
        if (settings->view)
            check(settings->view->second >= 0 && settings->view->second < kMixCount);
    }
    return 0;
}
