#include "OpenSourceNotice.h"

#include <QFile>
#include <QStringDecoder>

const QList<OpenSourceNotice>& OpenSourceNotice::all() {
    // The versions and licences are those of the Debian 12 packages the program is linked
    // against; Debian's copyright file for Opus carries no patent grants.
    static const QList<OpenSourceNotice> notices{
        {QStringLiteral("Brevanta-LibraryRights"),
         QStringLiteral("Brevanta · Source & relinking materials")},
        {QStringLiteral("LAME-COPYING"), QStringLiteral("LAME 3.100 · LGPL 2.0 or later")},
        {QStringLiteral("Ogg-COPYING"), QStringLiteral("Ogg 1.3.5 · BSD")},
        {QStringLiteral("Opus-COPYING"), QStringLiteral("Opus 1.3.1 · BSD")},
        {QStringLiteral("Opusfile-COPYING"), QStringLiteral("opusfile 0.12 · BSD")},
        {QStringLiteral("Ebur128-COPYING"), QStringLiteral("libebur128 1.2.6 · MIT")},
        {QStringLiteral("FFmpeg-COPYING"), QStringLiteral("FFmpeg 5.1.9 · GPL 2.0 or later")},
        {QStringLiteral("Qt-COPYING"), QStringLiteral("Qt 6.4.2 · LGPL 3 or GPL 2")},
        {QStringLiteral("SoundTouch-COPYING"),
         QStringLiteral("SoundTouch 2.3.2 · LGPL 2.1 or later")},
        {QStringLiteral("QCoro-COPYING"), QStringLiteral("QCoro 0.8.0 · MIT")},
        {QStringLiteral("Zlib-COPYING"), QStringLiteral("zlib 1.2.13 · zlib")},
        {QStringLiteral("JSON-COPYING"), QStringLiteral("JSON for Modern C++ 3.11.2 · MIT")},
        {QStringLiteral("MaterialIcons-COPYING"),
         QStringLiteral("Material Design Icons 6.7.0 · Apache 2.0")},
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
