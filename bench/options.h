#pragma once
// The benchmarks' command lines: "--name value" pairs, each with its default.
#include <QDir>
#include <QHash>
#include <QStringList>

namespace bench {

class Options {
public:
    explicit Options(const QStringList &arguments)
    {
        for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
            values_.insert(arguments[i], arguments[i + 1]);
    }
    QString text(const QString &name, const QString &otherwise = {}) const { return values_.value(name, otherwise); }
    qint64 number(const QString &name, qint64 otherwise) const
    {
        bool ok = false;
        const qint64 n = values_.value(name).toLongLong(&ok);
        return ok ? n : otherwise;
    }
    // --engine (sqlite unless given) and --dir (the current folder unless given).
    QString engine() const { return text(QStringLiteral("--engine"), QStringLiteral("sqlite")); }
    QString folder() const { return text(QStringLiteral("--dir"), QDir::currentPath()); }

private:
    QHash<QString, QString> values_;
};

} // namespace bench
