#include "LibraryOrder.h"

#include "Localization.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <vector>

namespace LibraryOrder {

bool matches(const QString& title, const QString& query) {
    // Composed and decomposed accents are the same letter to the person typing.
    return title.normalized(QString::NormalizationForm_C)
        .contains(query.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
}

namespace {

// One sort key per item, computed once: comparing through the collator on every step of the sort
// would cost far more with thousands of items.
QList<LibraryItem> sortedByName(const QList<LibraryItem>& items) {
    QLocale locale = interfaceLocale();
    // Qt compares texts of the C locale code by code, numbers and case included.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items.size());
    for (const LibraryItem& item : items)
        keys.push_back(collator.sortKey(item.title));
    std::vector<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
    QList<LibraryItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype index : order)
        sorted.append(items.at(index));
    return sorted;
}

template <typename Before> QList<LibraryItem> sortedBy(QList<LibraryItem> items, Before before) {
    std::stable_sort(items.begin(), items.end(), before);
    return items;
}

} // namespace

QList<LibraryItem> shown(const QList<LibraryItem>& library, const QString& query,
                         const QString& sort) {
    QList<LibraryItem> items;
    for (const LibraryItem& item : library) {
        if (matches(item.title, query))
            items.append(item);
    }
    if (sort == u"name")
        return sortedByName(items);
    if (sort == u"duration")
        return sortedBy(std::move(items), [](const LibraryItem& a, const LibraryItem& b) {
            return b.duration < a.duration;
        });
    if (sort == u"size")
        return sortedBy(std::move(items), [](const LibraryItem& a, const LibraryItem& b) {
            return b.bytes < a.bytes;
        });
    return sortedBy(std::move(items), [](const LibraryItem& a, const LibraryItem& b) {
        return a.createdAt > b.createdAt;
    });
}

QList<LibraryItem> chosen(const QList<LibraryItem>& library, const QSet<QUuid>& selection) {
    QList<LibraryItem> items;
    for (const LibraryItem& item : library) {
        if (selection.contains(item.id))
            items.append(item);
    }
    return items;
}

} // namespace LibraryOrder
