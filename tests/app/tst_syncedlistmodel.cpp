/*
 * Checks that a SyncedListModel brings its rows from one list to another with the expected number
 * of change signals and without a reset. Each data row describes the two lists as short texts,
 * which parsed() turns into rows. The test shows the first list, takes persistent indexes and
 * attaches its spies, then shows the second list and compares content, signal counts and the fate
 * of the held indexes. A model tester watches both steps for breaches of the item model rules.
 */
#include "SyncedListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// The id says which row it is and the text is what it shows: the same id with another text is a
// changed row, not a new one.
struct TestRow {
    QString id;
    QString text;

    // Compares both fields, so checking the rows against the target also catches a text that was
    // not updated.
    bool operator==(const TestRow&) const = default;
};

// Opens up just enough of the base for the test: its rows can be read and show() hands it a new
// target list.
class TestList : public SyncedListModel<TestRow> {
public:
    using SyncedListModel::rows;

    void show(const QList<TestRow>& rows) { syncRows(rows); }

    QVariant data(const QModelIndex& index, int role) const override {
        // Gives null for an index without a row, and the result is then an invalid QVariant.
        const TestRow* row = rowAt(index);
        if (!row || role != Qt::DisplayRole)
            return {};
        return QVariant(row->id + u':' + row->text);
    }
};

// "a b:2" is the rows a (no text) and b (text 2).
QList<TestRow> parsed(const QString& spec) {
    // The id is the part before the first colon and the text is whatever follows it, so "b:2"
    // gives b and 2, and "a" gives an empty text.
    QList<TestRow> rows;
    for (const QString& word : spec.split(u' ', Qt::SkipEmptyParts))
        rows.append({word.section(u':', 0, 0), word.section(u':', 1)});
    return rows;
}

// numbered(3, false) gives "r0 r1 r2" and numbered(3, true) gives "r2 r1 r0".
QString numbered(int count, bool reversed) {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("r%1").arg(reversed ? count - 1 - i : i));
    return words.join(u' ');
}

} // namespace

class SyncedListModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsReachTheTargetThroughFewChanges_data();
    void rowsReachTheTargetThroughFewChanges();
};

void SyncedListModelTest::rowsReachTheTargetThroughFewChanges_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Counts signals, not rows: b, c and d leaving together are one removal.
    QTest::addColumn<QList<int>>("inserted_removed_moved_changed");
    // Whether each row that stays keeps its index (and so its delegate in a view).
    QTest::addColumn<bool>("rowsFollow");
    QTest::newRow("narrowed: a run of rows goes at once")
        << "a b c d e"
        << "a e" << QList<int>{0, 1, 0, 0} << true;
    // The new rows form three runs, a before b, c and c2 between b and d, and e at the end, hence
    // three insertions for four rows.
    QTest::newRow("widened: one insertion a run")
        << "b d"
        << "a b c c2 d e" << QList<int>{3, 0, 0, 0} << true;
    QTest::newRow("one row to the front") << "a b c"
                                          << "c a b" << QList<int>{0, 0, 1, 0} << true;
    QTest::newRow("reversed") << "a b c d"
                              << "d c b a" << QList<int>{0, 0, 3, 0} << true;
    QTest::newRow("changed rows side by side: one announcement")
        << "a b c"
        << "a:2 b:2 c" << QList<int>{0, 0, 0, 1} << true;
    QTest::newRow("moved and changed") << "a b c"
                                       << "a c b:2" << QList<int>{0, 0, 1, 1} << true;
    // The row d goes, c moves to the front, and x and y come in at separate places.
    QTest::newRow("moved, inserted and removed at once")
        << "a b c d"
        << "c a x b y" << QList<int>{2, 1, 1, 0} << true;
    QTest::newRow("an id named twice: all out, then all in")
        << "a b"
        << "a b a" << QList<int>{1, 1, 0, 0} << false;
    // The repeated id is in the old list only. Taking out the second a leaves "a b", and one move
    // makes that "b a".
    QTest::newRow("an id named once again") << "a b a"
                                            << "b a" << QList<int>{0, 1, 1, 0} << true;
    // Dropping the first word and adding r0 at the end builds the target. Moving r0 itself takes
    // one move, while shifting the other rows would take 49.
    QTest::newRow("one row from the front to the end")
        << numbered(50, false) << numbered(50, false).section(u' ', 1) + QStringLiteral(" r0")
        << QList<int>{0, 0, 1, 0} << true;
    // Reversing four rows above takes three moves; at this rate 40 rows would take 39, so the
    // model is expected to replace the rows instead.
    QTest::newRow("more changes than a view takes one by one: all out, then all in")
        << numbered(40, false) << numbered(40, true) << QList<int>{1, 1, 0, 0} << false;
}

void SyncedListModelTest::rowsReachTheTargetThroughFewChanges() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, inserted_removed_moved_changed);
    QFETCH(bool, rowsFollow);
    TestList list;
    // Attached before the first rows arrive, so filling the empty list is checked as well.
    const QAbstractItemModelTester tester(&list,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.show(parsed(before));
    // Taken between the two calls to show(), the way a view holds on to its rows while the model
    // changes.
    QList<QPersistentModelIndex> held;
    for (int row = 0; row < list.rowCount(); ++row)
        held.append(list.index(row));
    // The spies start after the first filling, so the counts belong to the second call alone.
    const QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    const QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    const QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    const QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    const QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

    list.show(parsed(after));
    QCOMPARE(list.rows(), parsed(after));
    QCOMPARE((QList<int>{int(inserted.size()), int(removed.size()), int(moved.size()),
                         int(changed.size())}),
             inserted_removed_moved_changed);
    // Replacing the whole content also has to go through a removal and an insertion, never through
    // a reset.
    QCOMPARE(reset.size(), 0);
    for (int row = 0; row < list.rowCount(); ++row) {
        const TestRow& shown = list.rows().at(row);
        QCOMPARE(list.data(list.index(row), Qt::DisplayRole).toString(),
                 shown.id + u':' + shown.text);
    }

    const QList<TestRow> old = parsed(before);
    const QList<TestRow> target = parsed(after);
    for (qsizetype row = 0; row < old.size(); ++row) {
        const QString& id = old.at(row).id;
        // Only an id found exactly once in both lists can be followed; a repeated one is
        // ambiguous, and one missing from the target has no row to point to.
        const auto once = [&](const QList<TestRow>& rows) {
            return std::count_if(rows.cbegin(), rows.cend(),
                                 [&](const TestRow& named) { return named.id == id; }) == 1;
        };
        if (!once(old) || !once(target))
            continue;
        // Where the rows were replaced, the held index must have become invalid, even though its
        // id is shown again. Otherwise it must have travelled with its row: in the widened case,
        // the index of b goes from 0 to 1.
        QCOMPARE(held.at(row).isValid(), rowsFollow);
        if (rowsFollow)
            QCOMPARE(list.rows().at(held.at(row).row()).id, id);
    }
}

QTEST_GUILESS_MAIN(SyncedListModelTest)
#include "tst_syncedlistmodel.moc"
