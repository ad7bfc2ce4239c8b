#pragma once
// dorvos-admin run as the administrator runs it: in the folder of dorvos.txt / dorvos.ini, with no
// terminal (standard input given, then closed).
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct AdminRun {
    int code = -1; // -1: did not start, crashed or timed out
    QString out, err;
};

AdminRun runAdmin(const QString &program, const QString &folder, const QStringList &args, const QByteArray &input = {},
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

} // namespace testsupport
