#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>

// Entry names follow the files' names, at most 180 bytes of UTF-8 and distinct within the
// archive, so that extracting never puts one output in place of another.
class ZIPEntryNames {
public:
    static constexpr qsizetype maxNameBytes = 180;

    // The name of the archive's next entry for a library file of this name.
    QString next(const QString& fileName);

private:
    QString nameFor(const QString& fileName, const QString& counter) const;

    const QRegularExpression m_ending{
        QStringLiteral("(-[0-9A-Fa-f]{8})?(\\.[0-9A-Za-z]{1,8})?\\z")};
    QSet<QString> m_taken;
    QHash<QString, int> m_nextCounter;
};
