#pragma once

#include <QSize>

class AppHarness;

// The columns a screen's table of renders starts with, and what they set: the window's size, the
// appearance ("light" or "dark") and the interface language.
class RenderTable {
public:
    static void addColumns();
    // The current row's window size.
    static QSize size();
    // Shows the app in the current row's appearance and language.
    static void apply(const AppHarness& app);
};
