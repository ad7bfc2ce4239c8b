// dorvos-admin: the supervisor's tool for what has no screen. It works on the database and the
// settings named by dorvos.txt / dorvos.ini in the current folder.
#include "data/cartoes.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/movimentos.h"
#include "data/schema.h"
#include "data/relatorio.h"
#include "export/exporta_excel.h"
#include "labels/cartoes_etiquetas.h"
#include "labels/definicoes.h"
#include "labels/saida.h"
#include "reports/relatorio_ficheiros.h"
#include "platform/runtime.h"
#include "settings/modulo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

const char *const kHelp =
    "Uso: dorvos-admin <comando>\n"
    "\n"
    "Trabalha na base de dados e nas definições indicadas por dorvos.txt e dorvos.ini na pasta\n"
    "actual ([base] url em dorvos.ini = PostgreSQL; senão o ficheiro SQLite de dorvos.txt).\n"
    "\n"
    "Comandos:\n"
    "  init             Cria as tabelas (cartões, prémios, movimentos, definições). Em SQLite cria o ficheiro se não\n"
    "                   existir (ou estiver vazio) e aceita uma base SQLite sem tabelas; recusa\n"
    "                   um ficheiro que já tenha tabelas ou que não seja SQLite, sem lhe tocar.\n"
    "                   Em PostgreSQL cria as tabelas que faltem (a base tem de existir).\n"
    "  demo             Carrega dados de demonstração (20 cartões, 8 prémios). Só numa base\n"
    "                   sem cartões nem prémios: nunca apaga nem mistura dados.\n"
    "  check            Abre a base de dados e mostra onde está e quantos cartões, prémios e\n"
    "                   dorvos tem.\n"
    "  upgrade          Actualiza uma base de dados de uma versão anterior para a actual, numa só\n"
    "                   transacção: acrescenta o registo de movimentos e escreve o saldo de\n"
    "                   abertura de cada cartão. Numa base já actual não altera nada.\n"
    "  verify           Confere cada cartão (saldo = soma dos seus movimentos) e cada prémio\n"
    "                   (saídas = saídas de abertura + resgates). Mostra cada diferença e termina\n"
    "                   com 1 se houver alguma.\n"
    "  history CÓDIGO [--from DATA] [--to DATA] [--xlsx FICHEIRO]\n"
    "                   Mostra os movimentos do cartão, do mais antigo ao mais recente (datas\n"
    "                   AAAA-MM-DD ou DD-MM-AAAA, em UTC, ambas incluídas); com --xlsx escreve-os\n"
    "                   também num livro de Excel.\n"
    "  report --from DATA --to DATA [--by day|week|month] [--xlsx FICHEIRO] [--pdf FICHEIRO]\n"
    "                   Relatório do período (datas em UTC, ambas incluídas): dorvos creditados e\n"
    "                   resgatados por dia, semana (de segunda a domingo) ou mês (por omissão) e o\n"
    "                   saldo total de todos os cartões (o que a loja deve), com gráfico; os prémios\n"
    "                   resgatados; os 20 cartões com mais dorvos creditados; os cartões sem\n"
    "                   movimentos há 12 meses. Escreve-o num livro de Excel e/ou num PDF (pelo\n"
    "                   menos um dos dois). Um período sem movimentos dá um relatório com zeros.\n"
    "  set-password     Define a palavra-chave do supervisor.\n"
    "  set-access-code  Define o código de acesso da criação de cartões.\n"
    "                   Estes dois lêem o novo valor da entrada padrão (num terminal pedem-no\n"
    "                   duas vezes, sem o mostrar; senão lêem uma linha) e guardam só o seu\n"
    "                   hash em dorvos.ini na pasta actual.\n"
    "  labels DE ATE [--pdf FICHEIRO]\n"
    "                   Imprime as etiquetas (código de barras, código e nome da loja) dos\n"
    "                   cartões com código entre DE e ATE (comparados como texto, como na\n"
    "                   listagem de cartões). Com --pdf grava-as em FICHEIRO; sem ele vão para\n"
    "                   onde vão as listagens. Tamanho, folha e simbologia: [etiquetas] em\n"
    "                   dorvos.ini (veja o README).\n"
    "  --help           Mostra esta ajuda.\n"
    "\n"
    "Termina com 0 em caso de sucesso, 1 se a operação falhar e 2 se o comando for inválido.\n";

enum Exit { Ok = 0, Failed = 1, Usage = 2 };

