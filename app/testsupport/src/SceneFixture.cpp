/*
 * Builds scene data for tests as raw bytes, elements and whole files, reads and writes files, and
 * joins a SetupData to fakes. The fixture's factories note the address of each fake as SetupData
 * asks for it, so tests can reach objects that SetupData owns. Calls on the fake memory interface
 * and the signals of SetupData go into one record, which journal() turns into text, so a test can
 * check their order.
 */
#include "app/testsupport/SceneFixture.h"

#include "app/core/RegularFile.h"

#include <fstream>
#include <iterator>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace qb::test {

using namespace qb::app;

std::vector<std::uint8_t> sceneBlob(int seed, int size)
{
    return loadableSceneBlob(seed, std::size_t(size));
}

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes)
{
    // This constructor copies the bytes, so the result may outlive the vector, as it does for the
    // temporary in sceneElement().
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// sz counts the raw bytes and not the base64 text: a blob of 96 bytes is written as 128
// characters. The name goes in unescaped, so it must hold no quotes or other markup characters.
QByteArray sceneElement(int slot, const char* name, int seed)
{
    const QByteArray blob = bytesOf(sceneBlob(seed, 96));
    return "<Scene No=\"" + QByteArray::number(slot) + "\" name=\"" + name + "\" sz=\""
        + QByteArray::number(blob.size()) + "\">" + blob.toBase64() + "</Scene>";
}

QByteArray sceneFileOf(const QByteArray& elements)
{
    return "<QB318File><SceneData>" + elements + "</SceneData></QB318File>";
}

// The factory keeps a reference to api, which therefore has to outlive the returned parts and
// their copies.
SetupDataParts fakeServer(FakeMemApi& api)
{
    SetupDataParts parts;
    parts.createServer = [&api](IQBMemAPI*& memApi, IModelService*& model) {
        api.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
        api.QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
        return true;
    };
    return parts;
}

// A file that cannot be opened and an empty one both give an empty array. The iterators read the
// buffer directly and do not set the stream's end flag, so the test of file still tells whether it
// opened.
QByteArray readFileBytes(const QString& path)
{
    std::ifstream file(encodeFileName(path).toStdString(), std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    return file ? QByteArray::fromStdString(bytes) : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    std::ofstream file(encodeFileName(path).toStdString(), std::ios::binary | std::ios::trunc);
    file.write(bytes.constData(), bytes.size());
    // Flushing before the test brings out a failed write, such as on a full disk, which could
    // otherwise stay hidden in the buffer.
    return file.flush().good();
}

// Maps each full path to the file's contents. Empty folders leave no entry, and a folder that
// cannot be opened gives an empty map.
std::map<QByteArray, QByteArray> filesBelow(const QByteArray& folder)
{
    std::map<QByteArray, QByteArray> files;
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return files;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st { };
        // lstat does not follow links, so a link to a parent folder cannot make the recursion
        // endless.
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            files.merge(filesBelow(path));
        else
            files[path] = readFileBytes(decodeFileName(path));
    }
    ::closedir(entries);
    return files;
}

SceneFixture::SceneFixture(std::vector<std::uint8_t> deviceScene)
{
    // Set before SetupData exists, so that anything it reads while being built finds this scene.
    api.setScene(std::move(deviceScene));
    SetupDataParts parts = fakeServer(api);
    parts.muteSolo = [this](SetupData&) {
        // Ownership leaves with the return value; the plain pointer is good only while SetupData
        // keeps the object.
        auto made = std::make_unique<FakeMuteSolo>(&api);
        muteSolo = made.get();
        return made;
    };
    parts.effectManager = [this](SetupData&) {
        auto made = std::make_unique<FakeEffectManager>();
        effects = made.get();
        return made;
    };
    parts.masterEffectManager = [this](SetupData&) {
        auto made = std::make_unique<FakeMasterEffectManager>();
        master = made.get();
        return made;
    };
    setup_ = std::make_unique<SetupData>(nullptr, parts);
    QObject::connect(&scenes(), &SceneMemory::sceneRecall, setup_.get(), [this] { api.note("sceneRecall"); });
    QObject::connect(
        setup_.get(), &SetupData::fxInsPointChanged, setup_.get(), [this](int channel, int point) {
            api.note("fxInsPointChanged", { channel, point });
        });
    QObject::connect(setup_.get(), &SetupData::chFxTypeChanged, setup_.get(), [this](int channel, int type) {
        api.note("chFxTypeChanged", { channel, type });
    });
}

SceneFixture::~SceneFixture() = default;

// Takes hex text, so "0001ff" means the three bytes 00, 01 and ff. The mute fake must have been
// made by then, as its pointer is used unchecked.
void SceneFixture::setMixerState(const char* mute, const char* insertPoints, const char* effectTypes)
{
    muteSolo->saved = QByteArray::fromHex(mute);
    setup_->setFxInsPoints(QByteArray::fromHex(insertPoints), false);
    setup_->setChFxTypes(QByteArray::fromHex(effectTypes), false);
}

// A call with arguments 3 and 1 reads "fxInsPointChanged(3,1)", and one without reads
// "sceneRecall()".
std::vector<std::string> SceneFixture::journal() const
{
    std::vector<std::string> out;
    for (const FakeMemCall& call : api.calls()) {
        std::string text = call.op + "(";
        for (size_t i = 0; i < call.args.size(); ++i)
            text += (i ? "," : "") + std::to_string(call.args[i]);
        out.push_back(text + ")");
    }
    return out;
}

} // namespace qb::test
