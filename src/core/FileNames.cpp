#include "FileNames.h"

#include "UuidText.h"

#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype maxNameBytes = 180;

bool isForbidden(char32_t c) {
    if (c == u'/' || c == u'\\' || c == u':')
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Works on whole code points; a lone surrogate cannot be written as UTF-8 at all, so it goes too.
QString replaceForbidden(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const QChar low = text.at(++i);
            if (isForbidden(QChar::surrogateToUcs4(unit, low)))
                result += u'_';
            else
                result.append(unit).append(low);
        } else if (unit.isSurrogate() || isForbidden(unit.unicode())) {
            result += u'_';
        } else {
            result += unit;
        }
    }
    return result;
}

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

// The last path component, trailing slashes ignored.
QStringView lastComponent(QStringView name) {
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    return name.sliced(name.lastIndexOf(u'/') + 1);
}

} // namespace

QString safeName(const QString& text) {
    // QString::trimmed() drops exactly the separators (category Z) and U+0009-U+000D, U+0085.
    const QString name = cutToUtf8Bytes(replaceForbidden(text).trimmed(), maxNameBytes);
    // Checked after the cut as well: a first character longer than the limit leaves nothing.
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("Audio");
    return name;
}

QString nameWithoutExtension(const QString& fileName) {
    const QStringView name = lastComponent(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.first(dot) : name).toString();
}

QString pathExtension(const QString& fileName) {
    const QStringView name = lastComponent(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.sliced(dot + 1).toString() : QString();
}

QString cutToUtf8Bytes(const QString& text, qsizetype limit) {
    return firstCharacters(text, text.size(), limit);
}

// Whole grapheme clusters from the start while both the count and the running UTF-8 length stay
// within their limits.
QString firstCharacters(const QString& text, qsizetype limit, qsizetype limitBytes) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype count = 0;
    qsizetype bytes = 0;
    for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
        if (!isClusterBoundary(text, end))
            continue;
        bytes += QStringView(text).sliced(kept, end - kept).toUtf8().size();
        if (++count > limit || bytes > limitBytes)
            break;
        kept = end;
    }
    return text.first(kept);
}

QString libraryFileName(const QString& title, const QUuid& id, OutputFormat format) {
    return title + u'-' + uuidText(id).left(8) + u'.' + rawValue(format);
}
