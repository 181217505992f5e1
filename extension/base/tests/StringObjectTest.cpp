// The string object and the hand-over of texts to string objects and attribute stores: each
// text arrives in its own width.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "StringTestSupport.h"
#include "extension/base/StringObject.h"

namespace {

using namespace Kolvarden;

// An attribute store that records the type and text of each value it is given.
class RecordingStore : public IProjectAttributes {
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The counts are constant and release frees nothing, so a test can keep the store on its
    // stack.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    // Refuses before anything is recorded, so a refused value leaves the map as it was. The key
    // must not be null, because it becomes a std::string.
    tresult setVariant(const char8* key, const HostVariant* value) override
    {
        if (refuse)
            return kResultFalse;
        // The tag comes from the type of the value. For a wide value, shown() converts the text to
        // UTF-8 and puts "16:" in front, which substr(3) drops again. An 8-bit value is kept byte
        // for byte.
        std::string shown = value->is(FVariant::kString16)
            ? "16:" + qb::test::shown(String(value->string16)).substr(3)
            : value->is(FVariant::kString8) ? "8:" + std::string(value->string8)
                                            : "other";
        values[key] = shown;
        return kResultOk;
    }
    tresult getVariant(const char8*, HostVariant*) override { return kNotImplemented; }
    tresult setBinaryData(const char8*, const void*, uint32) override { return kNotImplemented; }
    uint32 getBinaryDataSize(const char8*) override { return 0; }
    tresult getBinaryData(const char8*, void*, uint32) override { return kNotImplemented; }

    std::map<std::string, std::string> values;
    bool refuse = false;
};

// An object that is no string object.
class Plain : public FUnknown {
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

class StringObjectTest : public testing::Test {
protected:
    void SetUp() override { qb::extension::installSystemCodePage(); }
};

TEST_F(StringObjectTest, TextsArriveInTheirOwnWidth)
{
    // A new object carries one reference. The successful queryInterface below adds a second, so
    // the two releases at the end answer 1 and then 0, and the object must not be used after them.
    auto* object = new StringObject;
    ASSERT_TRUE(handOverText(String("caf\xE9"), object));
    EXPECT_FALSE(object->isWideString()) << "8-bit text through the 8-bit setter";
    EXPECT_EQ(qb::test::shown(object->text()), "8:caf\u00E9");
    ASSERT_TRUE(handOverText(ConstString(u"\u00E9t\u00E9"), object));
    EXPECT_TRUE(object->isWideString());
    // This has to come before getText8, which turns the object's own text into 8 bits and so ends
    // its wide state.
    EXPECT_EQ(std::u16string(object->getText16()), u"\u00E9t\u00E9");
    EXPECT_STREQ(object->getText8(), "\xE9t\xE9") << "read in the system code page";
    EXPECT_FALSE(object->isWideString()) << "reading converts in place";

    Plain plain;
    EXPECT_FALSE(handOverText(String("x"), &plain));
    EXPECT_FALSE(handOverText(String("x"), static_cast<FUnknown*>(nullptr)));

    void* asked = nullptr;
    ASSERT_EQ(object->queryInterface(IString::iid, &asked), kResultOk);
    EXPECT_EQ(asked, static_cast<IString*>(object));
    EXPECT_EQ(object->release(), 1u);
    EXPECT_EQ(object->release(), 0u);
}

TEST_F(StringObjectTest, TakesOverAHeapTextAndAcceptsNull)
{
    auto* object = new StringObject;
    // Three units hold 'a', 'b' and the terminator. The test never frees the block, because take()
    // hands it over to the object.
    auto* text = static_cast<char16*>(std::malloc(3 * sizeof(char16)));
    std::memcpy(text, u"ab", 3 * sizeof(char16));
    object->take(text, 1);
    EXPECT_EQ(object->text().rawBuffer(), text) << "taken, not copied";
    EXPECT_EQ(qb::test::shown(object->text()), "16:ab");
    // Replaces the taken text, so the pointer comparison has to come first. The object was wide
    // until now; null leaves it with an empty 8-bit text, shown as "8:".
    object->setText8(nullptr);
    EXPECT_EQ(qb::test::shown(object->text()), "8:");
    object->release();
}

TEST_F(StringObjectTest, StoresGetATextValueOfTheTextsWidth)
{
    RecordingStore store;
    EXPECT_TRUE(handOverText(String("Hall"), &store, "name8"));
    EXPECT_TRUE(handOverText(String(u"R\u00E4um"), &store, "name16"));
    EXPECT_EQ(store.values["name8"], "8:Hall");
    EXPECT_EQ(store.values["name16"], "16:R\u00E4um");
    // A missing key and a missing store are each refused with false, while the other arguments are
    // good.
    EXPECT_FALSE(handOverText(String("x"), &store, nullptr));
    EXPECT_FALSE(handOverText(String("x"), nullptr, "key"));
    // From here setVariant answers kResultFalse. Store, key and text are all usable in the next
    // call, so its false result can only come from passing on the store's refusal.
    store.refuse = true;
    EXPECT_FALSE(handOverText(String("x"), &store, "key"));
}

} // namespace
