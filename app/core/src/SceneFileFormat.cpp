#include "app/core/SceneFileFormat.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qb::app {

namespace {

// Thrown inside the readers, caught at their entry points: the file is refused.
struct FormatError {
    QString why;
};

[[noreturn]] void refuse(const QString& why)
{
    throw FormatError { why };
}

QString text(const char* source)
{
    return QCoreApplication::translate("SceneFile", source);
}

// A damaged document, in words for the user.
QString damagedText(const QXmlStreamReader& reader)
{
    return text("it is damaged at line %1 (%2)").arg(reader.lineNumber()).arg(reader.errorString());
}

[[noreturn]] void refuseDamaged(const QXmlStreamReader& reader)
{
    refuse(damagedText(reader));
}

// Runs a reader; a refusal gives nothing, with its reason in *why.
template <typename Read> auto guarded(QString* why, Read read) -> decltype(std::optional(read()))
{
    try {
        return read();
    } catch (const FormatError& error) {
        if (why)
            *why = error.why;
        return std::nullopt;
    }
}

bool looksNumeric(QStringView text)
{
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        text = text.mid(1);
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A number of the file: missing or not a number reads as fallback (as the format always did);
// a number outside [min, max] is damage, "what" saying which for the user.
qint64 number(QStringView value, qint64 min, qint64 max, qint64 fallback, const char* what)
{
    const QStringView trimmed = value.trimmed();
    bool ok = false;
    const qlonglong read = trimmed.toLongLong(&ok);
    if (!ok) {
        if (looksNumeric(trimmed))
            refuse(text(what));
        return fallback;
    }
    if (read < min || read > max)
        refuse(text(what));
    return read;
}

int intAttribute(const QXmlStreamAttributes& attributes, const QString& name, int fallback = 0)
{
    if (!attributes.hasAttribute(name))
        return fallback;
    return int(number(attributes.value(name), std::numeric_limits<int>::min(),
        std::numeric_limits<int>::max(), 0, "it holds a number too large to be read"));
}

qint64 sizeAttribute(
    const QXmlStreamAttributes& attributes, const QString& name, qint64 max, const char* what)
{
    return attributes.hasAttribute(name) ? number(attributes.value(name), 0, max, 0, what) : 0;
}

QByteArray decodeBase64(QStringView text)
{
    // Lenient: characters outside the alphabet are skipped.
    return QByteArray::fromBase64(text.toLatin1());
}

// Mute status of R channels per output and C outputs, made to fit the application's 6 x 1. The
// element is read to its end before anything is checked, so damage costs its record only.
void readMuteStatus(QXmlStreamReader& reader, SceneRecord& record)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString bytes = reader.readElementText(QXmlStreamReader::SkipChildElements);
    const char* impossible = "its mute settings have an impossible size";
    const qint64 rows = sizeAttribute(attributes, QStringLiteral("ChSz"), kMaxStatusBytes, impossible);
    const qint64 columns = sizeAttribute(attributes, QStringLiteral("OutChSz"), kMaxStatusBytes, impossible);
    record.muteRows = int(rows);
    record.muteColumns = int(columns);
    record.muteStatus.clear();
    if (bytes.trimmed().isEmpty() || rows == 0 || columns == 0)
        return;
    const qint64 count = rows * columns;
    if (count > kMaxStatusBytes)
        refuse(text(impossible));
    const QByteArray decoded = decodeBase64(bytes);
    if (decoded.size() < count)
        refuse(text("its mute settings are cut short"));
    constexpr int kChannels = 6;
    if (count == kChannels) {
        record.muteStatus = decoded.left(count);
        return;
    }
    QByteArray fitted(kChannels, '\x01');
    for (qint64 output = 0; output < std::min<qint64>(columns, 1); ++output)
        for (qint64 channel = 0; channel < std::min<qint64>(rows, kChannels); ++channel)
            fitted[output * kChannels + channel] = decoded[output * rows + channel];
    record.muteStatus = fitted;
    record.muteRows = kChannels;
    record.muteColumns = 1;
}

// One byte per input channel, made to fit the application's 4 channels; read to the element's
// end before anything is checked.
void readChannelArray(QXmlStreamReader& reader, QByteArray& bytes, int& count)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString encoded = reader.readElementText(QXmlStreamReader::SkipChildElements);
    const qint64 declared = sizeAttribute(
        attributes, QStringLiteral("ChSz"), kMaxStatusBytes, "its effect settings have an impossible size");
    count = int(declared);
    bytes.clear();
    if (encoded.trimmed().isEmpty() || declared == 0)
        return;
    const QByteArray decoded = decodeBase64(encoded);
    if (decoded.size() < declared)
        refuse(text("its effect settings are cut short"));
    constexpr int kChannels = 4;
    if (declared == kChannels) {
        bytes = decoded.left(kChannels);
        return;
    }
    bytes = QByteArray(kChannels, '\x01');
    std::copy_n(decoded.constData(), std::min<qint64>(declared, kChannels), bytes.data());
    count = kChannels;
}

