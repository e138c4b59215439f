import QtQuick
import Beamlet.Ui

// One row of the media grid: `columns` tiles of equal width (the last row may hold fewer).
Item {
    id: row

    required property var tiles
    property int columns: 3
    property real spacing: 10
    property var colors: ({})
    readonly property real tileSize: (width - (columns - 1) * spacing) / columns

    signal openRequested(var entryId)
    signal printRequested(var entryId)

    implicitHeight: tileSize

    Row {
        spacing: row.spacing
        // By count, so that when a new picture shifts the tiles along they are updated in place
        // rather than made anew.
        Repeater {
            model: row.tiles.length
            HistoryMediaTile {
                required property int index
                entry: row.tiles[index]
                colors: row.colors
                width: row.tileSize
                height: row.tileSize
                onClicked: row.openRequested(entry.entryId)
                onPrintRequested: entryId => row.printRequested(entryId)
            }
        }
    }
}
