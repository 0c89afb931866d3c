pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The first selected source to see and hear: its name and figures, its waveform with the trim
// handles, the player with skips, speed and loop, the waveform's zoom and, with several audio
// tracks, the track to convert.
EditorSection {
    id: section

    required property EditorModel editor

    header: Texts.t("listen.original", Texts.revision)

    TextEdit {
        objectName: "sourceName"
        Layout.fillWidth: true
        text: section.editor.sourceName
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        color: Theme.text
        selectionColor: Theme.tintPressed
        selectedTextColor: Theme.text
    }

    RowLayout {
        objectName: "sourceFigures"
        Layout.fillWidth: true
        spacing: Theme.spacingInline
        Caption {
            Layout.fillWidth: false
            text: section.editor.durationText
        }
        Item { Layout.fillWidth: true }
        Caption {
            Layout.fillWidth: false
            text: section.editor.sizeText
        }
        Caption {
            Layout.fillWidth: false
            text: section.editor.codecText
        }
    }

    AudioWaveform {
        objectName: "listenWaveform"
        visible: section.editor.waveform.length > 0
        Layout.fillWidth: true
        values: section.editor.waveform
        hasSelection: section.editor.hasRange
        selectionStart: section.editor.rangeStart
        selectionEnd: section.editor.rangeEnd
        duration: section.editor.duration
        playhead: section.editor.position
        zoom: section.editor.zoom
        analysisProgress: section.editor.waveFraction
        seekable: true
        trimmable: true
        onSelectionChange: (start, end) => section.editor.setSelection(start, end)
        onSeek: seconds => section.editor.seek(seconds)
        onGestureStart: section.editor.beginSelectionGesture()
    }
    Caption {
        objectName: "waveformUnavailable"
        visible: section.editor.waveform.length === 0 && section.editor.waveError
        text: Texts.t("waveform.unavailable", Texts.revision)
    }
    RowLayout {
        objectName: "waveformLoading"
        visible: section.editor.waveform.length === 0 && !section.editor.waveError
        Layout.fillWidth: true
        spacing: Theme.spacingGroup
        BusyIndicator {
            running: parent.visible
            implicitWidth: Theme.busyIndicatorSize
            implicitHeight: Theme.busyIndicatorSize
            Accessible.name: Texts.t("waveform.loading", Texts.revision)
        }
        Caption {
            text: Texts.t("waveform.loading", Texts.revision)
        }
    }

    RowLayout {
        objectName: "transport"
        Layout.fillWidth: true
        spacing: 0
        IconButton {
            objectName: "skipBack"
            symbol: "gobackward.10"
            label: Texts.t("back.ten", Texts.revision)
            onClicked: section.editor.skipBack()
        }
        IconButton {
            objectName: "playButton"
            symbol: section.editor.playing ? "pause.circle.fill" : "play.circle.fill"
            label: Texts.t(section.editor.playing ? "pause" : "play", Texts.revision)
            size: Theme.iconPlay
            implicitWidth: Theme.playButtonSize
            implicitHeight: Theme.playButtonSize
            onClicked: section.editor.togglePlay()
        }
        IconButton {
            objectName: "skipForward"
            symbol: "goforward.10"
            label: Texts.t("forward.ten", Texts.revision)
            onClicked: section.editor.skipForward()
        }
        Item { Layout.fillWidth: true }
        Caption {
            objectName: "playPosition"
            Layout.fillWidth: false
            Layout.rightMargin: Theme.spacingInline
            text: section.editor.positionText
        }
        Picker {
            objectName: "speedPicker"
            model: section.editor.speedTexts
            currentIndex: section.editor.speedIndex
            Accessible.name: Texts.t("playback.speed", Texts.revision)
            onActivated: index => section.editor.speedIndex = index
        }
    }

    SwitchRow {
        objectName: "loopToggle"
        text: Texts.t("loop.selection", Texts.revision)
        checked: section.editor.loop
        onToggled: section.editor.loop = checked
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingGroup
        Body {
            Layout.fillWidth: false
            text: Texts.t("zoom", Texts.revision)
        }
        ValueSlider {
            objectName: "zoomSlider"
            Layout.fillWidth: true
            from: 1
            to: 6
            value: section.editor.zoom
            Accessible.name: Texts.t("zoom", Texts.revision)
            onMoved: section.editor.zoom = value
        }
    }

    // Made only while shown, like the editor's sections.
    Repeater {
        model: section.editor.trackPickerVisible ? 1 : 0
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingInline
            Body {
                text: Texts.t("audio.track", Texts.revision)
            }
            Picker {
                objectName: "trackPicker"
                model: section.editor.trackNames
                currentIndex: section.editor.trackIndex
                Accessible.name: Texts.t("audio.track", Texts.revision)
                onActivated: index => section.editor.trackIndex = index
            }
        }
    }
}