QString folder() { return QDir::currentPath(); }

void out(const QString &text) { std::cout << text.toStdString() << std::endl; }
void err(const QString &text) { std::cerr << "dorvos-admin: " << text.toStdString() << std::endl; }

data::Location location()
{
    const startup::Settings settings = startup::loadSettings(folder());
    if (!settings.baseUrl.isEmpty()) {
        startup::geral().settings = settings;
        return data::currentLocation();
    }
    const QString txt = QDir(folder()).filePath(QStringLiteral("dorvos.txt"));
    if (!QFileInfo::exists(txt))
        rt::raise(rt::FileNotFound,
                  QStringLiteral("Não existe %1 (nem [base] url em dorvos.ini): não sei onde está a base de dados.")
                      .arg(QDir::toNativeSeparators(txt)));
    startup::loadConfiguration(folder());
    return data::currentLocation();
}

int init()
{
    const data::Location where = location();
    switch (data::initDatabase(where)) {
    case data::InitResult::Created:
        out(QStringLiteral("Base de dados criada: %1").arg(where.describe()));
        break;
    case data::InitResult::Completed:
        out(QStringLiteral("Tabelas em falta criadas: %1").arg(where.describe()));
        break;
    case data::InitResult::AlreadyPresent:
        out(QStringLiteral("As tabelas já existem, nada foi alterado: %1").arg(where.describe()));
        break;
    }
    return Ok;
}

struct DemoCard {
    const char *codigo;
    const char *nome; // nullptr: a card not yet named
    qint32 dorvos;
};
struct DemoPrize {
    const char *descricao;
    qint32 dorvos;
    qint32 saidas;
};

const DemoCard kCards[] = {
    {"100001", "Ana Sofia Conceição", 1500},  {"100002", "João Gonçalves", 25},
    {"100003", "Inês Araújo", 0},             {"100004", "Sérgio Simões", 12350},
    {"100005", "Maria Adélia Leitão", 480},   {"100006", "Fátima Brandão", 40000},
    {"100007", "Luís Falcão", 7},             {"100008", nullptr, 0},
    {"100009", "Teresa Pinheiro", 3210},      {"100010", "Rui Magalhães", 150},
    {"100011", "Helena Guimarães", 99999},    {"100012", "Tomás Ribeiro", 800},
    {"100013", "Graça Montenegro", 2250},     {"100014", "António Sá", 60},
    {"100015", "Beatriz Lourenço", 1000},     {"100016", "Nuno Estêvão", 45210},
    {"100017", "Cláudia Assunção", 5},        {"100018", "José Maria Patrício", 18000},
    {"100019", "Leonor Sequeira", 325},       {"100020", "Conceição Brás", 1234567},
};

const DemoPrize kPrizes[] = {
    {"Íman de frigorífico", 0, 42},        {"Caneca de cerâmica", 1500, 12},
    {"Saco de compras reutilizável", 800, 30}, {"Vale de desconto de 5 €", 2500, 7},
    {"Toalha de praia", 6000, 3},          {"Cafeteira eléctrica", 12000, 1},
    {"Conjunto de tachos", 25000, 0},      {"Bicicleta de passeio", 40000, 0},
};

int demo()
{
    const data::Location where = location();
    data::inTransaction(where, [&](data::Connection &c) {
        data::exigirVersaoAtual(c);
        const qint64 cards = c.query(QStringLiteral("SELECT count(*) FROM cartões")).exec().scalar().toLongLong();
        const qint64 prizes = c.query(QStringLiteral("SELECT count(*) FROM prémios")).exec().scalar().toLongLong();
        if (cards > 0 || prizes > 0)
            rt::raise(data::TableExists,
                      QStringLiteral("A base de dados %1 já tem dados (%2 cartões, %3 prémios): a demonstração "
                                     "só se carrega numa base vazia.")
                          .arg(where.describe())
                          .arg(cards)
                          .arg(prizes));
        for (const DemoCard &card : kCards) {
            c.query(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) VALUES (?, ?, ?)"))
                .bind(QString::fromUtf8(card.codigo))
                .bind(card.nome ? QVariant(QString::fromUtf8(card.nome)) : QVariant(QMetaType::fromType<QString>()))
                .bind(card.dorvos)
                .exec();
        }
        for (const DemoPrize &prize : kPrizes) {
            c.query(QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) VALUES (?, ?, ?)"))
                .bind(QString::fromUtf8(prize.descricao))
                .bind(prize.dorvos)
                .bind(prize.saidas)
                .exec();
        }
        data::registarAberturas(c);
    });
    out(QStringLiteral("Demonstração carregada: %1 cartões e %2 prémios em %3")
            .arg(std::size(kCards))
            .arg(std::size(kPrizes))
            .arg(where.describe()));
    return Ok;
}

