#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

// The documents the history prints, made as PDF for the page format the printer asks for. Each
// throws std::runtime_error with a readable text when it cannot.
namespace beamlet::print_documents {

// One page: the picture (any format Qt reads) centred in the page's printable area and scaled
// to fit it whole, keeping its aspect ratio.
QByteArray pictureToPdf(const QByteArray& picture, const QPageLayout& pageFormat);

// The whole text at 10 pt over as many pages as it takes.
QByteArray textToPdf(const QString& text, const QPageLayout& pageFormat);

// `bytes` as UTF-8; throws "Invalid UTF-8 byte at offset N" at the first byte that is not.
QString decodeUtf8(const QByteArray& bytes);

}  // namespace beamlet::print_documents
