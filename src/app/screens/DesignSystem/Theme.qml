pragma Singleton
import QtQuick
import Brevanta

// The app's colours and type sizes, in one place for every screen.
QtObject {
    readonly property bool dark: Settings.dark

    readonly property color accent: dark ? Qt.rgba(0.25, 0.75, 0.79, 1) : Qt.rgba(0.025, 0.46, 0.51, 1)
    // Keeps the light accent in dark mode, so white titles stay readable on it.
    readonly property color buttonFill: Qt.rgba(0.025, 0.46, 0.51, 1)
    readonly property color onAccent: dark ? Qt.rgba(0.04, 0.16, 0.18, 1) : "#FFFFFF"
    readonly property color secondary: dark ? Qt.rgba(0.72, 0.77, 0.82, 1) : Qt.rgba(0.32, 0.39, 0.44, 1)
    readonly property color background: dark ? "#000000" : "#F2F2F7"
    readonly property color surface: dark ? "#1C1C1E" : "#FFFFFF"
    readonly property color text: dark ? "#FFFFFF" : "#000000"
    // The desktop's stand-in for the platform's secondary label colour, which the waveform's
    // unselected bars and unanalysed part are drawn in.
    readonly property color secondaryLabel: dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6)

    // Text styles, in pixels at the default scale.
    readonly property int largeTitle: 34
    readonly property int title2: 22
    readonly property int title3: 20
    readonly property int headline: 17
    readonly property int body: 17
    readonly property int subheadline: 15
    readonly property int footnote: 13

    // The desktop's stand-in for the accessibility text sizes: a default font half again as large.
    readonly property bool largeText: Qt.application.font.pixelSize >= 24
                                      || Qt.application.font.pointSize >= 18
}