int check()
{
    const data::Location where = location();
    const data::Contagem n = data::contar(where);
    out(QStringLiteral("Base de dados: %1").arg(where.describe()));
    out(QStringLiteral("Cartões: %1").arg(n.cartoes));
    out(QStringLiteral("Prémios: %1").arg(n.premios));
    out(QStringLiteral("Dorvos nos cartões: %1").arg(n.dorvos));
    return Ok;
}

int upgrade()
{
    const data::Location where = location();
    const data::Atualizacao a = data::atualizarBase(where);
    if (a.de == a.para)
        out(QStringLiteral("A base de dados já está na versão %1, nada foi alterado: %2").arg(a.para).arg(where.describe()));
    else
        out(QStringLiteral("Base de dados actualizada da versão %1 para a %2: %3 saldos de abertura registados em %4")
                .arg(a.de)
                .arg(a.para)
                .arg(a.aberturas)
                .arg(where.describe()));
    return Ok;
}

int verify()
{
    const data::Location where = location();
    const data::Verificacao v = data::verificar(where);
    for (const data::DivergenciaCartao &d : v.cartoesErrados)
        out(QStringLiteral("Cartão %1 (ID %2): saldo %3, soma dos movimentos %4")
                .arg(d.codigo)
                .arg(d.id)
                .arg(d.saldo ? QString::number(*d.saldo) : QStringLiteral("nulo"))
                .arg(d.soma));
    for (const data::DivergenciaPremio &d : v.premiosErrados)
        out(QStringLiteral("Prémio %1 (Id %2): saídas %3, abertura mais resgates %4")
                .arg(d.descricao)
                .arg(d.id)
                .arg(d.saidas ? QString::number(*d.saidas) : QStringLiteral("nulo"))
                .arg(d.soma));
    const QString summary = QStringLiteral("%1 cartões, %2 prémios, %3 movimentos, %4 dorvos")
                                .arg(v.cartoes)
                                .arg(v.premios)
                                .arg(v.movimentos)
                                .arg(v.dorvos);
    if (v.certo()) {
        out(QStringLiteral("Certo: %1.").arg(summary));
        return Ok;
    }
    out(QStringLiteral("Com diferenças (%1 cartões, %2 prémios): %3.")
            .arg(v.cartoesErrados.size())
            .arg(v.premiosErrados.size())
            .arg(summary));
    return Failed;
}

