// What the mixer application carries besides code: its images (":/images/...", drawn at build
// time from images.manifest), its Japanese translations, and the mapping of the five console
// font families to fonts that are installed here.
#pragma once

#include <QFont>
#include <QStringList>

namespace qb::app::resources {

// Registers the images (":/images/<name>.png") and the translations (":/tr_ja.qm", the
// application's texts; ":/qt_ja.qm", Qt's own) compiled into the program. Any number of calls.
// [main-thread]
void initResources();

// The console's font families, as the main window creates them: "Orvane EBM7 Bold",
// "Orvane EBM7 Regular", "Orvane EBM8 Expanded", "Orvane EBM8 Regular", "Orvane EBM10 Bold".
QStringList applicationFontFamilies();
// Makes every font later asked for by one of those families use an installed face: DejaVu
// Sans, else Liberation Sans. Any number of calls. [main-thread]
void installFontSubstitutions();
// Gives a font of one of those families the weight and width its name promises (bold,
// expanded); fonts of other families stay as they are.
void styleFont(QFont& font);

} // namespace qb::app::resources