enum class RecordKind { Scene, CurrentData };

// Runs one part of a record's reading; damage there is noted in *damage (the first one kept)
// instead of refusing the file.
template <typename Read> void noting(QString& damage, Read read)
{
    try {
        read();
    } catch (const FormatError& error) {
        if (damage.isEmpty())
            damage = error.why;
    }
}

// A "Scene" or "CurrentData" element, the reader on its start element; returns after its end.
// Damage inside the record (a size beyond its limit, bytes fewer than declared, a number too
// large) is put in damage, for the user, and costs the record only; a damaged document refuses
// the file. "No" and "name" are left to the caller.
SceneRecord readRecord(QXmlStreamReader& reader, RecordKind kind, QString& damage)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    SceneRecord record;
    if (kind == RecordKind::CurrentData) {
        record.number = kCurrentSceneSlot;
        record.name = QStringLiteral("Current Scene");
    }
    qint64 size = 0;
    noting(damage, [&] {
        size = sizeAttribute(attributes, QStringLiteral("sz"), kMaxSceneBlobBytes, "its size is impossible");
        record.io = intAttribute(attributes, QStringLiteral("IO"), -1);
        record.chStripPatch = intAttribute(attributes, QStringLiteral("ChStripPatch"), -1);
        record.extFx = intAttribute(attributes, QStringLiteral("ExtFX"), -1);
    });

    // The blob is the text before the first child; the children are found by name.
    QString encoded;
    bool childSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters && !childSeen) {
            encoded += reader.text();
        } else if (token == QXmlStreamReader::StartElement) {
            childSeen = true;
            const QStringView name = reader.name();
            if (name == u"MuteStatus")
                noting(damage, [&] { readMuteStatus(reader, record); });
            else if (name == u"FxInsPosStatus")
                noting(
                    damage, [&] { readChannelArray(reader, record.insertPoints, record.insertPointCount); });
            else if (name == u"ChFxTypeStatus")
                noting(damage, [&] { readChannelArray(reader, record.chFxTypes, record.chFxTypeCount); });
            else
                reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        refuseDamaged(reader);
    // Exactly "sz" bytes: what the text holds beyond is dropped. Fewer is a file cut short:
    // zeros in their place would be recalled as a silent mix.
    record.blob = decodeBase64(encoded);
    if (record.blob.size() < size && damage.isEmpty())
        damage = text("its data is cut short");
    record.blob.truncate(size);
    return record;
}

// "No" of a "Scene": the slot 1 to 20, or nothing for a record that names no slot of a file.
std::optional<int> slotNumber(const QXmlStreamAttributes& attributes)
{
    bool ok = false;
    const qlonglong slot = attributes.value(QStringLiteral("No")).trimmed().toLongLong(&ok);
    if (!ok || slot < kFirstUserSlot || slot > kLastUserSlot)
        return std::nullopt;
    return int(slot);
}

// The name as long as the store dialog lets a user type it, a character never split.
QString cutName(QStringView name)
{
    qsizetype length = kMaxSceneNameLength;
    if (name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length).toString();
}

// What a document's "SceneData" elements have read so far: the name of each slot's record (of
// an emptied one too), so that a later record of the same number can say what it replaced.
using ReadNames = std::array<std::optional<QString>, kSceneSlotCount>;

