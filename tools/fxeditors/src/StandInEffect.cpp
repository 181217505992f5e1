/*
 * Remembers in link_ what the window sets and relays it to the editor made last, so that a later
 * editor starts from the same state. editor_ does not own that widget and turns null when it is
 * destroyed; from then on component_ is given no module, and classId() answers from the pairing
 * alone.
 */
#include "StandInEffect.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <new>

#include "EarlierPresets.h"
#include "QtRunLoop.h"
#include "StandInBuild.h"

namespace qb::fxeditors {

// All three type answers exist in every build; Q_INTERFACES decides which of them a cast by name
// finds. component_ gets a function instead of a module, so that each lookup sees the current
// editor.
StandInEffect::StandInEffect()
    : TypeAnswer<IQBEffectChFx>(thisBuild().effectType)
    , TypeAnswer<IQBEffectLumQ>(thisBuild().effectType)
    , TypeAnswer<IQBEffectChGtrFx>(thisBuild().ampModel)
    , loop_(Kolvarden::IPtr<QtRunLoop>::adopt(new QtRunLoop))
    , component_([this] { return currentModule(); })
{
}

StandInEffect::~StandInEffect()
{
    if (link_.api)
        link_.api->Release();
}

HostedModule* StandInEffect::currentModule() const
{
    return editor_ ? editor_->module() : nullptr;
}

QWidget* StandInEffect::createEditor(QWidget* parent, int)
{
    editorFailure_ = 0;
    // The knob counts down, so that a test arms it for exactly the next requests.
    int refusals = qEnvironmentVariableIntValue("QB_FX_REFUSE_EDITORS");
    // An unset or non-numeric variable reads as 0 and refuses nothing.
    if (refusals > 0) {
        qputenv("QB_FX_REFUSE_EDITORS", QByteArray::number(refusals - 1));
        return nullptr;
    }
    ModuleEditor* editor = nullptr;
    try {
        editor = new ModuleEditor(parent, loop_.get(), link_);
    } catch (const std::bad_alloc&) {
        // No exception leaves the plug-in: the window is told why there is no editor.
        editorFailure_ = ENOMEM;
        return nullptr;
    }
    if (!editor->module() || editor->failure() != 0) {
        // Read before the delete. editor_ still names the previous editor, if there is one.
        editorFailure_ = editor->failure();
        delete editor;
        return nullptr;
    }
    editor_ = editor;
    return editor;
}

void StandInEffect::setMemoryApi(IQBMemAPI* api)
{
    if (api)
        api->AddRef();
    // The new reference is already taken, so passing the same server again cannot drop its last
    // one.
    IQBMemAPI* old = link_.api;
    link_.api = api;
    if (editor_)
        editor_->setMemoryApi(api);
    // After the editor: its effect has let go of the old server.
    if (old)
        old->Release();
}

void StandInEffect::setUnit(int unit)
{
    link_.unit = unit;
    if (editor_)
        editor_->setUnit(unit);
}

QSize StandInEffect::editorSize()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    auto match = pattern.match(qEnvironmentVariable("QB_FX_EDITOR_SIZE"));
    // The whole text has to match: 300x40 gives that size, while 300x40px falls through to the
    // editor's hint.
    if (match.hasMatch())
        return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return editor_ ? editor_->sizeHint() : QSize();
}

void StandInEffect::setLinked(bool linked)
{
    link_.pair = linked;
    if (editor_)
        editor_->setLinked(linked);
}

QBClassId StandInEffect::classId()
{
    if (editor_)
        return editor_->classId();
    return link_.pair ? thisBuild().pairClassId : thisBuild().singleClassId;
}

void StandInEffect::presetClassIds(QList<QBClassId>& ids)
{
    const QBClassId first = classId();
    ids.append(first);
    // Adds at most one id: a paired strip lists the pair's id and then the single one, while equal
    // ids, as for the amps, add nothing.
    for (const QBClassId& other : { thisBuild().singleClassId, thisBuild().pairClassId })
        if (std::memcmp(other.bytes, first.bytes, sizeof first.bytes) != 0) {
            ids.append(other);
            break;
        }
}

void StandInEffect::setSampleRate(int hz)
{
    link_.sampleRate = hz;
    if (editor_)
        editor_->setSampleRate(hz);
}

bool StandInEffect::loadEarlierState(const QByteArray& chunk)
{
    return applyEarlierState(
        thisBuild().earlierAddresses, thisBuild().leadingAddress, link_.api, link_.unit, chunk);
}

} // namespace qb::fxeditors
