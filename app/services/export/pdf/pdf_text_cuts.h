#pragma once

#include "app/services/export/pdf/pdf_element.h"
#include "app/services/export/pdf/pdf_measurer.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavoni::pdf {

/// A text cut in two: the head fits where it was asked to, the rest (empty when the text is done) goes on.
struct TextCut
{
    QString head;
    QString rest;
};

/// Positions after each word and its white space, none strictly inside an inline mark (in a table cell, emphasis
/// too); the text's end always among them.
QList<qsizetype> textCuts(QStringView text, bool tableCell = false);

/// The longest head of `run`'s text, cut between words, that measures at most `available`, moved back to a sentence
/// end in the last half of the fitting cuts when there is one; none when not even the first word fits.
std::optional<TextCut> fittingTextCut(const PdfElement &run, double available, PdfMeasurer &measurer);

/// The longest head cut between characters that fits; a cut inside a span closes it in the head and reopens it in
/// the rest. Throws `PdfExportError` when not even one character fits.
TextCut emergencyTextSplit(const PdfElement &run, double available, PdfMeasurer &measurer);

} // namespace tavoni::pdf
