/*
 * Plays the host's side of preset storage with media that stand for files. Writing happens in
 * memory first: openForWriting pairs a new stream with the medium's path, and the file is written
 * only when closeStream gets that same stream. The view remembers the clients it is given, and a
 * selector made by the view asks the current select client for its medium each time it needs a
 * name.
 */
#include "testhost/PresetMedia.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "osal/OutputFile.h"
#include "text/U16.h"
#include "text/Utf.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult PresetMedium::setText(const char8* name, const char8* value, int32 flags)
{
    if (!name || !value)
        return kInvalidArgument;
    // A second call with the same name replaces value and flags together.
    entries_[name] = { value, flags };
    return kResultOk;
}

IBStream* PresetMediaStreams::openForReading(FUnknown* medium, int32 mode)
{
    // The cast gives null for a null medium and for an object of another class, so one test below
    // covers both.
    auto* file = dynamic_cast<PresetMedium*>(medium);
    log_->add("presets.openForReading " + log_->label(medium) + " " + std::to_string(mode));
    if (!file || mode != kRead)
        return nullptr;
    std::ifstream in(file->path(), std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), {});
    return new MemoryStream(std::move(bytes));
}

IBStream* PresetMediaStreams::openForWriting(FUnknown* medium, int32 mode)
{
    auto* file = dynamic_cast<PresetMedium*>(medium);
    log_->add("presets.openForWriting " + log_->label(medium) + " " + std::to_string(mode));
    if (!file || mode != kWrite)
        return nullptr;
    auto* stream = new MemoryStream;
    writing_.emplace_back(stream, file->path());
    return stream;
}

tresult PresetMediaStreams::closeStream(IBStream* stream)
{
    log_->add("presets.closeStream " + log_->label(stream));
    if (!stream)
        return kInvalidArgument;
    tresult result = kResultOk;
    // Only streams from openForWriting are listed here, so a reading stream is just released and
    // reported as kResultOk.
    for (auto it = writing_.begin(); it != writing_.end(); ++it)
        if (static_cast<IBStream*>(it->first) == stream) {
            const auto& bytes = it->first->bytes();
            // The writer returns an error text, so an empty one means success.
            result = qb::osal::writeOutputFile(it->second,
                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                         .empty()
                ? kResultOk
                : kResultFalse;
            // This must follow the write, since `bytes` refers into the entry's stream. The entry
            // goes even when the write failed.
            writing_.erase(it);
            break;
        }
    stream->release();
    return result;
}

tresult PresetView::setCreateClient(IMediaCreateClient* client)
{
    log_->add("presetview.setCreateClient");
    createClient_ = client;
    return kResultOk;
}

tresult PresetView::setSelectClient(IMediaSelectClient* client)
{
    log_->add("presetview.setSelectClient");
    selectClient_ = client;
    return kResultOk;
}

tresult PresetView::setPresetFolder(const char16* folder)
{
    folder_.assign(folder ? folder : u"", qb::text::u16Length(folder));
    log_->add("presetview.setPresetFolder \"" + qb::text::utf16ToUtf8(folder_) + "\"");
    ++folders_;
    return kResultOk;
}

tresult PresetView::setPresetKey(const char8* key)
{
    key_ = key ? key : "";
    log_->add("presetview.setPresetKey \"" + key_ + "\"");
    return kResultOk;
}

tresult PresetView::createView(const char8* name, FUnknown*, FUnknown** view)
{
    // Cleared first, so a refused name leaves null behind and not an old pointer.
    if (view)
        *view = nullptr;
    if (!name || std::string(name) != "presets")
        return kResultFalse;
    ++views_;
    if (view)
        *view = new PresetSelector(this);
    return kResultOk;
}

std::string PresetSelector::shownName() const
{
    IMediaSelectClient* client = view_->selectClient();
    auto* medium = dynamic_cast<PresetMedium*>(client ? client->getCurrentMedium() : nullptr);
    // The stem drops folder and last extension, so "/a/Warm.Pad.bin" shows as "Warm.Pad". A
    // missing client, no medium or a medium of another class shows "No preset".
    return medium ? std::filesystem::path(medium->path()).stem().string() : "No preset";
}

} // namespace qb::testhost
