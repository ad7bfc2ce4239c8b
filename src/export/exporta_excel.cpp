#include "export/exporta_excel.h"

#include "platform/msgbox.h"
#include "platform/outfiles.h"
#include "platform/runtime.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>

#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace exportacao {

namespace {
const QString kBreak = QStringLiteral("\n\r");

Opener &opener()
{
    static Opener o;
    return o;
}

// The widest column the format allows, in characters.
constexpr double kMaxWidth = 255;

[[noreturn]] void falha(const QString &path, lxw_error error)
{
    rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1: %2")
                                      .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

struct Livro {
    lxw_workbook *wb = nullptr;
    ~Livro()
    {
        if (wb)
            workbook_close(wb);
    }
};
} // namespace

void setOpener(Opener o) { opener() = std::move(o); }

void escreveLivro(const ui::GridCells &grid, const QString &path, const std::vector<ColunaNumerica> &numericas)
{
    const int rows = grid.rows();
    const int cols = grid.cols();
    const QByteArray file = QFile::encodeName(path);

    // Constant memory: each row goes to a temporary file as it is written, so a listing of any
    // length costs one row of memory. Rows must then be written in order, which they are.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    Livro livro;
    livro.wb = workbook_new_opt(file.constData(), &options);
    if (!livro.wb)
        falha(path, LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_worksheet *ws = workbook_add_worksheet(livro.wb, nullptr);
    if (!ws)
        falha(path, LXW_ERROR_MEMORY_MALLOC_FAILED);

    // The number format of each numeric column; null for the others.
    std::vector<lxw_format *> formato(cols, nullptr);
    for (const ColunaNumerica &n : numericas) {
        if (n.coluna < 0 || n.coluna >= cols)
            continue;
        lxw_format *f = workbook_add_format(livro.wb);
        if (!f)
            falha(path, LXW_ERROR_MEMORY_MALLOC_FAILED);
        format_set_num_format(f, n.formato.toUtf8().constData());
        formato[n.coluna] = f;
    }

    std::vector<qsizetype> longest(cols, 0);
    QByteArray utf8;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QString text = grid.text(r, c);
            if (text.isEmpty())
                continue;
            longest[c] = std::max(longest[c], text.size());
            lxw_error e;
            // The heading row stays text; so does a cell that is no number ("12abc", a blank).
            if (r > 0 && formato[c] && rt::IsNumeric(text)) {
                e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), rt::CDbl(text), formato[c]);
            } else {
                utf8 = text.toUtf8();
                e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), nullptr);
            }
            if (e != LXW_NO_ERROR)
                falha(path, e);
        }
    }
    // No autofit in this library: a column is as wide as its longest text, plus a margin.
    for (int c = 0; c < cols; ++c) {
        if (longest[c] == 0)
            continue;
        const double width = std::min(kMaxWidth, double(longest[c]) + 2);
        const lxw_error e = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        if (e != LXW_NO_ERROR)
            falha(path, e);
    }
    lxw_workbook *wb = livro.wb;
    livro.wb = nullptr;
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        falha(path, e);
}

namespace {
void naoAberto(QWidget *parent, const QString &path)
{
    ui::msgBox(parent, QStringLiteral("A folha de cálculo foi gravada em") + kBreak + QDir::toNativeSeparators(path) +
                           kBreak + QStringLiteral("mas nenhum programa de folhas de cálculo a abriu."),
               QStringLiteral("Mensagem de Erro"), QMessageBox::Warning);
}

// Opens the workbook with the desktop's program for its type.
void abreNoAmbiente(const QString &path, QWidget *parent)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop services report success as soon as xdg-open starts; xdg-open's exit status says
    // whether a program took the file (3: no program for the type, 4: it failed). It may also run
    // the program in the foreground until it closes: it is waited for without blocking, and left
    // running when the program ends.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QWidget> owner(parent);
    QObject::connect(opener, &QProcess::finished, opener, [opener, owner, path](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            naoAberto(owner, path);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, owner, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        naoAberto(owner, path);
    });
    opener->start();
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        naoAberto(parent, path);
#endif
}
} // namespace

QString ExportaExcel(const ui::GridCells &grid, QWidget *parent, const std::vector<ColunaNumerica> &numericas)
{
    QString path;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        path = outfiles::createNewFile(outfiles::exportsFolder(), QStringLiteral("Listagem ") + outfiles::timestamp(),
                                       QStringLiteral(".xlsx"), true);
        escreveLivro(grid, path, numericas);
    } catch (const rt::RuntimeError &e) {
        QApplication::restoreOverrideCursor();
        // Only the file this press created goes: it holds no complete workbook.
        if (!path.isEmpty())
            QFile::remove(path);
        ui::msgBox(parent, QStringLiteral("Não foi possível exportar a listagem para a folha de cálculo.") + kBreak +
                               e.description() + kBreak + QStringLiteral("Erro Nº ") + QString::number(e.number()),
                   QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
        return {};
    }
    QApplication::restoreOverrideCursor();

    if (!opener())
        abreNoAmbiente(path, parent);
    else if (!opener()(QUrl::fromLocalFile(path)))
        naoAberto(parent, path);
    return path;
}

} // namespace exportacao
