#include "app/resources/AppResources.h"

#include <QFont>
#include <QtGlobal>

// rcc's initialisers live in the global namespace; calling them keeps the static library's
// resource objects in the program.
static void initCompiledResources()
{
    Q_INIT_RESOURCE(app_images);
    Q_INIT_RESOURCE(app_translations);
}

namespace qb::app::resources {

namespace {

struct Face {
    const char* family;
    QFont::Weight weight;
    int stretch;
};

// The faces the console's names stand for. No installed family has the narrow pixel faces of
// the originals; DejaVu Sans keeps the sizes readable at 7 and 8 points, drawn semi-condensed
// so that the texts fit the boxes the console sized for those faces ("MON.FX" in 43 pixels).
constexpr Face kFaces[] = {
    { "Orvane EBM7 Bold", QFont::Bold, QFont::SemiCondensed },
    { "Orvane EBM7 Regular", QFont::Normal, QFont::SemiCondensed },
    { "Orvane EBM8 Expanded", QFont::Normal, QFont::Expanded },
    { "Orvane EBM8 Regular", QFont::Normal, QFont::SemiCondensed },
    { "Orvane EBM10 Bold", QFont::Bold, QFont::Unstretched },
};

} // namespace

void initResources()
{
    static const bool done = (initCompiledResources(), true);
    (void)done;
}

QStringList applicationFontFamilies()
{
    QStringList families;
    for (const Face& face : kFaces)
        families << QString::fromLatin1(face.family);
    return families;
}

void installFontSubstitutions()
{
    const QStringList installed { QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans") };
    for (const Face& face : kFaces) {
        const QString family = QString::fromLatin1(face.family);
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, installed);
    }
}

void styleFont(QFont& font)
{
    for (const Face& face : kFaces) {
        if (font.family() == QLatin1String(face.family)) {
            font.setWeight(face.weight);
            font.setStretch(face.stretch);
            return;
        }
    }
}

} // namespace qb::app::resources
