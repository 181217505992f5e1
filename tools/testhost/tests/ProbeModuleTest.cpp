// The probe modules as a host sees them: records byte for byte, factory interfaces,
// instance creation and the exported symbols of the bundles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "IProbe.h"
#include "ProbeBundles.h"
#include "sdk/base/FUID.h"
#include "sdk/vst/IPluginBase.h"
#include "testhost/FactoryListing.h"
#include "testhost/Instances.h"
#include "testhost/VstModule.h"
#include "testsupport/RunProgram.h"

namespace {

using namespace Kolvarden;
using namespace qb::testhost;

// Loads each of two probe modules in turn and holds what a host can see of it against a table of
// expected values; every test runs once per table entry. The fixture loads the bundle before a
// test and unloads it afterwards, and the unload must report no references left, so a test that
// forgets a release fails in teardown. Expected records are built as whole zeroed structures and
// compared as raw memory, which also covers the bytes behind the texts.
struct ExpectedClass {
    FUID cid;
    const char* category;
    const char* name;
    uint32 flags;
};

// The order of classes matters: entry i is compared with the factory's class i, and entry 0 must
// be the class that answers IProbe.
struct ProbeCase {
    const char* label;
    const char* module;
    const char* subCategories;
    ExpectedClass classes[2];
};

// The controller name of B is written as it looks after shortening: 58 characters of class name
// plus " Cont" make 63, where A still has room for the whole " Controller".
const ProbeCase kProbes[] = {
    { "A", "qb_probe_a", "Fx|Probe",
        { { FUID(0x51B0BE00, 0, 0xA0000000, 1), "Private", "QB Probe A", 1 },
            { FUID(0x51B0BE00, 1, 0xA0000000, 1), "Component Controller Class", "QB Probe A Controller",
                0 } } },
    { "B", "qb_probe_b", "Fx|Probe|Other",
        { { FUID(0x51B0BE00, 0, 0xA0000000, 2), "Private",
              "QB Probe B with a display name long enough to be cut short", 1 },
            { FUID(0x51B0BE00, 1, 0xA0000000, 2), "Component Controller Class",
                "QB Probe B with a display name long enough to be cut short Cont", 0 } } },
};

// GoogleTest finds this overload through the argument's type and prints the label in place of a
// dump of the structure's bytes.
void PrintTo(const ProbeCase& c, std::ostream* os)
{
    *os << c.label;
}

// Fills the field as strncpy would: a text of N or more characters leaves no terminator.
template <size_t N> void put(char (&field)[N], const char* text)
{
    // Clearing first matters because the records are compared with memcmp: "Private" in a field of
    // 32 must be followed by 25 zero bytes.
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N));
}
template <size_t N> void put(char16_t (&field)[N], const char* text)
{
    // Widens one char at a time, which gives the right UTF-16 only for ASCII texts. Past the end
    // of the text the rest of the field becomes zero, as in the narrow overload.
    for (size_t i = 0; i < N; ++i)
        field[i] = i < std::strlen(text) ? char16_t(text[i]) : 0;
}

class ProbeModuleTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override
    {
        module_ = VstModule::load(qb::test::probeBundle(GetParam().module), error_);
        ASSERT_TRUE(module_) << error_;
    }
    void TearDown() override
    {
        // A failed assertion in SetUp skips the test body but not TearDown, so there may be no
        // module here.
        if (!module_)
            return;
        // Starts at a value other than the expected 0, so an unload that never writes the count is
        // noticed.
        uint32 left = 99;
        EXPECT_TRUE(module_->unload(error_, &left)) << error_;
        EXPECT_EQ(left, 0u) << "the host's reference must be the last one";
        // The module object outlives its library here, which is why its path can still be asked
        // for.
        EXPECT_FALSE(VstModule::isLoaded(module_->libraryPath()));
    }
    IPluginFactory* factory() { return module_->factory(); }

    std::unique_ptr<VstModule> module_;
    std::string error_;
};

TEST_P(ProbeModuleTest, RecordsMatchTheExpectationByteForByte)
{
    const ProbeCase& p = GetParam();
    FactoryListing l = listFactory(factory());
    ASSERT_EQ(l.infoResult, kResultOk);
    PFactoryInfo info {};
    put(info.vendor, "QB318 Test Bench");
    put(info.url, "https://qb318.invalid/probe");
    put(info.email, "mailto:probe@qb318.invalid");
    info.flags = PFactoryInfo::kUnicode;
    // Compares every byte, so stray data behind a terminator fails as well as a wrong text.
    EXPECT_EQ(std::memcmp(&l.info, &info, sizeof info), 0) << formatListing(l);
    EXPECT_TRUE(l.hasFactory2);
    EXPECT_TRUE(l.hasFactory3);
    ASSERT_EQ(l.classes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ExpectedClass& e = p.classes[i];
        // The expected record in its narrow and then its wide form. The element type of each field
        // picks the overload of put, so the same source text serves both.
        PClassInfo2 r2 {};
        e.cid.toBytes(r2.cid);
        r2.cardinality = PClassInfo::kManyInstances;
        put(r2.category, e.category);
        put(r2.name, e.name);
        r2.classFlags = e.flags;
        put(r2.subCategories, p.subCategories);
        put(r2.version, "1.0.0");
        put(r2.sdkVersion, "VST 3.5.2");
        PClassInfoW rw {};
        e.cid.toBytes(rw.cid);
        rw.cardinality = r2.cardinality;
        put(rw.category, e.category);
        put(rw.name, e.name);
        rw.classFlags = e.flags;
        put(rw.subCategories, p.subCategories);
        put(rw.version, "1.0.0");
        put(rw.sdkVersion, "VST 3.5.2");
        const ClassListing& c = l.classes[i];
        SCOPED_TRACE("class " + std::to_string(i));
        // The three result codes stop the test first, since a record whose query failed has
        // nothing worth comparing.
        ASSERT_EQ(c.result, kResultOk);
        ASSERT_EQ(c.result2, kResultOk);
        ASSERT_EQ(c.resultW, kResultOk);
        // Relies on PClassInfo having the same layout as the start of PClassInfo2: only the first
        // sizeof c.info bytes of r2 are compared.
        EXPECT_EQ(std::memcmp(&c.info, &r2, sizeof c.info), 0) << formatListing(l);
        EXPECT_EQ(std::memcmp(&c.info2, &r2, sizeof r2), 0) << formatListing(l);
        EXPECT_EQ(std::memcmp(&c.infoW, &rw, sizeof rw), 0) << formatListing(l);
    }
}

