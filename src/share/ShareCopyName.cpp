#include "ShareCopyName.h"

#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype baseLimitBytes = 160;
constexpr qsizetype extensionLimitCharacters = 12;
// The longest file name Linux file systems take.
constexpr qsizetype nameLimitBytes = 255;

char32_t codePointAt(QStringView text, qsizetype at) {
    if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return text.at(at).unicode();
}

char32_t codePointBefore(QStringView text, qsizetype at) {
    if (text.at(at - 1).isLowSurrogate() && at >= 2 && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), text.at(at - 1));
    return text.at(at - 1).unicode();
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Marks, joiners, emoji modifiers and tags belong to the character before them.
bool extendsCluster(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
               (c >= 0xE0020 && c <= 0xE007F);
    }
}

// Qt 6.4's grapheme finder hands runs of Thai, Indic, Tibetan, Myanmar or Khmer text to rules of
// their own, and characters of no script that follow (emoji) join the run: it then reports
// boundaries inside surrogate pairs, joined sequences and flags. Such a boundary is passed over.
bool isClusterBoundary(QStringView text, qsizetype at) {
    if (at <= 0 || at >= text.size())
        return true;
    if (text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate())
        return false;
    const char32_t before = codePointBefore(text, at);
    const char32_t after = codePointAt(text, at);
    if (before == 0x200D || extendsCluster(after))
        return false;
    if (!isRegionalIndicator(before) || !isRegionalIndicator(after))
        return true;
    // Flags pair their indicators from the start of a run.
    qsizetype run = 0;
    for (qsizetype i = at; i > 0 && isRegionalIndicator(codePointBefore(text, i)); i -= 2)
        ++run;
    return run % 2 == 0;
}

// The longest start of the text made of whole characters (grapheme clusters), at most `limit`
// characters and `limitBytes` bytes of UTF-8.
QString firstCharacters(const QString& text, qsizetype limit, qsizetype limitBytes) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype count = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (!isClusterBoundary(text, next))
            continue;
        bytes += QStringView(text).sliced(end, next - end).toUtf8().size();
        if (++count > limit || bytes > limitBytes)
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

    QString name = id.toString(QUuid::WithoutBraces).toUpper() + u'-';
    QString cutBase = firstCharacters(base, base.size(), baseLimitBytes);
    // An extension of large clusters keeps only as many as the file system leaves room for.
    const qsizetype roomBytes = nameLimitBytes - (name + cutBase + u'.').toUtf8().size();
    const QString cutExtension = firstCharacters(extension, extensionLimitCharacters, roomBytes);

    if (cutExtension.isEmpty()) {
        // Dots the cut leaves at the very end would make a name the app reads as an extension.
        while (cutBase.endsWith(u'.'))
            cutBase.chop(1);
        return name + cutBase;
    }
    return name + cutBase + u'.' + cutExtension;
}
