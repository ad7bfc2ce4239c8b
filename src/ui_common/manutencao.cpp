/*
 * Gives the maintenance screens shared steps on a Grid and on their order option buttons, and
 * reports failed saves. No state is kept beyond the line-break text used in messages.
 */
#include "ui_common/manutencao.h"

#include "data/database.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "ui_common/errordetail.h"
#include "ui_common/grid.h"

#include <QRadioButton>

namespace ui {

namespace {
// The line break the messages use: "\n\r", in that order, as the tests compare it.
const QString kLf = QStringLiteral("\n\r");
} // namespace

// Columns are numbered from 0 in list order. A list longer than the grid's columns fails checkCol
// in setColWidth.
void setupColumns(Grid *grid, std::initializer_list<GridColumn> columns)
{
    grid->setRow(0);
    int c = 0;
    for (const GridColumn &column : columns) {
        grid->setColWidth(c, column.width);
        grid->setColAlignment(c, column.alignment);
        grid->setText(0, c, QString::fromUtf8(column.heading));
        ++c;
    }
}

int chosenLine(Grid *grid, bool toFirstCol)
{
    const int row = grid->row();
    if (row == 0) {
        ui::beep();
        return 0;
    }
    // The column moves before the blank check, so a blank line still leaves column 0 current.
    if (toFirstCol)
        grid->setCol(0);
    if (grid->text(row, 0).trimmed().isEmpty()) {
        ui::beep();
        return 0;
    }
    return row;
}

// Removes the surplus rows from row 1, so the bottom rows are the ones kept. For example, 12 rows
// give 3 extra, and grid rows 1 to 3 go. setBlockText then makes cell (1, 0) current.
void LimpaListagem(Grid *grid, int lastCol)
{
    const int extra = grid->rows() - kGridRows;
    if (extra > 0)
        grid->removeItems(1, extra);
    grid->setBlockText(1, 0, kGridRows - 1, lastCol, QStringLiteral(" "));
}

// Element 0 of ordenar is left untouched, and the options sit 330 twips apart. When captions has
// fewer than three texts, captions.value gives the missing options an empty caption.
void createOrderOptions(QWidget *parent, QRadioButton *(&ordenar)[4], const QStringList &captions, int left,
                        int top, int width)
{
    for (int i = 1; i <= 3; ++i) {
        const QByteArray name = "Ordenar(" + QByteArray::number(i) + ')';
        ordenar[i] = place<QRadioButton>(parent, name.constData(), left, top + (i - 1) * 330, width, 285);
        ordenar[i]->setText(captions.value(i - 1));
    }
    ordenar[1]->setChecked(true);
}

// Null entries are skipped, and the first checked option wins.
int checkedOrder(QRadioButton *const (&ordenar)[4])
{
    for (int i = 1; i <= 3; ++i)
        if (ordenar[i] && ordenar[i]->isChecked())
            return i;
    return 0;
}

qint32 shownCount(const QString &text) { return text.trimmed().isEmpty() ? 0 : rt::CLng(text); }

void showSaveError(QWidget *parent, const QString &module, const QString &routine, int number)
{
    showSaveError(parent, module, routine, rt::RuntimeError(number));
}

// A lock conflict releases the locks, shows an information message and stops there. Any other
// error shows a warning with its number, module and routine, and withDetail adds the error's
// reason.
void showSaveError(QWidget *parent, const QString &module, const QString &routine, const rt::RuntimeError &e)
{
    const int number = e.number();
    if (data::isLockConflict(number, false)) {
        data::LibertaBloqueios();
        ui::msgBox(parent,
                   QStringLiteral("Outro utilizador está a utilizar os mesmo registos.") + kLf +
                       QStringLiteral("Aguarde uns segundos, e tente a operação novamente"),
                   QStringLiteral("Mensagem do control de utilizadores"), QMessageBox::Information);
        return;
    }
    ui::msgBox(parent,
               withDetail(QStringLiteral("Erro Nº ") + QString::number(number) + kLf + QStringLiteral("Modulo: ") +
                              module + kLf + QStringLiteral("Rotina: ") + routine,
                          e),
               QStringLiteral("Mensagem de Erro"), QMessageBox::Warning);
}

} // namespace ui
