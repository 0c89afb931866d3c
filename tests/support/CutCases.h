#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Texts for name cuts where Qt 6.4's grapheme finder goes wrong: words in scripts it tailors
// (Thai, Devanagari, Bengali, Tamil, Tibetan, Myanmar, Khmer) directly followed by an emoji that
// it then reports as split inside its surrogate pairs, joiners, modifiers and flag halves.
struct CutCase {
    QByteArray name;
    QString text; // filler, the word and the emoji, together past the limit or just within it
    QString kept; // what a cut to the limit keeps: the emoji is dropped or kept whole
};

// For each script and emoji, one text whose emoji ends one byte past `limitBytes` of UTF-8 and
// one whose emoji ends exactly at it.
QList<CutCase> cutCases(qsizetype limitBytes);
