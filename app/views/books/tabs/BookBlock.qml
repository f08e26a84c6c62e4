import QtQuick
import Tavoni.App

// A card of the book tabs: the reading card, its content stacked top to bottom.
ReadingCard {
}