std::optional<QDate> parseDate(const QString &option, const QString &text)
{
    for (const char *format : {"yyyy-MM-dd", "dd-MM-yyyy", "dd/MM/yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    rt::raise(rt::InvalidCall,
              QStringLiteral("Data inválida em %1: %2 (escreva AAAA-MM-DD ou DD-MM-AAAA).").arg(option, text));
}

class TextTable : public ui::GridCells {
public:
    std::vector<QStringList> lines;
    int rows() const override { return int(lines.size()); }
    int cols() const override { return lines.empty() ? 0 : int(lines.front().size()); }
    QString text(int row, int col) const override { return lines.at(std::size_t(row)).value(col); }
};

// Returns Usage for a call that is not a history command at all.
int history(const QStringList &args)
{
    QString code, xlsx;
    std::optional<QDate> from, to;
    bool haveCode = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--from") || a == QLatin1String("--to") || a == QLatin1String("--xlsx")) {
            if (i + 1 >= args.size()) {
                err(QStringLiteral("falta o valor de %1 (veja dorvos-admin --help)").arg(a));
                return Usage;
            }
            const QString value = args[++i];
            if (a == QLatin1String("--from"))
                from = parseDate(a, value);
            else if (a == QLatin1String("--to"))
                to = parseDate(a, value);
            else
                xlsx = value;
        } else if (!haveCode && !a.startsWith(QLatin1String("--"))) {
            code = a;
            haveCode = true;
        } else {
            err(QStringLiteral("argumento inesperado: %1 (veja dorvos-admin --help)").arg(a));
            return Usage;
        }
    }
    if (!haveCode) {
        err(QStringLiteral("falta o código do cartão: dorvos-admin history CÓDIGO"));
        return Usage;
    }
    if (from && to && *from > *to)
        rt::raise(rt::InvalidCall, QStringLiteral("A data de --from (%1) é posterior à de --to (%2).")
                                       .arg(from->toString(Qt::ISODate), to->toString(Qt::ISODate)));

    const data::Location where = location();
    const data::Historico h = data::historicoDoCodigo(where, code, from, to);
    if (!h.encontrado)
        rt::raise(data::NoCurrentRecord, QStringLiteral("Não há nenhum cartão com o código %1.").arg(code));

    TextTable table;
    table.lines.push_back(data::cabecalhoHistorico());
    for (const data::Movimento &m : h.movimentos)
        table.lines.push_back(data::linhaHistorico(m));

    // Columns padded to their widest text; the difference and balance right-aligned.
    std::vector<qsizetype> width(std::size_t(table.cols()), 0);
    for (const QStringList &line : table.lines)
        for (qsizetype c = 0; c < line.size(); ++c)
            width[std::size_t(c)] = std::max(width[std::size_t(c)], line[c].size());
    for (const QStringList &line : table.lines) {
        QStringList cells;
        for (qsizetype c = 0; c < line.size(); ++c) {
            const int w = int(width[std::size_t(c)]);
            cells << (c == 2 || c == 3 ? line[c].rightJustified(w) : line[c].leftJustified(w));
        }
        out(cells.join(QStringLiteral("  ")).trimmed());
    }
    out(QStringLiteral("%1 movimentos do cartão %2.").arg(h.movimentos.size()).arg(code));
    if (!xlsx.isEmpty()) {
        exportacao::escreveLivro(table, xlsx);
        out(QStringLiteral("Livro escrito: %1").arg(QDir::toNativeSeparators(xlsx)));
    }
    return Ok;
}

const char *const kReportUsage =
    "dorvos-admin report --from DATA --to DATA [--by day|week|month] [--xlsx FICHEIRO] [--pdf FICHEIRO]";

// Returns Usage for an argument the command does not know; every wrong value raises (exit 1).
int report(const QStringList &args)
{
    QString xlsx, pdf;
    std::optional<QDate> from, to;
    data::Agrupamento by = data::Agrupamento::Mes;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool known = a == QLatin1String("--from") || a == QLatin1String("--to") || a == QLatin1String("--by")
                           || a == QLatin1String("--xlsx") || a == QLatin1String("--pdf");
        if (!known) {
            err(QStringLiteral("argumento inesperado: %1 (uso: %2)").arg(a, QLatin1String(kReportUsage)));
            return Usage;
        }
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            rt::raise(rt::InvalidCall, QStringLiteral("Falta o valor de %1 (uso: %2).").arg(a, QLatin1String(kReportUsage)));
        const QString value = args[++i];
        if (a == QLatin1String("--from"))
            from = parseDate(a, value);
        else if (a == QLatin1String("--to"))
            to = parseDate(a, value);
        else if (a == QLatin1String("--xlsx"))
            xlsx = value;
        else if (a == QLatin1String("--pdf"))
            pdf = value;
        else if (value == QLatin1String("day"))
            by = data::Agrupamento::Dia;
        else if (value == QLatin1String("week"))
            by = data::Agrupamento::Semana;
        else if (value == QLatin1String("month"))
            by = data::Agrupamento::Mes;
        else
            rt::raise(rt::InvalidCall, QStringLiteral("Agrupamento inválido em --by: %1 (escreva day, week ou month).").arg(value));
    }
    if (!from || !to)
        rt::raise(rt::InvalidCall, QStringLiteral("Indique o período com --from DATA e --to DATA (AAAA-MM-DD ou DD-MM-AAAA)."));
    if (*from > *to)
        rt::raise(rt::InvalidCall, QStringLiteral("A data de --from (%1) é posterior à de --to (%2).")
                                       .arg(from->toString(Qt::ISODate), to->toString(Qt::ISODate)));
    if (xlsx.isEmpty() && pdf.isEmpty())
        rt::raise(rt::InvalidCall, QStringLiteral("Indique onde escrever o relatório: --xlsx FICHEIRO e/ou --pdf FICHEIRO."));

    const data::Relatorio r = data::relatorio(location(), *from, *to, by);
    out(relatorios::tituloDoRelatorio(r));
    out(QStringLiteral("Creditados: %1; resgatados: %2; saldo total no início: %3, no fim: %4.")
            .arg(r.creditados)
            .arg(r.resgatados)
            .arg(r.saldoInicial)
            .arg(r.saldoFinal));
    out(QStringLiteral("%1 prémios resgatados, %2 cartões creditados (os primeiros), %3 cartões sem movimentos desde %4.")
            .arg(r.premios.size())
            .arg(r.cartoes.size())
            .arg(r.inactivos.size())
            .arg(r.inactivosDesde.toString(Qt::ISODate)));
    if (!xlsx.isEmpty()) {
        relatorios::escreveRelatorioXlsx(r, xlsx);
        out(QStringLiteral("Livro escrito: %1").arg(QDir::toNativeSeparators(xlsx)));
    }
    if (!pdf.isEmpty()) {
        relatorios::escreveRelatorioPdf(r, pdf);
        out(QStringLiteral("PDF escrito: %1").arg(QDir::toNativeSeparators(pdf)));
    }
    return Ok;
}

