#include "ShareCopyName.h"

#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype baseLimitBytes = 160;
constexpr qsizetype extensionLimitCharacters = 12;

// Yields the grapheme clusters of a text one after another, so no character is ever split.
template <typename Take> QString takeCharacters(const QString& text, Take take) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    int count = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (!take(text.first(next), ++count))
            break;
        end = next;
    }
    return text.first(end);
}

} // namespace

QString shareCopyName(const QString& fileName, const QUuid& id) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot marks a hidden file, not an extension.
    const bool hasExtension = dot > 0;
    const QString base = hasExtension ? fileName.first(dot) : fileName;
    const QString extension = hasExtension ? fileName.sliced(dot + 1) : QString();

    QString cutBase = takeCharacters(
        base, [](const QString& taken, int) { return taken.toUtf8().size() <= baseLimitBytes; });
    const QString cutExtension = takeCharacters(
        extension, [](const QString&, int count) { return count <= extensionLimitCharacters; });

    QString name = id.toString(QUuid::WithoutBraces).toUpper() + u'-';
    if (cutExtension.isEmpty()) {
        // Dots the cut leaves at the very end would make a name the app reads as an extension.
        while (cutBase.endsWith(u'.'))
            cutBase.chop(1);
        return name + cutBase;
    }
    return name + cutBase + u'.' + cutExtension;
}
