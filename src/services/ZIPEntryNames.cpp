#include "ZIPEntryNames.h"

#include "FileNames.h"

#include <algorithm>

QString ZIPEntryNames::next(const QString& fileName) {
    QString name = nameFor(fileName, {});
    if (m_taken.contains(name)) {
        int& counter = m_nextCounter[name];
        counter = std::max(counter, 2);
        do {
            name = nameFor(fileName, QLatin1Char(' ') + QString::number(counter++));
        } while (m_taken.contains(name));
    }
    m_taken.insert(name);
    return name;
}

// A library file's ending ("-", 8 characters of the job's id and the format's extension) is what
// tells the outputs of one title apart: a name too long loses characters of its title.
QString ZIPEntryNames::nameFor(const QString& fileName, const QString& counter) const {
    // Text that is not valid UTF-16 matches nothing, not even the empty ending.
    const qsizetype ending = m_ending.match(fileName).capturedStart();
    const qsizetype split = ending < 0 ? fileName.size() : ending;
    const QString title = fileName.first(split);
    const QString tail = counter + fileName.sliced(split);
    const QString whole = safeName(title + tail);
    if (whole.endsWith(tail))
        return whole;
    return cutToUtf8Bytes(safeName(title), maxNameBytes - tail.toUtf8().size()) + tail;
}
