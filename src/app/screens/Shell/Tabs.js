.pragma library

// The four main tabs, in the order of AppModel.tab.
const table = [
    { key: "convert", symbol: "waveform" },
    { key: "tools", symbol: "slider.horizontal.3" },
    { key: "library", symbol: "square.stack" },
    { key: "settings", symbol: "gearshape" }
]

// The tab shown for a value of AppModel.tab: any value past the table shows the settings screen.
function shown(tab) {
    return tab >= 0 && tab <= 2 ? tab : 3
}