void readSceneData(QXmlStreamReader& reader, SceneFileContent& content, ReadNames& names)
{
    while (reader.readNextStartElement()) {
        if (reader.name() != u"Scene") {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString name = attributes.value(QStringLiteral("name")).toString();
        QString damage;
        SceneRecord record = readRecord(reader, RecordKind::Scene, damage);
        // Files hold the user's slots only: another number would replace the server's image
        // or the current state, and be dropped at the next save.
        const std::optional<int> slot = slotNumber(attributes);
        if (!slot) {
            const QString number = attributes.hasAttribute(QStringLiteral("No"))
                ? attributes.value(QStringLiteral("No")).toString()
                : QString();
            content.notes.push_back({ SceneFileNote::Kind::kSkipped, -1, number, name, {}, {} });
            continue;
        }
        // A later record of the slot replaces the one before, and what was noted of its content;
        // that it did is noted, since the one before is lost at the next save.
        const QString kept = damage.isEmpty() && name.size() > kMaxSceneNameLength ? cutName(name) : name;
        std::optional<QString>& earlier = names[*slot];
        if (earlier) {
            std::erase_if(content.notes, [&](const SceneFileNote& note) {
                return note.slot == *slot && note.kind != SceneFileNote::Kind::kReplaced;
            });
            for (SceneFileNote& note : content.notes)
                if (note.slot == *slot)
                    note.keptName = kept;
            content.notes.push_back({ SceneFileNote::Kind::kReplaced, *slot, {}, *earlier, {}, kept });
        }
        earlier = kept;
        if (!damage.isEmpty()) {
            content.notes.push_back({ SceneFileNote::Kind::kEmptied, *slot, {}, name, damage, {} });
            content.scenes[*slot] = SceneRecord::empty(*slot);
            continue;
        }
        record.number = *slot;
        record.name = kept;
        if (kept != name)
            content.notes.push_back({ SceneFileNote::Kind::kNameCut, *slot, {}, kept, {}, {} });
        content.scenes[*slot] = std::move(record);
    }
}

// What becomes of damage in the current mix.
enum class CurrentDamage {
    kRefuse, // a scene file's current mix is recalled at once: the file is refused
    kNote, // the settings file's is not needed to start: that part alone is left out, and noted
};

// "CurrentData"; with damage, nothing, the file refused or the damage noted.
std::optional<SceneRecord> readCurrentData(
    QXmlStreamReader& reader, SceneFileContent& content, CurrentDamage onDamage)
{
    QString damage;
    SceneRecord record = readRecord(reader, RecordKind::CurrentData, damage);
    if (damage.isEmpty())
        return record;
    if (onDamage == CurrentDamage::kRefuse)
        refuse(text("the current mix it holds is damaged: %1").arg(damage));
    content.notes.push_back({ SceneFileNote::Kind::kCurrentMixDropped, -1, {}, {}, damage, {} });
    return std::nullopt;
}

// "CurrentScene"; outside 0 to 20, nothing and the number noted: it only selects a slot, and
// the scenes and the mix are whole without it.
std::optional<int> readCurrentScene(QXmlStreamReader& reader, SceneFileContent& content)
{
    const QString value = reader.readElementText(QXmlStreamReader::SkipChildElements);
    try {
        return int(number(value, 0, kLastUserSlot, 0, "the number of its current scene is outside 0 to 20"));
    } catch (const FormatError&) {
        content.notes.push_back(
            { SceneFileNote::Kind::kCurrentSceneDropped, -1, value.trimmed(), {}, {}, {} });
        return std::nullopt;
    }
}

// Reads the rest of the document so that damage after the part read is found too.
void finishDocument(QXmlStreamReader& reader)
{
    while (!reader.atEnd())
        reader.readNext();
}

void writeRecordBody(QXmlStreamWriter& writer, const SceneRecord& record)
{
    writer.writeCharacters(QString::fromLatin1(record.blob.toBase64()));
    writer.writeStartElement(QStringLiteral("MuteStatus"));
    writer.writeAttribute(QStringLiteral("ChSz"), QString::number(record.muteRows));
    writer.writeAttribute(QStringLiteral("OutChSz"), QString::number(record.muteColumns));
    writer.writeCharacters(QString::fromLatin1(record.muteStatus.toBase64()));
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("FxInsPosStatus"));
    writer.writeAttribute(QStringLiteral("ChSz"), QString::number(record.insertPointCount));
    writer.writeCharacters(QString::fromLatin1(record.insertPoints.toBase64()));
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("ChFxTypeStatus"));
    writer.writeAttribute(QStringLiteral("ChSz"), QString::number(record.chFxTypeCount));
    writer.writeCharacters(QString::fromLatin1(record.chFxTypes.toBase64()));
    writer.writeEndElement();
}

