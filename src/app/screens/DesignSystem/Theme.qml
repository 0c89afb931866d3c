pragma Singleton
import QtQuick
import Brevanta

// The app's colours, type sizes and measures, in one place for every screen: screens take every
// size from here.
QtObject {
    id: theme

    readonly property bool dark: Settings.dark

    readonly property color accent: dark ? Qt.rgba(0.25, 0.75, 0.79, 1) : Qt.rgba(0.025, 0.46, 0.51, 1)
    // Keeps the light accent in dark mode, so white titles stay readable on it.
    readonly property color buttonFill: Qt.rgba(0.025, 0.46, 0.51, 1)
    readonly property color buttonFillPressed: Qt.darker(buttonFill, 1.2)
    readonly property color buttonTitle: "#FFFFFF"
    // Beside `accent`, QML takes a binding written on `onAccent` for a handler of its changes and
    // never stores it: the colour is bound in an object without an `accent`, reached by an alias.
    readonly property alias onAccent: glyphs.onAccent
    readonly property QtObject glyphs: QtObject {
        id: glyphs
        readonly property color onAccent: theme.dark ? Qt.rgba(0.04, 0.16, 0.18, 1) : Qt.rgba(1, 1, 1, 1)
    }
    readonly property color secondary: dark ? Qt.rgba(0.72, 0.77, 0.82, 1) : Qt.rgba(0.32, 0.39, 0.44, 1)
    readonly property color background: dark ? "#000000" : "#F2F2F7"
    readonly property color surface: dark ? "#1C1C1E" : "#FFFFFF"
    readonly property color text: dark ? "#FFFFFF" : "#000000"
    // The edge of a panel that lies over the dimmed window, which a dark panel would melt into.
    readonly property color outline: dark ? "#48484A" : "#D1D1D6"
    // Actions that remove something.
    readonly property color destructive: dark ? "#FF453A" : "#D70015"

    // Tints of the accent: the fill of a bordered button and of a selected row, and pressed.
    readonly property real tintOpacity: 0.12
    readonly property real tintPressedOpacity: 0.2
    readonly property color tint: Qt.rgba(accent.r, accent.g, accent.b, tintOpacity)
    readonly property color tintPressed: Qt.rgba(accent.r, accent.g, accent.b, tintPressedOpacity)
    // Dims the window behind a sheet or an alert.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.5)
    readonly property color focusRing: accent
    // A control that cannot be used now.
    readonly property real disabledOpacity: 0.4
    readonly property color grabHandle: Qt.rgba(secondary.r, secondary.g, secondary.b, 0.5)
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
    readonly property int caption: 12

    // Spacing between the pieces of a screen.
    readonly property int spacingHairline: 2   // a tab's symbol over its title
    readonly property int spacingTight: 4      // the logo's bars
    readonly property int spacingInline: 8     // a symbol beside its text
    readonly property int spacingRow: 10       // the lines of a list row
    readonly property int spacingGroup: 12     // the lines of one group, the cells of a grid
    readonly property int spacingCard: 14      // the controls of a card, a row's symbol and title
    readonly property int spacingTile: 18      // a tile's symbol over its title
    readonly property int spacingColumn: 18    // the parts of a one-column sheet page
    readonly property int spacingBar: 10       // a bottom bar's actions over their note
    readonly property int spacingSection: 24   // the sections of a page

    // Padding inside things.
    readonly property int paddingCompact: 10   // around a secondary button's title
    readonly property int paddingControl: 12   // above and below a button's title
    readonly property int paddingProminent: 14 // the same for the import buttons
    readonly property int paddingControlSide: 16
    readonly property int paddingBar: 16       // inside a bar of actions at a page's bottom
    readonly property int paddingRow: 16       // above and below a list row's lines
    readonly property int paddingCard: 20      // inside cards and tiles, and around a page
    readonly property int paddingDialog: 24

    // Corner radii.
    readonly property int radiusDialog: 14
    readonly property int radiusControl: 16
    readonly property int radiusTile: 20
    readonly property int radiusCard: 22

    // Symbol sizes.
    readonly property int iconSmall: 16
    readonly property int iconMedium: 22
    readonly property int iconMark: 24
    readonly property int iconLarge: 26
    readonly property int iconPlay: 44
    readonly property int iconStatus: 30       // beside a page's status line

    // Lines.
    readonly property int outlineWidth: 1
    readonly property int focusRingWidth: 2
    readonly property int focusRingGap: 2
    // The halo around a switch's knob while it is pressed, hovered or focused.
    readonly property int switchHalo: 28

    // Sizes of the window and its parts.
    readonly property int windowWidth: 1040
    readonly property int windowHeight: 740
    readonly property int windowMinimumWidth: 340
    readonly property int windowMinimumHeight: 480
    // From this width on, a sidebar stands beside the screen instead of tabs below it.
    readonly property int wideLayoutWidth: 720
    readonly property int sidebarWidth: 250
    readonly property int pageMaximumWidth: 780
    // A column of running text, such as a help page, reads best no wider than this.
    readonly property int readingWidth: 650
    // A one-column sheet page and its bottom bar.
    readonly property int columnMaximumWidth: 640
    // The smallest square a symbol-only button takes.
    readonly property int tapTarget: 44
    readonly property int controlHeight: 52
    readonly property int toolButtonWidth: 48
    // The most of the window's width that a text button in a navigation bar takes; a longer
    // title wraps.
    readonly property real barButtonFraction: 0.3
    readonly property int busyIndicatorSize: 32
    // A library item: its symbol's frame, the gap between its title and detail line, the space
    // above and below it; the grid's narrowest column and the space between its rows.
    readonly property int itemSymbolFrame: 44
    readonly property int itemLineSpacing: 5
    readonly property int itemPadding: 6
    readonly property int gridColumnMinimum: 160
    readonly property int gridRowSpacing: 16
    readonly property int emptyStateSymbol: 56
    readonly property int sheetMaximumWidth: 760
    readonly property int sheetTopMargin: 48
    readonly property real sheetTopFraction: 0.06
    readonly property int grabHandleWidth: 36
    readonly property int grabHandleHeight: 5
    readonly property int grabHandleTop: 6
    // The band at a sheet's top that holds its grab handle.
    readonly property int grabHandleArea: 14
    readonly property int alertMaximumWidth: 420
    // The editor's sources beside its form when the window is wide.
    readonly property int editorSidebarWidth: 280
    // The least a symbol button takes, and the play button.
    readonly property int iconButtonSize: 44
    readonly property int playButtonSize: 52
    // The grip of a waveform's trim handle.
    readonly property int trimGripWidth: 20
    readonly property int trimGripHeight: 40
    readonly property int trimGripRadius: 5
    readonly property int numberFieldMaximumWidth: 100
    readonly property int menuWidth: 220
    readonly property int dialogMargin: 24

    // The desktop's stand-in for the accessibility text sizes: a default font half again as large.
    readonly property bool largeText: Application.font.pixelSize >= 24
                                      || Application.font.pointSize >= 18
}
