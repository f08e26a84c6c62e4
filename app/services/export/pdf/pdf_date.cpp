/*
 * Formats the creation date for the writer and later patches the finished bytes without changing
 * their length.
 */
#include "app/services/export/pdf/pdf_date.h"

namespace tavoni::pdf {

QString writerCreationDate(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

void rewriteCreationDate(QByteArray &pdf, const QDateTime &utc)
{
    const QByteArray digits = utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    // With 14 digits both forms take 39 bytes (3+15+14+7 and 17+14+8): the three leading spaces
    // pay for "D:" and the apostrophe.
    const QByteArray written = "   /CreationDate (" + digits + "+00'00)";
    QByteArray wanted = "/CreationDate (D:" + digits + "+00'00')";
    const qsizetype at = pdf.lastIndexOf(written);
    if (at < 0 || wanted.size() > written.size())
        return;
    // White space after the value keeps the entry's length.
    wanted.append(QByteArray(written.size() - wanted.size(), ' '));
    pdf.replace(at, written.size(), wanted);
}

} // namespace tavoni::pdf