QString base64Length(const QByteArray& bytes)
{
    return QString::number((bytes.size() + 2) / 3 * 4);
}

} // namespace

std::optional<QByteArray> readBounded(QIODevice& device, qint64 maxBytes)
{
    QByteArray data;
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = device.read(chunk, sizeof chunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return data;
        data.append(chunk, got);
        if (data.size() > maxBytes)
            return std::nullopt;
    }
}

std::optional<SceneFileContent> parseSceneFile(const QByteArray& data, bool forImport, QString* why)
{
    QXmlStreamReader reader(data);
    return guarded(why, [&] {
        if (!reader.readNextStartElement() || reader.name() != u"QB318File") {
            if (reader.hasError())
                refuseDamaged(reader);
            refuse(text("it is not a scene file"));
        }
        SceneFileContent content;
        ReadNames names;
        while (reader.readNextStartElement()) {
            const QStringView name = reader.name();
            if (name == u"SceneData") {
                readSceneData(reader, content, names);
            } else if (name == u"CurrentScene" && !forImport) {
                content.currentScene = readCurrentScene(reader, content);
            } else if (name == u"CurrentData" && !forImport) {
                content.currentData = readCurrentData(reader, content, CurrentDamage::kRefuse);
            } else {
                reader.skipCurrentElement();
            }
        }
        finishDocument(reader);
        if (reader.hasError())
            refuseDamaged(reader);
        return content;
    });
}

std::optional<DevSettingsContent> parseDevSettings(QXmlStreamReader& reader, QString* why)
{
    return guarded(why, [&] {
        DevSettingsContent content;
        ReadNames names;
        auto pair = [&](const QString& first, const QString& second) {
            const QXmlStreamAttributes attributes = reader.attributes();
            return std::make_pair(intAttribute(attributes, first), intAttribute(attributes, second));
        };
        while (reader.readNextStartElement()) {
            const QStringView name = reader.name();
            if (name == u"SceneData") {
                readSceneData(reader, content.scenes, names);
                continue;
            }
            if (name == u"CurrentScene") {
                content.scenes.currentScene = readCurrentScene(reader, content.scenes);
                continue;
            }
            if (name == u"CurrentData") {
                content.scenes.currentData = readCurrentData(reader, content.scenes, CurrentDamage::kNote);
                continue;
            }
            if (name == u"View") {
                auto [mode, output] = pair(QStringLiteral("mode"), QStringLiteral("outCh"));
                // Only the device's mixes are outputs; another index would name other parameters.
                if (output < 0 || output >= kMixCount)
                    output = 0;
                content.view = std::make_pair(mode, output);
            } else if (name == u"LumQ") {
                const auto [x, y] = pair(QStringLiteral("x"), QStringLiteral("y"));
                content.lumQ = QPoint(x, y);
            } else if (name == u"MouseControl") {
                content.mouseControl = pair(QStringLiteral("Knob"), QStringLiteral("Slider"));
            } else if (name == u"Layout") {
                content.layout = pair(QStringLiteral("DigitalMode"), QStringLiteral("fs"));
            }
            reader.skipCurrentElement();
        }
        if (reader.hasError())
            refuseDamaged(reader);
        return content;
    });
}

bool findSettingsDev(QXmlStreamReader& reader)
{
    if (!reader.readNextStartElement() || reader.name() != u"QB318SettingFile")
        return false;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Dev")
            return true;
        reader.skipCurrentElement();
    }
    return false;
}

std::optional<DevSettingsContent> parseSettingsFile(const QByteArray& data, QString* why)
{
    QXmlStreamReader reader(data);
    if (!findSettingsDev(reader)) {
        if (why)
            *why = reader.hasError() ? damagedText(reader) : text("it is not a settings file");
        return std::nullopt;
    }
    return parseDevSettings(reader, why);
}

