#include "adminrun.h"

#include <QProcess>

namespace testsupport {

AdminRun runAdmin(const QString &program, const QString &folder, const QStringList &args, const QByteArray &input,
                  const QProcessEnvironment &env)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    // Backups and restores of a large database take a while.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace testsupport
