#pragma once

class AppSettings;
class TextLookup;

// The library screen in the real window over generated libraries of 10,000 and of 100 items,
// measured in the same run: launch to the library's first frame and a typed search (each as the
// ratio of the two), and the frame times while the list and the grid of 10,000 items scroll from
// top to bottom. Prints the figures against their goals.
void libraryBench(AppSettings& settings, TextLookup& texts, int repeat);
