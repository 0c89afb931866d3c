/*
 * QFETCH finds a column by the variable's name and type, so the locals here must match what
 * addColumns() declares, and a row must be current.
 */
#include "RenderTable.h"

#include "AppHarness.h"
#include "AppSettings.h"

#include <QTest>

void RenderTable::addColumns() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("language");
}

QSize RenderTable::size() {
    QFETCH(QSize, size);
    return size;
}

void RenderTable::apply(const AppHarness& app) {
    QFETCH(QString, appearance);
    QFETCH(QString, language);
    app.settings().setAppearance(appearance);
    app.settings().setLanguage(language);
}
