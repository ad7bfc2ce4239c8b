/*
 * Builds a read-only dialog of one card's movements. The movements are read once, in the
 * constructor, and each one becomes a table row whose cells come from data::linhaHistorico, under
 * the headings from data::cabecalhoHistorico. The dialog closes only through its Close button,
 * which rejects it.
 */
#include "cards/movimentos_cartao.h"

#include "data/movimentos.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cards {

MovimentosCartao::MovimentosCartao(const data::Location &where, qint64 id, const QString &codigo, QWidget *parent)
    : QDialog(parent)
{
    // Read before any widget is made: if the read throws, the constructor leaves before any child
    // exists.
    const std::vector<data::Movimento> movimentos = data::movimentosDoCartao(where, id);
    setObjectName(QStringLiteral("MovimentosCartao"));
    setWindowTitle(QStringLiteral("Movimentos do cartão %1").arg(codigo));

    const QStringList headings = data::cabecalhoHistorico();
    // One row per movement read and one column per heading; a card with no movements gives a table
    // that shows only its headings.
    tabela_ = new QTableWidget(int(movimentos.size()), int(headings.size()), this);
    tabela_->setObjectName(QStringLiteral("Movimentos"));
    tabela_->setHorizontalHeaderLabels(headings);
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela_->verticalHeader()->setVisible(false);
    for (int r = 0; r < int(movimentos.size()); ++r) {
        const QStringList line = data::linhaHistorico(movimentos[std::size_t(r)]);
        for (int c = 0; c < line.size(); ++c) {
            auto *item = new QTableWidgetItem(line[c]);
            // Only the third and fourth columns are right-aligned; every other cell keeps the
            // default alignment.
            if (c == 2 || c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tabela_->setItem(r, c, item);
        }
    }
    tabela_->resizeColumnsToContents();
    if (!movimentos.empty())
        tabela_->setCurrentCell(int(movimentos.size()) - 1, 0); // the latest, where a question usually starts

    // The count is the number of movements read, so it shows 0 for a card with none.
    auto *total = new QLabel(QStringLiteral("%1 movimentos").arg(movimentos.size()), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fechar"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabela_);
    layout->addWidget(total);
    layout->addWidget(buttons);
    resize(720, 360);
    // Focus goes to the table, so the arrow keys move through the rows at once, starting from the
    // latest.
    tabela_->setFocus(Qt::OtherFocusReason);
}

} // namespace cards
