#pragma once
// The host's preset library as an editor window's preset selector uses it: preset media
// (files of the library, known to the host by a reference object), streams on them, the
// preset view with its two clients. VST world. [main-thread]

#include "sdk/base/IBStream.h"

namespace Kolvarden {

// Streams on preset media.
class IPresetMediaStreams : public FUnknown {
public:
    // {D42DB561-B599-449C-B01C-8D1C0BD679D8}
    static constexpr TUID iid = QB_TUID(0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8);
    enum Mode : int32 { kRead = 1, kWrite = 2 };
    // A stream on the medium (one reference for the caller), or null.
    virtual IBStream* openForReading(FUnknown* medium, int32 mode) = 0;
    virtual IBStream* openForWriting(FUnknown* medium, int32 mode) = 0;
    // Ends the stream (a written medium is stored) and releases the caller's reference.
    virtual tresult closeStream(IBStream* stream) = 0;
};

// The entries a new medium is described by.
class IMediaAttributes : public FUnknown {
public:
    // {D85C2D16-C3C5-4DD6-9519-A5BC779FF8A9}
    static constexpr TUID iid = QB_TUID(0xD85C2D16, 0xC3C54DD6, 0x9519A5BC, 0x779FF8A9);
    virtual tresult setText(const char8* name, const char8* value, int32 flags) = 0;
};

// What the preset selector asks of the window's controller about the medium it shows.
class IMediaSelectClient {
public:
    // The medium last loaded or saved (no reference added), or null.
    virtual FUnknown* getCurrentMedium() = 0;
    virtual TBool takeSnapshot() = 0;
    virtual TBool loadMedium(FUnknown* medium) = 0;
    virtual TBool restoreSnapshot() = 0;

protected:
    ~IMediaSelectClient() = default;
};

// What the preset selector asks of the controller when the user saves a new medium.
class IMediaCreateClient {
public:
    // Describes the new medium through attributes and writes the preset into it.
    virtual TBool prepareNewMedium(FUnknown* medium, IMediaAttributes* attributes) = 0;

protected:
    ~IMediaCreateClient() = default;
};

// The host's preset selector view, one per editor window.
class IPresetView : public FUnknown {
public:
    // {5CB4A563-BF19-4151-98CF-12E56B869F63}
    static constexpr TUID iid = QB_TUID(0x5CB4A563, 0xBF194151, 0x98CF12E5, 0x6B869F63);
    // Clients are not held.
    virtual tresult setCreateClient(IMediaCreateClient* client) = 0;
    virtual tresult setSelectClient(IMediaSelectClient* client) = 0;
    // The library folder the selector lists (UTF-16), and the key it remembers its state by.
    virtual tresult setPresetFolder(const char16* folder) = 0;
    virtual tresult setPresetKey(const char8* key) = 0;
    // As IViewBuilder::createView.
    virtual tresult createView(const char8* name, FUnknown* parent, FUnknown** view) = 0;
};

} // namespace Kolvarden
