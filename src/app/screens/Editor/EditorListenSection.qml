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
    readonly property EditorListeningModel listening: section.editor.listening

    header: Texts.t("listen.original", Texts.revision)

    // The waveform's selection is the trim range, which its handles edit.
    EditorTrimModel {
        id: trim
        editor: section.editor
    }

    TextEdit {
        objectName: "sourceName"
        Layout.fillWidth: true
        text: section.listening.sourceName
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
            text: section.listening.durationText
        }
        Item { Layout.fillWidth: true }
        Caption {
            Layout.fillWidth: false
            text: section.listening.sizeText
        }
        Caption {
            Layout.fillWidth: false
            text: section.listening.codecText
        }
    }

    AudioWaveform {
        objectName: "listenWaveform"
        visible: section.listening.waveform.length > 0
        Layout.fillWidth: true
        values: section.listening.waveform
        hasSelection: trim.hasRange
        selectionStart: trim.rangeStart
        selectionEnd: trim.rangeEnd
        duration: section.listening.duration
        playhead: section.listening.position
        zoom: section.listening.zoom
        analysisProgress: section.listening.waveFraction
        seekable: true
        trimmable: true
        onSelectionChange: (start, end) => trim.setSelection(start, end)
        onSeek: seconds => section.listening.seek(seconds)
        onGestureStart: section.editor.checkpoint()
    }
    Caption {
        objectName: "waveformUnavailable"
        visible: section.listening.waveform.length === 0 && section.listening.waveError
        text: Texts.t("waveform.unavailable", Texts.revision)
    }
    RowLayout {
        objectName: "waveformLoading"
        visible: section.listening.waveform.length === 0 && !section.listening.waveError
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
            onClicked: section.listening.skipBack()
        }
        IconButton {
            objectName: "playButton"
            symbol: section.listening.playing ? "pause.circle.fill" : "play.circle.fill"
            label: Texts.t(section.listening.playing ? "pause" : "play", Texts.revision)
            size: Theme.iconPlay
            implicitWidth: Theme.playButtonSize
            implicitHeight: Theme.playButtonSize
            onClicked: section.listening.togglePlay()
        }
        IconButton {
            objectName: "skipForward"
            symbol: "goforward.10"
            label: Texts.t("forward.ten", Texts.revision)
            onClicked: section.listening.skipForward()
        }
        Item { Layout.fillWidth: true }
        Caption {
            objectName: "playPosition"
            Layout.fillWidth: false
            Layout.rightMargin: Theme.spacingInline
            text: section.listening.positionText
        }
        Picker {
            objectName: "speedPicker"
            model: section.listening.speedTexts
            currentIndex: section.listening.speedIndex
            Accessible.name: Texts.t("playback.speed", Texts.revision)
            onActivated: index => section.listening.speedIndex = index
        }
    }

    SwitchRow {
        objectName: "loopToggle"
        text: Texts.t("loop.selection", Texts.revision)
        checked: section.listening.loop
        onToggled: section.listening.loop = checked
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
            value: section.listening.zoom
            Accessible.name: Texts.t("zoom", Texts.revision)
            onMoved: section.listening.zoom = value
        }
    }

    // Made only while shown, like the editor's sections.
    Repeater {
        model: section.listening.trackPickerVisible ? 1 : 0
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingInline
            Body {
                text: Texts.t("audio.track", Texts.revision)
            }
            Picker {
                objectName: "trackPicker"
                model: section.listening.trackNames
                currentIndex: section.listening.trackIndex
                Accessible.name: Texts.t("audio.track", Texts.revision)
                onActivated: index => section.listening.trackIndex = index
            }
        }
    }
}
