// The read-only stream over a module resource: reads, seeks, and the operations it refuses.
#include <gtest/gtest.h>

#include <array>

#include "sdk/gui/ResourceStream.h"

namespace Kolvarden {
namespace {

// Runs a stream over eight known bytes and follows its position through reads and seeks. A request
// that does not fit is refused as a whole with S_FALSE and leaves the position alone, instead of
// being cut short. The stream is reference counted in the COM manner, so the fixture gives up its
// own reference with Release, and tests that obtain more through QueryInterface must return them.
class ResourceStreamTest : public testing::Test {
protected:
    ResourceStreamTest() { stream_ = new ResourceStream(data_.data(), static_cast<uint32_t>(data_.size())); }
    // Runs before data_ is destroyed, so the bytes outlive the fixture's reference to the stream.
    ~ResourceStreamTest() override { stream_->Release(); }
    std::array<uint8_t, 8> data_ { 1, 2, 3, 4, 5, 6, 7, 8 };
    ResourceStream* stream_;
};

TEST_F(ResourceStreamTest, ReadsAndRefusesToReadPastTheEnd)
{
    uint8_t buf[8] = {};
    ULONG read = 99;
    EXPECT_EQ(stream_->Read(buf, 3, &read), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(buf[2], 3);
    // Six more would pass the end: nothing is copied and the position stays.
    buf[0] = 0;
    // Position 3 plus 6 is 9, one more than the 8 bytes there are.
    EXPECT_EQ(stream_->Read(buf, 6, &read), S_FALSE);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(stream_->position(), 3u);
    // A count near 2^32 would wrap "position + count"; it is refused as well.
    EXPECT_EQ(stream_->Read(buf, 0xFFFFFFFEu, &read), S_FALSE);
    // Position 3 plus 5 is exactly 8, so a read may end at the end of the data. It also shows that
    // the refused reads moved nothing.
    EXPECT_EQ(stream_->Read(buf, 5, &read), S_OK);
    EXPECT_EQ(buf[4], 8);
}

// The start is set by a first seek that must succeed. The last field is the position expected
// afterwards, which equals the start when the seek is refused.
struct SeekCase {
    const char* name;
    uint32_t start;
    int64_t offset;
    uint32_t origin;
    HRESULT result;
    uint32_t position;
};

class ResourceStreamSeekTest : public ResourceStreamTest, public testing::WithParamInterface<SeekCase> { };

TEST_P(ResourceStreamSeekTest, SeeksInsideTheDataOnly)
{
    const SeekCase& c = GetParam();
    ASSERT_EQ(stream_->Seek(c.start, STREAM_SEEK_SET, nullptr), S_OK);
    // A marker value that shows whether the seek wrote a position: it must be replaced on success
    // and untouched on refusal.
    uint64_t reported = 12345;
    EXPECT_EQ(stream_->Seek(c.offset, c.origin, &reported), c.result);
    EXPECT_EQ(stream_->position(), c.position);
    if (c.result == S_OK)
        EXPECT_EQ(reported, c.position);
    else
        EXPECT_EQ(reported, 12345u);
}

// Valid targets are 0 to 7. From 5, an offset of -5 reaches 0 and passes, -6 would give -1, and +3
// would give 8, the size itself, which a seek refuses even though a read may end there.
INSTANTIATE_TEST_SUITE_P(Origins, ResourceStreamSeekTest,
    testing::Values(SeekCase { "SetInside", 0, 7, STREAM_SEEK_SET, S_OK, 7 },
        SeekCase { "SetToSizeRefused", 2, 8, STREAM_SEEK_SET, S_FALSE, 2 },
        SeekCase { "SetNegativeRefused", 2, -1, STREAM_SEEK_SET, S_FALSE, 2 },
        SeekCase { "CurForward", 2, 3, STREAM_SEEK_CUR, S_OK, 5 },
        SeekCase { "CurBack", 5, -5, STREAM_SEEK_CUR, S_OK, 0 },
        SeekCase { "CurBeforeStartRefused", 5, -6, STREAM_SEEK_CUR, S_FALSE, 5 },
        SeekCase { "CurToSizeRefused", 5, 3, STREAM_SEEK_CUR, S_FALSE, 5 },
        SeekCase { "EndAlwaysRefused", 1, 0, STREAM_SEEK_END, S_FALSE, 1 },
        SeekCase { "UnknownOrigin", 1, 0, 3, STG_E_INVALIDFUNCTION, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceStreamTest, AnswersItsInterfacesAndSize)
{
    void* out = nullptr;
    for (const IID& iid : { IID_IUnknown, IID_IStream, IID_ISequentialStream }) {
        ASSERT_EQ(stream_->QueryInterface(iid, &out), S_OK);
        // The three interfaces answer with the same pointer.
        EXPECT_EQ(out, static_cast<IStream*>(stream_));
        // Returns the reference QueryInterface added, so that the fixture's Release remains the
        // last one.
        stream_->Release();
    }
    EXPECT_EQ(stream_->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    // The refusal also clears the pointer, which still held the stream from the loop above.
    EXPECT_EQ(out, nullptr);
    STATSTG stat;
    EXPECT_EQ(stream_->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize, 8u);
    EXPECT_EQ(stream_->Write(data_.data(), 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream_->Clone(nullptr), E_NOTIMPL);
    stream_->Seek(4, STREAM_SEEK_SET, nullptr);
    // With nothing written there is nothing to undo. The visible effect is that the position goes
    // from 4 back to 0.
    EXPECT_EQ(stream_->Revert(), S_OK);
    EXPECT_EQ(stream_->position(), 0u);
}

} // namespace
} // namespace Kolvarden
