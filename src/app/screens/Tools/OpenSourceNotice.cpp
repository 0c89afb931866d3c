#include "OpenSourceNotice.h"

#include <QFile>
#include <QStringDecoder>

const QList<OpenSourceNotice>& OpenSourceNotice::all() {
    // Debian 12 ships Opus 1.3.1, which is the library the program loads.
    static const QList<OpenSourceNotice> notices{
        {QStringLiteral("Brevanta-LibraryRights"),
         QStringLiteral("Brevanta · Source & relinking materials")},
        {QStringLiteral("LAME-COPYING"), QStringLiteral("LAME 3.100 · LGPL 2.0 or later")},
        {QStringLiteral("Ogg-COPYING"), QStringLiteral("Ogg 1.3.5 · BSD")},
        {QStringLiteral("Opus-COPYING"), QStringLiteral("Opus 1.3.1 · BSD & patent grants")},
        {QStringLiteral("Opusfile-COPYING"), QStringLiteral("opusfile 0.12 · BSD")},
        {QStringLiteral("Ebur128-COPYING"), QStringLiteral("libebur128 1.2.6 · MIT")},
    };
    return notices;
}

QString OpenSourceNotice::text(const QString& folder, const QString& id) {
    // No folder shipped: never look for the file elsewhere.
    if (folder.isEmpty())
        return id;
    QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return id;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return id;
    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? id : decoded;
}
