// UTF-16 texts across the COM boundary, and creating the memory server through COM (and why it
// could not be created).
#include "app/core/ComStrings.h"
#include "app/core/MemoryServerLink.h"
#include "app/testsupport/QtPrinters.h"
#include "memapi/testsupport/FakeMemApi.h"

#include "com/com.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

using namespace qb::app;
using namespace qb::app::NS_QBUtilities;
using qb::test::ScopedEnv;
using qb::test::TempDir;

TEST(ComStringsTest, NullWideTextIsEmpty)
{
    EXPECT_TRUE(wideToQString(nullptr).isEmpty());
    EXPECT_EQ(wideToQString(u"ANLG 1"), QStringLiteral("ANLG 1"));
    // A character outside the basic plane travels as its surrogate pair.
    EXPECT_EQ(wideToQString(u"a\U0001D11Eb").size(), 4);
}

TEST(ComStringsTest, TaskMemoryCopyIsTerminatedAndFreedByTheTaskAllocator)
{
    const int64_t before = CoTaskMemLiveBlocks();
    const QString text = QStringLiteral("EDITOR\n1.0.1 \u221e");
    char16_t* copy = qStringToCoTaskMem(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before + 1);
    EXPECT_EQ(std::memcmp(copy, text.utf16(), size_t(text.size()) * 2), 0);
    EXPECT_EQ(copy[text.size()], 0);
    EXPECT_EQ(wideToQString(copy), text);
    CoTaskMemFree(copy);

    char16_t* empty = qStringToCoTaskMem(QString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    CoTaskMemFree(empty);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before);
}

// A class factory registered in process, handing out the test's fake server.
class FakeServerFactory final : public IClassFactory {
public:
    explicit FakeServerFactory(qb::test::FakeMemApi& server)
        : server_(server)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        return outer ? CLASS_E_NOAGGREGATION : server_.QueryInterface(iid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    qb::test::FakeMemApi& server_;
};

TEST(MemoryServerLinkTest, CreatesInitializesAndAsksForBothInterfaces)
{
    qb::test::FakeMemApi server;
    FakeServerFactory factory(server);
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_MemAPI, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);

    IQBMemAPI* api = nullptr;
    IModelService* model = nullptr;
    EXPECT_TRUE(createMemoryServer(api, model));
    EXPECT_EQ(api, static_cast<IQBMemAPI*>(&server));
    EXPECT_EQ(model, static_cast<IModelService*>(&server));
    // The creation's own reference is given back: one each for the two interfaces.
    EXPECT_EQ(server.references(), 2u);
    EXPECT_EQ(server.callNames(), std::vector<std::string> { "initialize" });
    model->Release();
    api->Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST(MemoryServerLinkTest, UnregisteredServerGivesNeitherInterface)
{
    IQBMemAPI* api = reinterpret_cast<IQBMemAPI*>(1);
    IModelService* model = reinterpret_cast<IModelService*>(1);
    EXPECT_FALSE(createMemoryServer(api, model));
    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(createComObject(IID_IQBMemAPI, CLSID_MemAPI), nullptr);
}

// A registry folder refused for its mode: the reason is kept for the application's message,
// with the folder's path, and told on stderr.
TEST(MemoryServerLinkTest, ARegistryFolderOpenToEveryoneIsNamedAsTheReason)
{
    TempDir dir("server-link");
    const std::string folder = dir.file("registry");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ScopedEnv env("QB318_REGISTRY_DIR", folder);
    IQBMemAPI* api = nullptr;
    IModelService* model = nullptr;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(createMemoryServer(api, model));
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(api, nullptr);
    EXPECT_EQ(model, nullptr);
    const std::string problem = lastCreationProblem();
    EXPECT_NE(problem.find(folder), std::string::npos) << problem;
    EXPECT_NE(problem.find("writable by every user"), std::string::npos) << problem;
    EXPECT_NE(told.find(problem), std::string::npos) << told;

    // Once the folder is put right, nothing is left to tell.
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    EXPECT_FALSE(createMemoryServer(api, model)) << "nothing is registered there";
    EXPECT_EQ(lastCreationProblem(), "");
}

} // namespace
