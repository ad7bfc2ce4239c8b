#include "barcodes.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace testsupport {

namespace {
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(120000))
        qFatal("%s did not run (installed by scripts/common.sh)", qPrintable(program));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

QStringList decodeBarcodes(const QString &pdf, int page, const QRectF &areaMm, int dpi)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("page"));
    QStringList args{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     QStringLiteral("-gray")};
    if (!areaMm.isEmpty()) {
        const auto px = [dpi](double mm) { return QString::number(std::lround(mm * dpi / 25.4)); };
        args << QStringLiteral("-x") << px(areaMm.x()) << QStringLiteral("-y") << px(areaMm.y()) << QStringLiteral("-W")
             << px(areaMm.width()) << QStringLiteral("-H") << px(areaMm.height());
    }
    args << pdf << root;
    int code = 0;
    run(QStringLiteral("pdftoppm"), args, &code);
    if (code != 0)
        return {QStringLiteral("pdftoppm failed")};
    const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), root + QStringLiteral(".png")});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString pdfText(const QString &pdf, int page)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QStringList pdfPagesAndSize(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\S+)$)"), QRegularExpression::MultilineOption);
    static const QRegularExpression size(QStringLiteral(R"(^Page size:\s+(.+)$)"), QRegularExpression::MultilineOption);
    return {pages.match(info).captured(1), size.match(info).captured(1).trimmed()};
}

} // namespace testsupport
