/*
 * Makes operation ids as version 7 UUIDs: random bytes whose first six bytes are overwritten with
 * the big-endian millisecond time, and whose version and variant bits are then set as RFC 9562
 * lays out.
 */
#include "platform/operacao_pendente.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

namespace rt {

QString novoIdOperacao()
{
    quint8 b[16];
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b), 4);
    const quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < 6; ++i)
        b[i] = quint8(ms >> (40 - 8 * i));
    b[6] = quint8(0x70 | (b[6] & 0x0f));
    b[8] = quint8(0x80 | (b[8] & 0x3f));
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(b), 16)).toString(QUuid::WithoutBraces);
}

} // namespace rt
