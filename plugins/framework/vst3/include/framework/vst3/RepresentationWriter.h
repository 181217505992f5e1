#pragma once
// Writes the XML representation of a plug-in's parameters for a host's remote surface: the
// declarations, the plug-in line and the representation element on construction, then pages
// (level 1; cells and layers would be levels 2 and 3) and the closing lines. A level may
// change by one step only; a refused change writes nothing. Lines end in CR LF; attribute
// values are escaped. [main-thread]

#include <string>

#include "sdk/base/FStreamer.h"
#include "sdk/vst/IXmlRepresentationController.h"

namespace Kolvarden::Vst {

class RepresentationWriter {
public:
    // The system identifier of the document type.
    static constexpr char8 kDtdLocation[] = "http://qb318.invalid/dtd/vstxml-1.1.dtd";

    // Writes lines 1 to 5. The stream is held without a reference and must outlive the
    // writer. classId: the component's id as 32 hex digits.
    RepresentationWriter(IBStream* stream, const char8* vendor, const char8* name, const char8* classId,
        const RepresentationInfo& info);
    // finish() when it was not called.
    ~RepresentationWriter();
    RepresentationWriter(const RepresentationWriter&) = delete;
    RepresentationWriter& operator=(const RepresentationWriter&) = delete;

    // From level 0: "<page name=...>" with "unitID" when unitId is not negative.
    bool startPage(const char8* name, int32 unitId = -1);
    // From level 1: "</page>".
    bool endPage();
    // Closes the open levels from the innermost, then the representation and the document.
    // Later calls write nothing.
    void finish();

    int32 level() const { return level_; }

private:
    void line(const std::string& text);
    void closeLevel();
    IBStreamer streamer_;
    int32 level_ = 0;
    bool finished_ = false;
};

// text with &, <, > and " as entities, for an attribute value.
std::string xmlAttributeText(const char8* text);

} // namespace Kolvarden::Vst
