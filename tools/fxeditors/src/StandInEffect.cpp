#include "StandInEffect.h"

#include <QRegularExpression>

namespace qb::fxeditors {

StandInEffect::StandInEffect()
    : TypeAnswer<IQBEffectChFx>(standInBuild(QB_FX_BUILD).effectType)
    , TypeAnswer<IQBEffectLumQ>(standInBuild(QB_FX_BUILD).effectType)
    , TypeAnswer<IQBEffectChGtrFx>(standInBuild(QB_FX_BUILD).ampModel)
    , build_(standInBuild(QB_FX_BUILD))
    , component_(build_)
{
}

StandInEffect::~StandInEffect()
{
    if (api_)
        api_->Release();
}

QWidget* StandInEffect::createEditor(QWidget* parent, int)
{
    // The knob counts down, so that a test arms it for exactly the next requests.
    int refusals = qEnvironmentVariableIntValue("QB_FX_REFUSE_EDITORS");
    if (refusals > 0) {
        qputenv("QB_FX_REFUSE_EDITORS", QByteArray::number(refusals - 1));
        return nullptr;
    }
    editor_ = new StandInEditor(parent, build_);
    editor_->setMemoryApi(api_);
    editor_->setUnit(unit_);
    return editor_;
}

void StandInEffect::setMemoryApi(IQBMemAPI* api)
{
    if (api)
        api->AddRef();
    if (api_)
        api_->Release();
    api_ = api;
    component_.setMemoryApi(api);
    if (editor_)
        editor_->setMemoryApi(api);
}

void StandInEffect::setUnit(int unit)
{
    unit_ = unit;
    component_.setUnit(unit);
    if (editor_)
        editor_->setUnit(unit);
}

QSize StandInEffect::editorSize()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    auto match = pattern.match(qEnvironmentVariable("QB_FX_EDITOR_SIZE"));
    if (match.hasMatch())
        return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return editor_ ? editor_->sizeHint() : QSize();
}

void StandInEffect::setLinked(bool linked)
{
    if (editor_)
        editor_->setLinked(linked);
}

QBClassId StandInEffect::classId()
{
    return build_.classId;
}

void StandInEffect::presetClassIds(QList<QBClassId>& ids)
{
    for (const QBClassId& id : build_.presetClassIds)
        ids.append(id);
}

void StandInEffect::setSampleRate(int hz)
{
    if (editor_)
        editor_->setSampleRate(hz);
}

} // namespace qb::fxeditors