#ifdef Q_OS_UNIX
termios g_savedTerminal;
bool g_echoOff = false;

void restoreTerminal()
{
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        g_echoOff = false;
    }
}

void onInterrupt(int)
{
    restoreTerminal();
    _exit(130);
}
#endif

bool readLine(std::string &line)
{
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

QString promptHidden(const char *prompt)
{
    std::cerr << prompt << std::flush;
    std::string line;
    bool ok;
#ifdef Q_OS_UNIX
    tcgetattr(STDIN_FILENO, &g_savedTerminal);
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    g_echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    ok = readLine(line);
    restoreTerminal();
#else
    ok = readLine(line);
#endif
    std::cerr << std::endl;
    if (!ok)
        rt::raise(rt::InputPastEnd, QStringLiteral("Nada foi lido da entrada."));
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

QString readSecret(const QString &what)
{
    QString secret;
#ifdef Q_OS_UNIX
    const bool terminal = isatty(STDIN_FILENO);
#else
    const bool terminal = false;
#endif
    if (terminal) {
        secret = promptHidden(qPrintable(QStringLiteral("Nov%1: ").arg(what)));
        if (promptHidden("Repita: ") != secret)
            rt::raise(rt::InvalidCall, QStringLiteral("Os dois valores não são iguais; nada foi alterado."));
    } else {
        std::string line;
        if (!readLine(line))
            rt::raise(rt::InputPastEnd, QStringLiteral("Nada foi lido da entrada; nada foi alterado."));
        secret = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    }
    if (secret.isEmpty())
        rt::raise(rt::InvalidCall, QStringLiteral("O valor não pode ser vazio; nada foi alterado."));
    return secret;
}

int setSecret(const QString &key, const QString &what, const QString &done)
{
    // Refuse to touch a dorvos.ini we could not read back afterwards.
    startup::loadSettings(folder());
    const QString secret = readSecret(what);
    if (key == QLatin1String("acesso/codigo_criacao"))
        startup::saveAccessCode(folder(), secret); // with its length, so the screen checks it at once
    else
        startup::saveSetting(folder(), key, startup::hashSecret(secret));
    out(QStringLiteral("%1 em %2").arg(done, QDir::toNativeSeparators(QDir(folder()).filePath(QStringLiteral("dorvos.ini")))));
    return Ok;
}

// Qt's own notices (a runtime folder not set, ...) say nothing to the supervisor and would mix
// with the command's messages; errors still show.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "dorvos-admin: " << message.toStdString() << std::endl;
}

const char *const kLabelsUsage = "Uso: dorvos-admin labels DE ATE [--pdf FICHEIRO]";

int labels(const QStringList &args)
{
    // args: DE ATE [--pdf FILE]; anything else is refused before the database is opened.
    QString pdf;
    QStringList range;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pdf")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty() || !pdf.isEmpty()) {
                err(QStringLiteral("--pdf pede o nome de um ficheiro, uma só vez. %1").arg(QLatin1String(kLabelsUsage)));
                return Failed;
            }
            pdf = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            err(QStringLiteral("opção desconhecida: %1. %2").arg(args[i], QLatin1String(kLabelsUsage)));
            return Failed;
        } else {
            range << args[i];
        }
    }
    if (range.size() != 2) {
        err(QStringLiteral("indique o primeiro e o último código (tem %1). %2")
                .arg(range.size())
                .arg(QLatin1String(kLabelsUsage)));
        return Failed;
    }
    if (range[0] > range[1]) {
        err(QStringLiteral("o primeiro código (%1) vem depois do último (%2) na ordem dos códigos: troque-os.")
                .arg(range[0], range[1]));
        return Failed;
    }
    const etiquetas::Definicoes d = etiquetas::carregarDefinicoes(folder());
    const data::Location where = location();
    const QStringList codes = etiquetas::codigosEntre(where, range[0], range[1]);
    if (codes.isEmpty()) {
        err(QStringLiteral("não há cartões com código entre %1 e %2 em %3: nenhuma etiqueta foi impressa.")
                .arg(range[0], range[1], where.describe()));
        return Failed;
    }
    const QString nomeLoja = startup::fixedShopName(startup::loadSettings(folder()).shopName);
    etiquetas::Impressao done;
    if (!pdf.isEmpty()) {
        done.resultado = etiquetas::escrevePdf(pdf, d, nomeLoja, codes);
        done.ficheiro = QFileInfo(pdf).absoluteFilePath();
    } else {
        done = etiquetas::imprimeEtiquetas(etiquetas::destinoImpressao(), QStringLiteral("Etiquetas"), d, nomeLoja, codes);
    }
    const etiquetas::Resultado &r = done.resultado;
    out(QStringLiteral("%1 %2, %3 %4: %5")
            .arg(r.impressas)
            .arg(r.impressas == 1 ? QStringLiteral("etiqueta") : QStringLiteral("etiquetas"))
            .arg(r.paginas)
            .arg(r.paginas == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
            .arg(done.ficheiro.isEmpty() ? QStringLiteral("impressora ") + done.impressora
                                         : QDir::toNativeSeparators(done.ficheiro)));
    for (const QString &refused : r.recusados)
        err(QStringLiteral("sem etiqueta: %1").arg(refused));
    return r.recusados.isEmpty() ? Ok : Failed;
}

} // namespace

