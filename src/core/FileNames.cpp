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

// Whole grapheme clusters from the start while the running UTF-8 length stays within the limit.
QString cutToUtf8Bytes(const QString& text, qsizetype limit) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
        bytes += QStringView(text).sliced(kept, end - kept).toUtf8().size();
        if (bytes > limit)
            break;
        kept = end;
    }
    return text.first(kept);
}

QString libraryFileName(const QString& title, const QUuid& id, OutputFormat format) {
    return title + u'-' + uuidText(id).left(8) + u'.' + rawValue(format);
}
