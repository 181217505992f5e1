#pragma once
// The errors of the channel strip's state data reader. Raised only inside readChStripFile,
// which catches them and hands their message on as text.

#include <cstdint>
#include <exception>

namespace qb::chstrip {

class ChStripFileException : public std::exception {
public:
    enum Code : int32_t {
        kNoError = 0,
        kNotChStripFile = 1, // the outer chunk is not "CHST"
        kBadChunkId = 2, // neither form, or a chunk read again differs
        kBadChunkSize = 3, // a negative, short or overlong length, or data cut off
        kNoFileInformation = 4, // "FINF" does not follow the outer header
        kUnknown = 5, // every other code
    };

    explicit ChStripFileException(int32_t code);

    // The code as raised; codes outside 0..4 are kUnknown.
    int32_t code() const { return code_; }
    // The code's message ("The chunk ID is abnormal.\n", ...).
    const char* what() const noexcept override { return message_; }
    static const char* messageOf(int32_t code);

protected:
    int32_t code_;
    char message_[1024];
};

// The message names the direction and the stream position:
// "read csv-file error.\n" + the code's message + "file-pos : 0x%08lx".
class ChStripFileBinException : public ChStripFileException {
public:
    ChStripFileBinException(int32_t code, bool writing, int64_t position);

    int64_t position() const { return position_; }

private:
    int64_t position_;
};

} // namespace qb::chstrip