int main(int argc, char **argv)
{
    // Labels and the report's PDF are drawn with fonts, which need a GUI application; no screen
    // is ever shown, so the off-screen platform serves where no display is set.
    const bool labelling = argc > 1 && std::string(argv[1]) == "labels";
    const bool drawing = labelling || (argc > 1 && std::string(argv[1]) == "report");
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (drawing)
        qInstallMessageHandler(quietQt);
    std::unique_ptr<QCoreApplication> application;
    if (drawing)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")
                             || args[0] == QLatin1String("help"))) {
        std::cout << kHelp;
        return Ok;
    }
    if (!args.isEmpty() && (args[0] == QLatin1String("history") || args[0] == QLatin1String("report"))) {
        try {
            return args[0] == QLatin1String("history") ? history(args.mid(1)) : report(args.mid(1));
        } catch (const rt::RuntimeError &e) {
            err(QStringLiteral("%1 (erro %2)").arg(e.description().isEmpty() ? QStringLiteral("falhou") : e.description())
                    .arg(e.number()));
            return Failed;
        }
    }
    if (args.isEmpty() || (args.size() != 1 && !labelling)) {
        std::cerr << kHelp;
        return Usage;
    }
    const QString command = args[0];
    try {
        if (labelling)
            return labels(args.mid(1));
        if (command == QLatin1String("init"))
            return init();
        if (command == QLatin1String("demo"))
            return demo();
        if (command == QLatin1String("check"))
            return check();
        if (command == QLatin1String("upgrade"))
            return upgrade();
        if (command == QLatin1String("verify"))
            return verify();
        if (command == QLatin1String("set-password"))
            return setSecret(QStringLiteral("acesso/palavra_chave"), QStringLiteral("a palavra-chave"),
                             QStringLiteral("Palavra-chave do supervisor alterada"));
        if (command == QLatin1String("set-access-code"))
            return setSecret(QStringLiteral("acesso/codigo_criacao"), QStringLiteral("o código de acesso"),
                             QStringLiteral("Código de acesso da criação de cartões alterado"));
    } catch (const rt::RuntimeError &e) {
        err(QStringLiteral("%1 (erro %2)").arg(e.description().isEmpty() ? QStringLiteral("falhou") : e.description())
                .arg(e.number()));
        return Failed;
    }
    err(QStringLiteral("comando desconhecido: %1 (veja dorvos-admin --help)").arg(command));
    return Usage;
}
