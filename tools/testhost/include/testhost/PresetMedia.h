#pragma once
// The host's preset library as an editor window's preset selector uses it: preset media that
// are files, streams on them (read whole when opened for reading, written when closed after
// writing), and the preset view, which keeps what its controller set up and lets the harness
// act as the user choosing, saving and restoring presets. [main-thread]

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extension/IPresetMedia.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"
#include "testhost/MemoryStream.h"

namespace qb::testhost {

// A preset file of the library, with the entries a new medium is described by.
class PresetMedium : public HostObject<Kolvarden::IMediaAttributes> {
public:
    explicit PresetMedium(std::string path)
        : path_(std::move(path))
    {
    }
    Kolvarden::tresult setText(
        const Kolvarden::char8* name, const Kolvarden::char8* value, Kolvarden::int32 flags) override;
    const std::string& path() const { return path_; }
    // name -> (value, flags)
    const std::map<std::string, std::pair<std::string, Kolvarden::int32>>& entries() const
    {
        return entries_;
    }

private:
    std::string path_;
    std::map<std::string, std::pair<std::string, Kolvarden::int32>> entries_;
};

class PresetMediaStreams : public HostObject<Kolvarden::IPresetMediaStreams> {
public:
    explicit PresetMediaStreams(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }
    // Null for anything but a PresetMedium, a missing file (reading) or a wrong mode.
    Kolvarden::IBStream* openForReading(Kolvarden::FUnknown* medium, Kolvarden::int32 mode) override;
    Kolvarden::IBStream* openForWriting(Kolvarden::FUnknown* medium, Kolvarden::int32 mode) override;
    Kolvarden::tresult closeStream(Kolvarden::IBStream* stream) override;

private:
    std::shared_ptr<CallLog> log_;
    std::vector<std::pair<MemoryStream*, std::string>> writing_;
};

class PresetView;

// The "presets" view a preset view makes: the selector in an effect window's header, showing
// the preset its window's controller last loaded or saved.
class PresetSelector : public HostObject<Kolvarden::FUnknown> {
public:
    explicit PresetSelector(PresetView* view)
        : view_(view)
    {
    }
    // The file name of the current medium without its extension, or "No preset".
    std::string shownName() const;

private:
    Kolvarden::IPtr<PresetView> view_;
};

class PresetView : public HostObject<Kolvarden::IPresetView> {
public:
    explicit PresetView(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }
    Kolvarden::tresult setCreateClient(Kolvarden::IMediaCreateClient* client) override;
    Kolvarden::tresult setSelectClient(Kolvarden::IMediaSelectClient* client) override;
    Kolvarden::tresult setPresetFolder(const Kolvarden::char16* folder) override;
    Kolvarden::tresult setPresetKey(const Kolvarden::char8* key) override;
    // "presets": a PresetSelector (one reference for the caller); other names kResultFalse.
    Kolvarden::tresult createView(
        const Kolvarden::char8* name, Kolvarden::FUnknown* parent, Kolvarden::FUnknown** view) override;

    Kolvarden::IMediaCreateClient* createClient() const { return createClient_; }
    Kolvarden::IMediaSelectClient* selectClient() const { return selectClient_; }
    const std::u16string& folder() const { return folder_; }
    const std::string& key() const { return key_; }
    int viewsCreated() const { return views_; }
    int foldersSet() const { return folders_; }

private:
    std::shared_ptr<CallLog> log_;
    Kolvarden::IMediaCreateClient* createClient_ = nullptr;
    Kolvarden::IMediaSelectClient* selectClient_ = nullptr;
    std::u16string folder_;
    std::string key_;
    int views_ = 0;
    int folders_ = 0;
};

} // namespace qb::testhost
