/*
 * Helpers that let tests open effect editor windows on a given server: one loads an editor
 * plug-in, one wraps the server as setup parts, one writes the command that selects an effect, and
 * one builds the window.
 */
#include "EffectWindows.h"

#include "memapi/model/ParamAddress.h"

#include <QCoreApplication>
#include <QPluginLoader>

namespace qb::test {

using namespace qb::app;

// Returns null if the library does not load or lacks the interface. The loader's destructor does
// not unload the library, so the instance stays valid; it belongs to the plug-in and is not the
// caller's to delete.
IQBEffect* editorPlugIn(const char* name)
{
    QPluginLoader loader(
        QCoreApplication::applicationDirPath() + QStringLiteral("/fx/%1.so").arg(QLatin1String(name)));
    return qobject_cast<IQBEffect*>(loader.instance());
}

SetupDataParts serverParts(IQBMemAPI* api)
{
    SetupDataParts parts;
    // Holds the bare pointer, so the server must outlive these parts. By COM convention each
    // successful query adds a reference for the receiver to release.
    parts.createServer = [api](IQBMemAPI*& memApi, IModelService*& model) {
        api->QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
        api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
        return memApi && model;
    };
    return parts;
}

std::string deviceRunsEffect(EffectWindowKind kind, int type)
{
    if (kind == EffectWindowKind::kAmp)
        return "set " + std::to_string(qb::mem::GtrFxType) + " 0 " + std::to_string(type);
    if (kind == EffectWindowKind::kReverb)
        return "set " + std::to_string(qb::mem::FxRevType) + " 0 " + std::to_string(type);
    // Other kinds have no such command and give an empty string.
    return {};
}

std::unique_ptr<EffectEditorWindow> openEffectWindow(
    SetupData* setup, IQBMemAPI* api, EffectWindowKind kind, int type, int strip, IEffectChannels* channels)
{
    // A reverb window gets its type and a fixed 6 in place of the strip; other kinds get the
    // caller's strip and 0 for the type.
    const bool reverb = kind == EffectWindowKind::kReverb;
    return std::make_unique<EffectEditorWindow>(setup, api, reverb, kind == EffectWindowKind::kAmp ? 1 : 0,
        reverb ? type : 0, reverb ? 6 : strip, 0, 0, QRect(0, 0, 800, 10), channels);
}

} // namespace qb::test
