#pragma once
// A host of badge pictures for the screens under test, so that their pictures show real badges:
// "<base(id)>/<state letter>_iphone@2x.jpg" (or "_ipad") answers a drawn picture in the state's
// colour ("a" awarded gold, "v" visible teal, "s" secret grey, "h" hidden slate) with the badge's
// number in white. It signs nothing and asks for no signature, like any picture host.
#include "support/TestServer.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

class BadgePictureServer {
public:
    BadgePictureServer()
    {
        server.setRequiresApplicationSignature(false);
        server.addRoute(QStringLiteral("GET"), QStringLiteral("/badges/(\\d+)/([avsh])_(iphone|ipad)@2x\\.jpg"), false,
                        [](const TestServerRequest &, const QRegularExpressionMatch &match) {
                            return TestServerReply::raw(200, picture(match.captured(1), match.captured(2)), "image/jpeg");
                        });
    }

    // The picture base address of badge `id` (its state pictures lie below it).
    QString base(qint64 id) const { return server.baseURL() + QStringLiteral("/badges/") + QString::number(id); }

    static QByteArray picture(const QString &number, const QString &state)
    {
        const QColor colour = state == QLatin1String("a")   ? QColor(0xe0, 0xa8, 0x2e)
                              : state == QLatin1String("v") ? QColor(0x2b, 0x9a, 0x9a)
                              : state == QLatin1String("s") ? QColor(0x9a, 0xa0, 0xa8)
                                                            : QColor(0x55, 0x5d, 0x66);
        QImage image(160, 160, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 150), 6));
        painter.drawEllipse(QRectF(22, 22, 116, 116));
        QFont font;
        font.setPixelSize(number.size() > 2 ? 40 : 56);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, number.right(3));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return bytes;
    }

    TestServer server;
};
