// Qt's standard buttons read as on a Portuguese desktop, whatever the machine's language.
#include "platform/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

class TstTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(translations::installQtPortuguese(*qApp)); }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << "Sim";
        QTest::newRow("No") << int(QMessageBox::No) << "Não";
        QTest::newRow("OK") << int(QMessageBox::Ok) << "OK";
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "Cancelar";
    }
    // A question box as the screens build one (the delete confirmation, the unsaved-changes alert).
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mensagem de Confirmação"),
                        QStringLiteral("Deseja eliminar este cartão?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QAbstractButton *b = box.button(QMessageBox::StandardButton(button));
        QVERIFY(b);
        QCOMPARE(b->text().remove(QLatin1Char('&')), text);
    }
};

QTEST_MAIN(TstTranslations)
#include "tst_translations.moc"
