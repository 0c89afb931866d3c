/*
 * Fills the running Qt test's data table; columns come first because each row streams its values
 * in their order and types.
 */
#include "WriterRows.h"

#include "OutputFormat.h"

#include <QTest>

void addWriterRows() {
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<bool>("fastExtract");
    QTest::newRow("mp3") << OutputFormat::mp3 << false;
    QTest::newRow("m4a") << OutputFormat::m4a << false;
    QTest::newRow("wav") << OutputFormat::wav << false;
    QTest::newRow("aiff") << OutputFormat::aiff << false;
    QTest::newRow("m4a extracted") << OutputFormat::m4a << true;
}
