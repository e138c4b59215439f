/*
 * Each setter stores and signals only a changed value, so repeated reports are silent; end() keeps
 * the last progress, which begin() resets.
 */
#include "core/transfer_display.h"

namespace beamlet {

void TransferDisplay::begin() {
    setTransferring(true);
    setProgress(0);
}

void TransferDisplay::setProgress(double value) {
    if (m_progress == value) return;
    m_progress = value;
    Q_EMIT progressChanged();
}

void TransferDisplay::end() {
    setTransferring(false);
}

void TransferDisplay::setTransferring(bool value) {
    if (m_isTransferring == value) return;
    m_isTransferring = value;
    Q_EMIT isTransferringChanged();
}

}  // namespace beamlet