TEST_P(ProbeModuleTest, FactoryAnswersItsInterfacesAndRefusesOthers)
{
    struct Row {
        const int8* iid;
        bool answers;
    };
    static constexpr TUID kUnknownIid = QB_TUID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    // Two kinds of refusal are covered: an interface that exists but that the factory does not
    // implement, and an id that belongs to none of the interfaces used here.
    const Row rows[]
        = { { IPluginFactory::iid, true }, { IPluginFactory2::iid, true }, { IPluginFactory3::iid, true },
              { FUnknown::iid, true }, { IPluginBase::iid, false }, { kUnknownIid, false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(idText(row.iid));
        // A non-null start value shows that a refusal really writes null, not merely that it
        // leaves the pointer alone.
        void* obj = reinterpret_cast<void*>(1);
        tresult r = factory()->queryInterface(row.iid, &obj);
        if (!row.answers) {
            EXPECT_EQ(r, kNoInterface);
            EXPECT_EQ(obj, nullptr);
            continue;
        }
        ASSERT_EQ(r, kResultOk);
        ASSERT_NE(obj, nullptr);
        auto* unknown = static_cast<FUnknown*>(obj);
        // The host holds 1, the query adds 1 and this call 1, giving 3; the two releases return to
        // 1. The same numbers must come out for each answering row, so the interfaces share one
        // count and no earlier row left a reference behind.
        EXPECT_EQ(unknown->addRef(), 3u) << "host + query + this addRef";
        EXPECT_EQ(unknown->release(), 2u);
        EXPECT_EQ(unknown->release(), 1u);
    }
}

TEST_P(ProbeModuleTest, EveryClassIsCreatedAndReleased)
{
    for (int32 i = 0; i < factory()->countClasses(); ++i) {
        InstanceReport r = createAndRelease(factory(), i);
        EXPECT_TRUE(r.created) << r.error;
        EXPECT_TRUE(r.hasPluginBase);
        EXPECT_EQ(r.finalCount, 0u);
    }
    // The modules have classes 0 and 1, so index 2 is the first one out of range.
    EXPECT_FALSE(createAndRelease(factory(), 2).created);
}

TEST_P(ProbeModuleTest, FailedCreationLeavesNothingAlive)
{
    const ExpectedClass& c = GetParam().classes[0];
    IProbe* probe = nullptr;
    ASSERT_EQ(factory()->createInstance(reinterpret_cast<const char*>(c.cid.bytes()),
                  reinterpret_cast<const char*>(IProbe::iid), reinterpret_cast<void**>(&probe)),
        kResultOk);
    // The held probe is the window on the module's instance count and is itself the 1 in it. The
    // rows below compare against this baseline.
    ASSERT_EQ(probe->liveInstances(), 1);

    static constexpr TUID kUnknown = QB_TUID(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    struct Row {
        const char* label;
        const int8* cid;
        const int8* iid;
    };
    // The second row names a valid class with an interface it lacks, so the refusal concerns an
    // object of a class the factory can make; the other two rows fail on the class id.
    const Row rows[] = { { "unknown class", kUnknown, FUnknown::iid },
        { "unknown interface", c.cid.bytes(), kUnknown }, { "null class id", nullptr, FUnknown::iid } };
    for (const Row& row : rows) {
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory()->createInstance(
                      reinterpret_cast<const char*>(row.cid), reinterpret_cast<const char*>(row.iid), &obj),
            kNoInterface)
            << row.label;
        EXPECT_EQ(obj, nullptr) << row.label;
        EXPECT_EQ(probe->liveInstances(), 1) << row.label << ": the refused instance must be destroyed";
    }
    // Must be the last reference, or the count checked in TearDown would not reach zero.
    EXPECT_EQ(probe->release(), 0u);
}

TEST_P(ProbeModuleTest, ExportsExactlyTheEntryPoints)
{
    int status = -1;
    // Lists the dynamic symbols the library defines; those it merely imports are left out by
    // --defined-only.
    std::string out = qb::test::runProgram({ "nm", "-D", "--defined-only", module_->libraryPath() }, status);
    ASSERT_EQ(status, 0) << out;
    std::vector<std::string> names;
    std::istringstream lines(out);
    std::string address, type, name;
    // Depends on nm printing three fields for a defined symbol: address, type and name.
    while (lines >> address >> type >> name)
        names.push_back(name);
    // The comparison is by position, so both lists have to be in byte order. A missing export and
    // an additional one both fail.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> { "ExitDll", "GetPluginFactory", "InitDll", "ModuleEntry", "ModuleExit" }))
        << out;
}

// The label becomes the end of the test's name, so it must be unique and made of characters
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Probes, ProbeModuleTest, ::testing::ValuesIn(kProbes),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
