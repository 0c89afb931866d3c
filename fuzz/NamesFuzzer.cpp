// The names made from names others chose: a shared file's copy in its share folder and the
// entries of a ZIP export. Each is a bare file name the reader accepts, within its byte limit,
// valid UTF-8; entries of one archive never repeat.
#include "FuzzSupport.h"
#include "ShareCopyName.h"
#include "UuidText.h"
#include "Workspace.h"
#include "ZIPEntryNames.h"

#include <QFile>
#include <QSet>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

bool isCleanUtf8(const QString& name) {
    return QString::fromUtf8(name.toUtf8()) == name;
}

QString text(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(600);
    // Half the time as UTF-16 code units, so lone surrogates come in as they can from a file name.
    if (input.ConsumeBool())
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
}

void checkShareCopy(FuzzedDataProvider& input) {
    // A shared file's name as the file system gives it: decoded from bytes, one path component.
    const std::string bytes = input.ConsumeRandomLengthString(600);
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(bytes));
    if (!Workspace::isBareName(fileName))
        return;
    const QUuid id = QUuid::createUuid();
    const QString name = shareCopyName(fileName, id);
    FuzzSupport::require(Workspace::isBareName(name), "a copy's name is a bare name");
    FuzzSupport::require(name.toUtf8().size() <= 255, "a copy's name is at most 255 bytes");
    FuzzSupport::require(isCleanUtf8(name), "a copy's name is valid UTF-8");
    FuzzSupport::require(name.startsWith(uuidText(id) + QLatin1Char('-')),
                         "a copy's name starts with its id");
}

void checkZipEntries(FuzzedDataProvider& input) {
    ZIPEntryNames names;
    QSet<QString> seen;
    while (input.remaining_bytes() > 0) {
        const QString name = names.next(text(input));
        FuzzSupport::require(Workspace::isBareName(name) && !name.contains(QLatin1Char('\\')),
                             "an entry's name is a bare name");
        FuzzSupport::require(name.toUtf8().size() <= ZIPEntryNames::maxNameBytes,
                             "an entry's name is within its byte limit");
        FuzzSupport::require(isCleanUtf8(name), "an entry's name is valid UTF-8");
        FuzzSupport::require(!seen.contains(name), "entries never repeat");
        seen.insert(name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        checkShareCopy(input);
    else
        checkZipEntries(input);
    return 0;
}