void writeSceneRecord(QXmlStreamWriter& writer, const SceneRecord& record)
{
    writer.writeStartElement(QStringLiteral("Scene"));
    writer.writeAttribute(QStringLiteral("No"), QString::number(record.number));
    writer.writeAttribute(QStringLiteral("name"), record.name);
    writer.writeAttribute(QStringLiteral("sz"), QString::number(record.size()));
    writer.writeAttribute(QStringLiteral("cvtSz"), base64Length(record.blob));
    if (record.io != -1)
        writer.writeAttribute(QStringLiteral("IO"), QString::number(record.io));
    if (record.chStripPatch != -1)
        writer.writeAttribute(QStringLiteral("ChStripPatch"), QString::number(record.chStripPatch));
    if (record.extFx != -1)
        writer.writeAttribute(QStringLiteral("ExtFX"), QString::number(record.extFx));
    writeRecordBody(writer, record);
    writer.writeEndElement();
}

void writeSceneData(QXmlStreamWriter& writer, std::span<const SceneRecord> records)
{
    writer.writeStartElement(QStringLiteral("SceneData"));
    for (int slot = kFirstUserSlot; slot <= kLastUserSlot && slot < int(records.size()); ++slot)
        if (records[slot].hasData())
            writeSceneRecord(writer, records[slot]);
    writer.writeEndElement();
}

void writeCurrentData(QXmlStreamWriter& writer, int currentScene, const SceneRecord& current)
{
    writer.writeTextElement(QStringLiteral("CurrentScene"), QString::number(currentScene));
    writer.writeStartElement(QStringLiteral("CurrentData"));
    writer.writeAttribute(QStringLiteral("sz"), QString::number(current.size()));
    writer.writeAttribute(QStringLiteral("cvtSz"), base64Length(current.blob));
    writer.writeAttribute(QStringLiteral("IO"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("ChStripPatch"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("ExtFX"), QStringLiteral("0"));
    writeRecordBody(writer, current);
    writer.writeEndElement();
}

void writeSceneFile(QXmlStreamWriter& writer, std::span<const SceneRecord> records, int currentScene,
    const SceneRecord* current)
{
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE QB318>"));
    writer.writeStartElement(QStringLiteral("QB318File"));
    writer.writeTextElement(QStringLiteral("Header"), QStringLiteral("QB318 File"));
    writer.writeTextElement(QStringLiteral("Version"), QStringLiteral("1.0.0"));
    writeSceneData(writer, records);
    if (current)
        writeCurrentData(writer, currentScene, *current);
    writer.writeEndElement();
    writer.writeEndDocument();
}

void writeViewSettings(QXmlStreamWriter& writer, const ViewSettings& view)
{
    auto empty = [&](const QString& name, const QString& a, int x, const QString& b, int y) {
        writer.writeEmptyElement(name);
        writer.writeAttribute(a, QString::number(x));
        writer.writeAttribute(b, QString::number(y));
    };
    empty(QStringLiteral("View"), QStringLiteral("mode"), view.viewMode, QStringLiteral("outCh"),
        view.outputChannel);
    empty(QStringLiteral("LumQ"), QStringLiteral("x"), view.lumQWindowPosition.x(), QStringLiteral("y"),
        view.lumQWindowPosition.y());
    empty(QStringLiteral("MouseControl"), QStringLiteral("Knob"), view.knobMouseControl,
        QStringLiteral("Slider"), view.sliderMouseControl);
    empty(QStringLiteral("Layout"), QStringLiteral("DigitalMode"), view.digitalMode, QStringLiteral("fs"),
        view.samplingFrequency);
    for (int i = 0; i < int(view.fxWindowPositions.size()); ++i)
        empty(QStringLiteral("FX%1").arg(i), QStringLiteral("x"), view.fxWindowPositions[i].x(),
            QStringLiteral("y"), view.fxWindowPositions[i].y());
}

void writeSettingsFile(QXmlStreamWriter& writer, const std::function<void(QXmlStreamWriter&)>& writeDev)
{
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("QB318SettingFile"));
    writer.writeTextElement(QStringLiteral("Version"), QStringLiteral("1.0.0"));
    writer.writeStartElement(QStringLiteral("Dev"));
    writer.writeAttribute(QStringLiteral("ID"), QStringLiteral("0"));
    writeDev(writer);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
}

} // namespace qb::app
